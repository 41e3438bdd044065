/*
 * Turns talk-key gestures into dictations: a press starts the microphone, a release or a later
 * press ends the recording, and the recognised text is pasted into the application in front and
 * counted. Control runs from the hotkey callbacks set in start, through the engagement (what the
 * key is doing) and the phase (what the pill shows), into the coroutines listen and finish.
 * Coroutines hold a weak_ptr to life and test it after a wait, before touching members again,
 * because the controller may be gone by then. The dictations counter tells a coroutine whether a
 * later press has begun another dictation while it waited.
 */
#include "Dictation/DictationController.h"

#include "Dictation/BoostGuard.h"
#include "Dictation/ContextWords.h"
#include "Dictation/FocusedField.h"
#include "Dictation/Microphones.h"
#include "Dictation/ModelDownload.h"
#include "Dictation/Paster.h"
#include "Dictation/PillModelFeed.h"
#include "Dictation/Polisher.h"
#include "Dictation/Sounds.h"
#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "Platform/Accessibility.h"
#include "Platform/KeyEvents.h"
#include "Platform/Log.h"
#include "Runtime/Timeout.h"

#include <coroutine>

using Phase = AppState::Phase;

namespace {

QString phaseName(Phase phase) {
    switch (phase) {
    case Phase::idle:
        return "idle";
    case Phase::listening:
        return "listening";
    case Phase::loading:
        return "loading";
    case Phase::transcribing:
        return "transcribing";
    case Phase::failed:
        return "failed";
    case Phase::copied:
        return "copied";
    case Phase::paused:
        return "paused";
    case Phase::unlocked:
        return "unlocked";
    }
    return {};
}

// A failed switch shares the general text after the switch, which also covers a value outside the
// enum.
QString startErrorMessage(AudioRecorder::StartError error) {
    switch (error) {
    case AudioRecorder::StartError::noInput:
        return "No microphone found";
    case AudioRecorder::StartError::notResponding:
        return "Microphone isn't responding. Try again";
    case AudioRecorder::StartError::switchFailed:
        break;
    }
    return "Couldn't start the microphone";
}

} // namespace

// Members are set up in the order the class declares them, not the order written here: prefs reads
// given, which services then moves from, and usage, transcriber, hotkey, lastDelivery and paster
// read services. Reordering the declarations can break this.
DictationController::DictationController(Services given)
    : prefs(given.prefs ? *given.prefs : Preferences::shared()), services(std::move(given)),
      usage(services.usage ? *services.usage : Usage::shared()),
      transcriber(services.speech, {}, BoostGuard::allows), hotkey(services.talkKey),
      screenQueue(Runtime::makeSerialQueue("tavrin.screenwords")),
      fieldQueue(Runtime::makeSerialQueue(fieldQueueLabel)), lastDelivery(services.typed),
      paster(services.paste) {
    // Only a service the caller left empty is filled in. The default captures this, so it works
    // with this controller's own transcriber and prefs.
    if (!services.pipeline)
        services.pipeline = [this](std::vector<float> samples, AppCategory category,
                                   InsertionContext insertion, QStringList context) {
            return DictationPipeline::run(std::move(samples), transcriber, category,
                                          std::move(insertion), std::move(context), prefs);
        };
    if (!services.makeHud)
        services.makeHud = [](AppState& state) {
            return std::make_unique<PillController>(state);
        };
}

DictationController::~DictationController() {
    // Ends the weak pointers taken from life, so timers, callbacks and suspended coroutines that
    // wake later return before they touch this object.
    life.reset();
    // A field read that an application holds up is never waited for, so that a quit is not: its
    // queue is kept, unended, for the life of the process.
    static auto* unended = new std::vector<std::unique_ptr<Runtime::DispatchQueue>>();
    // The vector is made with new and not deleted, as a static vector would be destroyed at exit
    // and end its queues with it.
    unended->push_back(std::move(fieldQueue));
}

QString DictationController::name(Engagement engagement) {
    switch (engagement) {
    case Engagement::none:
        return "none";
    case Engagement::holding:
        return "holding";
    case Engagement::awaitingSecondTap:
        return "awaitingSecondTap";
    case Engagement::latched:
        return "latched";
    }
    return {};
}

bool DictationController::processTrusted() const {
    return services.target.accessibility.isProcessTrusted();
}

// Accessibility, or else the right to listen to the keyboard.
bool DictationController::keyTrust() const {
    // Either right is enough, so losing one while the other stands leaves the result unchanged and
    // refreshIfTrustChanged does not register the key again.
    return processTrusted() || services.talkKey.keys.preflightListenEventAccess();
}

// Timers that use members go through here: the work is dropped when the controller has ended
// before the time is up, so callers may capture a plain this.
Runtime::Scheduler::TimerId DictationController::after(double seconds, std::function<void()> work) {
    return Runtime::scheduler().after(seconds,
                                      [alive = std::weak_ptr<int>(life), work = std::move(work)] {
                                          if (!alive.expired())
                                              work();
                                      });
}

void DictationController::setPhase(Phase phase) {
    // The state changes before the callback runs, so a listener that reads the state sees the new
    // phase.
    state.setPhase(phase);
    if (onPhaseChange)
        onPhaseChange(phase);
}

PillController& DictationController::pill() {
    // The pill is made on first use, and the model feed is tied to it in the same step, so that
    // happens once per controller.
    if (!hud) {
        hud = services.makeHud(state);
        PillModelFeed::follow(*hud, ModelDownload::shared());
    }
    return *hud;
}

// Takes back what showNotice sets up for a notice with an action; otherwise the pill would go on
// catching clicks during a dictation.
void DictationController::letPanelIgnoreMouse() {
    pill().onClick = nullptr;
    pill().panel().setIgnoresMouseEvents(true);
}

// ---- Start-up, talk key and pause

void DictationController::start() {
    // The hooks below hold this together with a weak pointer to life, and test the pointer before
    // they use this.
    std::weak_ptr<int> alive = life;
    corrections.onLearn = [this, alive](const VocabEntry& entry) {
        if (!alive.expired())
            learned(entry);
    };
    hotkey.onPress = [this, alive] {
        if (!alive.expired())
            handlePress();
    };
    hotkey.onRelease = [this, alive] {
        if (!alive.expired())
            handleRelease();
    };
    hotkey.onInterrupt = [this, alive] {
        if (!alive.expired())
            handleInterrupt();
    };
    hotkey.onCancel = [this, alive] {
        if (!alive.expired())
            handleCancel();
    };
    lastDelivery.isOwnKey = [this, alive](const Platform::KeyEvent& event) {
        // Once the controller has ended no key counts as its own, and the hotkey is not asked.
        return !alive.expired() && hotkey.takesKey(event);
    };
    paster.onAsked = [this, alive] {
        if (!alive.expired())
            showNotice({QStringLiteral("The app asked before pasting"),
                        QStringLiteral("Your words stay on the clipboard until you answer it"),
                        std::nullopt});
    };
    applyHotkey();
    // The level is handed to the scheduler rather than written to the state here. Life is tested
    // inside the posted work, not before it, because the controller may end between the two.
    recorder.onLevel = [this, alive](float level) {
        Runtime::scheduler().post([this, alive, level] {
            if (!alive.expired())
                state.pushLevel(level);
        });
    };
    recorder.onLost = [this, alive] {
        Runtime::scheduler().post([this, alive] {
            if (!alive.expired())
                microphoneLost();
        });
    };
}

// The new entry goes to the front of the list. The notice shows only in the idle phase, so a word
// learned during a dictation is stored without one.
void DictationController::learned(const VocabEntry& entry) {
    auto vocabulary = prefs.vocabulary();
    vocabulary.insert(vocabulary.begin(), entry);
    prefs.setVocabulary(vocabulary);
    Log::info("learned a word from a fix");
    showNotice(PillNotice{"Learned “" + entry.written + "”", "It's in your Dictionary now", {}});
}

void DictationController::applyHotkey() {
    registerTalkKey(HotkeyManager::Report::always);
}

void DictationController::registerTalkKey(HotkeyManager::Report report) {
    // Remembered so that refreshIfTrustChanged can tell a change of rights from a key that merely
    // failed to register.
    registeredTrusted = keyTrust();
    suspended = false;
    if (state.pausedFor()) {
        // While paused, a combination is given back to the system. Other kinds of key stay
        // registered, so a press still reaches handlePress, which shows the paused notice; the
        // state says not listening in both cases.
        if (prefs.hotkey().kind == Hotkey::Kind::combo)
            hotkey.unregister();
        else
            hotkey.registerHotkey(prefs.hotkey(), report);
        state.setHotkeyListening(false);
        return;
    }
    hotkey.registerHotkey(prefs.hotkey(), report);
    // Asked only after registering, since the attempt can fail and the state must show the
    // outcome.
    state.setHotkeyListening(hotkey.isListening());
}

void DictationController::suspendHotkey() {
    // Keeps refreshIfTrustChanged from registering the key again behind the caller's back. The
    // next registerTalkKey, for example through applyHotkey, clears it.
    suspended = true;
    hotkey.unregister();
}

void DictationController::refreshIfTrustChanged() {
    // Neither a paused nor a suspended key is to be brought back by a mere change of rights.
    if (state.pausedFor() || suspended)
        return;
    const bool trusted = keyTrust();
    if (trusted != registeredTrusted)
        applyHotkey();
    // A key that cannot be registered yet (Fn, which X never reports, or a combination another
    // application holds) is tried again every few seconds: only a change is worth a log line.
    else if (!hotkey.isListening() && trusted)
        registerTalkKey(HotkeyManager::Report::changes);
}

void DictationController::setPaused(const std::optional<QString>& reason) {
    // Set first, because applyHotkey below reads it to choose between the paused and the normal
    // registration. An empty reason resumes.
    state.setPausedFor(reason);
    if (reason) {
        // The exchange empties the member while the timer is cancelled, so a later gesture does
        // not find the number of a dead timer.
        if (doubleTapTask)
            Runtime::scheduler().cancel(*std::exchange(doubleTapTask, std::nullopt));
        // Disengaging comes first: when the microphone is still starting, cancelListening has
        // nothing to stop, and listen gives up by itself once it sees no engagement.
        disengage();
        cancelListening();
        if (idleUnloadTask)
            Runtime::scheduler().cancel(*idleUnloadTask);
        // Put off to a later turn of the scheduler instead of being done within this call.
        after(0, [this] { transcriber.unload(); });
    }
    applyHotkey();
    // Called even when the phase has not changed, so that a listener also hears of the pause or
    // its end.
    if (onPhaseChange)
        onPhaseChange(state.phase());
}

// A dictation is on its way to the application or showing its error: the pill belongs to it.
bool DictationController::busy() const {
    switch (state.phase()) {
    case Phase::loading:
    case Phase::transcribing:
    case Phase::failed:
    case Phase::copied:
        return true;
    default:
        return false;
    }
}

// The last dictation is still being recognised or shows its error. Once its text is out, waiting
// to be read or shown as copied, a press starts the next dictation at once: the user who saw it
// land, or gave up on it, speaks again.
bool DictationController::holdsKeyOff() const {
    switch (state.phase()) {
    case Phase::transcribing:
    case Phase::loading:
        // An empty delivering differs from any number, so the key is held off until the paste
        // stage. With dictations at 5, a press gets through only when delivering is 5 and the
        // paster is waiting for the application to read the text.
        return delivering != dictations || !paster.awaitingRead();
    case Phase::failed:
        return true;
    default:
        return false;
    }
}

void DictationController::showPausedNotice() {
    // A further press while the notice shows replaces its timer, so the time counts from the last
    // press.
    if (pausedNoticeTask)
        Runtime::scheduler().cancel(*pausedNoticeTask);
    setPhase(Phase::paused);
    pill().show();
    pausedNoticeTask = after(pausedNoticeTime, [this] {
        pausedNoticeTask.reset();
        // A phase that has moved on owns the pill, and this timer must not hide it.
        if (state.phase() != Phase::paused)
            return;
        setPhase(Phase::idle);
        pill().hide();
    });
}

// At most one unload is pending: a new call replaces the earlier timer, so the countdown starts
// again from the latest use.
void DictationController::scheduleIdleUnload(double seconds) {
    if (idleUnloadTask)
        Runtime::scheduler().cancel(*idleUnloadTask);
    idleUnloadTask = after(seconds, [this] {
        idleUnloadTask.reset();
        transcriber.unload();
    });
}

// ---- Gestures

void DictationController::disengage() {
    // Both change together: the engagement steers the key, while the latched flag in the state is
    // what others see of it.
    engagement = Engagement::none;
    state.setLatched(false);
}

// A first press records while held. A short tap leaves the recording running for a second tap,
// which latches it, and the press after that ends it. So one recording goes from none to holding,
// then perhaps awaitingSecondTap and latched, and back to none.
void DictationController::handlePress() {
    Log::info("key down: phase=" + phaseName(state.phase()) + " engagement=" + name(engagement) +
              " paused=" + state.pausedFor().value_or("no"));
    if (state.pausedFor()) {
        // A press while a dictation finishes must not take its pill away.
        if (!busy())
            showPausedNotice();
        return;
    }
    // The phase can still be paused just after a resume, while the paused notice is showing; a
    // press then waits for the notice to go.
    if (holdsKeyOff() || state.phase() == Phase::paused)
        return;
    switch (engagement) {
    case Engagement::none:
        pressStart = Runtime::scheduler().now();
        // Set before beginListening, because listen gives up when it finds no engagement.
        engagement = Engagement::holding;
        state.setLatched(false);
        beginListening();
        return;
    case Engagement::holding:
        // A press that repeats while the key is down must not restart the recording.
        return;
    case Engagement::awaitingSecondTap:
        // Without this the timer of the first tap would fire. It checks the engagement too, but
        // the cancelled number must also leave the member.
        if (doubleTapTask)
            Runtime::scheduler().cancel(*std::exchange(doubleTapTask, std::nullopt));
        engagement = Engagement::latched;
        state.setLatched(true);
        if (prefs.duckSpeakers())
            ducker.duck();
        // The microphone may still be starting at the second tap. The pill is then left to
        // showPillOnceHeld, which listen calls when recording begins and which accepts a latched
        // key.
        if (state.phase() == Phase::listening) {
            pill().show();
            if (!pillShown)
                Sounds::play(Sounds::Cue::start);
            pillShown = true;
        }
        return;
    case Engagement::latched:
        // The engagement is cleared first, so that the release following this press finds nothing
        // to do.
        disengage();
        finishListening();
        return;
    }
}

void DictationController::handleRelease() {
    // The release after a latching tap arrives as latched and the one after an ending press as
    // none. Ignoring both is what keeps a latched recording going with the key up.
    if (engagement != Engagement::holding)
        return;
    const double held = pressStart ? Runtime::scheduler().now() - *pressStart : 0;
    // A long hold ends the dictation here. When the microphone has not started yet,
    // finishListening does nothing, and listen stops the recorder once it sees that the engagement
    // is none.
    if (held >= holdThreshold) {
        disengage();
        finishListening();
        return;
    }
    // The recorder is not stopped on a short tap, so words spoken between the two taps are kept if
    // the second one comes.
    engagement = Engagement::awaitingSecondTap;
    state.setLatched(false);
    if (doubleTapTask)
        Runtime::scheduler().cancel(*doubleTapTask);
    doubleTapTask = after(doubleTapWindow, [this] {
        doubleTapTask.reset();
        // Only a tap still waiting for its second is cancelled; a gesture that has moved on keeps
        // its recording.
        if (engagement != Engagement::awaitingSecondTap)
            return;
        disengage();
        cancelListening();
    });
}

void DictationController::handleInterrupt() {
    // A latched recording survives an interrupt, as the key is no longer held for it. Only a hold
    // or a waiting first tap is given up.
    if (engagement != Engagement::holding && engagement != Engagement::awaitingSecondTap)
        return;
    if (doubleTapTask)
        Runtime::scheduler().cancel(*std::exchange(doubleTapTask, std::nullopt));
    disengage();
    cancelListening();
}

void DictationController::handleCancel() {
    // Unlike an interrupt, this ends a latched recording too, but only once the microphone is
    // running.
    if (engagement == Engagement::none || state.phase() != Phase::listening)
        return;
    if (doubleTapTask)
        Runtime::scheduler().cancel(*std::exchange(doubleTapTask, std::nullopt));
    disengage();
    cancelListening();
}

// The microphone stopped under the user's words: what it caught ends there, so the dictation
// ends with the error rather than as a silent, empty one. In the tail the words are all in.
void DictationController::microphoneLost() {
    if (state.phase() != Phase::listening && state.phase() != Phase::transcribing)
        return;
    Log::info("the microphone stopped while recording");
    // In the transcribing phase finish is at work and stops the recorder itself, so the loss is
    // only logged.
    if (state.phase() != Phase::listening)
        return;
    if (doubleTapTask)
        Runtime::scheduler().cancel(*std::exchange(doubleTapTask, std::nullopt));
    // The same clean-up as cancelListening, except that the phase goes to the error instead of
    // idle, and no cancel cue plays.
    disengage();
    hotkey.unregisterEscape();
    recorder.stop();
    ducker.restore();
    pillShown = false;
    scheduleIdleUnload(idleUnload);
    spawn(flashError("Microphone isn't responding. Try again"));
}

void DictationController::stopForQuit() {
    transcriber.stopForQuit();
    if (doubleTapTask)
        Runtime::scheduler().cancel(*std::exchange(doubleTapTask, std::nullopt));
    disengage();
    hotkey.unregisterEscape();
    // The transcribing phase counts as well, since the recorder runs on for a short tail after the
    // release.
    if (state.phase() == Phase::listening || state.phase() == Phase::transcribing)
        recorder.stop();
    ducker.restoreAtOnce();
    paster.restoreNow();
}

void DictationController::stopForExit() {
    ducker.restoreAtOnce();
}

void DictationController::cancelListening() {
    // Escape is given back before the phase is tested, so it is freed even when nothing is
    // recording.
    hotkey.unregisterEscape();
    // Callers disengage first. That is what stops a recording whose microphone is still starting,
    // as the phase is not yet listening then.
    if (state.phase() != Phase::listening)
        return;
    recorder.stop();
    ducker.restore();
    // The cue answers the start cue, which plays when the pill first shows. A tap too short to
    // bring up the pill is dropped in silence.
    if (pillShown)
        Sounds::play(Sounds::Cue::cancel);
    pillShown = false;
    setPhase(Phase::idle);
    pill().hide();
    scheduleIdleUnload(idleUnload);
}

// Answers true when the model is ready, false when loading failed or the controller ended
// meanwhile. Failures are logged here and not thrown to the caller.
Task<bool> DictationController::warmUp() {
    std::weak_ptr<int> alive = life;
    if (transcriber.isLoaded())
        co_return true;
    const double started = Runtime::scheduler().now();
    Polisher::prewarm();
    std::optional<QString> failure;
    try {
        co_await transcriber.load();
    } catch (const ModelDownload::DownloadError& error) {
        failure = error.localizedDescription();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // Tested before the failure is looked at, so a load cut short by the controller's end is not
    // logged as a failed one.
    if (alive.expired())
        co_return false;
    if (failure) {
        Log::info("speech model warm-up failed: " + *failure);
        co_return false;
    }
    co_await transcriber.warmBooster();
    if (alive.expired())
        co_return false;
    Log::info("speech model ready for the first try in " +
              QString::asprintf("%.1f", Runtime::scheduler().now() - started) + " s");
    // A dictation that began during the load plans its own unload when it ends; a timer set here
    // could take the model away in the middle of it.
    const Phase phase = state.phase();
    if (phase != Phase::listening && phase != Phase::loading && phase != Phase::transcribing)
        scheduleIdleUnload(warmIdleUnload);
    co_return true;
}

// ---- Beginning a dictation

void DictationController::beginListening() {
    // An unload planned after the last dictation must not fall into this one.
    if (idleUnloadTask)
        Runtime::scheduler().cancel(*std::exchange(idleUnloadTask, std::nullopt));
    // Only what the window server tells at once: an application may take seconds to answer the
    // accessibility bus, and the microphone starts now.
    ++dictations;
    target = AppContext::identify(services.target, prefs.appOverrides());
    // The watch belongs to the text of an earlier dictation, and its field is about to get new
    // text.
    corrections.stop();
    // Drops a read left from an earlier press, so finish cannot take it for this one. For a window
    // of this process none is started, and fieldContext falls back on the target's own insertion.
    fieldRead.reset();
    if (!AppContext::isThisProcess(target->pid)) {
        startFieldRead();
        // How to paste into the window with the keys is learned while the user speaks, after the
        // read of its field the writing style waits for: a busy application may take seconds to
        // tell it.
        paster.lookAhead(*fieldQueue);
    }
    screenText.reset();
    // The read needs a process to look at. Without one screenText stays empty, and finish goes on
    // with no candidate words.
    if (prefs.learnFromScreen() && target->pid)
        startScreenRead(*target->pid);
    spawn(listen());
}

// The object with the keys decides the writing style with its application: a terminal pane
// inside an editor is a terminal.
void DictationController::startFieldRead() {
    // Runs on the serial field queue, and the press does not wait for the result. When no focused
    // field is found, the terminal flag is false and the application's category decides.
    fieldRead =
        Arrival<FieldRead>::from(*fieldQueue, [&accessibility = services.target.accessibility] {
            const InsertionContext context = AppContext::fieldContext(accessibility);
            const auto focused = FocusedField::read(accessibility);
            return FieldRead{context, focused && focused->terminal()};
        });
}

void DictationController::startScreenRead(pid_t pid) {
    // Started at the press and collected in finish, so the read goes on while the user speaks. The
    // budget is handed to the read itself, as finish waits for it without a bound of its own.
    screenText = Arrival<QString>::from(
        *screenQueue, [pid] { return ContextWords::readScreenText(pid, screenBudget); });
}

// What stands before the caret of the target: read at the press, and waited for here only a
// little, so that an application that does not answer holds up no dictation.
Task<DictationController::FieldRead>
DictationController::fieldContext(const std::optional<DictationTarget>& target) {
    std::weak_ptr<int> alive = life;
    // The fallback when no read arrives: what the target knew at the press, and not a terminal.
    FieldRead context{target ? target->insertion : InsertionContext{}, false};
    // Taking the read out of the member means it is waited for once, and the second read below can
    // use the member again.
    if (auto read = std::exchange(fieldRead, nullptr)) {
        if (auto arrived = co_await Arrival<FieldRead>::Wait(read, fieldReadBound))
            context = *arrived;
        else
            Log::info("dictation: the app in front didn't say what stands before the caret in "
                      "time");
    }
    if (alive.expired() || !target)
        co_return context;
    // Read at the press, the field may not yet show what the keys typed just before it: read
    // again now, it tells whether they were text.
    if (lastDelivery.missesTyped(*target, context.insertion)) {
        // The second read lines up behind the first on the same serial queue and has its own
        // bound, so both waits together take at most about twice fieldReadBound. If it does not
        // arrive, the first context is used below.
        startFieldRead();
        const auto again =
            co_await Arrival<FieldRead>::Wait(std::exchange(fieldRead, nullptr), fieldReadBound);
        if (alive.expired())
            co_return context;
        if (again) {
            context = *again;
            // Only the insertion is adjusted by what was typed; the terminal flag comes from the
            // new read as it is.
            context.insertion = lastDelivery.readAgain(*target, context.insertion);
            co_return context;
        }
    }
    context.insertion = lastDelivery.fitted(*target, context.insertion);
    co_return context;
}

Task<void> DictationController::listen() {
    std::weak_ptr<int> alive = life;
    // A grant is remembered, while a refusal is asked about again at the next press, so access
    // given in the meantime takes effect without a restart.
    if (!micGranted) {
        micGranted = co_await AudioRecorder::requestPermission();
        if (alive.expired())
            co_return;
        if (!micGranted) {
            disengage();
            Log::info("microphone access is off");
            co_await flashError("Microphone access is off — see Settings");
            co_return;
        }
    }
    // The user may have let go or cancelled while the permission question was open.
    if (engagement == Engagement::none)
        co_return;

    const QString uid = prefs.microphoneUID();
    // Applies only when no microphone is chosen in the preferences; a chosen one is tried even
    // with the lid closed.
    if (uid.isEmpty() && Microphones::lidClosed() && !Microphones::hasRealMic()) {
        disengage();
        Log::info("no mic: lid closed and nothing connected");
        co_await flashError("Lid closed and no mic connected");
        co_return;
    }
    state.setLevel(0);
    // A clickable notice may still be up from before this press, and the pill is about to be used
    // for the dictation.
    letPanelIgnoreMouse();

    const bool automatic = uid.isEmpty() && prefs.preferBuiltInMic();
    auto device = Microphones::resolve(uid);
    std::optional<Platform::AudioDeviceID> id;
    // A chosen microphone that cannot be found leaves id empty, so the recorder is asked for no
    // particular device.
    if (!uid.isEmpty() && device)
        id = device->id;
    if (automatic) {
        const auto choice =
            Microphones::automatic(Microphones::all(), Microphones::lidClosed(), device);
        if (choice) {
            // The id is set only when the choice differs from the resolved device. If that is 40
            // and the choice is 40, id stays empty; if the choice is 52, id becomes 52 and the
            // recorder is told to use it.
            id = device && device->id == choice->id ? std::nullopt : std::optional(choice->id);
            device = choice;
        }
    }

    // Collected here and shown after the handlers, because a co_await is not allowed inside a
    // catch block.
    std::optional<QString> startFailure;
    try {
        co_await recorder.start(id, startTimeout);
    } catch (const AudioRecorder::StartFailure& failure) {
        // The recorder has said why in the log.
        startFailure = startErrorMessage(failure.error());
    } catch (const std::exception& error) {
        Log::info("couldn't start the microphone: " + QString::fromUtf8(error.what()));
        startFailure = "Couldn't start the microphone";
    } catch (...) {
        Log::info("couldn't start the microphone");
        startFailure = "Couldn't start the microphone";
    }
    if (alive.expired())
        co_return;
    if (startFailure) {
        disengage();
        co_await flashError(*startFailure);
        co_return;
    }
    // The key was let go while the microphone started. The phase never reached listening, so
    // cancelListening and finishListening left the recorder alone, and it is stopped here.
    if (engagement == Engagement::none) {
        recorder.stop();
        co_return;
    }

    const std::optional<QString> uidNow = device ? std::optional(device->uid) : std::nullopt;
    // Logged only when the microphone differs from that of the last recording, so repeated
    // dictations do not fill the log.
    if (uidNow != lastMicUID) {
        lastMicUID = uidNow;
        QString suffix;
        if (automatic) {
            if (device && device->isDedicated())
                suffix = " (plugged-in mic)";
            else if (device && device->isBuiltIn)
                suffix = " (this computer's mic)";
            else if (Microphones::lidClosed())
                suffix = " (lid closed)";
        }
        Log::info("recording from " + (device ? device->name : QString("the default input")) +
                  suffix);
    }

    pillShown = false;
    // Set before the timers below are started: the pill, the ducking and the early decoding all
    // check for the listening phase when they fire.
    setPhase(Phase::listening);
    duckOnceDictating();
    if (prefs.escToCancel())
        hotkey.registerEscape();
    showPillOnceHeld();
    // Both load while the user speaks, each on its own thread.
    spawn(transcriber.load());
    // Neither load is awaited, so recording goes on whether or not they are done. If the model is
    // not there at the end, finish shows the loading phase.
    spawn(transcriber.warmBooster());
    hearWhileListening();
}

// The engine decodes a long dictation's speech as it is recorded, so the release leaves it only
// the last seconds.
void DictationController::hearWhileListening() {
    // Each run plans the next, and the chain ends at the first one that finds the phase is no
    // longer listening. Cancelling the old timer keeps a quick new dictation from running two
    // chains.
    if (hearingTask)
        Runtime::scheduler().cancel(*hearingTask);
    hearingTask = after(hearingStep, [this] {
        hearingTask.reset();
        if (state.phase() != Phase::listening)
            return;
        DictationPipeline::hearOpening(recorder.samplesSoFar(), transcriber, hearingShortest);
        hearWhileListening();
    });
}

void DictationController::showPillOnceHeld() {
    after(pillDelay, [this] {
        // After a short tap the engagement is awaitingSecondTap, so nothing shows or sounds yet;
        // the second press brings up the pill itself.
        if (state.phase() != Phase::listening ||
            (engagement != Engagement::holding && engagement != Engagement::latched))
            return;
        pill().show();
        if (!pillShown)
            Sounds::play(Sounds::Cue::start);
        pillShown = true;
    });
}

void DictationController::duckOnceDictating() {
    if (!prefs.duckSpeakers())
        return;
    after(duckDelay, [this] {
        // The same test as for the pill: a lone short tap does not turn the speakers down.
        if (state.phase() == Phase::listening &&
            (engagement == Engagement::holding || engagement == Engagement::latched))
            ducker.duck();
    });
}

// ---- Ending a dictation

void DictationController::finishListening() {
    hotkey.unregisterEscape();
    if (state.phase() != Phase::listening)
        return;
    pillShown = false;
    // The next press overwrites the member and can come while finish still waits for its paste to
    // be read, so the coroutine gets a copy of its own.
    std::optional<DictationTarget> copy = target;
    // Set before the coroutine is spawned, so a press straight after the release is held off by
    // holdsKeyOff.
    setPhase(Phase::transcribing);
    spawn(finish(std::move(copy)));
}

Task<void> DictationController::finish(std::optional<DictationTarget> target) {
    std::weak_ptr<int> alive = life;
    // Kept to compare with the member after each wait that a later press can overtake.
    const std::uint64_t dictation = dictations;
    Timeline timeline{Runtime::scheduler().now()};
    // The engine may start on what is recorded while the tail catches the last word.
    DictationPipeline::hearOpening(recorder.samplesSoFar(), transcriber);
    // The tail is split in two: tail minus tailHeardAhead here, then tailHeardAhead below, which
    // add up to tail. The engine gets another look at the samples in between, before the recording
    // closes.
    co_await sleepFor(tail - tailHeardAhead);
    if (alive.expired())
        co_return;
    if (dictation == dictations)
        DictationPipeline::hearOpening(recorder.samplesSoFar(), transcriber, 0,
                                       DictationPipeline::lateHeldBack);
    co_await sleepFor(tailHeardAhead);
    if (alive.expired())
        co_return;
    std::vector<float> samples = recorder.stop();
    timeline.recorded = Runtime::scheduler().now();
    ducker.restore();
    // Too little sound for a word, as from a slip of the key: the dictation ends without a cue, an
    // error or a count.
    if (samples.size() < shortestKept) {
        setPhase(Phase::idle);
        pill().hide();
        scheduleIdleUnload(idleUnload);
        co_return;
    }
    Sounds::play(Sounds::Cue::stop);
    // The loading phase is chosen when the model is not in memory yet, so the pill can explain the
    // longer wait.
    setPhase(transcriber.isLoaded() ? Phase::transcribing : Phase::loading);

    QString shown;
    if (auto read = std::exchange(screenText, nullptr))
        shown = *co_await Arrival<QString>::Wait(read);
    if (alive.expired())
        co_return;
    const QStringList candidates = ContextWords::candidates(shown, screenCandidates);
    if (!candidates.isEmpty())
        Log::info("dictation: " + QString::number(candidates.size()) +
                  (candidates.size() == 1 ? " word" : " words") + " from the screen to listen for");

    const FieldRead field = co_await fieldContext(target);
    if (alive.expired())
        co_return;
    const InsertionContext& insertion = field.insertion;
    // A terminal in the field wins over the application's category, and without a target the
    // category is other.
    const AppCategory category = field.terminal ? AppCategory::terminal
                                 : target       ? target->category
                                                : AppCategory::other;
    std::optional<DictationPipeline::Result> result;
    std::exception_ptr error;
    try {
        result = co_await services.pipeline(std::move(samples), category, insertion, candidates);
    } catch (...) {
        // Kept for after the handler, since failed has to be awaited and a catch block cannot do
        // that.
        error = std::current_exception();
    }
    if (alive.expired())
        co_return;
    if (error) {
        co_await failed(error);
        co_return;
    }
    timeline.heard = result->heardAt;
    timeline.cleaned = Runtime::scheduler().now();
    Log::info(QString("dictation: ai polish ") + (result->polished ? "used" : "off/skipped"));
    // The model is loaded by now: the pill no longer says it is waking up.
    if (state.phase() == Phase::loading)
        setPhase(Phase::transcribing);

    // Empty text does not mean nothing to do: the result may still carry a key to press, which
    // deliver handles.
    const bool empty = result->final.trimmed().isEmpty();
    if (!co_await deliver(*result, empty, target, dictation, timeline))
        co_return;
    co_await endQuietly(dictation);
}

// Delivers the text and counts it; false when the dictation has ended some other way (an
// undelivered text, a celebration, a later dictation begun while this one's paste waited).
Task<bool> DictationController::deliver(const DictationPipeline::Result& result, bool empty,
                                        const std::optional<DictationTarget>& target,
                                        std::uint64_t dictation, Timeline timeline) {
    std::weak_ptr<int> alive = life;
    // The window the user spoke to has gone or another has the keys: the text waits on the
    // clipboard instead of landing, and no key is pressed, where the user did not aim it.
    const bool movedAway = target && !AppContext::stillInFront(services.target.workspace, *target);
    if (movedAway && !empty)
        Log::info("paste skipped: " + target->appName +
                  " is no longer in front, text left on clipboard");
    else if (movedAway && result.key)
        Paster::logKeySkipped(*result.key);
    if (!empty) {
        state.setLastText(result.final);
        state.setLastApp(target ? std::optional(target->appName) : std::nullopt);
    }
    // The starting value lets a result with a key but no text pass the checks before the key is
    // pressed, as no paste is made that could change it.
    auto delivery = Paster::Delivery::sent;
    std::optional<std::uint64_t> paste;
    // What the key does to the field (a new line, another field, a message sent) is not known.
    if (result.key)
        lastDelivery.forget();
    // Once the paste is out, the talk key starts the next dictation while it is being read.
    delivering = dictation;
    // With a key the text goes out first and the key only after the paste's outcome is known. The
    // plain paste further down is for results without a key.
    if (result.key && !movedAway) {
        if (!empty)
            delivery = co_await pasteText(result.final, timeline);
        if (alive.expired())
            co_return false;
        // Return or Tab after a paste that never happened, or that nothing took, would send what
        // is in the field.
        if (delivery != Paster::Delivery::failed && delivery != Paster::Delivery::notTaken &&
            delivery != Paster::Delivery::wayUnknown && processTrusted())
            paster.press(*result.key, !empty, target, [key = *result.key] {
                Log::info(QString("dictation: pressed ") +
                          QString::fromLatin1(TextProcessor::rawValue(key)));
            });
    }
    // The delivery value stays at sent here, which is why movedAway is tested separately when
    // deciding whether the text was pasted.
    if (movedAway && !empty) {
        paster.leaveOnClipboard(result.final);
    } else if (!result.key && !empty) {
        if (target)
            paste = lastDelivery.pasting(*target);
        delivery = co_await pasteText(result.final, timeline);
        if (alive.expired())
            co_return false;
    }
    // A later dictation may have put its own number here while this paste waited. If 5 returns
    // after 6 has begun to deliver, the 6 must stay.
    if (delivering == dictation)
        delivering.reset();
    // With no text there is nothing to count or show as copied, even if a key was pressed.
    if (empty)
        co_return true;
    // The error has its own message and ends the dictation here, so text that failed to paste is
    // not counted.
    if (delivery == Paster::Delivery::failed) {
        co_await flashError("Couldn't paste. Your text is on the clipboard");
        if (!alive.expired())
            scheduleIdleUnload(idleUnload);
        co_return false;
    }
    const bool trusted = processTrusted();
    const bool pasted = trusted && !movedAway && delivery != Paster::Delivery::notTaken &&
                        delivery != Paster::Delivery::wayUnknown;
    if (pasted)
        landed(result, target, current(dictation), paste);
    // Text left on the clipboard counts too, since the words were spoken and recognised; only
    // empty or failed deliveries have returned before this.
    const std::optional<Milestone> milestone = usage.record(result.final);
    if (!trusted)
        Log::info("paste skipped: no Accessibility, text left on clipboard");
    if (!pasted) {
        using Reason = AppState::CopiedReason;
        // The first reason that holds is shown: missing rights before a changed window, and that
        // before the paster's own outcome. A late answer means the application read the paste
        // after all.
        const bool late =
            co_await showCopied(!trusted                                   ? Reason::noAccessibility
                                : movedAway                                ? Reason::appChanged
                                : delivery == Paster::Delivery::wayUnknown ? Reason::wayUnknown
                                                                           : Reason::notTaken,
                                dictation);
        if (alive.expired())
            co_return false;
        // Does the follow-up that was skipped above, when the text did not yet count as pasted.
        if (late)
            landed(result, target, current(dictation), paste);
    }
    // A later dictation has the pill by now, so neither the celebration nor the quiet end may
    // touch it.
    if (!current(dictation))
        co_return false;
    if (milestone) {
        co_await celebrate(*milestone);
        if (!alive.expired())
            scheduleIdleUnload(idleUnload);
        co_return false;
    }
    co_return true;
}

namespace {

QString since(double released, std::optional<double> at, const char* step) {
    return at ? QString::fromLatin1(step) + " " +
                    QString::number(std::lround((*at - released) * 1000)) + " ms"
              : QString::fromLatin1(step) + " never";
}

} // namespace

// Delivers the text, then logs when each step after the release came, so that a slow step is seen
// in the field.
Task<Paster::Delivery> DictationController::pasteText(QString text, Timeline timeline) {
    std::weak_ptr<int> alive = life;
    const Paster::Delivery delivery = co_await paster.deliver(text, prefs.restoreClipboard());
    if (alive.expired())
        co_return delivery;
    // A reference into the paster, used up before the next wait, as a later paste may change what
    // it holds.
    const Paster::Steps& steps = paster.lastSteps();
    const QStringList pieces{since(timeline.released, timeline.recorded, "recording ended"),
                             since(timeline.released, timeline.heard, "heard"),
                             since(timeline.released, timeline.cleaned, "cleaned up"),
                             since(timeline.released, steps.wayFound, "way found"),
                             since(timeline.released, steps.sent, "sent"),
                             since(timeline.released, steps.read, "read")};
    // A paste number of 0 or below writes no line.
    if (steps.paste > 0)
        Log::info("paste #" + QString::number(steps.paste) +
                  " after the release: " + pieces.join(", "));
    co_return delivery;
}

// The text reached the application: the cue, what later dictations into its field follow, and
// the watch for the user's fixes, which only the latest dictation keeps.
void DictationController::landed(const DictationPipeline::Result& result,
                                 const std::optional<DictationTarget>& target, bool current,
                                 std::optional<std::uint64_t> paste) {
    if (current)
        Sounds::play(Sounds::Cue::done);
    // A pressed key may have moved on from the field or sent its text, so there is nothing to
    // follow or to watch for fixes.
    if (result.key)
        return;
    if (target)
        lastDelivery.landed(*target, result.final, paste);
    // Terminals are left out, as is a dictation that a newer one has replaced, because
    // beginListening stopped the watch for that newer one.
    if (current && prefs.learnFromFixes() && !(target && target->category == AppCategory::terminal))
        corrections.watch(result.final, target ? target->pid : std::nullopt, prefs.vocabulary());
}

// The text waits on the clipboard: the pill says why for a while, unless a later dictation has
// the pill. An application that was only busy may still read a paste it had not taken; the pill
// then leaves at once, as it must not ask for a second paste of text that landed. Answers whether
// that happened.
Task<bool> DictationController::showCopied(AppState::CopiedReason reason, std::uint64_t dictation) {
    if (!current(dictation))
        co_return false;
    state.setCopiedReason(reason);
    // Worked out for the application in front now, which need not be the one the user dictated to.
    state.setPasteKeys(Paster::pasteKeys(paster.pasteShortcutForFront()));
    setPhase(Phase::copied);
    std::stop_source takenLate;
    // Copies of a stop source share one state, so a stop requested in the callback ends the sleep
    // below. A callback that comes after this function has returned affects nothing.
    if (reason == AppState::CopiedReason::notTaken)
        paster.whenTakenLate([takenLate]() mutable { takenLate.request_stop(); });
    try {
        co_await sleepFor(copiedTime, takenLate.get_token());
    } catch (const CancellationError&) {
    }
    // True only when the late read cut the wait short; after the full time it is false.
    co_return takenLate.stop_requested();
}

Task<void> DictationController::endQuietly(std::uint64_t dictation) {
    std::weak_ptr<int> alive = life;
    if (!current(dictation))
        co_return;
    setPhase(Phase::idle);
    pill().hide();
    if (services.reviews.isDue && services.reviews.isDue()) {
        co_await sleepFor(reviewDelay);
        if (alive.expired())
            co_return;
        // The phase may have left idle during the delay, and showNotice then refuses. Only a
        // request that was really shown is noted, so a refused one can come up again.
        const bool shown = showNotice(PillNotice{
            "Enjoying Tavrin?", "Click to leave a quick review", PillNotice::Action::review});
        if (shown && services.reviews.noteShown)
            services.reviews.noteShown();
    }
    scheduleIdleUnload(idleUnload);
}

Task<void> DictationController::failed(std::exception_ptr error) {
    std::weak_ptr<int> alive = life;
    QString message = "Transcription failed";
    bool unload = true;
    try {
        // Throwing the stored exception again sorts it by type. Anything not named below keeps the
        // general message.
        std::rethrow_exception(error);
    } catch (const TimeoutError&) {
        message = "Model load timed out";
    } catch (const ModelDownload::DownloadError&) {
        message = "Speech model didn't download. See Settings";
        // After a failed download the transcriber is left as it is; a timeout or another error
        // unloads it, so the next try loads the model afresh.
        unload = false;
    } catch (...) {
    }
    if (unload)
        transcriber.unload();
    co_await flashError(message);
    if (!alive.expired())
        scheduleIdleUnload(idleUnload);
}

// The message is taken by value because it must live on in the coroutine after the caller's text
// is gone.
Task<void> DictationController::flashError(QString message) {
    std::weak_ptr<int> alive = life;
    state.setErrorMessage(message);
    setPhase(Phase::failed);
    pill().show();
    // The failed phase holds the talk key off, so no press can begin a dictation before the phase
    // goes back to idle below.
    co_await sleepFor(errorTime);
    if (alive.expired())
        co_return;
    state.setErrorMessage(std::nullopt);
    setPhase(Phase::idle);
    pill().hide();
}

bool DictationController::showNotice(const PillNotice& notice) {
    // A notice only ever takes a free pill; the answer tells the caller whether it was shown.
    if (state.phase() != Phase::idle)
        return false;
    state.setCelebrating(std::nullopt);
    state.setNotice(notice);
    setPhase(Phase::unlocked);
    pill().show();
    if (notice.action) {
        std::weak_ptr<int> alive = life;
        // A click ends the notice at once. The timer below then finds another phase or notice and
        // leaves things alone.
        pill().onClick = [this, alive] {
            if (alive.expired())
                return;
            state.setNotice(std::nullopt);
            setPhase(Phase::idle);
            pill().hide();
            if (services.reviews.open)
                services.reviews.open();
        };
        pill().panel().setIgnoresMouseEvents(false);
    }
    after(notice.action ? actionNoticeTime : noticeTime, [this, notice] {
        // A timer can outlast its notice. Comparing the notice as well as the phase keeps it from
        // ending a celebration or a different notice, both of which use the unlocked phase.
        if (state.phase() != Phase::unlocked || state.notice() != notice)
            return;
        letPanelIgnoreMouse();
        setPhase(Phase::idle);
        pill().hide();
        state.setNotice(std::nullopt);
    });
    return true;
}

Task<void> DictationController::celebrate(Milestone milestone) {
    std::weak_ptr<int> alive = life;
    Log::info("unlocked: " + milestone.title + " at " + QString::number(milestone.words) +
              " words");
    // With the notice cleared, the timer of an earlier one no longer matches and cannot cut the
    // celebration short.
    state.setNotice(std::nullopt);
    letPanelIgnoreMouse();
    state.setCelebrating(milestone);
    setPhase(Phase::unlocked);
    pill().show();
    co_await sleepFor(celebrationTime);
    // The talk key works during a celebration. If a press has changed the phase, the pill belongs
    // to the new dictation and stays.
    if (alive.expired() || state.phase() != Phase::unlocked)
        co_return;
    setPhase(Phase::idle);
    pill().hide();
}
