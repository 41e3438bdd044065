/*
 * Drives a DictationController through simulated key events and a clock moved by hand, then checks
 * the phases it reports, its sounds, its pill, the speakers and the loaded speech model. A test
 * arranges the simulated desktop and the preferences first, then calls dictation(), which builds
 * and starts the controller. Keys enter through the simulated event taps and hot keys, and sound
 * enters through runTo. What was recorded comes out at scripted(), which notes the call, waits and
 * gives a preset result. Nothing moves until the clock is advanced, so an expectation holds only
 * after the test has run enough time.
 */
#include "DictationController.h"
#include "HUDView.h"
#include "ModelDownload.h"
#include "Platform/AudioConverter.h"
#include "Platform/Sim/MemoryDefaults.h"
#include "Platform/Sim/ScriptedSpeechRecognition.h"
#include "Platform/Sim/SimAudioAccess.h"
#include "Platform/Sim/SimAudioComponents.h"
#include "Platform/Sim/SimAudioHardware.h"
#include "Platform/Sim/SimOverlay.h"
#include "Platform/Sim/SimScreens.h"
#include "Platform/Sim/SimSerialQueue.h"
#include "Platform/Sim/SimSoundPlayer.h"
#include "Platform/SoundPlayer.h"
#include "QtPrinters.h"
#include "Settings/Preferences.h"
#include "SimDesktop.h"
#include "Sounds.h"
#include "Timeout.h"
#include "Usage.h"

#include <gtest/gtest.h>

namespace {

using Phase = AppState::Phase;
using Platform::EventType;
using Platform::HotKeyEventKind;
using Platform::KeyEvent;
using Result = DictationPipeline::Result;
namespace Flag = Platform::EventFlag;

constexpr std::uint16_t rightCommand = 54;
constexpr std::uint16_t letterA = 0;
constexpr std::uint16_t returnKey = 36;
constexpr std::uint16_t vKey = 9;
constexpr double step = 0.05;
constexpr std::size_t samplesPerStep = 800; // 16 kHz for one step

// Paints nothing: the controller's tests look at the pill's presence, not its pixels.
class BlankPainter : public PillFramePainter {
public:
    // The size is in points and the image in device pixels, so 100 by 40 at a ratio of 2 gives 200
    // by 80. The fill is needed because a new QImage holds uninitialised memory.
    QImage frame(const PillInput&, const PillLook&, double, QSizeF size, double ratio) override {
        QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }
};

// The table is indexed by the enum's numeric value, so its order must follow AppState::Phase, and
// a new phase needs its name here too.
QString phaseName(Phase phase) {
    static const char* names[] = {"idle",   "listening", "loading", "transcribing",
                                  "failed", "copied",    "paused",  "unlocked"};
    return names[static_cast<int>(phase)];
}

// A whole simulated desktop with a microphone, speakers, sounds, a speech package and the pill's
// panel, and a scripted pipeline in place of recognition. Time runs in steps; while the
// recorder runs, every step brings a step's worth of 16 kHz samples.
class DictationControllerTest : public SimDesktop {
protected:
    void SetUp() override {
        SimDesktop::SetUp();
        hardware = install<Platform::Sim::SimAudioHardware>(Platform::setAudioHardware);
        components = install<Platform::Sim::SimAudioComponents>(Platform::setAudioComponents);
        // One channel at 16 kHz matches what runTo delivers: a single buffer of 800 samples for
        // every 0.05 s.
        components->deviceFormat = Platform::AudioFormat{16000, 1};
        access = install<Platform::Sim::SimCaptureAccess>(Platform::setCaptureAccess);
        lid = install<Platform::Sim::SimClamshell>(Platform::setClamshell);
        player = install<Platform::Sim::SimSoundPlayer>(Platform::setSoundPlayer);
        speech = install<Platform::Sim::ScriptedSpeechRecognition>(Platform::setSpeechRecognition);
        screens = install<Platform::Sim::SimScreens>(Platform::setScreens);
        overlays = install<Platform::Sim::SimOverlays>(Platform::setOverlays);
        Sounds::unload();
        // With this access the talk key can be registered even where the accessibility trust is
        // absent. The trust tests switch it off before they create the controller.
        keys->listenAccess = true;
        // The preferences and the usage counts get separate in-memory stores, made anew for every
        // test, so nothing a test sets reaches the next one or the user's own settings.
        prefs = std::make_unique<Preferences>(std::make_shared<Platform::Sim::MemoryDefaults>());
        // The talk key is a bare modifier with the key code that down() and up() send. A test that
        // sets another talk key cannot drive it with those two helpers.
        prefs->setHotkey(Hotkey{Hotkey::Kind::modifier, rightCommand, 0});
        usage = std::make_unique<Usage>(std::make_shared<Platform::Sim::MemoryDefaults>());
    }
    void TearDown() override {
        // The controller goes first, while the platform services it was built on are still
        // installed. The setters after it then take the simulated ones away.
        controller.reset();
        Platform::setSerialQueueFactory(nullptr);
        Platform::setOverlays(nullptr);
        Platform::setScreens(nullptr);
        Platform::setSpeechRecognition(nullptr);
        Platform::setSoundPlayer(nullptr);
        Platform::setClamshell(nullptr);
        Platform::setCaptureAccess(nullptr);
        Platform::setAudioComponents(nullptr);
        Platform::setAudioHardware(nullptr);
        SimDesktop::TearDown();
    }

    // Made on first use, so a test arranges the desktop first.
    DictationController& dictation() {
        if (controller)
            return *controller;
        // The services borrow prefs and usage as plain pointers, and their lambdas capture this
        // fixture, so the controller must not outlive either. TearDown destroys it before the
        // members go.
        DictationController::Services services;
        services.prefs = prefs.get();
        services.usage = usage.get();
        // Only the number of samples is passed on, and the insertion context is dropped, so tests
        // can check how much was recorded but not what it sounded like.
        services.pipeline = [this](std::vector<float> samples, AppCategory category,
                                   InsertionContext, QStringList context) {
            return scripted(samples.size(), category, std::move(context));
        };
        services.makeHud = [this](AppState& state) {
            return std::make_unique<HUDController>(state, *prefs, std::make_unique<BlankPainter>());
        };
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
        // Set before start(), so that a phase change made during the start is noted as well.
        controller->onPhaseChange = [this](Phase phase) {
            phases << phaseName(phase);
        };
        controller->start();
        return *controller;
    }

    // The parameters are taken by value because the coroutine outlives the call that made it. The
    // notes are taken before the wait, so `transcribed` also counts calls that are still running
    // or that end in an error.
    Task<Result> scripted(std::size_t samples, AppCategory category, QStringList context) {
        transcribed.push_back(samples);
        categories.push_back(category);
        contexts << context;
        co_await sleepFor(pipelineSeconds);
        // Thrown after the wait, so a failure arrives as late as a result would and the
        // transcribing phase lasts equally long in both cases.
        if (pipelineError)
            std::rethrow_exception(pipelineError);
        co_return result;
    }

    // Runs the clock on to `at` seconds after the test's start, with the microphone hearing
    // a steady sound while `streaming`.
    void runTo(double at) {
        // Steps of 0.05 add up with rounding errors, and the sum may stop a hair below `at`.
        // Without the tolerance the loop would then make one more tiny step and deliver another
        // 800 samples with it. A time already past does nothing.
        while (clock->now() + 1e-9 < at) {
            if (streaming)
                components->deliver({std::vector<float>(samplesPerStep, 0.2F)});
            // The last step is cut to land on `at`: from 0 to 0.12 the clock moves 0.05, 0.05 and
            // 0.02. Sound is delivered before each move, so it is there when the timers due in
            // that step fire.
            clock->advance(std::min(step, at - clock->now()));
        }
    }
    void runFor(double seconds) { runTo(clock->now() + seconds); }

    // A held right Command sets both the general command bit and the bit for its side. The release
    // clears both.
    void down() { modifier(Flag::command | Flag::rightCommand); }
    void up() { modifier(0); }
    // The controller has to exist before the event is delivered, or no tap would be there to
    // receive it. The flags are also kept in the session, where typeLetter() reads them.
    void modifier(std::uint64_t held) {
        dictation();
        keys->sessionFlags = held;
        keys->deliver(KeyEvent{EventType::flagsChanged, rightCommand, held, 0});
    }
    // The letter carries whichever modifiers are down at the moment, so during a hold it looks
    // like a shortcut made with the talk key, and during a latched dictation like plain typing.
    void typeLetter() {
        keys->deliver(KeyEvent{EventType::keyDown, letterA, keys->sessionFlags, 0});
    }
    // Esc comes in through the hot keys and not through the event tap, because the controller
    // registers it there while it listens.
    void escape() { hotKeys->press(53, 0, HotKeyEventKind::pressed); }

    // The cues played, by name, in order.
    QStringList cues() const {
        QStringList played;
        // An event's second word is the sound's file name, and the part before its first dot is
        // the cue: "play start.x" gives "start". Events that begin otherwise are skipped.
        for (const QString& event : player->events)
            if (event.startsWith("play "))
                played << event.section(' ', 1, 1).section('.', 0, 0);
        return played;
    }
    // No panel counts as no pill. The call creates the controller if the test has not done so yet.
    bool pillPresented() {
        return dictation().panel() && dictation().panel()->presence().presented();
    }
    // Counts key-down events alone, so a posted press and its release make one.
    int posted(std::uint16_t keyCode) const {
        int count = 0;
        for (const auto& event : keys->posted)
            count += event.type == EventType::keyDown && event.keyCode == keyCode;
        return count;
    }
    // An empty clipboard and one without text both give an empty string, so a test cannot tell the
    // two apart here.
    QString clipboard() const {
        if (board->items.isEmpty())
            return {};
        return QString::fromUtf8(
            board->items.first().dataForType(Platform::PasteboardType::string).value_or(""));
    }

    // A hold of `seconds` that ends in the pipeline, then time for everything to settle.
    void dictate(double seconds = 1, double settle = 12) {
        // Times are taken from the present moment, so dictations can follow one another. With the
        // defaults one call moves the clock 13 s: 1 held and 12 to settle.
        const double start = clock->now();
        down();
        runTo(start + seconds);
        up();
        runTo(start + seconds + settle);
    }

    // These are borrowed: the fixture never deletes them, and they are for use between SetUp and
    // TearDown, which takes the objects out of the platform.
    Platform::Sim::SimAudioHardware* hardware = nullptr;
    Platform::Sim::SimAudioComponents* components = nullptr;
    Platform::Sim::SimCaptureAccess* access = nullptr;
    Platform::Sim::SimClamshell* lid = nullptr;
    Platform::Sim::SimSoundPlayer* player = nullptr;
    Platform::Sim::ScriptedSpeechRecognition* speech = nullptr;
    Platform::Sim::SimScreens* screens = nullptr;
    Platform::Sim::SimOverlays* overlays = nullptr;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<Usage> usage;
    std::unique_ptr<DictationController> controller;

    bool streaming = true;
    // What scripted() answers unless a test changes it. Its third field, "Hello there.", is the
    // text the state later gives as lastText.
    Result result{"hello there", std::nullopt, "Hello there.", std::nullopt, std::nullopt};
    // Null means that the pipeline succeeds.
    std::exception_ptr pipelineError;
    double pipelineSeconds = 0.2;
    // One entry for each pipeline call, so its size is the number of dictations that got as far as
    // recognition.
    std::vector<std::size_t> transcribed;
    std::vector<AppCategory> categories;
    QList<QStringList> contexts;
    QStringList phases;
    bool reviewDue = false;
    int reviewsShown = 0;
    int reviewsOpened = 0;
};

// ---- Gestures

enum class Act { down, up, letter, esc };

// Script times are seconds from the test's start and must not decrease, since runTo cannot go
// back. The remaining fields are what must have happened once everything has settled.
struct GestureCase {
    const char* name;
    std::vector<std::pair<double, Act>> script;
    QStringList phases;
    std::size_t dictations;
    QStringList cues;
};

class Gestures : public DictationControllerTest,
                 public ::testing::WithParamInterface<GestureCase> {};

TEST_P(Gestures, EachSequenceGivesItsPhasesDictationsAndCues) {
    const GestureCase& c = GetParam();
    // Creates the controller at time 0, before any act, so that a script's first event meets one
    // that has already started.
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
        case Act::esc:
            escape();
            break;
        }
    }
    // Long enough for a lone tap to give up waiting, for the pipeline to answer and for the pill
    // to leave. Stopping sooner would compare an unfinished list of phases.
    runFor(10);
    EXPECT_EQ(phases, c.phases);
    EXPECT_EQ(transcribed.size(), c.dictations);
    EXPECT_EQ(cues(), c.cues);
    EXPECT_FALSE(dictation().state.latched());
    EXPECT_FALSE(pillPresented());
}

// One dictation reports "transcribing" twice, so a list with a single entry would not match.
const QStringList delivered{"listening", "transcribing", "transcribing", "idle"};
const QStringList cancelled{"listening", "idle"};

// A release before 0.3 s is a tap, and exactly 0.3 s is a hold. A tap released at 0.1 waits until
// 0.45 for a second one: a press at 0.3 latches the dictation, while a press at 0.6 comes too late
// and starts a new one. A lone tap makes no sound, since it ends before the start cue. After Esc
// in a latched dictation, the press at 2 is such a lone tap, which explains the second "listening"
// and "idle" without further cues.
INSTANTIATE_TEST_SUITE_P(
    Table, Gestures,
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

// Each line tells the state the press met, not the one it caused: the second press starts
// listening, yet its line says idle. The third comes 0.1 s after a tap's release, so it finds the
// controller waiting for a second tap.
TEST_F(DictationControllerTest, KeyDownLinesNameThePhaseEngagementAndPause) {
    dictation().setPaused("Minecraft");
    down();
    up();
    // Outlasts the paused notice of 2.2 s. Otherwise the next press would be logged with
    // phase=paused.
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

// Follows one hold through three moments: at 0.1 s only the phase has changed, at 0.2 s the pill
// and the start cue are there, and at 0.4 s the volume has been written.
TEST_F(DictationControllerTest, APillShowsOnlyOnceHeldAndTheSpeakersDuckAfterAPause) {
    dictation();
    down();
    runTo(0.1);
    EXPECT_EQ(dictation().state.phase(), Phase::listening);
    EXPECT_FALSE(pillPresented()) << "the pill waits 0.15 s";
    EXPECT_TRUE(hardware->volumeWrites.empty());
    runTo(0.2);
    EXPECT_TRUE(pillPresented());
    EXPECT_EQ(cues(), QStringList{"start"});
    runTo(0.4);
    EXPECT_FALSE(hardware->volumeWrites.empty()) << "ducked 0.3 s after listening began";
    EXPECT_EQ(hotKeys->registrations.size(), 1u) << "Esc registered while listening";
    // The clock does not move between the release and the check, so Esc must be given back within
    // the key event itself.
    up();
    EXPECT_TRUE(hotKeys->registrations.empty()) << "Esc released when listening ends";
}

// The volume writes are read after a whole dictation, so they cover its start, its end and the
// time after. The single pipeline call shows that a dictation really took place.
TEST_F(DictationControllerTest, DuckingOffAndEscOffLeaveSpeakersAndEscAlone) {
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
    // A key still held would have its pill by now, 0.15 s after the press. The release at 0.1 must
    // therefore have called the pill off.
    runTo(0.2);
    EXPECT_FALSE(pillPresented()) << "a tap waiting for its second tap shows nothing";
    down();
    EXPECT_TRUE(pillPresented());
    EXPECT_TRUE(dictation().state.latched());
    EXPECT_EQ(cues(), QStringList{"start"});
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
    runTo(60.3); // the tap was cancelled at 0.45
    EXPECT_TRUE(dictation().speechEngine().isLoaded());
    // The tap released at 0.1 stopped waiting at 0.45, so the minute ends at 60.45, between the
    // check at 60.3 and this one.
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
    // The second press came at 1 s, so the notice ends at 3.2: still there at 3, gone at 3.3.
    // Counted from the first press it would have ended at 2.2.
    runTo(3);
    EXPECT_EQ(dictation().state.phase(), Phase::paused);
    runTo(3.3);
    EXPECT_EQ(dictation().state.phase(), Phase::idle);
    EXPECT_FALSE(pillPresented());
    EXPECT_TRUE(components->units.empty()) << "nothing was recorded";
    dictation().setPaused(std::nullopt);
    EXPECT_TRUE(dictation().state.hotkeyListening());
}

// A combination is held as a registered hot key, so a pause must give it up and the end of the
// pause must take it back. The count goes from one to none to one.
TEST_F(DictationControllerTest, PausingWithACombinationTalkKeyUnregistersIt) {
    prefs->setHotkey(Hotkey{Hotkey::Kind::combo, 49, Flag::command | Flag::shift});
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
    dictation().setPaused("Minecraft");
    // Far less than the minute a cancelled tap leaves the model loaded, so passing here means the
    // pause itself unloaded it.
    runFor(0.1);
    EXPECT_EQ(dictation().state.phase(), Phase::idle);
    EXPECT_FALSE(dictation().speechEngine().isLoaded());
    EXPECT_EQ(cues(), QStringList({"start", "cancel"}));
    // The key was still down when the pause cancelled the dictation. Its late release must not
    // send the recording to the pipeline.
    up();
    runFor(5);
    EXPECT_TRUE(transcribed.empty());
}

TEST_F(DictationControllerTest, APressWhilePausedDuringATranscriptionKeepsItsPill) {
    // Keeps the pipeline busy from before the press at 2 s until after 4.2 s, when a paused notice
    // would have ended and could have taken the pill with it.
    pipelineSeconds = 3;
    dictation();
    down();
    runTo(1);
    up();
    runTo(2); // the tail is over; the pipeline runs
    ASSERT_EQ(dictation().state.phase(), Phase::transcribing);
    dictation().setPaused("Minecraft");
    down();
    up();
    runTo(4.5); // past the paused notice's 2.2 s
    EXPECT_EQ(dictation().state.phase(), Phase::transcribing);
    EXPECT_TRUE(pillPresented());
    runTo(10);
    EXPECT_EQ(dictation().state.lastText(), "Hello there.");
    EXPECT_FALSE(phases.contains("paused"));
}

// ---- Registration and trust

TEST_F(DictationControllerTest, TrustArrivingLaterRegistersTheTalkKey) {
    ax->trusted = false;
    keys->listenAccess = false;
    dictation();
    EXPECT_FALSE(dictation().state.hotkeyListening());
    dictation().refreshIfTrustChanged();
    EXPECT_FALSE(dictation().state.hotkeyListening()) << "still no trust";
    keys->listenAccess = true;
    // While suspended, even newly granted access must not register the key. applyHotkey() ends the
    // suspension and registers it.
    dictation().suspendHotkey();
    dictation().refreshIfTrustChanged();
    EXPECT_TRUE(keys->taps.empty()) << "not while the shortcut recorder listens";
    dictation().applyHotkey();
    EXPECT_TRUE(dictation().state.hotkeyListening());
    // Either permission is enough. Here one replaces the other, and the talk key must go on
    // working, which the dictation below confirms.
    ax->trusted = true;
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
    // Exactly one tap: the retry makes up for the failed registration and does not add a second.
    EXPECT_EQ(keys->taps.size(), 1u);
    EXPECT_TRUE(dictation().state.hotkeyListening());
}

// ---- Warm-up

TEST_F(DictationControllerTest, WarmUpLoadsOnceAndUnloadsFiveMinutesLater) {
    // Empty until the task answers, so a warm-up that never finishes cannot be mistaken for one
    // that answered false.
    std::optional<bool> ready;
    spawn(dictation().warmUp(), [&](Outcome<bool> done) { ready = done.take(); });
    runFor(1);
    EXPECT_EQ(ready, true);
    EXPECT_EQ(logged().filter("speech model ready for the first try in ").size(), 1);
    ready.reset();
    spawn(dictation().warmUp(), [&](Outcome<bool> done) { ready = done.take(); });
    runFor(1);
    EXPECT_EQ(ready, true);
    EXPECT_EQ(logged().filter("speech model ready").size(), 1) << "a loaded model logs nothing";
    // The five minutes count from the first warm-up at 0 s. The second, at 1 s, found the model
    // loaded and did not extend them, or the model would still be there at 300.5.
    runTo(299.5);
    EXPECT_TRUE(dictation().speechEngine().isLoaded());
    runTo(300.5);
    EXPECT_FALSE(dictation().speechEngine().isLoaded());
}

TEST_F(DictationControllerTest, AFailedWarmUpSaysWhyAndAnswersFalse) {
    // Makes the model's load fail with this message. The failure must end as an answer of false
    // and one log line, not as an error thrown at the caller.
    speech->script().loadFailures = {"model missing"};
    std::optional<bool> ready;
    spawn(dictation().warmUp(), [&](Outcome<bool> done) { ready = done.take(); });
    runFor(1);
    EXPECT_EQ(ready, false);
    EXPECT_EQ(logged().filter("speech model warm-up failed: ").size(), 1);
}

} // namespace
