#pragma once

#include "Model/AppState.h"
#include "Model/Hotkey.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Task.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ModelDownload;
class Preferences;

// A preview of the set-up window shows pages only: it fetches no model and watches no grants.
struct OnboardingOptions {
    bool preview = false;
};

// The state of the set-up window: the page on screen, the grants as last read, the speech
// model's preparation and the moves between pages. Main thread only; every change of what the
// pages show is announced through `changed()`. Every wait runs on the scheduler and ends with
// the model.
class OnboardingModel : public QObject {
    Q_OBJECT

public:
    enum class Step {
        welcome = 0,
        privacy = 1,
        microphone = 2,
        key = 3,
        listen = 4,
        paste = 5,
        tryIt = 6,
        material = 7,
        color = 8,
        dock = 9,
        done = 10,
        loading = 11
    };

    // What the set-up uses of the dictation engine.
    class Engine {
    public:
        virtual ~Engine() = default;
        virtual AppState& state() = 0;
        // Loads the speech model; whether it is ready.
        virtual Task<bool> warmUp() = 0;
        virtual void applyHotkey() = 0;
        // Lets the registered talk key go while a new one is recorded; applyHotkey brings it back.
        virtual void suspendHotkey() = 0;
        virtual void refreshIfTrustChanged() = 0;
    };

    using Options = OnboardingOptions;

    static constexpr double pollInterval = 1.0;
    static constexpr double grantedMoveDelay = 0.7;
    static constexpr double downloadReadInterval = 0.5;
    static constexpr double warmUpLimit = 120;
    static constexpr double loadingMinimum = 8.8;
    static constexpr double resetToolLimit = 10;
    static constexpr double revealDelay = 0.6;

    // The window's order of pages.
    static const std::array<Step, 10> steps;
    // Every step in raw-value order.
    static const std::array<Step, 12> allSteps;
    // The step's case name, also its word on the command line.
    static QString name(Step step);
    // Raw values 0 to 11 only.
    static std::optional<Step> fromRawValue(int raw);

    OnboardingModel(Engine& engine, Preferences& prefs, ModelDownload& download,
                    Options options = {});
    ~OnboardingModel() override;

    Engine& controller() { return engine; }
    Preferences& prefs() { return preferences; }
    ModelDownload& download() { return models; }
    bool preview() const { return options.preview; }

    Step step() const { return current; }
    // Runs the step observer. The pages behind become those next() would have shown on the way
    // here, except on a detour (`returnTo` set), which keeps the walk it left.
    void setStep(Step step);
    void next();
    // Retraces the pages next() showed, newest first.
    void back();
    // The pages of the order this user sees: those shown on the way here, the one on screen and
    // those ahead that next() does not pass over. A page once shown keeps its place when Back
    // goes before it, so the count stays as it was.
    std::vector<Step> shownSteps() const;

    std::optional<double> loadingSince() const { return loadingStart; }
    bool micGranted() const { return mic; }
    bool listenGranted() const { return listen; }
    bool pasteGranted() const { return paste; }
    const QString& practiceText() const { return practice; }
    void setPracticeText(const QString& text);
    // A paste that reached the window outside the practice box: the box is the window's only
    // field, so the text goes at the end of the practice text.
    void addToPractice(const QString& text);
    // A dictation begun while another page was on screen, as the last text was when it began;
    // the try-it page takes it, once, as its first try.
    std::optional<QString> takeEarlyTry();
    const std::optional<QString>& fixMessage() const { return fix; }
    bool askedForCurrentStep() const { return asked; }
    void setAskedForCurrentStep(bool value);
    bool modelWarm() const { return warm; }
    void setModelWarm(bool value);
    bool loadGaveUp() const { return gaveUp; }
    void setLoadGaveUp(bool value);
    std::optional<Step> returnTo() const { return detourFrom; }
    void setReturnTo(std::optional<Step> step) { detourFrom = step; }
    bool tryWorked() const { return worked; }
    // True also marks set-up as done.
    void setTryWorked(bool value);
    // Sets all three grant flags, as a preview of an unanswered request does.
    void setGrants(bool value);

    // Called by the done page; closes the window.
    std::function<void()> onDone;

    // Starts watching the grants (and fetching the model) while the window is open.
    void start();
    void stop();
    void refresh();
    void allowMicrophone();
    void allowPasting();
    void openPane(const QString& anchor);
    void fixStuckPermission(const QString& service);
    void pickKey(const Hotkey& hotkey);
    void prepareModel();

    // Whether the grant poll runs; a preparation is under way.
    bool polling() const { return poll.has_value(); }
    bool preparing() const { return warming != nullptr; }

signals:
    void changed();
    // The step changed; `animated` for the moves of next() and back().
    void stepChanged(OnboardingModel::Step from, bool animated);

private:
    struct Preparation;

    void assignStep(Step step, bool animated);
    void observe(Step old);
    // Whether next() goes past `step` for this user.
    bool passedOver(Step step) const;
    // The pages next() would show from the first on the way to `step`, as the grants are now.
    std::vector<Step> wayTo(Step step) const;
    void followDictation();
    void tick();
    void moveAfterGrant(Step noted);
    void awaitDownload(std::shared_ptr<Preparation> preparation);
    void beginWarmUp(std::shared_ptr<Preparation> preparation);
    void leaveLoading(bool loaded);
    void finishReset(const QString& service, std::optional<int> status);
    void cancel(std::optional<Runtime::Scheduler::TimerId>& timer);
    // Runs `work` after `seconds` unless the model is gone by then.
    Runtime::Scheduler::TimerId after(double seconds, std::function<void(OnboardingModel&)> work);
    // The same from any thread, soon.
    void onMain(std::function<void(OnboardingModel&)> work);

    Engine& engine;
    Preferences& preferences;
    ModelDownload& models;
    Options options;
    std::shared_ptr<OnboardingModel*> life;
    Step current = Step::welcome;
    // The pages next() showed on the way to this one, oldest first.
    std::vector<Step> behind;
    // Every page this walk has shown, Back's way included.
    std::vector<Step> seen{Step::welcome};
    std::optional<double> loadingStart;
    bool mic = false;
    bool listen = false;
    bool paste = false;
    QString practice;
    std::optional<QString> fix;
    bool asked = false;
    std::optional<Runtime::Scheduler::TimerId> poll;
    bool warm = false;
    bool gaveUp = false;
    std::optional<Step> detourFrom;
    std::shared_ptr<Preparation> warming;
    std::optional<Runtime::Scheduler::TimerId> giveUp;
    std::optional<Runtime::Scheduler::TimerId> leaveDelay;
    std::shared_ptr<bool> resetPending;
    bool worked = false;
    // The window is open: dictations are followed for the try-it page.
    bool open = false;
    AppState::Phase phaseBefore = AppState::Phase::idle;
    std::optional<QString> earlyTry;
};
