#pragma once

#include "Dictation/ModelDownload.h"
#include "Model/AppState.h"
#include "Onboarding/OnboardingPage.h"

#include <optional>
#include <variant>

class QAbstractButton;
class QPlainTextEdit;
class QVBoxLayout;
class TavrinAvatar;

// What went wrong with the latest practice dictation.
struct TryItTrouble {
    enum class Kind { failed, nothingHeard, notTyped, copiedOnly };
    Kind kind = Kind::nothingHeard;
    QString text; // failed: the message to show

    // How a try ended once its words had time to land: no trouble when they are in the box;
    // `newText`: the dictation made text; `typing`: typing into other apps is allowed.
    static std::optional<TryItTrouble> settle(bool landed, bool newText, bool typing);
    // The page's words for it.
    QString message() const;

    bool operator==(const TryItTrouble&) const = default;
};

// The practice page: the user holds the talk key, speaks, and the words land in the box. It
// shows first what is still missing, then the model's preparation, then the box with a note on
// the last try.
class TryItStep : public OnboardingPage {
    Q_OBJECT
public:
    static constexpr double checkDelay = 1.2;
    static constexpr double watchdogLimit = 120;

    struct Need {
        QString text;
        QString fix;
        OnboardingModel::Step step;
    };

    TryItStep(OnboardingModel& model, bool reduceMotion, QWidget* parent = nullptr);
    // The practice box opens once the model is ready, or earlier when the offline recogniser
    // can already dictate.
    static bool boxOpens(const ModelDownload::State& state, bool offlineModel = false);
    ~TryItStep() override;
    void refresh() override;
    void arrived() override;
    // The practice box while it is shown.
    QWidget* mainControl() const override;

    QString title() const;
    QString message() const;
    std::optional<Need> firstNeed() const;
    void phaseChanged(AppState::Phase from, AppState::Phase to);
    void checkLanded();

    const std::optional<TryItTrouble>& trouble() const { return problem; }
    bool warmed() const { return warmedUp; }
    bool boxFocused() const;
    // Whether a dictation's words would land in the box: it has the keys, or the window is in
    // front, which puts a paste anywhere in it into the box.
    bool boxTakesWords() const;
    QPlainTextEdit* box() const { return practiceBox; }

protected:
    bool event(QEvent* event) override;

private:
    enum class Area { need, box, gettingReady };

    bool ready() const;
    Area area() const;
    void drawActions();
    void focusBox();
    // Shows the practice text, which may also come in without the box's own paste, with the
    // caret after it for the next try.
    void showPracticeText();
    void cancelCheck();
    void warmUp();
    void stateChanged();

    AppState& state;
    std::optional<TryItTrouble> problem;
    QString heardBefore;
    bool triedHere = false;
    std::optional<std::uint64_t> check;
    bool warmedUp = false;
    bool readyBefore = false;
    std::shared_ptr<int> warmUpRun;
    std::optional<std::uint64_t> watchdog;
    AppState::Phase lastPhase;
    QString lastText;
    TavrinAvatar* avatar;
    QPlainTextEdit* practiceBox;
    QWidget* boxRow;
    QVBoxLayout* cards;
    QAbstractButton* leave;
    QString drawnActions;
    std::optional<Area> drawnArea;
    // Set once the page has come to rest: focus given earlier is lost to the page leaving.
    bool settled = false;
};
