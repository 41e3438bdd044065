/*
 * Drives the settings model the way the window does and checks what it stores, shows and asks of
 * the dictation side. FakeDictation writes the hotkey and trust requests into one list, so the
 * tests can check their order as well as their content. During a recording, key events go to
 * handleRecorderEvent, which may refuse a key and go on, or store a hotkey in Preferences and end
 * the recording. Audio devices, login items and the settings store are simulated, and polling
 * moves only when a test advances the clock.
 */
#include "Model/Preferences.h"
#include "Platform/KeyCodes.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimAudioHardware.h"
#include "Platform/Sim/SimLoginItems.h"
#include "QtKeys.h"
#include "QtPrinters.h"
#include "Settings/RecorderMonitor.h"
#include "Settings/SettingsModel.h"
#include "Settings/SettingsView.h"
#include "SimDesktop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

namespace KeyCode = Platform::KeyCode;

using Platform::EventType;
using Platform::KeyEvent;
namespace Flag = Platform::EventFlag;
using Kind = Hotkey::Kind;

// The controller's side of the settings: what was asked of it, in order.
class FakeDictation : public SettingsModel::Dictation {
public:
    AppState& state() override { return appState; }
    // Reads the hotkey at the moment of the call, so the entry tells whether the old or the new
    // key was applied. prefs must be set before this runs.
    void applyHotkey() override { calls << "apply " + prefs->hotkey().display(); }
    void suspendHotkey() override { calls << "suspend"; }
    void refreshIfTrustChanged() override { calls << "trust"; }

    Preferences* prefs = nullptr;
    AppState appState;
    QStringList calls;
};

KeyEvent down(std::uint16_t keyCode, std::uint64_t flags = 0) {
    return {EventType::keyDown, keyCode, flags, 0};
}
KeyEvent up(std::uint16_t keyCode, std::uint64_t flags = 0) {
    return {EventType::keyUp, keyCode, flags, 0};
}
// A modifier's press and release both arrive as flagsChanged, and the flags tell them apart:
// rightControl with control set is a press, with 0 a release.
KeyEvent flags(std::uint16_t keyCode, std::uint64_t flags) {
    return {EventType::flagsChanged, keyCode, flags, 0};
}

class SettingsModelTest : public SimDesktop {
public:
    // The order matters: the platform fakes are in place before the model is made, and dictation
    // has its plain pointer to prefs before the model can call it.
    void SetUp() override {
        SimDesktop::SetUp();
        hardware = install<Platform::Sim::SimAudioHardware>(Platform::setAudioHardware);
        logins = install<Platform::Sim::SimLoginItems>(Platform::setLoginItems);
        store = std::make_shared<Platform::Sim::MemorySettingsStore>();
        prefs = std::make_unique<Preferences>(store);
        dictation.prefs = prefs.get();
        model = std::make_unique<SettingsModel>(dictation, nullptr, *prefs);
        model->beep = [this] {
            ++beeps;
        };
        model->openPage = [this](const QString& anchor) {
            pages << anchor;
            return true;
        };
        // A bare QObject stands in for the monitor and forwards nothing, so tests pass their
        // events to handleRecorderEvent themselves.
        model->makeMonitor = [this](SettingsModel&) {
            ++monitors;
            return std::make_unique<QObject>();
        };
        QObject::connect(model.get(), &SettingsModel::changed, [this] { ++published; });
    }
    void TearDown() override {
        // The model goes first, while the platform objects it was built on are still in place.
        model.reset();
        Platform::setLoginItems(nullptr);
        Platform::setAudioHardware(nullptr);
        SimDesktop::TearDown();
    }

    Platform::Sim::SimAudioHardware* hardware = nullptr;
    Platform::Sim::SimLoginItems* logins = nullptr;
    std::shared_ptr<Platform::Sim::MemorySettingsStore> store;
    std::unique_ptr<Preferences> prefs;
    FakeDictation dictation;
    std::unique_ptr<SettingsModel> model;
    int beeps = 0;
    int monitors = 0;
    int published = 0;
    QStringList pages;
};

struct RecorderCase {
    const char* name;
    std::vector<KeyEvent> events;
    std::optional<Hotkey> stored; // nothing: the recording goes on, the old key stays
    int beeps;
};

TEST_F(SettingsModelTest, RecorderTakesWhatTheKeysSay) {
    // No case records this key anew, so an unchanged hotkey can be told from a newly stored one.
    const Hotkey before{Kind::modifier, KeyCode::rightCommand, 0};
    // A combination is taken when its key goes down, but a lone modifier only when it is released,
    // since until then a letter may still follow. In the latest-modifier case right Shift goes
    // down, then left Command, and Command's release stores Command while Shift is still held. The
    // Esc case names the old key as stored because the recording ends with it; nullopt means the
    // recording is still waiting.
    const RecorderCase cases[] = {
        {"Esc cancels, also with a modifier held",
         {down(KeyCode::escape, Flag::command)},
         before,
         0},
        {"a plain key beeps and goes on", {down(KeyCode::a)}, std::nullopt, 1},
        {"Fn with a letter beeps: Fn is no combination modifier",
         {down(KeyCode::a, Flag::secondaryFn)},
         std::nullopt,
         1},
        {"right Alt then a letter is a combination",
         {flags(KeyCode::rightOption, Flag::option | Flag::rightOption),
          down(KeyCode::a, Flag::option)},
         Hotkey{Kind::combo, KeyCode::a, Hotkey::option},
         0},
        {"right Ctrl pressed and released alone",
         {flags(KeyCode::rightControl, Flag::control), flags(KeyCode::rightControl, 0)},
         Hotkey{Kind::modifier, KeyCode::rightControl, 0},
         0},
        {"the latest modifier down is the one taken",
         {flags(KeyCode::rightShift, Flag::shift),
          flags(KeyCode::leftCommand, Flag::shift | Flag::command),
          flags(KeyCode::leftCommand, Flag::shift)},
         Hotkey{Kind::modifier, KeyCode::leftCommand, 0},
         0},
        {"releasing a key held since before the recording stores nothing",
         {flags(KeyCode::rightCommand, Flag::command), flags(KeyCode::rightShift, Flag::command)},
         std::nullopt,
         0},
        {"Caps Lock changes nothing",
         {flags(KeyCode::capsLock, 0x10000), flags(KeyCode::capsLock, 0)},
         std::nullopt,
         0},
        {"a lone left modifier stays allowed",
         {flags(KeyCode::leftShift, Flag::shift), flags(KeyCode::leftShift, 0)},
         Hotkey{Kind::modifier, KeyCode::leftShift, 0},
         0},
        {"Ctrl+Shift+Space",
         {down(KeyCode::space, Flag::control | Flag::shift)},
         Hotkey{Kind::combo, KeyCode::space, Hotkey::control | Hotkey::shift},
         0},
        // Keys that type, paste or switch applications are refused and the recording goes on.
        {"Shift with a letter types a capital", {down(KeyCode::a, Flag::shift)}, std::nullopt, 1},
        {"Ctrl+V is the paste the app posts", {down(KeyCode::v, Flag::control)}, std::nullopt, 1},
        {"Ctrl+Shift+V is a terminal's paste",
         {down(KeyCode::v, Flag::control | Flag::shift)},
         std::nullopt,
         1},
        {"Super+V", {down(KeyCode::v, Flag::command)}, std::nullopt, 1},
        {"Super+Q", {down(KeyCode::q, Flag::command)}, std::nullopt, 1},
        {"Super+Tab", {down(KeyCode::tab, Flag::command)}, std::nullopt, 1},
        {"Ctrl+Q", {down(KeyCode::q, Flag::control)}, std::nullopt, 1},
        {"Alt+Tab", {down(KeyCode::tab, Flag::option)}, std::nullopt, 1},
        {"a refused key, then a good one",
         {down(KeyCode::v, Flag::control), down(KeyCode::d, Flag::control | Flag::option)},
         Hotkey{Kind::combo, KeyCode::d, Hotkey::control | Hotkey::option},
         1},
        // As a person presses a combination: the modifier goes down first and up last. Its
        // release was part of the combination, never a choice of the modifier alone.
        {"Shift+A, Shift released last",
         {flags(KeyCode::leftShift, Flag::shift), down(KeyCode::a, Flag::shift),
          up(KeyCode::a, Flag::shift), flags(KeyCode::leftShift, 0)},
         std::nullopt,
         1},
        {"Ctrl+V, Ctrl released last",
         {flags(KeyCode::leftControl, Flag::control), down(KeyCode::v, Flag::control),
          up(KeyCode::v, Flag::control), flags(KeyCode::leftControl, 0)},
         std::nullopt,
         1},
        {"Super+Q, Super released last",
         {flags(KeyCode::leftCommand, Flag::command), down(KeyCode::q, Flag::command),
          up(KeyCode::q, Flag::command), flags(KeyCode::leftCommand, 0)},
         std::nullopt,
         1},
        {"Fn with a letter, Fn released last",
         {flags(KeyCode::fn, Flag::secondaryFn), down(KeyCode::a, Flag::secondaryFn),
          up(KeyCode::a, Flag::secondaryFn), flags(KeyCode::fn, 0)},
         std::nullopt,
         1},
        {"a refused combination, then right Ctrl alone",
         {flags(KeyCode::leftShift, Flag::shift), down(KeyCode::a, Flag::shift),
          flags(KeyCode::leftShift, 0), flags(KeyCode::rightControl, Flag::control),
          flags(KeyCode::rightControl, 0)},
         Hotkey{Kind::modifier, KeyCode::rightControl, 0},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same key and no beeps, as the one before may have stored a
        // key of its own.
        prefs->setHotkey(before);
        beeps = 0;
        model->startRecording();
        // A key's release is left to the window; everything else is the recorder's.
        for (const auto& event : c.events)
            EXPECT_EQ(model->handleRecorderEvent(event), event.type != EventType::keyUp);
        // An empty stored checks two things: the old key is still there, and the recording is
        // still running.
        EXPECT_EQ(prefs->hotkey(), c.stored.value_or(before));
        EXPECT_EQ(model->recording(), !c.stored.has_value());
        EXPECT_EQ(beeps, c.beeps);
        // Ends a recording that the case left running. The next startRecording would otherwise do
        // nothing, and the next case would begin in this one's state.
        model->stopRecording();
    }
}

TEST_F(SettingsModelTest, RefusalSaysWhichKeyAndClearsWithTheRecording) {
    model->startRecording();
    model->handleRecorderEvent(down(KeyCode::v, Flag::control));
    EXPECT_EQ(model->recorderRefusal(),
              "Ctrl+V is used for typing or switching apps. Press another key.");
    EXPECT_TRUE(model->recording());
    // The refusal belongs to one recording and must not outlive it.
    model->stopRecording();
    EXPECT_FALSE(model->recorderRefusal());
}

TEST_F(SettingsModelTest, RecordingSuspendsTheKeyAndAppliesTheOldThenTheNew) {
    prefs->setHotkey(Hotkey{Kind::modifier, KeyCode::rightCommand, 0});
    model->startRecording();
    model->startRecording(); // a second start does nothing
    EXPECT_EQ(monitors, 1);
    model->handleRecorderEvent(flags(KeyCode::rightControl, Flag::control));
    model->handleRecorderEvent(flags(KeyCode::rightControl, 0));
    // Ending the recording puts the old key back first, and then the new one is applied. The
    // single suspend shows that the second start did nothing.
    EXPECT_EQ(dictation.calls, (QStringList{"suspend", "apply Right Super", "apply Right Ctrl"}));
    EXPECT_FALSE(model->recording());
}

TEST_F(SettingsModelTest, PickDuringRecordingEndsItAndAppliesTheKeyOnce) {
    prefs->setHotkey(Hotkey{Kind::modifier, KeyCode::rightCommand, 0});
    model->startRecording();
    EXPECT_EQ(dictation.calls, QStringList{"suspend"});
    // A pick applies only the new key. The old one is not put back in between, as it is when a
    // recorded key ends the recording.
    model->pickHotkey(Hotkey{Kind::modifier, KeyCode::rightControl, 0});
    EXPECT_EQ(dictation.calls, (QStringList{"suspend", "apply Right Ctrl"}));
    EXPECT_FALSE(model->recording());
    model->stopRecording();
    EXPECT_EQ(dictation.calls.size(), 2);
}

TEST_F(SettingsModelTest, StopWithoutRecordingAppliesNothing) {
    model->stopRecording();
    EXPECT_TRUE(dictation.calls.isEmpty());
}

TEST_F(SettingsModelTest, PollPublishesOnlyChangesAndSkipsTrustWhileRecording) {
    ax->trusted = false;
    model->startPolling();
    // Taken after startPolling, whose first reading may itself publish; from here on only a change
    // may.
    const int first = published;
    EXPECT_FALSE(model->accessibilityGranted());
    clock->advance(SettingsModel::pollInterval * 3);
    EXPECT_EQ(published, first);
    // One check when polling starts and one for each of the three intervals: 1 + 3 = 4.
    EXPECT_EQ(dictation.calls.count("trust"), 4);

    ax->trusted = true;
    clock->advance(SettingsModel::pollInterval);
    EXPECT_TRUE(model->accessibilityGranted());
    EXPECT_EQ(published, first + 1);

    model->startRecording();
    // Drops the earlier trust entries, so one found below could only come from a poll made during
    // the recording.
    dictation.calls.clear();
    clock->advance(SettingsModel::pollInterval * 2);
    EXPECT_FALSE(dictation.calls.contains("trust"));

    model->stopPolling();
    model->stopRecording();
    dictation.calls.clear();
    ax->trusted = false;
    clock->advance(SettingsModel::pollInterval * 4);
    // Trust was taken away after polling stopped, so the model still holds its last reading,
    // granted.
    EXPECT_TRUE(model->accessibilityGranted());
    EXPECT_TRUE(dictation.calls.filter("trust").isEmpty());
}

TEST_F(SettingsModelTest, MicrophoneIsAllowedWhenTheSoundServerNamesADefaultInput) {
    hardware->clear();
    model->refreshPermissions();
    EXPECT_EQ(model->micStatus(), SettingsModel::MicStatus::denied);
    // The status depends on there being a default input, so the device is added and then also
    // named as the default by its id, 7.
    hardware->add({.id = 7, .uid = "mic", .name = "Mic", .inputChannels = {1}});
    hardware->defaultInput = 7;
    model->refreshPermissions();
    EXPECT_EQ(model->micStatus(), SettingsModel::MicStatus::authorized);
    // Asking opens the microphone page even when the status is already authorized; the fixture's
    // openPage records the anchor instead.
    model->requestMic();
    EXPECT_EQ(pages, QStringList{"Privacy_Microphone"});
}

TEST_F(SettingsModelTest, LoginItemShowsTheRealStateAndBeepsOnFailure) {
    model->setLaunchAtLogin(true);
    EXPECT_TRUE(model->launchAtLogin());
    EXPECT_EQ(beeps, 0);
    // With failure set the request does not go through, so the model must keep showing the real
    // state, still on, and beep once.
    logins->failure = "refused";
    model->setLaunchAtLogin(false);
    EXPECT_TRUE(model->launchAtLogin());
    EXPECT_EQ(beeps, 1);
}

TEST_F(SettingsModelTest, MonitorHandsApplicationKeysToTheRecorderAndSwallowsThem) {
    // Set before startRecording, which is when the monitor is made. This is the real monitor, so
    // the keys reach the recorder through Qt and not by a direct call.
    model->makeMonitor = [](SettingsModel& m) {
        return RecorderMonitor::install(m);
    };
    QWidget target;
    model->startRecording();
    // Each event carries the modifiers from before its key: none for the press, Control for the
    // release. Both are needed, since a lone modifier is taken on release.
    auto press = qtKey(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, xRightControl);
    auto release = qtKey(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, xRightControl);
    // sendEvent delivers at once and passes the application's event filters, so the result can be
    // read without running an event loop.
    QApplication::sendEvent(&target, &press);
    QApplication::sendEvent(&target, &release);
    EXPECT_EQ(prefs->hotkey(), (Hotkey{Kind::modifier, KeyCode::rightControl, 0}));
    EXPECT_FALSE(model->recording());
    // With the recording over, keys go where they were going.
    auto letter = qtKey(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier, xLetterD);
    QApplication::sendEvent(&target, &letter);
    EXPECT_EQ(prefs->hotkey(), (Hotkey{Kind::modifier, KeyCode::rightControl, 0}));
}

} // namespace
