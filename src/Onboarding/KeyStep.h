#pragma once

#include "Model/Hotkey.h"
#include "Onboarding/OnboardingControls.h"
#include "Onboarding/OnboardingPage.h"

#include <optional>
#include <tuple>
#include <vector>

// One key tile: the key's name over a short line, white with an ink border when selected.
class KeyChoice : public ChoiceButton {
    Q_OBJECT
public:
    KeyChoice(const QString& name, const QString& line, bool selected, std::function<void()> action,
              QWidget* parent = nullptr);
    bool selected() const { return isChecked(); }
    QString line() const { return secondLine; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    static QFont nameFont();
    static QFont lineFont();

    QString secondLine;
};

// The talk-key page: the keys this keyboard can offer, and a combination of the user's own.
class KeyStep : public OnboardingPage {
    Q_OBJECT
public:
    struct Offer {
        std::optional<Hotkey> hotkey; // none: the combination tile
        QString line;
    };
    // Fn only where its key events can be heard; then right Control, right Alt, right Super
    // and a combination.
    static std::vector<Offer> offers();

    explicit KeyStep(OnboardingModel& model, QWidget* parent = nullptr);
    ~KeyStep() override;
    void refresh() override;
    bool recording() const { return listening; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void drawActions(const Hotkey& current);
    void record();
    void stopListening();
    void endRecording();
    // The recording over, the tiles are drawn again and the keys go back to the tile that
    // started it, which shows them.
    void showRecordingOver();

    bool listening = false;
    QString refusal;
    // What the tiles were last drawn for.
    std::optional<std::tuple<Hotkey, bool, QString>> drawn;
};
