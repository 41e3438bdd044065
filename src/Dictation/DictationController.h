#pragma once

#include "Dictation/AppContext.h"
#include "Dictation/AudioRecorder.h"
#include "Dictation/CorrectionWatcher.h"
#include "Dictation/DictationPipeline.h"
#include "Dictation/HotkeyManager.h"
#include "Dictation/LastDelivery.h"
#include "Dictation/Paster.h"
#include "Dictation/SpeakerDucker.h"
#include "Dictation/Transcriber.h"
#include "Model/AppState.h"
#include "Pill/PillController.h"
#include "Runtime/Arrival.h"
#include "Runtime/DispatchQueue.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Task.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Preferences;
class Usage;

// Runs every dictation: turns the talk key's press, release, interrupt and Esc into the hold,
// hands-free and cancel gestures, records, transcribes, delivers the text to the application
// that was in front at the press, and drives the phases the pill and the menus follow. One
// controller for the life of the process, on the main thread.
class DictationController {
public:
    // One recording to the text to type.
    using Pipeline = std::function<Task<DictationPipeline::Result>(
        std::vector<float> samples, AppCategory category, InsertionContext insertion,
        QStringList context)>;

    // Asking the user for a review: whether it is time, counting one ask, opening the window.
    struct ReviewPrompt {
        std::function<bool()> isDue;
        std::function<void()> noteShown;
        std::function<void()> open;
    };

    // What the controller works with besides the services it owns: the desktop's services its
    // talk key is heard through and its target read with, and the speech package its engine runs.
    // Empty members after those take the application's own: the shared settings and word counter,
    // the dictation pipeline on the controller's speech engine, the pill's own panel, and no
    // review asks.
    struct Services {
        HotkeyManager::Services talkKey;
        AppContext::Services target;
        Transcriber::Services speech;
        Paster::Services paste;
        LastDelivery::Services typed;
        Preferences* prefs = nullptr;
        Usage* usage = nullptr;
        Pipeline pipeline;
        std::function<std::unique_ptr<PillController>(AppState&)> makeHud;
        ReviewPrompt reviews;
    };

    // Timings of the gestures and of a dictation's end, in seconds.
    static constexpr double holdThreshold = 0.3;
    static constexpr double doubleTapWindow = 0.35;
    static constexpr double pillDelay = 0.15;
    static constexpr double duckDelay = 0.3;
    static constexpr double pausedNoticeTime = 2.2;
    static constexpr double tail = 0.6;
    // How long before the tail ends the engine is handed what the tail has recorded so far, so
    // that little is left for it once the recording stops.
    static constexpr double tailHeardAhead = 0.15;
    static constexpr double hearingStep = 2;
    // The speech handed over while listening: the recogniser normalises all that follows by
    // the opening's loudness, which a shorter stretch of speech gives too roughly.
    static constexpr std::size_t hearingShortest = 64000; // 4 s at 16 kHz
    static constexpr double copiedTime = 3;
    static constexpr double reviewDelay = 0.8;
    static constexpr double idleUnload = 60;
    static constexpr double warmIdleUnload = 300;
    static constexpr double errorTime = 2.5;
    static constexpr double noticeTime = 4;
    static constexpr double actionNoticeTime = 6;
    static constexpr double celebrationTime = 3.4;
    static constexpr double startTimeout = 3;
    static constexpr double screenBudget = 0.3;
    // How long the end of a dictation waits, after the tail, for the text before the caret still
    // on its way from an application slow to answer; without it the text is fitted by what is
    // known of the field.
    static constexpr double fieldReadBound = 0.5;
    // The queue the text before the caret is read on.
    static constexpr const char* fieldQueueLabel = "tavrin.field";
    static constexpr int screenCandidates = 60;
    // The shortest useful recording at 16 kHz, and with the tail added the shortest one kept.
    static constexpr std::size_t minimumSamples = 4000;
    static constexpr std::size_t shortestKept = minimumSamples + 9600;

    explicit DictationController(Services services);
    ~DictationController();
    DictationController(const DictationController&) = delete;
    DictationController& operator=(const DictationController&) = delete;

    AppState state;
    Preferences& prefs;
    std::function<void(AppState::Phase)> onPhaseChange;

    void start();
    // A game, a demanding application or heat: the name shown to the user, or none to resume.
    void setPaused(const std::optional<QString>& reason);
    void refreshIfTrustChanged();
    void applyHotkey();
    void suspendHotkey();
    // Shows a notice only while the pill is idle; answers whether it was shown.
    bool showNotice(const PillNotice& notice);
    // The application is quitting: a recording stops, the speakers come back and a clipboard
    // waiting to be put back after a paste is put back, all at once, since no timer runs after
    // this.
    void stopForQuit();
    // The process ends without a quit, its display perhaps gone: the speakers come back at once,
    // and nothing that needs the display is touched.
    void stopForExit();
    // Loads the speech model ahead of the first dictation; answers whether it is ready.
    Task<bool> warmUp();

    HotkeyManager& hotkeyManager() { return hotkey; }
    Transcriber& speechEngine() { return transcriber; }
    // The pill's panel, once a dictation has needed it.
    PillController* panel() { return hud.get(); }

private:
    enum class Engagement { none, holding, awaitingSecondTap, latched };

    static QString name(Engagement engagement);

    bool processTrusted() const;
    bool keyTrust() const;

    void registerTalkKey(HotkeyManager::Report report);
    void handlePress();
    void handleRelease();
    void handleInterrupt();
    void handleCancel();
    void cancelListening();
    void microphoneLost();
    void disengage();
    void showPausedNotice();
    void scheduleIdleUnload(double seconds);
    void setPhase(AppState::Phase phase);
    void learned(const VocabEntry& entry);
    bool busy() const;
    bool holdsKeyOff() const;
    bool current(std::uint64_t dictation) const { return dictation == dictations; }
    PillController& pill();
    void letPanelIgnoreMouse();
    // Runs `work` on the main thread after `seconds`, unless the controller is gone by then.
    Runtime::Scheduler::TimerId after(double seconds, std::function<void()> work);

    void beginListening();
    Task<void> listen();
    void showPillOnceHeld();
    void hearWhileListening();
    void duckOnceDictating();
    void startScreenRead(pid_t pid);
    void startFieldRead();
    // What a read of the field with the keys told: the text before its caret, and whether it
    // is a terminal.
    struct FieldRead {
        InsertionContext insertion;
        bool terminal = false;
    };
    Task<FieldRead> fieldContext(const std::optional<DictationTarget>& target);

    // When the steps of a dictation after the talk key's release happened, on the scheduler's
    // clock.
    struct Timeline {
        double released = 0;
        double recorded = 0;
        std::optional<double> heard;
        double cleaned = 0;
    };

    void finishListening();
    Task<void> finish(std::optional<DictationTarget> target);
    Task<bool> deliver(const DictationPipeline::Result& result, bool empty,
                       const std::optional<DictationTarget>& target, std::uint64_t dictation,
                       Timeline timeline);
    Task<Paster::Delivery> pasteText(QString text, Timeline timeline);
    void landed(const DictationPipeline::Result& result,
                const std::optional<DictationTarget>& target, bool current,
                std::optional<std::uint64_t> paste);
    Task<bool> showCopied(AppState::CopiedReason reason, std::uint64_t dictation);
    Task<void> failed(std::exception_ptr error);
    Task<void> flashError(QString message);
    Task<void> celebrate(Milestone milestone);
    Task<void> endQuietly(std::uint64_t dictation);

    Services services;
    Usage& usage;
    std::shared_ptr<int> life = std::make_shared<int>(0);
    AudioRecorder recorder;
    Transcriber transcriber;
    SpeakerDucker ducker;
    HotkeyManager hotkey;
    std::unique_ptr<PillController> hud;
    std::optional<Runtime::Scheduler::TimerId> idleUnloadTask;
    bool micGranted = false;
    std::optional<QString> lastMicUID;
    std::optional<DictationTarget> target;
    Engagement engagement = Engagement::none;
    std::optional<double> pressStart;
    // How many dictations have begun: a dictation that ends after a later one began leaves the
    // pill and the phase to that one.
    std::uint64_t dictations = 0;
    // The dictation whose text is with the paste, none when no dictation's is.
    std::optional<std::uint64_t> delivering;
    std::optional<Runtime::Scheduler::TimerId> doubleTapTask;
    bool pillShown = false;
    std::shared_ptr<Arrival<QString>> screenText;
    std::unique_ptr<Runtime::DispatchQueue> screenQueue;
    std::shared_ptr<Arrival<FieldRead>> fieldRead;
    std::unique_ptr<Runtime::DispatchQueue> fieldQueue;
    LastDelivery lastDelivery;
    Paster paster;
    CorrectionWatcher corrections;
    bool registeredTrusted = false;
    bool suspended = false;
    std::optional<Runtime::Scheduler::TimerId> pausedNoticeTask;
    std::optional<Runtime::Scheduler::TimerId> hearingTask;
};
