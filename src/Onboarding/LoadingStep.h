#pragma once

#include "Model/Hotkey.h"
#include "Onboarding/OnboardingPage.h"
#include "Pill/StageMoment.h"

#include <QString>
#include <variant>
#include <vector>

class TipCards;
class Usage;
class QLabel;
class QProgressBar;
class QVBoxLayout;

// The page that keeps the user company while the speech model downloads and warms: seven tips
// that turn every 4.5 s (by click instead while a screen reader runs), their dots, the
// download bar and "Skip".
class LoadingStep : public OnboardingPage {
    Q_OBJECT
public:
    static constexpr double turnInterval = 4.5;

    struct Example {
        QString said;
        QString typed;
    };
    using Art = std::variant<StageMoment, QString, Example>;
    struct Slide {
        Art art;
        QString title;
        QString line;
    };
    // The tips, the first two naming the talk key; a key this desktop never passes on is not
    // one to hold, so they then say to pick another.
    static std::vector<Slide> slides(const Hotkey& key);

    LoadingStep(OnboardingModel& model, Usage& usage, bool reduceMotion, bool screenReader,
                QWidget* parent = nullptr);
    ~LoadingStep() override;
    void refresh() override;

    int index() const { return turns; }
    // The tip on show.
    Slide current() const;
    bool rotating() const { return timer != 0; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void turn();
    void scheduleTurn();
    void stopTurning();
    void drawCard(bool slideIn = false);
    void drawBar();
    QWidget* art(const Art& art);

    Usage& usage;
    bool reduceMotion;
    bool screenReader;
    int turns = 0;
    std::uint64_t timer = 0;
    TipCards* cards;
    QWidget* dots;
    QVBoxLayout* barSlot;
    int drawnBar = -1;
    QString drawnKeyLine;
};
