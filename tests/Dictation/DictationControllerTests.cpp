/*
 * Drives the dictation controller through whole dictations on a simulated desktop and checks what
 * a user would see, hear and get pasted. Key events go in through the simulated keyboard, the
 * controller records from the simulated microphone and hands the samples to a scripted pipeline
 * with a preset result, and the text leaves through the simulated clipboard and keys while the
 * fixture notes phase reports and their times. One virtual clock runs it all, so a test arranges
 * the desktop first, makes the controller with dictation() and then moves time with runTo or
 * runFor. Expected times build on a 0.6 s tail and a 0.2 s pipeline: released at 1 s, a plain
 * dictation is idle at about 1.8 s.
 */
#include "BlankPainter.h"
#include "Dictation/DictationController.h"
#include "Dictation/DictationPipeline.h"
#include "Dictation/ModelDownload.h"
#include "Dictation/Paster.h"
#include "Dictation/SilenceTrimmer.h"
#include "Dictation/Sounds.h"
#include "LogLines.h"
#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "Pill/PillInput.h"
#include "Pill/PillPanelView.h"
#include "Platform/KeyCodes.h"
#include "Platform/KeyboardLayout.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimAudioAccess.h"
#include "Platform/Sim/SimAudioComponents.h"
#include "Platform/Sim/SimAudioHardware.h"
#include "Platform/Sim/SimOverlay.h"
#include "Platform/Sim/SimScreens.h"
#include "Platform/Sim/SimSoundPlayer.h"
#include "Platform/SoundPlayer.h"
#include "QtPrinters.h"
#include "Runtime/SimSerialQueue.h"
#include "Runtime/Timeout.h"
#include "SimDesktop.h"
#include "Speech/Sim/ScriptedSpeechRecognition.h"
#include "Speech/SpeechModels.h"

#include <gtest/gtest.h>

namespace {

using Phase = AppState::Phase;
using Platform::EventType;
using Platform::HotKeyEventKind;
using Platform::KeyEvent;
using Result = DictationPipeline::Result;
namespace Flag = Platform::EventFlag;

namespace KeyCode = Platform::KeyCode;
// Doubles as the polling interval of the loops that wait for a phase or a paste, so such a loop
// can stop up to 0.05 s after the event. Checks finer than that measure from reported() instead of
// from the clock.
constexpr double step = 0.05;
constexpr std::size_t samplesPerStep = 800; // 16 kHz for one step

// The enum's numeric value is the index into the table, so the names must stand in the order in
// which AppState::Phase declares its values. A phase added or moved there without a change here
// would be reported under another name, or read past the end of the array.
QString phaseName(Phase phase) {
    static const char* names[] = {"idle",   "listening", "loading", "transcribing",
                                  "failed", "copied",    "paused",  "unlocked"};
    return names[static_cast<int>(phase)];
}

// A whole simulated desktop with a microphone, speakers, sounds, a speech package and the pill's
// panel, and a scripted pipeline in place of recognition. Time runs in steps; while the
// recorder runs, every step brings a step's worth of 16 kHz samples.
class DictationControllerTest : public SimDesktop {
public:
    // The base class comes first because the lines below already use the clock, keys and
    // accessibility objects it makes. No controller is made here: dictation() does that later,
    // which leaves a test room to change permissions, devices or settings beforehand. Recorded
    // lists such as phases, and settings such as result and duringPipeline, are not reset here, so
    // a test that calls TearDown and SetUp in a loop clears those it depends on.
    void SetUp() override {
        SimDesktop::SetUp();
        // A message to an application slow to answer spends its time in steps too: the
        // microphone goes on hearing meanwhile, as the work beside the recording waits on its own
        // thread.
        ax->elapse = [this](double seconds) {
            runFor(seconds);
        };
        hardware = install<Platform::Sim::SimAudioHardware>(Platform::setAudioHardware);
        components = install<Platform::Sim::SimAudioComponents>(Platform::setAudioComponents);
        // 16 kHz mono is the rate samplesPerStep is counted in, so samples delivered here arrive
        // at the pipeline one for one. The test of the shortest recording compares exact counts
        // and depends on that.
        components->deviceFormat = Platform::AudioFormat{16000, 1};
        access = install<Platform::Sim::SimCaptureAccess>(Platform::setCaptureAccess);
        lid = install<Platform::Sim::SimClamshell>(Platform::setClamshell);
        player = install<Platform::Sim::SimSoundPlayer>(Platform::setSoundPlayer);
        speech = install<Speech::Sim::ScriptedSpeechRecognition>(Speech::setSpeechRecognition);
        screens = install<Platform::Sim::SimScreens>(Platform::setScreens);
        overlays = install<Platform::Sim::SimOverlays>(Platform::setOverlays);
        Sounds::unload();
        keys->listenAccess = true;
        prefs =
            std::make_unique<Preferences>(std::make_shared<Platform::Sim::MemorySettingsStore>());
        // The talk key has to be the one that modifier() sends. A test that stores another hotkey
        // can no longer use down() and up() to start a dictation.
        prefs->setHotkey(Hotkey{Hotkey::Kind::modifier, KeyCode::rightCommand, 0});
        usage = std::make_unique<Usage>(std::make_shared<Platform::Sim::MemorySettingsStore>());
    }
    // Order matters: the controller finishes its work on the clock and goes before the simulated
    // services it was given are uninstalled, and the base class, which owns the clock, is torn
    // down last. The 5 s are enough for the default pipeline; a test with a much longer
    // pipelineSeconds has to run the clock on itself before it ends.
    void TearDown() override {
        // A dictation still ending (its tail, the clipboard's restore) finishes on the virtual
        // clock rather than being left suspended when the clock goes.
        if (controller)
            runFor(5);
        controller.reset();
        // A paste still waiting on its application wakes, finds the controller gone and ends.
        clock->advance(Paster::latePoll);
        // holdQueues() and holdQueue() install factories that capture this fixture. Leaving one in
        // place would let the next test's controller call into a fixture that no longer exists.
        Runtime::setSerialQueueFactory(nullptr);
        Platform::setOverlays(nullptr);
        Platform::setScreens(nullptr);
        Speech::setSpeechRecognition(nullptr);
        Platform::setSoundPlayer(nullptr);
        Platform::setClamshell(nullptr);
        Platform::setCaptureAccess(nullptr);
        Platform::setAudioComponents(nullptr);
        Platform::setAudioHardware(nullptr);
        SimDesktop::TearDown();
    }

    // Made on first use, so a test arranges the desktop first.
    DictationController& dictation() {
        // Later calls return the same controller, so calling dictation() again in a test costs
        // nothing and starts nothing anew. Queue factories, word counts and permissions meant for
        // the start must be in place before the first call.
        if (controller)
            return *controller;
        // The controller gets the simulated objects themselves, the same ones the tests change and
        // inspect afterwards. They therefore have to outlive it, which TearDown ensures by
        // resetting the controller first.
        DictationController::Services services{
            .talkKey = {*hotKeys, *keys, *ax},
            .target = {*workspace, *ax, *bundles},
            .speech = {*speech, Speech::speechModels()},
            .paste = {*board, *selection, *keys, *workspace, *ax, Platform::processes(), *bundles},
            .typed = {*keys, *ax, *workspace, Platform::keyboardLayout()}};
        // Plain pointers: the fixture keeps ownership of both stores. Replacing prefs or usage
        // after this point would leave the controller pointing at a destroyed object, which is why
        // wordsSoFar() belongs before the first dictation() or down().
        services.prefs = prefs.get();
        services.usage = usage.get();
        // Stands in for recognition. The audio's content is dropped and just its length is passed
        // on, so the text a test gets depends on result alone, not on what the microphone heard.
        // The insertion context is noted here, before the coroutine begins.
        services.pipeline = [this](std::vector<float> samples, AppCategory category,
                                   InsertionContext insertion, QStringList context) {
            insertions.push_back(insertion);
            return scripted(samples.size(), category, std::move(context));
        };
        // The pill's controller and panel are the real ones, with a painter that needs no drawing.
        // Tests can therefore read presence, view input and mouse handling from the panel as they
        // would be on a desktop.
        services.makeHud = [this](AppState& state) {
            return std::make_unique<PillController>(state, *prefs,
                                                    std::make_unique<BlankPainter>());
        };
        // The closures read the fixture's fields when they are called, so a test may set reviewDue
        // after the controller exists. The two counters tell a request that was shown from one
        // that was opened.
        services.reviews.isDue = [this] {
            return reviewDue;
        };
        services.reviews.noteShown = [this] {
            ++reviewsShown;
        };
        services.reviews.open = [this] {
            ++reviewsOpened;
        };
        controller = std::make_unique<DictationController>(std::move(services));
        // Set before start() so that no report is missed. phases and phaseTimes grow together, one
        // entry per report, and reported() looks up a time by the position of the name, so the two
        // must stay the same length.
        controller->onPhaseChange = [this](Phase phase) {
            phases << phaseName(phase);
            phaseTimes.push_back(clock->now());
            if (phase == Phase::failed)
                errors << controller->state.errorMessage().value_or("(none)");
        };
        // start() registers the talk key. Where neither permission is given it registers nothing,
        // and state.hotkeyListening() is false after this call.
        controller->start();
        return *controller;
    }

    // Runs in three parts: note the call and let duringPipeline change the desktop, wait
    // pipelineSeconds on the virtual clock, then fail or answer. Since result is read after the
    // wait, a change that duringPipeline makes to it still counts. An error is thrown after the
    // same wait, so failures and successes reach the controller at the same moment.
    Task<Result> scripted(std::size_t samples, AppCategory category, QStringList context) {
        transcribed.push_back(samples);
        if (duringPipeline)
            duringPipeline();
        categories.push_back(category);
        contexts << context;
        co_await sleepFor(pipelineSeconds);
        if (pipelineError)
            std::rethrow_exception(pipelineError);
        co_return result;
    }

    // Runs the clock on to `at` seconds after the test's start, with the microphone hearing
    // a steady sound while `streaming`.
    void runTo(double at) {
        // The small tolerance absorbs rounding from adding 0.05 many times. Without it a sum that
        // ends a hair below the target would give one more turn of the loop, and with it another
        // 800 samples.
        while (clock->now() + 1e-9 < at) {
            // A turn delivers a full 800 samples even when the last advance is shorter than a
            // step: from 0 to 0.11 takes turns of 0.05, 0.05 and 0.01 and delivers 2400 samples.
            // Tests that need an exact amount of audio switch streaming off and deliver it
            // themselves.
            if (streaming)
                components->deliver({std::vector<float>(samplesPerStep, 0.2F)});
            clock->advance(std::min(step, at - clock->now()));
        }
    }
    // Measures from the present moment, while runTo takes a time on the test's own clock and does
    // nothing when that time has passed.
    void runFor(double seconds) { runTo(clock->now() + seconds); }

    // Sends both the general Command flag and the one for the right-hand key, as the event must
    // show that Command is held and also which of the two keys it is.
    void down() { modifier(Flag::command | Flag::rightCommand); }
    void up() { modifier(0); }
    // Makes the controller before the key arrives, since a key sent earlier would meet no
    // listener. A flagsChanged event has the same shape for press and release; held alone tells
    // them apart, and sessionFlags is set first so that a query of the keyboard's state agrees
    // with the event.
    void modifier(std::uint64_t held) {
        dictation();
        keys->sessionFlags = held;
        keys->deliver(KeyEvent{EventType::flagsChanged, KeyCode::rightCommand, held, 0});
    }
    // Carries whatever modifiers are held at the moment. With the talk key down the letter is a
    // shortcut and interrupts the dictation; with it up, as in hands-free dictation, the same call
    // is plain typing.
    void typeLetter() {
        keys->deliver(KeyEvent{EventType::keyDown, KeyCode::a, keys->sessionFlags, 0});
    }
    // Goes through the hot-key registry, where Esc is registered while listening, and not through
    // the key stream. A test that wants Esc as an ordinary typed key delivers a keyDown to keys
    // instead, as the escTapped case does.
    void escape() { hotKeys->press(KeyCode::escape, 0, HotKeyEventKind::pressed); }

    // The cues played, by name, in order.
    QStringList cues() const {
        // Takes the second word of a play event and cuts it at the first dot, so an event "play
        // start.wav" becomes "start". Events of other kinds are passed over.
        QStringList played;
        for (const QString& event : player->events)
            if (event.startsWith("play "))
                played << event.section(' ', 1, 1).section('.', 0, 0);
        return played;
    }
    // The panel may not exist until a pill has been needed, so a missing panel counts as not
    // presented.
    bool pillPresented() {
        return dictation().panel() && dictation().panel()->presence().presented();
    }
    // Counts key-down events alone; a posted press with its release is one. Used with the V key it
    // gives the number of pastes sent, whether or not an application read them.
    int posted(std::uint16_t keyCode) const {
        int count = 0;
        for (const auto& event : keys->posted)
            count += event.type == EventType::keyDown && event.keyCode == keyCode;
        return count;
    }
    // Looks at the first item alone and gives an empty string both for an empty clipboard and for
    // an item without a plain string.
    QString clipboard() const {
        if (board->items.isEmpty())
            return {};
        return QString::fromUtf8(
            board->items.first().dataForType(Platform::ClipboardType::string).value_or(""));
    }

    // When the `nth` report of `phase` came.
    double reported(const QString& phase, int nth = 0) const {
        // nth counts from zero. With the reports listening, transcribing, transcribing, a request
        // for the second "transcribing" (nth 1) finds position 1, then 2, and returns the third
        // time. A report that never came marks the test as failed and returns -1, so the caller's
        // sums go on with a number that is plainly out of range.
        qsizetype at = -1;
        for (int seen = 0; seen <= nth; ++seen) {
            at = phases.indexOf(phase, at + 1);
            if (at < 0) {
                ADD_FAILURE() << "no report " << nth << " of " << phase.toStdString();
                return -1;
            }
        }
        return phaseTimes[std::size_t(at)];
    }
    // Returns at once if the phase was reported at any earlier time, so a loop over rows has to
    // clear phases first. It gives up after 30 virtual seconds; the assertion leaves this helper
    // and not the calling test.
    void runUntilReported(const QString& phase) {
        const double limit = clock->now() + 30;
        while (!phases.contains(phase) && clock->now() < limit)
            runFor(step);
        ASSERT_TRUE(phases.contains(phase)) << phase.toStdString();
    }

    // Every serial queue made from now on holds its work until runHeldQueues().
    void holdQueues() {
        // The factory is asked when a queue is made, so this works just for queues made afterwards
        // and belongs before the first dictation(). The returned queue is owned by whoever asked
        // for it; heldQueues keeps a plain pointer for running it later.
        Runtime::setSerialQueueFactory([this](const QString&) {
            auto queue = std::make_unique<Runtime::Sim::ManualSerialQueue>();
            heldQueues.push_back(queue.get());
            return queue;
        });
    }
    void runHeldQueues() {
        // Empties one queue after another, including work that a task adds to its own queue. Work
        // that a later queue gives to an earlier one waits for the next call, so a test that
        // follows a whole recording to its end calls this repeatedly.
        for (auto* queue : heldQueues)
            while (queue->runNext()) {
            }
    }
    // Only the queue of this label holds its work until runHeldQueues().
    void holdQueue(const QString& label) {
        // The other queues get the ordinary simulated kind, so the rest of the controller proceeds
        // while the named work stands still. As with holdQueues(), the call must come before the
        // controller is made.
        Runtime::setSerialQueueFactory(
            [this, label](const QString& made) -> std::unique_ptr<Runtime::DispatchQueue> {
                if (made != label)
                    return std::make_unique<Runtime::Sim::SimSerialQueue>();
                auto queue = std::make_unique<Runtime::Sim::ManualSerialQueue>();
                heldQueues.push_back(queue.get());
                return queue;
            });
    }

    // An application in front whose focused field shows `text`, the caret at its end.
    std::shared_ptr<Platform::Sim::SimAXElement>
    frontField(pid_t pid, const QString& bundleID, const QString& name, const QString& text) {
        // Sets the focus on the application's own element. Tests that expect the text before the
        // caret to be read also put the field on systemWideElement. The caret stands at
        // text.size() with an empty selection, so the whole text counts as standing before it.
        Platform::RunningApplication front;
        front.bundleIdentifier = bundleID;
        front.processIdentifier = pid;
        front.localizedName = name;
        workspace->frontmost = front;
        auto field = ax->make(pid);
        ax->app(pid)->set(Platform::AccessibilityAttribute::focusedUIElement,
                          Platform::AccessibilityElementRef(field));
        field->set(Platform::AccessibilityAttribute::value, text);
        field->set(Platform::AccessibilityAttribute::selectedTextRange,
                   Platform::AccessibilityRange{text.size(), 0});
        return field;
    }
    // The question is whether the application was asked for its focused element, which is the
    // first step towards its text. That the field itself was read is not checked here.
    bool screenRead(pid_t pid) {
        const auto& reads = ax->app(pid)->reads;
        return std::find(reads.begin(), reads.end(),
                         Platform::AccessibilityAttribute::focusedUIElement) != reads.end();
    }

    // The word counter of a user who has dictated `words` words so far.
    void wordsSoFar(qint64 words) {
        // Replaces the fixture's Usage with one that starts from a stored number, so it has to run
        // before the controller takes its pointer. With 149 words, the two of "Hello there." bring
        // the count to 151 and pass the mark at 150.
        auto defaults = std::make_shared<Platform::Sim::MemorySettingsStore>();
        defaults->set("usageWords", words);
        usage = std::make_unique<Usage>(defaults);
    }

    // A hold of `seconds` that ends in the pipeline, then time for everything to settle.
    void dictate(double seconds = 1, double settle = 12) {
        // All times are absolute from the start of the call, so the settling time counts from the
        // release. The default 12 s outlast the copied pill and the celebration but stay well
        // short of the minute after which an idle model is unloaded.
        const double start = clock->now();
        down();
        runTo(start + seconds);
        up();
        runTo(start + seconds + settle);
    }

    // These point at objects installed for the process; the fixture does not own them, and they
    // are gone once TearDown has cleared the setters.
    Platform::Sim::SimAudioHardware* hardware = nullptr;
    Platform::Sim::SimAudioComponents* components = nullptr;
    Platform::Sim::SimCaptureAccess* access = nullptr;
    Platform::Sim::SimClamshell* lid = nullptr;
    Platform::Sim::SimSoundPlayer* player = nullptr;
    Speech::Sim::ScriptedSpeechRecognition* speech = nullptr;
    Platform::Sim::SimScreens* screens = nullptr;
    Platform::Sim::SimOverlays* overlays = nullptr;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<Usage> usage;
    std::unique_ptr<DictationController> controller;

    // Switched off, runTo moves the clock without sending sound. Tests do so to control the exact
    // samples, to play a dead microphone, or to see the level of a silent start.
    bool streaming = true;
    // The final text is two words long, a number the expected word counts below depend on. Cases
    // change single fields, such as polished, final or key, and leave the rest as it is.
    Result result{"hello there", std::nullopt, "Hello there.", std::nullopt, std::nullopt};
    // While set, the pipeline throws this after its wait instead of returning result.
    std::exception_ptr pipelineError;
    // What happens on the desktop while the speech is being recognised.
    std::function<void()> duringPipeline;
    // Long values hold a dictation in its transcribing phase so that a test can act in the middle
    // of it. With 3, a key released at 1 s leaves the pipeline running from 1.6 to 4.6 s.
    double pipelineSeconds = 0.2;
    // One sample count per pipeline call, so its size is the number of dictations that got as far
    // as recognition. Cancelled, failed and too short recordings leave no entry.
    std::vector<std::size_t> transcribed;
    std::vector<AppCategory> categories;
    std::vector<InsertionContext> insertions;
    QList<QStringList> contexts;
    QStringList phases;
    std::vector<double> phaseTimes;
    QStringList errors;
    // Not owned: the pointers are good as long as the controller's parts that asked for the queues
    // are alive.
    std::vector<Runtime::Sim::ManualSerialQueue*> heldQueues;
    bool reviewDue = false;
    int reviewsShown = 0;
    int reviewsOpened = 0;
};

// ---- Gestures

enum class Act { down, up, letter, interrupt, esc };

// The script's times are seconds from the start of the test, not gaps between acts, and must rise.
// The phases and cues listed are the complete sequence, so an extra report fails the case as a
// missing one does.
struct GestureCase {
    const char* name;
    std::vector<std::pair<double, Act>> script;
    QStringList phases;
    std::size_t dictations;
    QStringList cues;
};

class Gestures : public DictationControllerTest,
                 public ::testing::WithParamInterface<GestureCase> {};

// Plays the script and then lets 10 s pass before looking, so that late effects such as a second
// pill or a forgotten timer would show up. The last two checks hold for every sequence: however it
// ended, nothing stays latched or on the screen.
TEST_P(Gestures, EachSequenceGivesItsPhasesDictationsAndCues) {
    const GestureCase& c = GetParam();
    dictation();
    for (const auto& [at, act] : c.script) {
        runTo(at);
        switch (act) {
        case Act::down:
            down();
            break;
        case Act::up:
            up();
            break;
        case Act::letter:
            typeLetter();
            break;
        case Act::interrupt:
            // The watcher's signal itself: no key reaches it as one while the talk key is up.
            dictation().hotkeyManager().onInterrupt();
            break;
        case Act::esc:
            escape();
            break;
        }
    }
    // Longer than the tail, the pipeline, the paste and the window for a second tap together.
    runFor(10);
    EXPECT_EQ(phases, c.phases);
    EXPECT_EQ(transcribed.size(), c.dictations);
    EXPECT_EQ(cues(), c.cues);
    EXPECT_FALSE(dictation().state.latched());
    EXPECT_FALSE(pillPresented());
}

// "transcribing" comes twice: once at the release, when the tail starts, and again when the tail
// has ended and the pipeline begins with a loaded model. A recording dropped as too short shows it
// once, and one that waits for its model has "loading" in between.
const QStringList delivered{"listening", "transcribing", "transcribing", "idle"};
const QStringList cancelled{"listening", "idle"};

INSTANTIATE_TEST_SUITE_P(
    DictationController, Gestures,
    ::testing::Values(
        GestureCase{
            "hold", {{0, Act::down}, {1, Act::up}}, delivered, 1, {"start", "stop", "done"}},
        GestureCase{"holdOfExactlyTheThreshold",
                    {{0, Act::down}, {0.3, Act::up}},
                    delivered,
                    1,
                    {"start", "stop", "done"}},
        GestureCase{"tapAloneRecordsThenCancelsWithoutCue",
                    {{0, Act::down}, {0.1, Act::up}},
                    cancelled,
                    0,
                    {}},
        GestureCase{"doubleTapLatchesAndAThirdPressFinishes",
                    {{0, Act::down},
                     {0.1, Act::up},
                     {0.3, Act::down},
                     {0.4, Act::up},
                     {2, Act::down},
                     {2.1, Act::up}},
                    delivered,
                    1,
                    {"start", "stop", "done"}},
        GestureCase{"secondTapAfterTheWindowStartsAnew",
                    {{0, Act::down}, {0.1, Act::up}, {0.6, Act::down}, {1.6, Act::up}},
                    QStringList{"listening", "idle"} + delivered,
                    1,
                    {"start", "stop", "done"}},
        GestureCase{"letterWhileHeldInterrupts",
                    {{0, Act::down}, {0.5, Act::letter}, {0.8, Act::up}},
                    cancelled,
                    0,
                    {"start", "cancel"}},
        GestureCase{"interruptWhileAwaitingTheSecondTapCancels",
                    {{0, Act::down},
                     {0.1, Act::up},
                     {0.2, Act::interrupt},
                     {0.3, Act::down},
                     {1.3, Act::up}},
                    QStringList{"listening", "idle"} + delivered,
                    1,
                    {"start", "stop", "done"}},
        GestureCase{"letterDuringHandsFreeIsTyping",
                    {{0, Act::down},
                     {0.1, Act::up},
                     {0.3, Act::down},
                     {0.4, Act::up},
                     {1, Act::letter},
                     {2, Act::down},
                     {2.1, Act::up}},
                    delivered,
                    1,
                    {"start", "stop", "done"}},
        GestureCase{"escWhileHeldCancels",
                    {{0, Act::down}, {0.5, Act::esc}, {1, Act::up}},
                    cancelled,
                    0,
                    {"start", "cancel"}},
        GestureCase{"escDuringHandsFreeCancels",
                    {{0, Act::down},
                     {0.1, Act::up},
                     {0.3, Act::down},
                     {0.4, Act::up},
                     {1, Act::esc},
                     {2, Act::down},
                     {2.1, Act::up}},
                    QStringList{"listening", "idle", "listening", "idle"},
                    0,
                    {"start", "cancel"}},
        GestureCase{"escAfterTheEndDoesNothing",
                    {{0, Act::down}, {1, Act::up}, {1.2, Act::esc}},
                    delivered,
                    1,
                    {"start", "stop", "done"}},
        GestureCase{"pressWhileTranscribingIsIgnored",
                    {{0, Act::down}, {1, Act::up}, {1.3, Act::down}, {2.5, Act::up}},
                    delivered,
                    1,
                    {"start", "stop", "done"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DictationControllerTest, KeyDownLinesNameThePhaseEngagementAndPause) {
    dictation().setPaused("Minecraft");
    down();
    up();
    // Outlasts the 2.2 s paused notice, so the next line logs the phase as idle again. Of the
    // following two presses the second comes 0.1 s after a release, inside the window for a double
    // tap, and so finds the recorder already listening.
    runFor(3);
    dictation().setPaused(std::nullopt);
    down();
    runFor(0.1);
    up();
    runFor(0.1);
    down();
    runFor(1);
    EXPECT_EQ(logged().filter("key down:"),
              QStringList({"key down: phase=idle engagement=none paused=Minecraft",
                           "key down: phase=idle engagement=none paused=no",
                           "key down: phase=listening engagement=awaitingSecondTap paused=no"}));
}

// After each paste a line of its own says when each step after the talk key's release came, in
// milliseconds, so that a slow step is seen in the field.
TEST_F(DictationControllerTest, APasteLogsWhenEachStepAfterTheReleaseCame) {
    using Ask = Platform::Sim::SimClipboard::Ask;
    // Runs when the tail has just ended, so the words count as heard 50 ms after the recording.
    // The result is read after the pipeline's wait and therefore carries this time.
    duringPipeline = [this] {
        result.heardAt = clock->now() + 0.05;
    };
    // An engaged but empty list means that no application has asked for the clipboard; from here
    // on just the asks added by the test count as reads. Left unset, as in most tests, a paste
    // counts as read.
    board->asks.emplace();
    const double start = clock->now();
    down();
    runTo(start + 1);
    up();
    // The editor asks for the words as soon as its keys are there.
    while (keys->posted.empty() && clock->now() < start + 5)
        runFor(0.001);
    // The loop above moved in steps of 1 ms so that this moment lies close behind the posted keys.
    // The ask is dated 30 ms ahead, which sets the smallest gap there can be between "sent" and
    // "read" in the log line.
    board->asks->push_back(Ask{clock->now() + 0.03, std::nullopt, true});
    runTo(start + 12);
    static const QRegularExpression line(
        "^paste #1 after the release: recording ended (\\d+) ms, heard (\\d+) ms, cleaned up "
        "(\\d+) ms, way found (\\d+) ms, sent (\\d+) ms, read (\\d+) ms$");
    const QStringList found = logged().filter(line);
    ASSERT_EQ(found.size(), 1) << logged().join('\n').toStdString();
    const auto match = line.match(found.first());
    std::vector<int> at;
    // The six captured numbers are all milliseconds since the release, in the order in which the
    // steps happen.
    for (int piece = 1; piece <= 6; ++piece)
        at.push_back(match.captured(piece).toInt());
    EXPECT_EQ(at[0], std::lround(DictationController::tail * 1000));
    // Both differences are taken from the end of the recording: 50 ms for hearing, as set above,
    // and 200 ms for the whole pipeline. The cleaned-up time is thus not added to the heard time.
    EXPECT_EQ(at[1] - at[0], 50) << "heard";
    EXPECT_EQ(at[2] - at[0], std::lround(pipelineSeconds * 1000)) << "cleaned up";
    // Each step may share its millisecond with the one before but may not come earlier; the line
    // reads as a timeline.
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << found.first().toStdString();
    EXPECT_GE(at[5] - at[4], 30) << found.first().toStdString();
}

TEST_F(DictationControllerTest, APillShowsOnlyOnceHeldAndTheSpeakersDuckAfterAPause) {
    dictation();
    down();
    // The recorder reports listening some time after the press, and the pill's and speakers'
    // delays run from that report. The loop may overshoot by up to 0.05 s, which is still well
    // before the first check at 0.14 s.
    runUntilReported("listening");
    const double listening = reported("listening");
    runTo(listening + 0.14);
    EXPECT_EQ(dictation().state.phase(), Phase::listening);
    EXPECT_FALSE(pillPresented()) << "the pill waits 0.15 s";
    EXPECT_TRUE(cues().isEmpty());
    runTo(listening + 0.16);
    EXPECT_TRUE(pillPresented());
    EXPECT_EQ(cues(), QStringList{"start"});
    runTo(listening + 0.29);
    // Checks just before and just after the 0.3 s mark pin the delay to within 0.02 s, as the pair
    // around 0.15 s does for the pill.
    EXPECT_TRUE(hardware->volumeWrites.empty());
    runTo(listening + 0.31);
    EXPECT_FALSE(hardware->volumeWrites.empty()) << "ducked 0.3 s after listening began";
    // The one registration is Esc. A modifier as talk key is followed through the key events and
    // takes up no hot-key registration, so the list is empty again as soon as listening ends.
    EXPECT_EQ(hotKeys->registrations.size(), 1u) << "Esc registered while listening";
    up();
    // No time passes between the release and this check: Esc has to be given back within the
    // release itself, or it would stay taken from other applications during the tail.
    EXPECT_TRUE(hotKeys->registrations.empty()) << "Esc released when listening ends";
}

TEST_F(DictationControllerTest, DuckingOffAndEscOffLeaveSpeakersAndEscAlone) {
    // With both settings off the dictation still has to reach the pipeline. Volume writes are
    // checked after the end, which rules out a stray restore as well as the lowering.
    prefs->setDuckSpeakers(false);
    prefs->setEscToCancel(false);
    dictate();
    EXPECT_TRUE(hardware->volumeWrites.empty());
    EXPECT_TRUE(hotKeys->registrations.empty());
    EXPECT_EQ(transcribed.size(), 1u);
}

TEST_F(DictationControllerTest, ALatchedDictationShowsItsPillAtTheSecondTap) {
    dictation();
    down();
    runTo(0.1);
    up();
    runTo(0.2);
    // The tap at 0 has been recording for more than the pill's 0.15 s by now, but its release at
    // 0.1 stopped the pill from coming. It takes the second press to show it, and then without a
    // delay.
    EXPECT_FALSE(pillPresented()) << "a tap waiting for its second tap shows nothing";
    down();
    EXPECT_TRUE(pillPresented());
    EXPECT_TRUE(dictation().state.latched());
    EXPECT_EQ(cues(), QStringList{"start"});
    // Still short of 0.3 s after listening began, so the lowered volume here comes from the latch
    // and not from the timer a plain hold uses.
    runTo(0.25);
    EXPECT_FALSE(hardware->volumeWrites.empty()) << "ducked at once when latched";
}

TEST_F(DictationControllerTest, ACancelledTapSchedulesTheModelUnloadAMinuteLater) {
    dictation();
    down();
    runTo(0.1);
    up();
    runTo(1);
    EXPECT_EQ(dictation().state.phase(), Phase::idle);
    EXPECT_TRUE(dictation().speechEngine().isLoaded()) << "loaded while listening";
    // The release at 0.1 plus the 0.35 s window gives the cancel at 0.45, so the unload is due at
    // 60.45. The checks at 60.3 and 60.6 enclose it.
    runTo(60.3); // the tap was cancelled at 0.45
    EXPECT_TRUE(dictation().speechEngine().isLoaded());
    runTo(60.6);
    EXPECT_FALSE(dictation().speechEngine().isLoaded());
}

// ---- Pause

TEST_F(DictationControllerTest, APressWhilePausedShowsThePausedPillAndStartsNothing) {
    dictation().setPaused("Minecraft");
    EXPECT_FALSE(dictation().state.hotkeyListening());
    down();
    runTo(1);
    EXPECT_EQ(dictation().state.phase(), Phase::paused);
    EXPECT_TRUE(pillPresented());
    up();
    down(); // each press restarts the 2.2 s
    // The second press came at 1 s, so the notice now ends at 3.2 s; counted from the first press
    // it would have gone at 2.2 s. Checks at 3 and 3.3 tell the two apart.
    runTo(3);
    EXPECT_EQ(dictation().state.phase(), Phase::paused);
    runTo(3.3);
    EXPECT_EQ(dictation().state.phase(), Phase::idle);
    EXPECT_FALSE(pillPresented());
    // Not even an audio unit was made, so the microphone was not opened for the refused press.
    EXPECT_TRUE(components->units.empty()) << "nothing was recorded";
    dictation().setPaused(std::nullopt);
    EXPECT_TRUE(dictation().state.hotkeyListening());
}

TEST_F(DictationControllerTest, PausingWithACombinationTalkKeyUnregistersIt) {
    // A key combination, unlike a lone modifier, is taken through the hot-key registry. The single
    // registration counted below is therefore the talk key itself, and pausing has to give it back
    // so that the game in front can receive the keys.
    prefs->setHotkey(Hotkey{Hotkey::Kind::combo, KeyCode::space, Flag::command | Flag::shift});
    dictation();
    EXPECT_EQ(hotKeys->registrations.size(), 1u);
    dictation().setPaused("Heat");
    EXPECT_TRUE(hotKeys->registrations.empty());
    EXPECT_FALSE(dictation().state.hotkeyListening());
    dictation().setPaused(std::nullopt);
    EXPECT_EQ(hotKeys->registrations.size(), 1u);
    EXPECT_TRUE(dictation().state.hotkeyListening());
}

TEST_F(DictationControllerTest, PausingWhileListeningCancelsAndUnloadsAtOnce) {
    dictation();
    down();
    runTo(1);
    ASSERT_TRUE(dictation().speechEngine().isLoaded());
    // The pause does two things a normal cancel does not do together: it ends the recording, with
    // the cancel cue since the key was held past the start cue, and it drops the model at once
    // instead of a minute later.
    dictation().setPaused("Minecraft");
    runFor(0.1);
    EXPECT_EQ(dictation().state.phase(), Phase::idle);
    EXPECT_FALSE(dictation().speechEngine().isLoaded());
    EXPECT_EQ(cues(), QStringList({"start", "cancel"}));
    // The release of a key whose dictation was cancelled by the pause must not finish anything;
    // the empty transcribed list shows that it did not.
    up();
    runFor(5);
    EXPECT_TRUE(transcribed.empty());
}

TEST_F(DictationControllerTest, PausingAndResumingReportTheCurrentPhase) {
    // Three seconds keep the pipeline busy from 1.6 to 4.6 s, so at 2 s both the pause and the
    // resume meet a dictation still being transcribed.
    pipelineSeconds = 3;
    dictation();
    down();
    runTo(1);
    up();
    runTo(2);
    ASSERT_EQ(phases, QStringList({"listening", "transcribing", "transcribing"}));
    dictation().setPaused("Minecraft");
    dictation().setPaused(std::nullopt);
    // One extra report for the pause and one for the resume, each naming the phase as it stands.
    // Listeners use the report to learn that something changed even though the phase is the same.
    EXPECT_EQ(phases.mid(3), QStringList({"transcribing", "transcribing"}));
}

TEST_F(DictationControllerTest, APressWhilePausedDuringATranscriptionKeepsItsPill) {
    pipelineSeconds = 3;
    dictation();
    down();
    runTo(1);
    up();
    runTo(2); // the tail is over; the pipeline runs
    ASSERT_EQ(dictation().state.phase(), Phase::transcribing);
    // Pausing leaves the running transcription alone: the text still arrives at the end of the
    // test. A press now would normally show the paused notice, but the pill is in use, so the
    // press has no effect on it.
    dictation().setPaused("Minecraft");
    down();
    up();
    // The press came at 2 s, so a paused notice would have ended at 4.2 s, and the pipeline ends
    // at 4.6 s. At 4.5 s a notice that wrongly took the pill over would already have hidden it.
    runTo(4.5); // past the paused notice's 2.2 s
    EXPECT_EQ(dictation().state.phase(), Phase::transcribing);
    EXPECT_TRUE(pillPresented());
    runTo(10);
    EXPECT_EQ(dictation().state.lastText(), "Hello there.");
    EXPECT_FALSE(phases.contains("paused"));
}

// ---- Registration and trust

TEST_F(DictationControllerTest, TrustArrivingLaterRegistersTheTalkKey) {
    // Either of the two permissions is enough to hear the keys: this test gets its tap first with
    // listenAccess alone and later keeps it with accessibility trust alone. With both off, as
    // here, nothing is registered.
    ax->trusted = false;
    keys->listenAccess = false;
    dictation();
    EXPECT_FALSE(dictation().state.hotkeyListening());
    dictation().refreshIfTrustChanged();
    EXPECT_FALSE(dictation().state.hotkeyListening()) << "still no trust";
    keys->listenAccess = true;
    // While the talk key is suspended a permission that arrives must not bring the tap back, or
    // the keys pressed to choose a new shortcut would start a dictation. applyHotkey() ends the
    // suspension and registers.
    dictation().suspendHotkey();
    dictation().refreshIfTrustChanged();
    EXPECT_TRUE(keys->taps.empty()) << "not while the shortcut recorder listens";
    dictation().applyHotkey();
    EXPECT_TRUE(dictation().state.hotkeyListening());
    ax->trusted = true;
    // The permission moves from one kind to the other. The re-check has to leave a working talk
    // key behind, which the dictation that follows proves.
    keys->listenAccess = false;
    dictation().refreshIfTrustChanged();
    EXPECT_TRUE(dictation().state.hotkeyListening());
    dictate();
    EXPECT_EQ(transcribed.size(), 1u);
}

TEST_F(DictationControllerTest, TrustGrantedAfterAFailedRegistrationRetries) {
    ax->trusted = false;
    keys->listenAccess = false;
    dictation();
    EXPECT_TRUE(keys->taps.empty());
    ax->trusted = true;
    dictation().refreshIfTrustChanged();
    // Exactly one tap: the retry after the failed start adds the missing one and does not pile up
    // a second.
    EXPECT_EQ(keys->taps.size(), 1u);
    EXPECT_TRUE(dictation().state.hotkeyListening());
}

// Fn never reaches X, so a stored Fn key stays unheard and the permission re-check tries it
// every few seconds: the log hears of it when something changed, not at every try.
TEST_F(DictationControllerTest, ARegistrationThatKeepsFailingIsLoggedOnlyWhenItChanges) {
    // Makes the simulated keyboard unable to report this key, so registration fails even with
    // every permission given. That separates an unheard key from a lack of trust.
    keys->unseenKeys = {KeyCode::fn};
    prefs->setHotkey(Hotkey{Hotkey::Kind::modifier, KeyCode::fn, 0});
    const qint64 mark = logMark();
    // Five re-checks stand for many timer ticks. The start and three rounds make sixteen checks in
    // all, of which three may leave a line.
    const auto recheck = [&](int times) {
        for (int check = 0; check < times; ++check)
            dictation().refreshIfTrustChanged();
    };
    dictation();
    recheck(5);
    ax->trusted = false;
    keys->listenAccess = false;
    recheck(5);
    ax->trusted = true;
    recheck(5);
    const QStringList lines = loggedSince(mark).filter("hotkey modifier ");
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    // The three lines follow the three states of the permissions: both given, both gone, trust
    // alone. The tap stays false throughout, so it is the change in the permissions that earns a
    // new line.
    EXPECT_TRUE(lines[0].endsWith("tap=false ax=true listen=true")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("tap=false ax=false listen=false")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith("tap=false ax=true listen=false")) << lines[2].toStdString();
    EXPECT_FALSE(dictation().state.hotkeyListening());
}

// ---- Warm-up

TEST_F(DictationControllerTest, WarmUpLoadsOnceAndUnloadsFiveMinutesLater) {
    std::optional<bool> ready;
    // spawn starts the coroutine and the callback stores its answer. ready stays empty until then,
    // so the check after 1 s tells an unfinished warm-up from one that answered false.
    spawn(dictation().warmUp(), [&](Outcome<bool> done) { ready = done.take(); });
    runFor(1);
    EXPECT_EQ(ready, true);
    EXPECT_EQ(logged().filter("speech model ready for the first try in ").size(), 1);
    ready.reset();
    spawn(dictation().warmUp(), [&](Outcome<bool> done) { ready = done.take(); });
    runFor(1);
    EXPECT_EQ(ready, true);
    EXPECT_EQ(logged().filter("speech model ready").size(), 1) << "a loaded model logs nothing";
    // The unload is counted from the first warm-up at the start of the test. Had the second one,
    // at 1 s, begun the five minutes again, the model would still be loaded at 300.5 s.
    runTo(299.5);
    EXPECT_TRUE(dictation().speechEngine().isLoaded());
    runTo(300.5);
    EXPECT_FALSE(dictation().speechEngine().isLoaded());
}

// A dictation is under way with the model not loaded, its load having failed.
struct BusyCase {
    // reach brings a dictation to the wanted phase on the fixture's clock, and phase is what the
    // state must show both then and at 350 s.
    const char* name;
    std::function<void(DictationControllerTest&)> reach;
    Phase phase;
};

class WarmUpDuringADictation : public DictationControllerTest,
                               public ::testing::WithParamInterface<BusyCase> {};

TEST_P(WarmUpDuringADictation, LeavesTheModelLoadedPastFiveMinutes) {
    const BusyCase& c = GetParam();
    // One entry in the list fails one load, the one begun while listening. The warm-up's own load
    // comes later and succeeds.
    speech->script().loadFailures = {"not downloaded yet"};
    // Longer than the five minutes after which a warm-up would drop its model, so the dictation is
    // still under way when that time comes.
    pipelineSeconds = 400;
    dictation();
    c.reach(*this);
    ASSERT_FALSE(dictation().speechEngine().isLoaded());
    std::optional<bool> ready;
    spawn(dictation().warmUp(), [&](Outcome<bool> done) { ready = done.take(); });
    runFor(1);
    EXPECT_EQ(ready, true);
    EXPECT_EQ(dictation().state.phase(), c.phase);
    // The warm-up ran within the first seconds, so its five minutes are over by about 302 s. A
    // model dropped then would be taken from a dictation that still needs it.
    runTo(350);
    EXPECT_EQ(dictation().state.phase(), c.phase);
    EXPECT_TRUE(dictation().speechEngine().isLoaded());
    // The dictation ends before the clock goes; its suspended work would be left behind.
    if (c.phase == Phase::listening)
        up();
    // The listening case has just been released and still has a tail and the 400 s pipeline ahead;
    // five more seconds cover the tail and the delivery.
    runFor(pipelineSeconds + 5);
    EXPECT_EQ(dictation().state.phase(), Phase::idle);
}

// With the key released at 1 s the tail ends at 1.6 s. At 1.7 s the missing model shows as
// loading; at 1.1 s the tail is still running and the phase is transcribing. In that last case the
// warm-up has the model ready before the tail ends, so loading does not appear.
INSTANTIATE_TEST_SUITE_P(DictationController, WarmUpDuringADictation,
                         ::testing::Values(BusyCase{"listening",
                                                    [](DictationControllerTest& t) {
                                                        t.down();
                                                        t.runTo(1);
                                                    },
                                                    Phase::listening},
                                           BusyCase{"loading",
                                                    [](DictationControllerTest& t) {
                                                        t.down();
                                                        t.runTo(1);
                                                        t.up();
                                                        t.runTo(1.7);
                                                    },
                                                    Phase::loading},
                                           BusyCase{"transcribingDuringTheTail",
                                                    [](DictationControllerTest& t) {
                                                        t.down();
                                                        t.runTo(1);
                                                        t.up();
                                                        t.runTo(1.1);
                                                    },
                                                    Phase::transcribing}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DictationControllerTest, AFailedWarmUpSaysWhyAndAnswersFalse) {
    // A failed load must not surface as an exception to the caller: it is turned into the answer
    // false, with the cause in the log.
    speech->script().loadFailures = {"model missing"};
    std::optional<bool> ready;
    spawn(dictation().warmUp(), [&](Outcome<bool> done) { ready = done.take(); });
    runFor(1);
    EXPECT_EQ(ready, false);
    EXPECT_EQ(logged().filter("speech model warm-up failed: ").size(), 1);
}

// ---- Starting: permission, lid, microphone

struct StartCase {
    // arrange breaks one thing before the controller is made; message is what the pill shows, and
    // logLine is a complete line of the log, compared as a whole.
    const char* name;
    std::function<void(DictationControllerTest&)> arrange;
    QString message;
    QString logLine;
};

class StartFailures : public DictationControllerTest,
                      public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartFailures, EachShowsItsMessageForTwoAndAHalfSecondsAndRecordsNothing) {
    const StartCase& c = GetParam();
    c.arrange(*this);
    dictation();
    down();
    runTo(1);
    up();
    // The microphone that hangs is given up after 3 s, the others fail at the press, so 3.2 s is
    // the first moment when every case has its error. The message's 2.5 s are then over by 5.5 s
    // at the latest, well before the check at 9 s.
    runTo(3.2);
    EXPECT_EQ(errors, QStringList{c.message});
    runTo(9);
    // "listening" is missing from the list on purpose: a start that fails must not claim to
    // record, even for a moment. The release at 1 s adds nothing either.
    EXPECT_EQ(phases, QStringList({"failed", "idle"}));
    EXPECT_EQ(dictation().state.errorMessage(), std::nullopt);
    EXPECT_FALSE(pillPresented());
    EXPECT_FALSE(dictation().state.latched());
    EXPECT_TRUE(transcribed.empty());
    EXPECT_TRUE(cues().isEmpty());
    // Each failure says why, once, in the log.
    EXPECT_EQ(logged().count(c.logLine), 1) << logged().join('\n').toStdString();
    // The line that names the microphone belongs to a recording that has begun, so none may appear
    // next to a failure.
    EXPECT_TRUE(logged().filter("recording from").isEmpty());
}

// A saved microphone that is gone falls back on the system's default input, so without that
// default it fails. Automatic choice does not need the default, as a case of MicChoice shows. A
// closed lid rules out the built-in microphone, the one input this desktop has at first, and so
// gives its own message.
INSTANTIATE_TEST_SUITE_P(
    DictationController, StartFailures,
    ::testing::Values(
        StartCase{"permissionDenied", [](DictationControllerTest& t) { t.access->granted = false; },
                  "Microphone access is off — see Settings", QString("microphone access is off")},
        StartCase{
            "lidClosedNothingConnected", [](DictationControllerTest& t) { t.lid->closed = true; },
            "Lid closed and no mic connected", QString("no mic: lid closed and nothing connected")},
        StartCase{"noMicrophone", [](DictationControllerTest& t) { t.hardware->clear(); },
                  "No microphone found", QString("no microphone found: no input device")},
        StartCase{"savedMicrophoneGoneAndNoDefaultInput",
                  [](DictationControllerTest& t) {
                      t.prefs->setMicrophoneUID("usb");
                      t.hardware->defaultInput.reset();
                  },
                  "No microphone found", QString("no microphone found: no input device")},
        StartCase{"noInputUnit",
                  [](DictationControllerTest& t) { t.components->available = false; },
                  "No microphone found",
                  QString("no microphone found: the audio system has no input unit")},
        StartCase{"wedgedMicrophone",
                  [](DictationControllerTest&) {
                      // Nothing any queue is given ever runs: the start hangs.
                      Runtime::setSerialQueueFactory([](const QString&) {
                          return std::make_unique<Runtime::Sim::ManualSerialQueue>();
                      });
                  },
                  "Microphone isn't responding. Try again",
                  QString("microphone didn't respond within 3.0 s; starting over with a fresh "
                          "unit")},
        StartCase{"deviceSwitchFails",
                  [](DictationControllerTest& t) { t.components->failing["device"] = -50; },
                  "Couldn't start the microphone",
                  QString("couldn't choose the microphone (-50)")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DictationControllerTest, PermissionIsAskedAtEveryPressUntilGrantedThenNeverAgain) {
    access->granted = false;
    // Four seconds let the 2.5 s error message end, so the second press begins from idle and not
    // from a failed pill.
    dictate(1, 4);
    dictate(1, 4);
    EXPECT_EQ(access->requests, 2);
    access->granted = true;
    dictate();
    dictate();
    // Two refused presses asked twice, the first granted one asked a third time, and the last
    // dictation did not ask again.
    EXPECT_EQ(access->requests, 3);
    EXPECT_EQ(transcribed.size(), 2u);
}

TEST_F(DictationControllerTest, AKeyReleasedBeforeTheRecorderStartedStopsItAtOnce) {
    // Must come before dictation(), since the recorder's queue is made with the controller. The
    // start is then accepted but stays undone until runHeldQueues().
    holdQueues();
    dictation();
    down();
    runFor(0.05);
    up(); // a tap: the window runs out while the start is still held back
    // The release at 0.05 s plus the 0.35 s window ends the tap at 0.4 s, while the microphone is
    // still waiting to start. When the start finally runs, nobody wants the recording any more.
    runFor(0.5);
    runHeldQueues();
    runFor(1);
    EXPECT_TRUE(phases.isEmpty()) << "never listening";
    EXPECT_TRUE(cues().isEmpty());
    ASSERT_FALSE(components->units.empty());
    // The unit was made and started late, so it has to be stopped as well. Otherwise the
    // microphone would stay open with no dictation to close it.
    EXPECT_TRUE(components->units.back()->calls.contains("stop"));
    EXPECT_TRUE(logged().filter("recording from").isEmpty());
}

TEST_F(DictationControllerTest, EscWhileTheRecorderStartsLeavesTheHoldAlone) {
    holdQueues();
    dictation();
    down();
    runFor(0.05);
    // The watcher's signal itself: Esc is registered only once listening.
    dictation().hotkeyManager().onCancel();
    runFor(0.05);
    // The start completes here, after the cancel signal, and listening still begins: a cancel that
    // comes before there is anything to cancel must not swallow the hold.
    runHeldQueues();
    runFor(0.5);
    EXPECT_EQ(phases, QStringList{"listening"});
    EXPECT_TRUE(pillPresented());
    up();
    // Stopping the recorder also goes through the held queues, so they are emptied after each
    // step. Forty steps are 2 s, more than the 0.6 s tail and the 0.2 s pipeline need.
    for (int settle = 0; settle < 40; ++settle) {
        runHeldQueues();
        runFor(step);
    }
    EXPECT_EQ(transcribed.size(), 1u);
    EXPECT_EQ(dictation().state.lastText(), "Hello there.");
}

struct MicCase {
    // recordedFrom is the device number the audio unit must end up with. logLine names the device
    // and, where the choice was automatic, the reason in brackets.
    const char* name;
    QString savedUID;
    bool lidClosed;
    std::vector<Platform::Sim::SimAudioDevice> extra;
    Platform::AudioDeviceID recordedFrom;
    QString logLine;
    bool systemDefault = true;
};

class MicChoice : public DictationControllerTest, public ::testing::WithParamInterface<MicCase> {};

TEST_P(MicChoice, RecordsFromTheChosenDeviceAndSaysWhichOnce) {
    const MicCase& c = GetParam();
    for (const auto& device : c.extra)
        hardware->add(device);
    prefs->setMicrophoneUID(c.savedUID);
    lid->closed = c.lidClosed;
    if (!c.systemDefault)
        hardware->defaultInput.reset();
    // Two dictations with one expected line: the choice is logged when it changes and not at each
    // recording.
    dictate();
    dictate();
    EXPECT_EQ(transcribed.size(), 2u);
    ASSERT_FALSE(components->units.empty());
    EXPECT_EQ(components->units.back()->device, c.recordedFrom);
    EXPECT_EQ(logged().filter("recording from"), QStringList{c.logLine});
}

// Device 1 is the built-in microphone and device 2 the speakers on this desktop, so the extra
// devices take other numbers. The uid is what the settings store and what the saved cases look
// for.
const Platform::Sim::SimAudioDevice usbMic{.id = 4,
                                           .uid = QString("usb"),
                                           .name = QString("USB Mic"),
                                           .transport = Platform::TransportType::usb,
                                           .inputChannels = {1}};
const Platform::Sim::SimAudioDevice pods{.id = 3,
                                         .uid = QString("pods"),
                                         .name = QString("AirPods"),
                                         .transport = Platform::TransportType::bluetooth,
                                         .inputChannels = {1}};

// Left to itself the choice prefers a plugged-in microphone to the built-in one, and takes a
// Bluetooth one when the lid is closed. A saved microphone that is connected is used whatever the
// lid does, and its line gives no reason. One that is saved but gone gives way to the system's
// default input, here the built-in one, even with the lid closed.
INSTANTIATE_TEST_SUITE_P(
    DictationController, MicChoice,
    ::testing::Values(
        MicCase{"automaticBuiltIn",
                "",
                false,
                {},
                1,
                "recording from Built-in Microphone (this computer's mic)"},
        MicCase{"automaticPluggedIn",
                "",
                false,
                {usbMic},
                4,
                "recording from USB Mic (plugged-in mic)"},
        MicCase{"automaticLidClosedBluetooth",
                "",
                true,
                {pods},
                3,
                "recording from AirPods (lid closed)"},
        MicCase{"savedConnected", "usb", false, {usbMic}, 4, "recording from USB Mic"},
        MicCase{"savedWithLidClosed", "usb", true, {usbMic}, 4, "recording from USB Mic"},
        MicCase{"savedButGone", "usb", true, {}, 1, "recording from Built-in Microphone"},
        MicCase{"automaticWithoutASystemDefault",
                "",
                false,
                {},
                1,
                "recording from Built-in Microphone (this computer's mic)",
                false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Finishing: the shortest recording, errors, delivery

TEST_F(DictationControllerTest, TheShortestRecordingKeptIsThirteenThousandSixHundredSamples) {
    // The clock must not add samples of its own, as one sample decides between the two rounds.
    streaming = false;
    for (const std::size_t samples : {std::size_t(13599), std::size_t(13600)}) {
        SCOPED_TRACE(samples);
        // Both lists are compared per round and start empty. phases is left to grow, because the
        // check after the loop covers both rounds in one sequence.
        transcribed.clear();
        player->events.clear();
        const double start = clock->now();
        down();
        runTo(start + 0.2);
        // Sends blocks of 800 with a shorter last one: 13600 is 17 full blocks, 13599 is 16 blocks
        // and one of 799. 13600 samples are 0.85 s of sound.
        for (std::size_t sent = 0; sent < samples; sent += samplesPerStep)
            components->deliver(
                {std::vector<float>(std::min(samplesPerStep, samples - sent), 0.2F)});
        // Both rounds hold the key for the same 0.5 s, longer than a tap. The different outcomes
        // come from the number of samples received and not from the time held.
        runTo(start + 0.5);
        up();
        runTo(start + 5);
        EXPECT_EQ(dictation().state.phase(), Phase::idle);
        EXPECT_EQ(transcribed, samples == 13600 ? std::vector<std::size_t>{samples}
                                                : std::vector<std::size_t>{});
        EXPECT_EQ(cues().contains("stop"), samples == 13600);
    }
    // The first round ends after a single "transcribing": the recording is measured when the tail
    // is over and dropped before the pipeline starts. The second runs the full course.
    EXPECT_EQ(phases, QStringList({"listening", "transcribing", "idle", "listening", "transcribing",
                                   "transcribing", "idle"}));
}

// While the user speaks, the speech engine is handed the speech so far every few seconds once
// there is enough of it, and again at the release while the tail records the last word; each time
// trimmed as the pipeline trims a recording, but for the quiet after the speech. Shortly before
// the tail ends it is handed what the tail recorded too, but for its last moment.
TEST_F(DictationControllerTest, TheEngineHearsTheSpeechSoFarWhileListeningAndAtTheRelease) {
    // said mirrors what the microphone delivers, sample for sample, so that the expected speech
    // can be cut from it. Steady sound from the clock would make the two differ.
    streaming = false;
    std::vector<float> said(8000, 0.001F);
    // Adds loud samples that swing between 0.3 and -0.3, then a quarter of a second of near
    // silence so that the speech has an end. Just the new part is delivered, in blocks of at most
    // one step.
    const auto speak = [&](std::size_t samples) {
        const std::size_t from = said.size();
        for (std::size_t i = 0; i < samples; ++i)
            said.push_back(i % 2 ? 0.3F : -0.3F);
        said.resize(said.size() + 4000, 0.001F);
        for (std::size_t at = from; at < said.size(); at += samplesPerStep)
            components->deliver({std::vector<float>(
                said.begin() + long(at),
                said.begin() + long(std::min(at + samplesPerStep, said.size())))});
    };
    // Cuts the expected opening with the same trimmer the pipeline uses and then takes heldBack
    // samples off its end. By default that is the whole margin kept after speech, since while the
    // user talks it is not yet known whether more will follow.
    const auto trimmed = [&](std::size_t heldBack = SilenceTrimmer::trailMargin) {
        const auto range = SilenceTrimmer::speechRange(said);
        // Up to the end of what the pipeline keeps, without what is held back.
        return range ? std::vector<float>(said.begin() + long(range->start),
                                          said.begin() + long(range->end - heldBack))
                     : std::vector<float>();
    };
    down();
    runFor(0.2);
    components->deliver({std::vector<float>(said.begin(), said.end())});
    speak(16000);
    runFor(1);
    ASSERT_TRUE(dictation().speechEngine().isLoaded());
    // A full hearing interval passes with one second of speech, and the engine is given nothing:
    // the length has to reach hearingShortest first. The next call to speak adds at least that
    // much.
    runFor(DictationController::hearingStep);
    EXPECT_TRUE(speech->record().openings.empty()) << "too little speech to go on yet";
    speak(DictationController::hearingShortest);
    runFor(DictationController::hearingStep);
    std::vector<std::vector<float>> heard{trimmed()};
    EXPECT_EQ(speech->record().openings, heard) << "the speech so far while listening";
    speak(8000);
    // The release hands over the speech again without waiting for the next interval, which is why
    // a single step is enough to see it.
    up();
    runFor(step);
    heard.push_back(trimmed());
    EXPECT_EQ(speech->record().openings, heard) << "and all of it at the release";
    // The number of samples the tail records up to the moment of the last handover, tailHeardAhead
    // seconds before its end. The same quiet is added to said and delivered, so both stay equal.
    const std::size_t tailSoFar =
        std::size_t((DictationController::tail - DictationController::tailHeardAhead) * 16000);
    said.resize(said.size() + tailSoFar, 0.001F);
    components->deliver({std::vector<float>(said.end() - long(tailSoFar), said.end())});
    runFor(DictationController::tail - DictationController::tailHeardAhead);
    heard.push_back(trimmed(DictationPipeline::lateHeldBack));
    EXPECT_EQ(speech->record().openings, heard) << "and the tail so far before it ends";
    // This handover holds back lateHeldBack samples where the earlier ones held back the whole
    // margin, so it must reach further than the one at the release.
    EXPECT_GT(heard[2].size(), heard[1].size());
    // Another interval after the end shows that the repeated handover was stopped together with
    // the recording.
    runFor(DictationController::hearingStep);
    EXPECT_EQ(speech->record().openings.size(), 3u) << "nothing once the recording has ended";
}

// A microphone unplugged (or an audio server gone) under the user's words ends the dictation with
// the recording error instead of a silent, empty one.
TEST_F(DictationControllerTest, AMicrophoneThatStopsWhileListeningEndsTheDictationWithItsError) {
    down();
    runTo(1);
    // unplug() reports whether there was a running unit to take away, so the assertion makes sure
    // the test broke a live recording.
    ASSERT_TRUE(components->unplug());
    runFor(step);
    EXPECT_EQ(dictation().state.phase(), Phase::failed);
    EXPECT_EQ(errors, QStringList{"Microphone isn't responding. Try again"});
    EXPECT_TRUE(logged().contains("the microphone stopped while recording"));
    EXPECT_FALSE(components->units.back()->started);
    // The dictation has already ended with its error when the key comes up. The release must
    // neither start a tail nor send the recorded second to the pipeline.
    up();
    runFor(5);
    EXPECT_TRUE(transcribed.empty());
    EXPECT_EQ(dictation().state.phase(), Phase::idle);
    EXPECT_FALSE(pillPresented());
}

// Quitting while the user speaks: no timer runs after it, so the recording and the lowered
// speakers must both be over when the call returns.
TEST_F(DictationControllerTest, AQuitWhileListeningStopsTheRecordingAndBringsTheSpeakersBack) {
    const auto& speakers = *hardware->device(2);
    const auto before = speakers.outputVolume;
    down();
    runTo(1);
    // The two fallbacks are picked so that a missing volume fails the check: a missing present
    // volume reads as 1, a missing earlier one as 0, and neither can satisfy the comparison.
    ASSERT_LT(speakers.outputVolume.value_or(1), before.value_or(0)) << "ducked while listening";
    // From here to the end of the checks the clock does not move. Whatever stopForQuit() left to a
    // timer would show up as a failure.
    dictation().stopForQuit();
    EXPECT_EQ(speakers.outputVolume, before);
    EXPECT_FALSE(components->units.back()->started);
    EXPECT_TRUE(hotKeys->registrations.empty()) << "Esc let go";
    // While the speakers are lowered, a note in the settings says that they are to be restored.
    // Once the volume is back the note has to be gone too, or the next start would act on it.
    EXPECT_FALSE(Platform::standardDefaults()->object(SpeakerDucker::pendingRestoreKey).isValid());
}

// In the tail the words are already in: the dictation goes on with them.
TEST_F(DictationControllerTest, AMicrophoneThatStopsInTheTailKeepsTheWordsSoFar) {
    down();
    runTo(1);
    up();
    // The tail runs from 1 to 1.6 s, so the microphone goes in the middle of it. Unlike the same
    // loss while listening, this gives no error.
    runFor(0.3);
    ASSERT_TRUE(components->unplug());
    streaming = false;
    runFor(5);
    EXPECT_TRUE(logged().contains("the microphone stopped while recording"));
    EXPECT_EQ(transcribed.size(), 1u);
    EXPECT_EQ(dictation().state.lastText(), "Hello there.");
}

TEST_F(DictationControllerTest, AModelNotLoadedWhenTheTailEndsShowsLoading) {
    speech->script().loadFailures = {"not downloaded yet"}; // the load begun while listening
    // Holds the dictation in its loading phase long enough for the check at 1.65 s; the pipeline
    // is then busy until about 2.6 s.
    pipelineSeconds = 1;
    dictation();
    down();
    runTo(1);
    up();
    runTo(1.65); // the tail ended at 1.6
    EXPECT_EQ(dictation().state.phase(), Phase::loading);
    EXPECT_TRUE(pillPresented());
    runFor(5);
    // "loading" takes the place of the second "transcribing" at the end of the tail, and
    // "transcribing" follows once the wait for the model is over.
    EXPECT_EQ(phases,
              QStringList({"listening", "transcribing", "loading", "transcribing", "idle"}));
    EXPECT_EQ(dictation().state.lastText(), "Hello there.");
}

// The first dictation after a start (or an idle unload) waits for its model; once its words are
// out, a press starts the next dictation while the paste waits to be read, as after any other.
TEST_F(DictationControllerTest, APressWhileAPasteOfADictationThatWaitedForItsModelIsReadListens) {
    speech->script().loadFailures = {"not downloaded yet"};
    pipelineSeconds = 1;
    board->asks.emplace(); // nothing reads the paste yet
    dictation();
    down();
    runTo(1);
    up();
    const double limit = clock->now() + 10;
    // Stops at the first step after the paste keys went out. The bound on the clock ends the loop
    // if no paste comes, and the assertion after it then reports that.
    while (posted(KeyCode::v) == 0 && clock->now() < limit)
        runFor(step);
    ASSERT_EQ(posted(KeyCode::v), 1) << "no paste went out";
    // The paste is still unread at this moment, so the earlier dictation has not ended. The press
    // must be taken as a new one all the same.
    down();
    runFor(step);
    EXPECT_EQ(dictation().state.phase(), Phase::listening) << phases.join(", ").toStdString();
    up();
}

// The pill of a dictation that waits for its model says how far the shared download has got.
TEST_F(DictationControllerTest, ALoadingPillFollowsTheSpeechModelsDownload) {
    auto& download = ModelDownload::shared();
    // The download object is shared by the whole process and outlives the fixture, so its state is
    // kept here and put back at the end for the tests that follow.
    const ModelDownload::State before = download.state();
    download.setState(ModelDownload::State::downloading(0.42));
    speech->script().loadFailures = {"not downloaded yet"};
    pipelineSeconds = 1;
    dictation();
    down();
    runTo(1);
    up();
    runTo(1.65);
    EXPECT_EQ(dictation().state.phase(), Phase::loading);
    // Reads the panel's input afresh at each call, so it shows what the pill would draw at that
    // moment.
    const auto shown = [&] {
        return dictation().panel()->view().input().model;
    };
    EXPECT_EQ(shown(), (PillModelState{PillModelState::Kind::downloading, 0.42}));
    // No time passes before the next check: the pill has to follow a change of the download
    // directly and not at the next tick of a timer.
    download.setState(ModelDownload::State::preparing());
    EXPECT_EQ(shown(), PillModelState{PillModelState::Kind::preparing});
    download.setState(before);
}

struct FinishCase {
    // pastes and returns count the keys sent, not what an application did with them. words is the
    // counter after one dictation that began at zero, and modelKept is looked at about 12 s after
    // the release, long before the idle unload, so false means the failure itself dropped the
    // model.
    const char* name;
    std::function<void(DictationControllerTest&)> arrange;
    QStringList phasesAfterTail; // after "listening", "transcribing", "transcribing"
    QStringList errors;
    QStringList cues;
    int pastes;
    int returns;
    QString lastText;
    int words;
    bool modelKept;
    QStringList logLines;
};

class Finishing : public DictationControllerTest,
                  public ::testing::WithParamInterface<FinishCase> {};

TEST_P(Finishing, EachOutcomeDeliversCountsAndShowsWhatItShould) {
    const FinishCase& c = GetParam();
    c.arrange(*this);
    dictate();
    // The three phases up to the end of the tail are common to the table, since the model is
    // loaded and the recording is long enough. The cases differ in what comes after.
    EXPECT_EQ(phases,
              QStringList({"listening", "transcribing", "transcribing"}) + c.phasesAfterTail);
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(cues(), c.cues);
    EXPECT_EQ(posted(KeyCode::v), c.pastes);
    EXPECT_EQ(posted(KeyCode::returnKey), c.returns);
    EXPECT_EQ(dictation().state.lastText(), c.lastText);
    EXPECT_EQ(usage->words(), c.words);
    EXPECT_EQ(dictation().speechEngine().isLoaded(), c.modelKept);
    EXPECT_FALSE(pillPresented());
    // The log is read once and each expected line must be in it as a whole; other lines may stand
    // around them.
    const QStringList lines = logged();
    for (const QString& line : c.logLines)
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
}

// The "done" cue belongs to a paste that arrived. Endings that copy, fail or have no text to paste
// stop after "stop".
const QStringList pasted{"start", "stop", "done"};

// The editor in front, window 7, when the talk key goes down; `then` happens to the desktop
// while the speech is recognised.
void aimAtEditor(DictationControllerTest& t, std::function<void(DictationControllerTest&)> then) {
    // The target is set before the talk key goes down, and the change is hung on duringPipeline.
    // It thus happens after the controller has noted its target and before it looks for a place to
    // paste.
    Platform::RunningApplication editor;
    editor.bundleIdentifier = "org.xfce.mousepad";
    editor.processIdentifier = 40;
    editor.localizedName = "Mousepad";
    t.workspace->frontmost = editor;
    // A window number besides the process lets the cases tell another window of the same
    // application from another application.
    t.workspace->frontWindow = 7;
    t.duringPipeline = [&t, then] {
        then(t);
    };
}

// The editor's one menu, whose Paste item shows no keys and reads as greyed out, as Emacs's does
// until its menus are opened.
void greyedPasteWithoutKeys(DictationControllerTest& t) {
    namespace Attribute = Platform::AccessibilityAttribute;
    using Elements = QList<Platform::AccessibilityElementRef>;
    // Builds the tree from the inside out: item, menu, title, bar. The item carries a title and
    // its disabled state but no key attributes, so neither a shortcut nor a press of the item
    // offers a way to paste. The bar's first entry is empty, which means the search has to go on
    // to the second.
    auto item = t.ax->make(40);
    item->set(Attribute::title, QStringLiteral("Paste"));
    item->set(Attribute::enabled, false);
    auto menu = t.ax->make(40);
    menu->set(Attribute::children, Elements{item});
    auto title = t.ax->make(40);
    title->set(Attribute::children, Elements{menu});
    auto bar = t.ax->make(40);
    bar->set(Attribute::children, Elements{t.ax->make(40), title});
    t.ax->app(40)->set(Attribute::menuBar,
                       Platform::AccessibilityValue(Platform::AccessibilityElementRef(bar)));
}

// Puts another process and another window in front, so that both ways of recognising the target
// fail.
void editorClosed(DictationControllerTest& t) {
    Platform::RunningApplication terminal;
    terminal.bundleIdentifier = "xfce4-terminal";
    terminal.processIdentifier = 41;
    terminal.localizedName = "Terminal";
    t.workspace->frontmost = terminal;
    t.workspace->frontWindow = 9;
}

// Text left on the clipboard still counts as two words, but a paste whose keys could not be sent
// counts none, though it stays the last text. A time-out or an unexpected error drops the model,
// whereas a failed download keeps it. Return or Tab follows just a paste that was taken; after a
// copied or failed one it is held back, so that it cannot act on something else.
INSTANTIATE_TEST_SUITE_P(
    DictationController, Finishing,
    ::testing::Values(
        FinishCase{"delivered",
                   [](DictationControllerTest&) {},
                   {"idle"},
                   {},
                   pasted,
                   1,
                   0,
                   "Hello there.",
                   2,
                   true,
                   {"dictation: ai polish off/skipped"}},
        FinishCase{"polished",
                   [](DictationControllerTest& t) { t.result.polished = "Hello there."; },
                   {"idle"},
                   {},
                   pasted,
                   1,
                   0,
                   "Hello there.",
                   2,
                   true,
                   {"dictation: ai polish used"}},
        FinishCase{"timeOut",
                   [](DictationControllerTest& t) {
                       // The one error type that the pill reports as a time-out of the model's
                       // load.
                       t.pipelineError = std::make_exception_ptr(TimeoutError());
                   },
                   {"failed", "idle"},
                   {"Model load timed out"},
                   {"start", "stop"},
                   0,
                   0,
                   "",
                   0,
                   false,
                   {}},
        FinishCase{"modelNotDownloaded",
                   [](DictationControllerTest& t) {
                       // Told apart from other failures because the user can act on it: the
                       // message sends them to Settings.
                       t.pipelineError =
                           std::make_exception_ptr(ModelDownload::DownloadError("offline"));
                   },
                   {"failed", "idle"},
                   {"Speech model didn't download. See Settings"},
                   {"start", "stop"},
                   0,
                   0,
                   "",
                   0,
                   true,
                   {}},
        FinishCase{"otherFailure",
                   [](DictationControllerTest& t) {
                       // Stands for any exception the controller does not know. Its own text is
                       // not shown; the pill has a general message.
                       t.pipelineError = std::make_exception_ptr(std::runtime_error("decoder"));
                   },
                   {"failed", "idle"},
                   {"Transcription failed"},
                   {"start", "stop"},
                   0,
                   0,
                   "",
                   0,
                   false,
                   {}},
        FinishCase{"onlyWhiteSpace",
                   [](DictationControllerTest& t) { t.result.final = " \n\t"; },
                   {"idle"},
                   {},
                   {"start", "stop"},
                   0,
                   0,
                   "",
                   0,
                   true,
                   {}},
        FinishCase{"returnAlone",
                   [](DictationControllerTest& t) {
                       // An empty text with a key is a dictation in its own right: Return is
                       // pressed with no paste before it, and neither the last text nor the word
                       // count changes.
                       t.result.final = "";
                       t.result.key = TextProcessor::TrailingKey::enter;
                   },
                   {"idle"},
                   {},
                   {"start", "stop"},
                   0,
                   1,
                   "",
                   0,
                   true,
                   {"dictation: pressed enter"}},
        FinishCase{
            "textThenTab",
            [](DictationControllerTest& t) { t.result.key = TextProcessor::TrailingKey::tab; },
            {"idle"},
            {},
            pasted,
            1,
            0,
            "Hello there.",
            2,
            true,
            {"dictation: pressed tab"}},
        FinishCase{
            "textThenReturn",
            [](DictationControllerTest& t) { t.result.key = TextProcessor::TrailingKey::enter; },
            {"idle"},
            {},
            pasted,
            1,
            1,
            "Hello there.",
            2,
            true,
            {"dictation: pressed enter"}},
        FinishCase{"withoutAccessibility",
                   [](DictationControllerTest& t) { t.ax->trusted = false; },
                   {"copied", "idle"},
                   {},
                   {"start", "stop"},
                   0,
                   0,
                   "Hello there.",
                   2,
                   true,
                   {"paste skipped: no Accessibility, text left on clipboard"}},
        FinishCase{"targetClosedBeforeThePaste",
                   [](DictationControllerTest& t) { aimAtEditor(t, editorClosed); },
                   {"copied", "idle"},
                   {},
                   {"start", "stop"},
                   0,
                   0,
                   "Hello there.",
                   2,
                   true,
                   {"paste skipped: Mousepad is no longer in front, text left on clipboard"}},
        FinishCase{"anotherWindowOfTheTargetInFront",
                   [](DictationControllerTest& t) {
                       // The same process is in front with window 8 instead of 7. That is enough
                       // to refuse the paste, because the words were spoken to another document.
                       aimAtEditor(
                           t, [](DictationControllerTest& t) { t.workspace->frontWindow = 8; });
                   },
                   {"copied", "idle"},
                   {},
                   {"start", "stop"},
                   0,
                   0,
                   "Hello there.",
                   2,
                   true,
                   {"paste skipped: Mousepad is no longer in front, text left on clipboard"}},
        FinishCase{"nothingInFrontAnyMore",
                   [](DictationControllerTest& t) {
                       // Neither an application nor a window is in front. Not knowing the place is
                       // treated like having lost it.
                       aimAtEditor(t, [](DictationControllerTest& t) {
                           t.workspace->frontmost.reset();
                           t.workspace->frontWindow.reset();
                       });
                   },
                   {"copied", "idle"},
                   {},
                   {"start", "stop"},
                   0,
                   0,
                   "Hello there.",
                   2,
                   true,
                   {"paste skipped: Mousepad is no longer in front, text left on clipboard"}},
        FinishCase{"textThenReturnAfterTheTargetClosed",
                   [](DictationControllerTest& t) {
                       aimAtEditor(t, editorClosed);
                       t.result.key = TextProcessor::TrailingKey::enter;
                   },
                   {"copied", "idle"},
                   {},
                   {"start", "stop"},
                   0,
                   0,
                   "Hello there.",
                   2,
                   true,
                   {"paste skipped: Mousepad is no longer in front, text left on clipboard"}},
        FinishCase{"returnAloneAfterTheTargetClosed",
                   [](DictationControllerTest& t) {
                       // With no text there is nothing to copy, so the dictation ends as idle and
                       // not as copied; the skipped key leaves its trace in the log.
                       aimAtEditor(t, editorClosed);
                       t.result.final = "";
                       t.result.key = TextProcessor::TrailingKey::enter;
                   },
                   {"idle"},
                   {},
                   {"start", "stop"},
                   0,
                   0,
                   "",
                   0,
                   true,
                   {"key skipped: enter, the app it was meant for is no longer in front"}},
        FinishCase{"theTargetStillInFront",
                   [](DictationControllerTest& t) {
                       aimAtEditor(t, [](DictationControllerTest&) {});
                       t.result.key = TextProcessor::TrailingKey::enter;
                   },
                   {"idle"},
                   {},
                   pasted,
                   1,
                   1,
                   "Hello there.",
                   2,
                   true,
                   {"dictation: pressed enter"}},
        FinishCase{"pasteKeysCannotBePosted",
                   [](DictationControllerTest& t) { t.keys->postFails = true; },
                   {"failed", "idle"},
                   {"Couldn't paste. Your text is on the clipboard"},
                   {"start", "stop"},
                   0,
                   0,
                   "Hello there.",
                   0,
                   true,
                   {}},
        FinishCase{"pasteNotTaken",
                   [](DictationControllerTest& t) { t.board->asks.emplace(); },
                   {"copied", "idle"},
                   {},
                   {"start", "stop"},
                   1,
                   0,
                   "Hello there.",
                   2,
                   true,
                   {}},
        FinishCase{"returnAfterAPasteNotTakenIsNotPressed",
                   [](DictationControllerTest& t) {
                       // The paste keys go out, hence one paste, but the engaged empty list means
                       // that nothing asks for the text. The wait runs out, the dictation ends as
                       // copied, and Return stays unpressed.
                       t.board->asks.emplace();
                       t.result.key = TextProcessor::TrailingKey::enter;
                   },
                   {"copied", "idle"},
                   {},
                   {"start", "stop"},
                   1,
                   0,
                   "Hello there.",
                   2,
                   true,
                   {}},
        FinishCase{"returnAfterAFailedPasteIsNotPressed",
                   [](DictationControllerTest& t) {
                       // With the keyboard refusing keys, the failure is already known at the
                       // paste, so the Return is not even tried and the pill shows the error.
                       t.keys->postFails = true;
                       t.result.key = TextProcessor::TrailingKey::enter;
                   },
                   {"failed", "idle"},
                   {"Couldn't paste. Your text is on the clipboard"},
                   {"start", "stop"},
                   0,
                   0,
                   "Hello there.",
                   0,
                   true,
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DictationControllerTest, AFailedPasteLeavesTheTextOnTheClipboard) {
    keys->postFails = true;
    board->setString("the user's copy", Platform::ClipboardType::string);
    // Twenty seconds leave time for a restore of the earlier clipboard. It must not happen here,
    // since the clipboard is the one place where the dictated text can still be found.
    dictate(1, 20);
    EXPECT_EQ(clipboard(), "Hello there.");
    EXPECT_EQ(dictation().state.lastText(), "Hello there.");
    EXPECT_FALSE(logged().filter(" failed: couldn't post Ctrl+V").isEmpty());
}

TEST_F(DictationControllerTest, TextForAWindowThatLeftTheFrontStaysOnTheClipboard) {
    aimAtEditor(*this, editorClosed);
    board->setString("the user's copy", Platform::ClipboardType::string);
    dictate(1, 20);
    EXPECT_EQ(clipboard(), "Hello there.");
    // The text stays marked as transient although it is left for the user, so clipboard managers
    // that honour the mark go on passing it over.
    EXPECT_TRUE(board->items.first().types().contains(Platform::ClipboardType::transient));
}

// The window can go in the moment between the paste and its Return, or the application asks a
// question of its own before it pastes: the key is not pressed into whatever comes to the front,
// and the log says it was skipped, not pressed.
TEST_F(DictationControllerTest, AReturnAfterThePasteIsNotPressedOnceTheTargetHasGone) {
    const struct {
        const char* name;
        std::function<void(DictationControllerTest&)> meanwhile;
        QString skipped;
    } cases[] = {
        {"the editor closed", editorClosed,
         "key skipped: enter, the app it was meant for is no longer in front"},
        {"the editor's own question in front",
         [](DictationControllerTest& t) { t.workspace->frontWindow = 8; },
         "key skipped: enter, another window of the app it was meant for is in front"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A new desktop and controller for each row, with the clock back at its start, so that
        // runTo(1) means the same in both.
        TearDown();
        SetUp();
        // The target is set and nothing happens during recognition; the change is left to
        // meanwhile, after the paste.
        aimAtEditor(*this, [](DictationControllerTest&) {});
        result.key = TextProcessor::TrailingKey::enter;
        down();
        runTo(1);
        up();
        const double limit = clock->now() + 10;
        // Steps of 0.01 s instead of the usual 0.05 stop the loop close behind the paste, before
        // the Return that follows it is sent.
        while (posted(KeyCode::v) == 0 && clock->now() < limit)
            runFor(0.01);
        ASSERT_EQ(posted(KeyCode::v), 1);
        row.meanwhile(*this);
        runFor(5);
        // The paste itself went to the right window and is not taken back. Just the key that would
        // have followed is dropped, with a log line that says why.
        EXPECT_EQ(posted(KeyCode::returnKey), 0);
        EXPECT_TRUE(logged().contains(row.skipped)) << logged().join('\n').toStdString();
        EXPECT_FALSE(logged().contains("dictation: pressed enter"));
    }
}

// Without Accessibility the text waits for the user, and the pill names the keys that paste it
// in the application in front; a terminal's Shift+Insert may read the primary selection, which
// holds the text too.
TEST_F(DictationControllerTest, TheCopiedPillNamesThePasteKeysOfTheApplicationInFront) {
    const struct {
        const char* bundleID;
        QString label;
        bool selected;
    } cases[] = {
        {"org.xfce.mousepad", "Copied. Press Ctrl+V to paste", false},
        {"xfce4-terminal", "Copied. Press Shift+Insert to paste", true},
        {"debian-xterm", "Copied. Press Shift+Insert to paste", true},
    };
    for (const auto& row : cases) {
        TearDown();
        SetUp();
        // The application is identified by its bundle name alone; that decides between Ctrl+V and
        // Shift+Insert in the label.
        workspace->frontmost = Platform::RunningApplication{row.bundleID, 40, "App", std::nullopt};
        ax->trusted = false;
        dictate(1, 20);
        ASSERT_TRUE(phases.contains("copied")) << row.bundleID;
        // The pill has gone by now, so the label is worked out again for the copied phase from the
        // state the dictation left behind.
        EXPECT_EQ(pillLabel(Phase::copied, PillInput::from(dictation().state, true)), row.label)
            << row.bundleID;
        // The clipboard gets the text in each row. The primary selection is filled for the
        // terminals alone and otherwise left untouched, as overwriting it would lose what the user
        // has selected.
        EXPECT_EQ(clipboard(), "Hello there.") << row.bundleID;
        EXPECT_EQ(selection->stringForType(Platform::ClipboardType::string).has_value(),
                  row.selected)
            << row.bundleID;
    }
}

// The pill's second line says why the text waits on the clipboard, whichever cause it was.
TEST_F(DictationControllerTest, EachCauseOfACopiedTextGivesThePillItsOwnSecondLine) {
    const struct {
        const char* cause;
        std::function<void(DictationControllerTest&)> arrange;
        QString hint;
    } cases[] = {
        {"no Accessibility", [](DictationControllerTest& t) { t.ax->trusted = false; },
         "Allow Accessibility in Settings to paste automatically"},
        {"the app spoken to left the front",
         [](DictationControllerTest& t) { aimAtEditor(t, editorClosed); },
         "The app you spoke to is no longer in front"},
        {"the app in front asked for nothing",
         [](DictationControllerTest& t) {
             aimAtEditor(t, [](DictationControllerTest&) {});
             t.board->asks.emplace();
         },
         "The app in front didn't take the paste"},
        {"the app's Paste shows no keys and cannot be pressed",
         [](DictationControllerTest& t) { aimAtEditor(t, greyedPasteWithoutKeys); },
         "This app shows no paste keys Tavrin can press"},
    };
    for (const auto& row : cases) {
        TearDown();
        SetUp();
        // SetUp leaves the fixture's records as they were. A "copied" left from the row before
        // would make runUntilReported return at once, before this row's pill has come.
        phases.clear();
        phaseTimes.clear();
        board->setString("the user's copy", Platform::ClipboardType::string);
        row.arrange(*this);
        down();
        runTo(1);
        up();
        runUntilReported("copied");
        // Taken from the panel while the pill shows, because the cause belongs to that moment and
        // goes with it.
        const PillInput shown = dictation().panel()->view().input();
        EXPECT_EQ(pillHint(Phase::copied, shown), row.hint) << row.cause;
        runFor(5);
        EXPECT_EQ(clipboard(), "Hello there.") << row.cause;
    }
}

// Where the way to paste is in doubt nothing is sent on a guess, and neither is the Return that
// would have followed the paste.
TEST_F(DictationControllerTest, NoKeyGoesOutWhereTheWayToPasteIsInDoubt) {
    aimAtEditor(*this, greyedPasteWithoutKeys);
    result.key = TextProcessor::TrailingKey::enter;
    dictate(1, 20);
    // No key at all may have been posted: neither the paste, nor a second attempt by another
    // shortcut, nor the Return.
    EXPECT_TRUE(keys->posted.empty())
        << posted(KeyCode::v) << " V, " << posted(KeyCode::returnKey) << " Return";
    EXPECT_EQ(clipboard(), "Hello there.");
    EXPECT_TRUE(phases.contains("copied"));
    EXPECT_FALSE(logged().filter("paste #").filter("not sent: Paste is greyed out").isEmpty());
}

// Whatever the last dictation still waits for, its paste to be read or the end of its copied
// pill, a press of the talk key starts listening at once; that dictation ends without touching
// the new one's pill, and the user's own copy is what comes back after the new one's paste.
TEST_F(DictationControllerTest, APressWhileAPasteWaitsToBeReadStartsListeningAtOnce) {
    board->setString("the user's copy", Platform::ClipboardType::string);
    // Nothing reads the first paste.
    board->asks.emplace();
    down();
    runTo(1);
    up();
    const double limit = clock->now() + 10;
    while (posted(KeyCode::v) == 0 && clock->now() < limit)
        runFor(step);
    ASSERT_EQ(posted(KeyCode::v), 1) << "no paste went out";
    // The first dictation's wait for a reader is counted from here; before marks where the second
    // dictation's phases begin in the list.
    const double firstPaste = clock->now();
    const qsizetype before = phases.size();
    down();
    runFor(step);
    EXPECT_EQ(dictation().state.phase(), Phase::listening) << phases.join(", ").toStdString();
    runFor(1);
    up();
    while (posted(KeyCode::v) == 1 && clock->now() < limit)
        runFor(step);
    ASSERT_EQ(posted(KeyCode::v), 2) << "the second dictation was not pasted";
    // The second paste is read once the first's wait is over.
    runTo(firstPaste + Paster::restoreReadLimit + 0.5);
    // The first paste was never read and its wait has ended, so this ask belongs to the second. It
    // is dated now and names the window in front.
    board->asks->push_back({clock->now(), workspace->frontWindow, true});
    runFor(Paster::restoreDelay + 1);
    // Nothing of the first dictation appears any more, neither a copied pill nor a return to idle
    // in the middle of the second.
    EXPECT_EQ(phases.mid(before),
              QStringList({"listening", "transcribing", "transcribing", "idle"}));
    EXPECT_EQ(transcribed.size(), 2u);
    // When the second paste took over, the clipboard held the first dictation's text. What comes
    // back has to be the user's copy from before both and not that text.
    EXPECT_EQ(clipboard(), "the user's copy");
}

// The text has been read and the field is watched for it: a press is the user's next
// dictation, as while the paste waited to be read.
TEST_F(DictationControllerTest, APressWhileThePastedFieldIsWatchedStartsListeningAtOnce) {
    // The field reads as a text area with four characters, matching the text "four". It does not
    // change after the paste, so the controller has reason to go on watching it.
    auto field = frontField(SimPid::app, "org.example.notes", "Notes", "four");
    field->set(Platform::AccessibilityAttribute::role, QStringLiteral("AXTextArea"));
    field->set(Platform::AccessibilityAttribute::numberOfCharacters, 4.0);
    ax->systemWideElement->set(Platform::AccessibilityAttribute::focusedUIElement,
                               Platform::AccessibilityElementRef(field));
    down();
    runTo(1);
    up();
    const double limit = clock->now() + 10;
    while (posted(KeyCode::v) == 0 && clock->now() < limit)
        runFor(step);
    ASSERT_EQ(posted(KeyCode::v), 1) << "no paste went out";
    // The paste counts as read, as no list of asks is set, and the watch on the field has taken
    // over by the time of the press.
    runFor(0.3);
    down();
    runFor(step);
    EXPECT_EQ(dictation().state.phase(), Phase::listening) << phases.join(", ").toStdString();
    up();
}

TEST_F(DictationControllerTest, APressWhileTheCopiedPillShowsStartsListeningAtOnce) {
    const struct {
        const char* cause;
        std::function<void(DictationControllerTest&)> arrange;
    } cases[] = {
        {"no Accessibility",
         [](DictationControllerTest& t) {
             t.ax->trusted = false;
         }},
        {"the app spoken to left the front",
         [](DictationControllerTest& t) {
             aimAtEditor(t, editorClosed);
         }},
        {"the app in front asked for nothing",
         [](DictationControllerTest& t) {
             t.board->asks.emplace();
             t.selection->asks.emplace();
         }},
        {"the way to paste is in doubt",
         [](DictationControllerTest& t) {
             aimAtEditor(t, greyedPasteWithoutKeys);
         }},
    };
    for (const auto& row : cases) {
        TearDown();
        SetUp();
        phases.clear();
        transcribed.clear();
        row.arrange(*this);
        down();
        runTo(1);
        up();
        runUntilReported("copied");
        down();
        runFor(step);
        EXPECT_EQ(dictation().state.phase(), Phase::listening) << row.cause;
        // Held past the end of the first dictation's pill, which leaves the new one's alone.
        runFor(DictationController::copiedTime + 0.5);
        EXPECT_EQ(dictation().state.phase(), Phase::listening) << row.cause;
        EXPECT_TRUE(pillPresented()) << row.cause;
        up();
        runFor(12);
        EXPECT_EQ(transcribed.size(), 2u) << row.cause;
    }
}

// An application busy for longer than the wait reads the paste after the copied pill has come:
// the text landed, so the pill, which asks for a paste by hand, leaves at once with the done cue,
// and the user's copy comes back after the read.
TEST_F(DictationControllerTest, APasteReadLateEndsTheCopiedPillAtOnce) {
    board->setString("the user's copy", Platform::ClipboardType::string);
    aimAtEditor(*this, [](DictationControllerTest&) {});
    board->asks.emplace();
    down();
    runTo(1);
    up();
    runUntilReported("copied");
    const double copiedAt = reported("copied");
    EXPECT_EQ(clipboard(), "Hello there.");
    // One second into the pill's three. The read is thus later than the wait for it, but the pill
    // is still up.
    runTo(copiedAt + 1);
    board->asks->push_back({clock->now(), workspace->frontWindow, true});
    // A late read is noticed at the next poll, which comes after latePoll at most; the extra step
    // is the margin.
    runFor(Paster::latePoll + step);
    EXPECT_EQ(dictation().state.phase(), Phase::idle);
    EXPECT_FALSE(pillPresented());
    // The done cue was held back when the text was merely copied and is played now that it has
    // arrived.
    EXPECT_EQ(cues(), QStringList({"start", "stop", "done"}));
    runFor(Paster::restoreDelay + step);
    EXPECT_EQ(clipboard(), "the user's copy");
}

TEST_F(DictationControllerTest, ADeliveredPasteGivesTheUsersClipboardBack) {
    board->setString("the user's copy", Platform::ClipboardType::string);
    dictate(1, 20);
    EXPECT_EQ(posted(KeyCode::v), 1);
    EXPECT_EQ(clipboard(), "the user's copy");
    // No application was put in front in this test, so there is no name to report and a fixed one
    // takes its place.
    EXPECT_EQ(dictation().state.lastApp(), std::optional<QString>("Unknown app"));
}

TEST_F(DictationControllerTest, TheModelIsUnloadedAMinuteAfterEveryEnding) {
    dictate(1, 2); // idle at about 1.8 s
    EXPECT_TRUE(dictation().speechEngine().isLoaded());
    // Idle at about 1.8 s, the model is due to go at about 61.8 s; the checks at 61.5 and 62 s
    // enclose that.
    runTo(61.5);
    EXPECT_TRUE(dictation().speechEngine().isLoaded());
    runTo(62);
    EXPECT_FALSE(dictation().speechEngine().isLoaded());
}

TEST_F(DictationControllerTest, ADictationWithinTheMinuteCancelsThePendingUnload) {
    dictate(1, 2); // idle at about 1.8 s: the unload is due at about 61.8 s
    runTo(61);
    down();
    // The old unload time of 61.8 s passes while the key is held. Had the press at 61 s not called
    // it off, the model would go in the middle of the recording.
    runTo(63);
    EXPECT_TRUE(dictation().speechEngine().isLoaded());
    up();
    runFor(2);
    EXPECT_EQ(transcribed.size(), 2u);
}

// ---- The target and the words on its screen

TEST_F(DictationControllerTest, TheTargetIsTheApplicationInFrontAtThePress) {
    frontField(SimPid::secondApp, "xfce4-terminal", "Terminal", "");
    dictation();
    down();
    runTo(0.5);
    // The user moves to the editor with the key still down. Category and name must come from the
    // terminal noted at the press, because the text is meant for it.
    frontField(SimPid::app, "org.xfce.mousepad", "Editor", "");
    runTo(1);
    up();
    runFor(5);
    EXPECT_EQ(categories, std::vector<AppCategory>{AppCategory::terminal});
    EXPECT_EQ(dictation().state.lastApp(), std::optional<QString>("Terminal"));
}

// An application slow to answer the accessibility bus holds up nothing on the way from the talk
// key to the microphone: what stands before its caret comes while the user speaks.
TEST_F(DictationControllerTest, TheMicrophoneStartsAtThePressHoweverSlowlyTheFieldAnswers) {
    auto field = frontField(SimPid::app, "org.xfce.mousepad", "Editor", "Hello there.");
    ax->systemWideElement->set(Platform::AccessibilityAttribute::focusedUIElement,
                               Platform::AccessibilityElementRef(field));
    // Field and application need 0.4 s for an answer, and that time passes on the same clock as
    // the recording. A single read made before the microphone opened would already push
    // "listening" past the one step allowed below.
    field->answerSeconds = 0.4;
    ax->app(SimPid::app)->answerSeconds = 0.4;
    dictation();
    down();
    runTo(2);
    up();
    runFor(5);
    EXPECT_LT(reported("listening"), step) << "the recording waited for the field";
    ASSERT_EQ(insertions.size(), 1u);
    // Slow as they were, the answers came during the two seconds of speech, so the text before the
    // caret was known when the pipeline began.
    EXPECT_EQ(insertions.front(), InsertionContext::after("Hello there."));
}

struct FieldReadCase {
    const char* name;
    double answeredAt; // seconds after the press; the key goes up at 1, the tail ends at 1.6
    bool used;
};

class FieldReads : public DictationControllerTest,
                   public ::testing::WithParamInterface<FieldReadCase> {};

TEST_P(FieldReads, AreWaitedForHalfASecondAfterTheTailAtMost) {
    const FieldReadCase& c = GetParam();
    // Holds back the reads of the field alone, while recorder and delivery run normally. It has to
    // precede the first dictation().
    holdQueue(DictationController::fieldQueueLabel);
    auto field = frontField(SimPid::app, "org.xfce.mousepad", "Editor", "Hello there.");
    ax->systemWideElement->set(Platform::AccessibilityAttribute::focusedUIElement,
                               Platform::AccessibilityElementRef(field));
    dictation();
    down();
    // The list contains each time an answer may come, plus the release at 1.0. The comparisons
    // below can be exact because they compare the same written numbers and not sums; the case with
    // -1 matches none and leaves the read undone.
    for (const double at : {0.5, 1.0, 1.4, 2.0, 2.2}) {
        runTo(at);
        if (at == 1.0)
            up();
        if (at == c.answeredAt)
            runHeldQueues();
        if (at == 0.5) {
            EXPECT_EQ(phases, QStringList{"listening"}) << "recording before any read";
        }
    }
    runFor(5);
    ASSERT_EQ(insertions.size(), 1u);
    // An answer that comes too late is treated like none at all: the pipeline gets a default
    // context and the log says so once, but the text is delivered.
    EXPECT_EQ(insertions.front(),
              c.used ? InsertionContext::after("Hello there.") : InsertionContext());
    EXPECT_EQ(logged().filter("before the caret in time").size(), c.used ? 0 : 1);
    EXPECT_EQ(dictation().state.lastText(), "Hello there.") << "delivered either way";
}

// The tail ends at 1.6 s and the wait at most half a second later, at 2.1 s. An answer at 2.0 s is
// used, one at 2.2 s is not.
INSTANTIATE_TEST_SUITE_P(DictationController, FieldReads,
                         ::testing::Values(FieldReadCase{"whileSpeaking", 0.5, true},
                                           FieldReadCase{"inTheTail", 1.4, true},
                                           FieldReadCase{"justInTime", 2.0, true},
                                           FieldReadCase{"tooLate", 2.2, false},
                                           FieldReadCase{"never", -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the field cannot be read, or its read misses what the keys typed, a dictation into the
// window of the last one is fitted to what that one put there and the characters the user typed
// after it; after other keys, only a space is known to be due.
struct FollowCase {
    // before may change the first dictation, between is what the user does after it, and expected
    // is the context the second dictation has to receive.
    const char* name;
    std::function<void(DictationControllerTest&)> before; // the first dictation
    std::function<void(DictationControllerTest&)> between;
    InsertionContext expected;
};

class UnreadFields : public DictationControllerTest,
                     public ::testing::WithParamInterface<FollowCase> {};

TEST_P(UnreadFields, FollowWhatTheLastDictationPutThere) {
    const FollowCase& c = GetParam();
    // An application that shows nothing on the bus.
    Platform::RunningApplication front;
    front.bundleIdentifier = "hexchat";
    front.processIdentifier = SimPid::secondApp;
    front.localizedName = "HexChat";
    workspace->frontmost = front;
    workspace->frontWindow = 7;
    if (c.before)
        c.before(*this);
    dictate(1, 5);
    // The case with a spoken Return sets a key for the first dictation. The second is to be a
    // plain one in each case.
    result.key.reset();
    c.between(*this);
    dictate(1, 5);
    ASSERT_EQ(insertions.size(), 2u);
    // Nothing was known about this window before the first dictation, so its context has to be the
    // default one.
    EXPECT_EQ(insertions.front(), InsertionContext());
    EXPECT_EQ(insertions.back(), c.expected);
}

const auto nothing = [](DictationControllerTest&) {
};

// Plain keys are added to what the last dictation put there, and Return starts an empty line. A
// shortcut may have moved the caret anywhere, so just the need for a space is kept. Keys and
// dictations in another window do not count for this one, and Esc changes nothing. A field that
// can be read has the last word, unless what it shows lacks the keys typed since.
INSTANTIATE_TEST_SUITE_P(
    DictationController, UnreadFields,
    ::testing::Values(
        FollowCase{"nothingBetween", {}, nothing, InsertionContext::after("Hello there.")},
        FollowCase{"aLetterTyped",
                   {},
                   [](DictationControllerTest& t) { t.typeLetter(); },
                   InsertionContext::after("Hello there.a")},
        FollowCase{"aCommaTypedInPlaceOfThePeriod",
                   {},
                   [](DictationControllerTest& t) {
                       // The first key takes the period off "Hello there." and the second adds the
                       // comma, which leaves "Hello there,".
                       t.keys->deliver(KeyEvent{EventType::keyDown, KeyCode::deleteBack, 0, 0});
                       t.keys->deliver(KeyEvent{EventType::keyDown, 43, 0, 0});
                   },
                   InsertionContext::after("Hello there,")},
        FollowCase{"aShortcutTyped",
                   {},
                   [](DictationControllerTest& t) {
                       t.keys->deliver(KeyEvent{EventType::keyDown, KeyCode::a,
                                                Platform::EventFlag::control, 0});
                   },
                   {std::nullopt, false, {}, true}},
        FollowCase{"aLetterThenReturnTyped",
                   {},
                   [](DictationControllerTest& t) {
                       t.typeLetter();
                       t.keys->deliver(KeyEvent{EventType::keyDown, KeyCode::returnKey, 0, 0});
                   },
                   InsertionContext::after("")},
        FollowCase{"typedInAnotherWindow",
                   {},
                   [](DictationControllerTest& t) {
                       // The letter goes to window 8 and the front returns to 7, so the text
                       // remembered for window 7 stays as it was.
                       t.workspace->frontWindow = 8;
                       t.typeLetter();
                       t.workspace->frontWindow = 7;
                   },
                   InsertionContext::after("Hello there.")},
        FollowCase{"escTapped",
                   {},
                   [](DictationControllerTest& t) {
                       t.keys->deliver(KeyEvent{EventType::keyDown, KeyCode::escape, 0, 0});
                   },
                   InsertionContext::after("Hello there.")},
        FollowCase{"intoAnotherWindow",
                   {},
                   [](DictationControllerTest& t) { t.workspace->frontWindow = 8; },
                   {}},
        FollowCase{
            "afterASpokenReturn",
            [](DictationControllerTest& t) { t.result.key = TextProcessor::TrailingKey::enter; },
            nothing, InsertionContext::after("")},
        FollowCase{"aFieldThatReads",
                   {},
                   [](DictationControllerTest& t) {
                       auto field = t.frontField(SimPid::secondApp, "hexchat", "HexChat", "typed");
                       t.ax->systemWideElement->set(
                           Platform::AccessibilityAttribute::focusedUIElement,
                           Platform::AccessibilityElementRef(field));
                   },
                   InsertionContext::after("typed")},
        FollowCase{"aFieldThatReadsWithoutTheCommaTyped",
                   {},
                   [](DictationControllerTest& t) {
                       // The field below still shows the period although the two keys have
                       // replaced it. What the keys typed is newer than what the field reports, so
                       // the comma must win.
                       t.keys->deliver(KeyEvent{EventType::keyDown, KeyCode::deleteBack, 0, 0});
                       t.keys->deliver(KeyEvent{EventType::keyDown, 43, 0, 0});
                       auto field =
                           t.frontField(SimPid::secondApp, "hexchat", "HexChat", "Hello there.");
                       t.ax->systemWideElement->set(
                           Platform::AccessibilityAttribute::focusedUIElement,
                           Platform::AccessibilityElementRef(field));
                   },
                   InsertionContext::after("Hello there,")}),
    [](const auto& info) { return std::string(info.param.name); });

// A key typed in a window before any dictation there counts as text only where it reached the
// field as text. Read at the press, the field may not show it yet: it is read again once the words
// are ready, and where it still does not show the key, the key typed nothing (kakoune's key for
// its insert mode, a word an input method still composes) and no blank starts the words.
TEST_F(DictationControllerTest, AKeyTheFieldDoesNotShowTypedNothingBeforeTheWords) {
    struct Case {
        const char* name;
        QString shownOnceTheWordsAreReady;
        InsertionContext expected;
    };
    const Case cases[] = {
        {"the key typed nothing", "", InsertionContext::after("")},
        {"the field shows the key late", "a", InsertionContext::after("a")},
    };
    for (const Case& row : cases) {
        TearDown();
        SetUp();
        // The fixture keeps its records across SetUp, and each row expects exactly one entry.
        insertions.clear();
        auto field = frontField(SimPid::secondApp, "org.example.editor", "Editor", "");
        ax->systemWideElement->set(Platform::AccessibilityAttribute::focusedUIElement,
                                   Platform::AccessibilityElementRef(field));
        workspace->frontWindow = 7;
        // The controller has to be listening to the keys before the letter is typed; otherwise
        // there would be nothing to doubt later.
        dictation();
        typeLetter();
        down();
        runTo(1);
        // The field is empty at the press and changes here, before the release. The expected
        // context therefore shows which of the two reads the words were fitted to.
        field->set(Platform::AccessibilityAttribute::value, row.shownOnceTheWordsAreReady);
        field->set(Platform::AccessibilityAttribute::selectedTextRange,
                   Platform::AccessibilityRange{row.shownOnceTheWordsAreReady.size(), 0});
        up();
        runFor(5);
        ASSERT_EQ(insertions.size(), 1u) << row.name;
        EXPECT_EQ(insertions.front(), row.expected) << row.name;
    }
}

struct ScreenCase {
    // read says whether the application should be asked at all. With the setting off or without a
    // process id, it must not be.
    const char* name;
    bool learnFromScreen;
    pid_t pid; // 0: the application in front has no process id
    bool read;
};

class ScreenWords : public DictationControllerTest,
                    public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenWords, AreReadAtThePressAndListenedForUpToSixty) {
    const ScreenCase& c = GetParam();
    prefs->setLearnFromScreen(c.learnFromScreen);
    QString shown;
    QStringList frequent;
    // Sixty words stand in the text twice and ten once, seventy in all for a limit of sixty. The
    // numbers are padded to two digits, so sorting as text keeps the order in which frequent was
    // filled.
    for (int i = 1; i <= 70; ++i) {
        const QString word = QString("Zorbex%1").arg(i, 2, 10, QChar('0'));
        shown += word + ' ';
        if (i <= 60) {
            shown += word + ' ';
            frequent << word;
        }
    }
    auto field = frontField(c.pid, "org.xfce.mousepad", "Editor", shown);
    dictation();
    down();
    runTo(0.5);
    EXPECT_EQ(screenRead(c.pid), c.read);
    // The text changes after the read at the press. None of these new words may turn up among
    // those listened for.
    field->set(Platform::AccessibilityAttribute::value,
               QString("Quillfex01 Quillfex02 Quillfex03"));
    runTo(1);
    up();
    runFor(5);
    ASSERT_EQ(contexts.size(), 1);
    QStringList heard = contexts.front();
    // Sorted because the test is about which words are chosen and not about their order.
    heard.sort();
    EXPECT_EQ(heard, c.read ? frequent : QStringList{});
    const QStringList line{"dictation: 60 words from the screen to listen for"};
    EXPECT_EQ(logged().filter("from the screen"), c.read ? line : QStringList{});

    // The same field, now with the setting off: the words of the first dictation must not be
    // carried over into the second.
    prefs->setLearnFromScreen(false);
    dictate();
    ASSERT_EQ(contexts.size(), 2);
    EXPECT_TRUE(contexts.back().isEmpty()) << "the last dictation's words are gone";
}

INSTANTIATE_TEST_SUITE_P(DictationController, ScreenWords,
                         ::testing::Values(ScreenCase{"on", true, SimPid::app, true},
                                           ScreenCase{"off", false, SimPid::app, false},
                                           ScreenCase{"noProcess", true, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DictationControllerTest, OneWordFromTheScreenIsLoggedAsOneWord) {
    prefs->setLearnFromScreen(true);
    // The word stands there twice but counts as one, which also brings out the singular in the log
    // line.
    frontField(SimPid::app, "org.xfce.mousepad", "Editor", "Zorbex Zorbex");
    dictation();
    down();
    runTo(1);
    up();
    runFor(5);
    EXPECT_EQ(logged().filter("from the screen"),
              QStringList{"dictation: 1 word from the screen to listen for"});
}

// ---- How long each pill lasts

struct DurationCase {
    // from is the phase whose length is measured, to the phase that follows it, and seconds the
    // time between the two reports.
    const char* name;
    std::function<void(DictationControllerTest&)> arrange;
    QString from;
    Phase to;
    double seconds;
};

class Durations : public DictationControllerTest,
                  public ::testing::WithParamInterface<DurationCase> {};

TEST_P(Durations, EachPhaseLastsItsTimeExactly) {
    const DurationCase& c = GetParam();
    c.arrange(*this);
    dictation();
    down();
    runTo(1);
    up();
    runUntilReported(c.from);
    // The loop above stops up to a step late, so the start is taken from the time of the report.
    // The two checks then lie 0.01 s on either side of the end.
    const double from = reported(c.from);
    runTo(from + c.seconds - 0.01);
    EXPECT_EQ(phaseName(dictation().state.phase()), c.from);
    runTo(from + c.seconds + 0.01);
    EXPECT_EQ(dictation().state.phase(), c.to);
}

// The cases reported before the release, such as the error and the paused notice, must last beyond
// the second for which the key is held, or the first check would come too late. For the review
// delay the phase measured is idle, the pause of 0.8 s before the request appears.
INSTANTIATE_TEST_SUITE_P(
    DictationController, Durations,
    ::testing::Values(
        DurationCase{"errorFlash", [](DictationControllerTest& t) { t.lid->closed = true; },
                     "failed", Phase::idle, 2.5},
        DurationCase{"copied", [](DictationControllerTest& t) { t.ax->trusted = false; }, "copied",
                     Phase::idle, 3},
        DurationCase{"celebration", [](DictationControllerTest& t) { t.wordsSoFar(149); },
                     "unlocked", Phase::idle, 3.4},
        DurationCase{"reviewDelay", [](DictationControllerTest& t) { t.reviewDue = true; }, "idle",
                     Phase::unlocked, 0.8},
        DurationCase{"reviewNotice", [](DictationControllerTest& t) { t.reviewDue = true; },
                     "unlocked", Phase::idle, 6},
        DurationCase{"pausedNotice",
                     [](DictationControllerTest& t) { t.dictation().setPaused("Minecraft"); },
                     "paused", Phase::idle, 2.2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Celebrations and notices

TEST_F(DictationControllerTest, AMilestoneWithoutAccessibilityIsCelebratedAfterTheCopiedPill) {
    wordsSoFar(149);
    ax->trusted = false;
    dictate();
    EXPECT_EQ(phases, QStringList({"listening", "transcribing", "transcribing", "copied",
                                   "unlocked", "idle"}));
    // The copied pill keeps its full 3 s because it tells the user what to do, and the celebration
    // follows directly, with no idle report in between.
    EXPECT_DOUBLE_EQ(reported("unlocked") - reported("copied"), 3);
    EXPECT_DOUBLE_EQ(reported("idle") - reported("unlocked"), 3.4);
    EXPECT_EQ(cues(), QStringList({"start", "stop"}));
    EXPECT_EQ(usage->words(), 151);
    ASSERT_TRUE(dictation().state.celebrating().has_value());
    EXPECT_EQ(dictation().state.celebrating()->words, 150);
    EXPECT_TRUE(logged().contains("paste skipped: no Accessibility, text left on clipboard"));
}

TEST_F(DictationControllerTest, AReachedRungIsCelebratedAndNoReviewFollows) {
    wordsSoFar(149);
    reviewDue = true;
    dictate(1, 1); // idle would be at 1.8 s
    EXPECT_EQ(dictation().state.phase(), Phase::unlocked);
    ASSERT_TRUE(dictation().state.celebrating().has_value());
    EXPECT_EQ(dictation().state.celebrating()->words, 150);
    EXPECT_TRUE(pillPresented());
    EXPECT_EQ(logged().filter("unlocked: "), QStringList{"unlocked: Happy face at 150 words"});
    // The celebration runs from 1.8 to 5.2 s, and a review request would follow 0.8 s later and
    // last for 6 s. At 7 s it would therefore be on the screen if it had not been dropped.
    runFor(5);
    EXPECT_EQ(dictation().state.phase(), Phase::idle);
    EXPECT_FALSE(pillPresented());
    EXPECT_EQ(reviewsShown, 0);
    EXPECT_EQ(phases.count("unlocked"), 1);
}

TEST_F(DictationControllerTest, APressDuringACelebrationStartsADictationItsEndLeavesAlone) {
    wordsSoFar(149);
    dictate(1, 1);
    ASSERT_EQ(dictation().state.phase(), Phase::unlocked);
    down();
    // The press at 2 s takes the pill over. The celebration's timer at 5.2 s then meets a
    // dictation held until 6 s and must not hide its pill.
    runFor(4); // the celebration's 3.4 s end while the key is held
    EXPECT_EQ(dictation().state.phase(), Phase::listening);
    EXPECT_TRUE(pillPresented());
    up();
    runFor(3);
    EXPECT_EQ(transcribed.size(), 2u);
}

TEST_F(DictationControllerTest, AReviewRequestComesAfterTheEndAndOpensOnClick) {
    reviewDue = true;
    dictate(1, 1.5); // idle at about 1.8 s
    EXPECT_EQ(dictation().state.phase(), Phase::idle);
    runFor(0.6);
    ASSERT_EQ(dictation().state.phase(), Phase::unlocked);
    EXPECT_EQ(dictation().state.notice(),
              (PillNotice{"Enjoying Tavrin?", "Click to leave a quick review",
                          PillNotice::Action::review}));
    EXPECT_EQ(reviewsShown, 1);
    // The pill lets clicks through to what lies beneath it unless it offers an action. It takes
    // the mouse for this request and gives it back as soon as the click is handled.
    EXPECT_FALSE(overlays->latest().ignoresMouse);
    overlays->latest().onClicked();
    EXPECT_EQ(reviewsOpened, 1);
    EXPECT_EQ(dictation().state.phase(), Phase::idle);
    EXPECT_EQ(dictation().state.notice(), std::nullopt);
    EXPECT_TRUE(overlays->latest().ignoresMouse);
}

TEST_F(DictationControllerTest, AReviewRequestUnclickedLastsSixSeconds) {
    reviewDue = true;
    dictate(1, 2.7); // shown at about 2.6 s
    ASSERT_EQ(dictation().state.phase(), Phase::unlocked);
    // Shown at about 2.6 s, the request ends at about 8.6 s.
    runTo(8.5);
    EXPECT_EQ(dictation().state.phase(), Phase::unlocked);
    runTo(8.8);
    EXPECT_EQ(dictation().state.phase(), Phase::idle);
    EXPECT_EQ(dictation().state.notice(), std::nullopt);
    EXPECT_TRUE(overlays->latest().ignoresMouse);
}

TEST_F(DictationControllerTest, ADictationBegunBeforeTheReviewRequestShowsNoneAndCountsNone) {
    reviewDue = true;
    dictate(1, 0.9); // idle at about 1.8 s
    ASSERT_EQ(dictation().state.phase(), Phase::idle);
    // The press comes at 1.9 s, before the request would have appeared at about 2.6 s. A request
    // not shown must not be noted as shown either, so that it can still come another time.
    down();
    runFor(2);
    EXPECT_EQ(dictation().state.phase(), Phase::listening);
    EXPECT_EQ(dictation().state.notice(), std::nullopt);
    EXPECT_EQ(reviewsShown, 0);
}

TEST_F(DictationControllerTest, NoticesShowOnlyWhenIdleForFourSeconds) {
    const PillNotice notice{"Updated to Tavrin 2", "See what's new in Settings → General", {}};
    dictation();
    down();
    runTo(0.5);
    // The refusal is told by the return value, and the notice is not kept for later: the state
    // stays without one.
    EXPECT_FALSE(dictation().showNotice(notice));
    EXPECT_EQ(dictation().state.notice(), std::nullopt);
    up();
    runTo(3);
    ASSERT_EQ(dictation().state.phase(), Phase::idle);
    EXPECT_TRUE(dictation().showNotice(notice));
    EXPECT_EQ(dictation().state.phase(), Phase::unlocked);
    EXPECT_TRUE(overlays->latest().ignoresMouse) << "a notice without an action takes no click";
    // Shown at 3 s, the notice ends at 7 s.
    runTo(6.9);
    EXPECT_EQ(dictation().state.notice(), notice);
    runTo(7.1);
    EXPECT_EQ(dictation().state.phase(), Phase::idle);
    EXPECT_EQ(dictation().state.notice(), std::nullopt);
    EXPECT_FALSE(pillPresented());
}

// ---- Learning from a fix, and the microphone level

struct LearnCase {
    // bundleID decides what kind of application the text went to, learnFromFixes is the user's
    // setting, and learns is what should come of the two.
    const char* name;
    QString bundleID;
    bool learnFromFixes;
    bool learns;
};

class LearningFromFixes : public DictationControllerTest,
                          public ::testing::WithParamInterface<LearnCase> {};

TEST_P(LearningFromFixes, AFixInTheTargetsFieldBecomesAWordWithItsNotice) {
    const LearnCase& c = GetParam();
    // The simulated paste does not write into the field, so the field is given the delivered text
    // beforehand and result.final is set to the same words. The watch then finds its text in
    // place.
    auto field = frontField(SimPid::app, c.bundleID, "Editor", "Send it to Brevelle today");
    prefs->setLearnFromFixes(c.learnFromFixes);
    // Empties the vocabulary so that the corrected word counts as unknown and the size check below
    // sees just what was learned.
    prefs->setVocabulary({});
    result.final = "Send it to Brevelle today";

    dictate(1, 1); // delivered at about 1.8 s
    ASSERT_EQ(dictation().state.phase(), Phase::idle);
    runFor(1); // the watch reads the field as delivered
    field->set(Platform::AccessibilityAttribute::value, QString("Send it to Brivelle today"));
    // The watch reads about 0.6 s after the delivery and then every 2 s, so at about 2.4, 4.4 and
    // 6.4 s. It sees the change made at 3 s at the second read and learns it at the third, once it
    // has stayed the same; 7 s is just after that.
    runFor(4);
    if (!c.learns) {
        EXPECT_TRUE(prefs->vocabulary().empty());
        EXPECT_FALSE(phases.contains("unlocked"));
        return;
    }
    ASSERT_EQ(prefs->vocabulary().size(), 1u);
    EXPECT_EQ(prefs->vocabulary().front().written, "Brivelle");
    EXPECT_TRUE(logged().contains("learned a word from a fix"));
    EXPECT_EQ(dictation().state.notice(),
              (PillNotice{"Learned “Brivelle”", "It's in your Dictionary now", {}}));
    EXPECT_EQ(dictation().state.phase(), Phase::unlocked);
    // The notice came at about 6.4 s and lasts 4 s, so it has gone by 11 s.
    runFor(4);
    EXPECT_EQ(dictation().state.phase(), Phase::idle);
}

// A terminal is left out even with the setting on; its text is not a field in which a user
// corrects a dictated word.
INSTANTIATE_TEST_SUITE_P(DictationController, LearningFromFixes,
                         ::testing::Values(LearnCase{"editor", "org.xfce.mousepad", true, true},
                                           LearnCase{"terminal", "xfce4-terminal", true, false},
                                           LearnCase{"settingOff", "org.xfce.mousepad", false,
                                                     false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DictationControllerTest, ANewPressEndsTheWatchForTheLastDictationsFix) {
    auto field =
        frontField(SimPid::app, "org.xfce.mousepad", "Editor", "Send it to Brevelle today");
    prefs->setVocabulary({});
    result.final = "Send it to Brevelle today";
    dictate(1, 1); // delivered at about 1.8 s
    ASSERT_EQ(dictation().state.phase(), Phase::idle);
    // A tap is enough to end the watch, though it is cancelled and produces no text. The fix made
    // afterwards is therefore not seen.
    down();
    runFor(0.1);
    up(); // a tap, cancelled when its window runs out
    runFor(1);
    field->set(Platform::AccessibilityAttribute::value, QString("Send it to Brivelle today"));
    runFor(10);
    EXPECT_TRUE(prefs->vocabulary().empty());
    EXPECT_EQ(transcribed.size(), 1u);
}

TEST_F(DictationControllerTest, AWordLearnedWhileThePillIsBusyShowsNoNotice) {
    const PillNotice update{"Updated to Tavrin 2", "See what's new in Settings → General", {}};
    auto field =
        frontField(SimPid::app, "org.xfce.mousepad", "Editor", "Send it to Brevelle today");
    prefs->setVocabulary({});
    result.final = "Send it to Brevelle today";
    dictate(1, 1); // delivered at about 1.8 s
    runFor(1);
    field->set(Platform::AccessibilityAttribute::value, QString("Send it to Brivelle today"));
    // The notice takes the pill at 3 s and keeps it until 7 s, and the word is learned at about
    // 6.4 s, in the middle of that. The word goes into the vocabulary, while its own notice gives
    // way.
    ASSERT_TRUE(dictation().showNotice(update)); // until 7 s
    runTo(6.9);
    ASSERT_EQ(prefs->vocabulary().size(), 1u) << "learned while the notice shows";
    EXPECT_EQ(dictation().state.notice(), update);
    runTo(12);
    EXPECT_EQ(dictation().state.phase(), Phase::idle);
    EXPECT_EQ(dictation().state.notice(), std::nullopt);
    // Five more seconds after the first notice ended brought no second one.
    EXPECT_EQ(phases.count("unlocked"), 1) << "nor queued for later";
}

TEST_F(DictationControllerTest, TheMicrophoneLevelReachesThePillWhileListening) {
    dictation();
    down();
    runTo(0.5);
    EXPECT_GT(dictation().state.level(), 0.0);
    up();
    runFor(5);
    // The first dictation left the level above zero. With no sound coming in, a level still above
    // zero at the second press could just be that old value.
    streaming = false;
    down();
    runFor(0.01);
    EXPECT_EQ(dictation().state.level(), 0.0) << "every dictation starts from silence";
}

} // namespace
