/*
 * Runs a dictation from key press to pasted text on a live X desktop and checks what reaches the
 * editor and the clipboard. The fixture swaps the simulated backend for the Linux one, synthesises
 * a speech clip, waits for the speech model and brings an editor to the front before the
 * controller starts. Keys come from a separate X client and sound from a player process, so
 * results arrive asynchronously and are polled for while the event loop runs. Without the test
 * desktop the fixture skips.
 */
#include "DictationController.h"
#include "Log.h"
#include "ModelDownload.h"
#include "Platform/Accessibility.h"
#include "Platform/AudioHardware.h"
#include "Platform/AudioUnit.h"
#include "Platform/Backend.h"
#include "Platform/CaptureAccess.h"
#include "Platform/Clamshell.h"
#include "Platform/HotKeys.h"
#include "Platform/KeyEvents.h"
#include "Platform/LanguageModel.h"
#include "Platform/Linux/XConnection.h"
#include "Platform/Overlay.h"
#include "Platform/Pasteboard.h"
#include "Platform/RealScheduler.h"
#include "Platform/Screens.h"
#include "Platform/Sim/MemoryDefaults.h"
#include "Platform/SoundPlayer.h"
#include "Platform/SpeechModels.h"
#include "Platform/SpeechRecognition.h"
#include "Platform/SpellChecker.h"
#include "Platform/Workspace.h"
#include "Settings/Preferences.h"
#include "Usage.h"
#include "XTestClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using namespace Platform;
using Phase = AppState::Phase;

constexpr unsigned rightControlKeycode = 105; // by keycode: a keysym would press Control_L too
constexpr unsigned escapeKeycode = 9;
// The same key as keycode 105 above, in the numbering the Hotkey preference takes; 105 goes to the
// X client that presses it. Change both together, or the press no longer matches the hotkey.
constexpr std::uint16_t rightControl = 62;
const QString sentence = "Please call me when you get home.";
// Leaves out "Please" and the full stop and is matched ignoring case, so differences there don't
// fail the test.
const QString heard = "call me when you get home";

bool onTestDesktop() {
    return qEnvironmentVariable("TAVRIN_DESKTOP_TEST") == "1" &&
           !qEnvironmentVariableIsEmpty("DISPLAY");
}

// Lets the event loop run (the clipboard is served from it, X events arrive through it) until
// `done` holds or the time is up.
bool waitUntil(const std::function<bool()>& done, int milliseconds) {
    // The condition is tested before the deadline, so one that already holds succeeds even with no
    // time left, and one met during the last pass still counts.
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (auto* x = Linux::XConnection::shared())
            x->dispatchPending();
        // processEvents returns early when nothing is pending, so this short sleep keeps the loop
        // from spinning.
        QThread::msleep(5);
    }
    return true;
}

// The end of the log, to show what the dictation did when a step fails.
std::string logTail() {
    // Flushed first so that the file read below holds the latest lines; a log that can't be opened
    // gives an empty string.
    Log::flush();
    QFile file(Log::url());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll())
        .split('\n')
        .mid(0)
        .join('\n')
        .right(3000)
        .toStdString();
}

// The condition never holds, so this lasts the full time, but unlike a plain sleep it keeps
// serving the clipboard and X events.
void pause(int milliseconds) {
    waitUntil([] { return false; }, milliseconds);
}

// Every service the dictation touches, made afresh for the real desktop and dropped afterwards.
void resetServices() {
    setScheduler(nullptr);
    setAccessibility(nullptr);
    setKeyEvents(nullptr);
    setHotKeys(nullptr);
    setPasteboard(nullptr);
    setWorkspace(nullptr);
    setSpellChecker(nullptr);
    setAudioHardware(nullptr);
    setAudioComponents(nullptr);
    setCaptureAccess(nullptr);
    setClamshell(nullptr);
    setSoundPlayer(nullptr);
    setSpeechRecognition(nullptr);
    setSpeechModels(nullptr);
    setLanguageModel(nullptr);
    setOverlays(nullptr);
    setScreens(nullptr);
}

// The whole dictation on the test desktop: a right-Control talk key held by another X client,
// a spoken sentence played into the virtual microphone, recognition, clean-up and the paste
// into a real GTK editor.
class DictationOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a failed ASSERT here leaves SetUp at once, yet TearDown still runs, so it must
        // cope with a null app and controller.
        if (!onTestDesktop())
            GTEST_SKIP() << "needs the test desktop";
        setBackend(Backend::linux);
        resetServices();
        // Has to follow resetServices, which would drop it again.
        setScheduler(std::make_unique<RealScheduler>());
        ASSERT_TRUE(QProcess::execute("flite", {"-t", sentence, "-o", clip()}) == 0);
        ASSERT_TRUE(prepareModel()) << "the speech model is not ready";
        editor = launchEditor();
        ASSERT_NE(editor, 0) << "mousepad never came to the front";
        ASSERT_TRUE(accessibility().isProcessTrusted());
    }
    void TearDown() override {
        // Goes first, while the services, preferences and usage it was given still exist.
        controller.reset();
        if (app) {
            app->kill();
            app->waitForFinished(3000);
        }
        resetServices();
        setBackend(Backend::sim);
    }

    QString clip() const { return folder.filePath("sentence.wav"); }

    static bool prepareModel() {
        ModelDownload::shared().ensure();
        return waitUntil(
            [] {
                return ModelDownload::shared().state().kind == ModelDownload::State::Case::ready;
            },
            120000);
    }

    pid_t launchEditor() {
        app = std::make_unique<QProcess>();
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", folder.path());
        // Set as well as HOME because an inherited XDG_CONFIG_HOME would otherwise win and bring
        // in the user's own editor settings.
        environment.insert("XDG_CONFIG_HOME", folder.path() + "/.config");
        app->setProcessEnvironment(environment);
        app->start("mousepad", {});
        if (!app->waitForStarted(5000))
            return 0;
        const pid_t pid = pid_t(app->processId());
        // A started process isn't enough: the paste goes to the application in front, so its
        // process id has to match. Zero means failure.
        const bool inFront = waitUntil(
            [pid] {
                const auto front = workspace().frontmostApplication();
                return front && front->processIdentifier == pid;
            },
            15000);
        return inFront ? pid : 0;
    }

    // The text of the editor's first text area; after a menu's action the field no longer
    // reads as focused, so it is looked for by its role.
    QString editorText() const {
        const auto window =
            accessibility().application(editor)->copyAttributeValue(AXName::focusedWindow);
        const auto root = window.as<AXElementRef>();
        return root && *root ? textBelow(*root, 0).value_or(QString()) : QString();
    }
    // Searches depth first in child order. A text element without a readable value gives nothing,
    // and the search moves on to its siblings. Children are followed from depths 0 to 12, so the
    // deepest element examined is at depth 13.
    static std::optional<QString> textBelow(const AXElementRef& element, int depth) {
        const auto role = element->copyAttributeValue(AXName::role).as<QString>();
        if (role == "AXTextArea" || role == "AXTextField")
            return element->copyAttributeValue(AXName::value).as<QString>();
        const auto children =
            element->copyAttributeValue(AXName::children).as<QList<AXElementRef>>();
        if (!children || depth > 12)
            return std::nullopt;
        for (const auto& child : *children)
            if (auto found = textBelow(child, depth + 1))
                return found;
        return std::nullopt;
    }

    QString clipboardText() {
        return pasteboard().stringForType(PasteboardType::string).value_or(QString());
    }

    // Settings live in memory, so nothing saved on the machine affects the run. The controller
    // gets bare pointers to prefs and usage, which the fixture owns and must keep alive longer,
    // and the hotkey is set before start().
    DictationController& start() {
        prefs = std::make_unique<Preferences>(std::make_shared<Sim::MemoryDefaults>());
        prefs->setHotkey(Hotkey{Hotkey::Kind::modifier, rightControl, 0});
        usage = std::make_unique<Usage>(std::make_shared<Sim::MemoryDefaults>());
        DictationController::Services services;
        services.prefs = prefs.get();
        services.usage = usage.get();
        controller = std::make_unique<DictationController>(std::move(services));
        controller->start();
        return *controller;
    }

    // Plays the sentence into the virtual microphone, keeping the event loop running meanwhile.
    bool speak() {
        QProcess player;
        player.start("paplay", {"--device=tavrin_mic_feed", clip()});
        if (!player.waitForStarted(5000))
            return false;
        // QProcess notices the player's exit through the event loop, which also lets the dictation
        // run during playback.
        waitUntil([&] { return player.state() == QProcess::NotRunning; }, 15000);
        return player.exitStatus() == QProcess::NormalExit && player.exitCode() == 0;
    }

    bool phaseIs(Phase phase) const { return controller->state.phase() == phase; }

    QTemporaryDir folder;
    std::unique_ptr<QProcess> app;
    pid_t editor = 0;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<Usage> usage;
    std::unique_ptr<DictationController> controller;
};

TEST_F(DictationOnDesktop, AHeldTalkKeyPutsTheSpokenSentenceIntoTheEditorAndEscTypesNothing) {
    DictationController& dictation = start();
    ASSERT_TRUE(dictation.state.hotkeyListening());
    std::optional<bool> warmed;
    spawn(dictation.warmUp(), [&](Outcome<bool> done) { warmed = done.take(); });
    ASSERT_TRUE(waitUntil([&] { return warmed.has_value(); }, 60000));
    ASSERT_EQ(warmed, true);

    auto& board = pasteboard();
    // A known text to recognise later: dictation must leave it on the clipboard once the paste is
    // over.
    board.clearContents();
    board.setString("the user's copy", PasteboardType::string);

    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    keyboard.key(rightControlKeycode, true);
    ASSERT_TRUE(waitUntil([&] { return phaseIs(Phase::listening); }, 5000));
    // With this pause and the one after speaking, the key is down 300 ms before and after the
    // clip, so the first and last words fall inside the hold.
    pause(300);
    ASSERT_TRUE(speak());
    pause(300);
    keyboard.key(rightControlKeycode, false);
    ASSERT_TRUE(waitUntil([&] { return editorText().contains(heard, Qt::CaseInsensitive); }, 30000))
        << editorText().toStdString() << "\n"
        << logTail();
    EXPECT_EQ(dictation.state.lastText(), editorText());
    // Polled, since the clipboard may get its old text back only after the editor shows the
    // sentence.
    EXPECT_TRUE(waitUntil([&] { return clipboardText() == "the user's copy"; }, 5000))
        << clipboardText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return phaseIs(Phase::idle); }, 5000));
    // The baseline for the cancelled dictation, taken once the first has gone idle.
    const QString before = editorText();

    // Hands-free this time (a double tap), so Esc comes alone, as the user would press it.
    keyboard.key(rightControlKeycode, true);
    keyboard.key(rightControlKeycode, false);
    pause(100);
    keyboard.key(rightControlKeycode, true);
    keyboard.key(rightControlKeycode, false);
    // Listening alone could be just the first tap's effect; latched shows that the double tap was
    // recognised.
    ASSERT_TRUE(
        waitUntil([&] { return phaseIs(Phase::listening) && dictation.state.latched(); }, 5000));
    ASSERT_TRUE(speak());
    keyboard.key(escapeKeycode, true);
    keyboard.key(escapeKeycode, false);
    EXPECT_TRUE(waitUntil([&] { return phaseIs(Phase::idle); }, 5000));
    // A missing paste can't be waited for, so a late one gets three seconds to show up before the
    // text and clipboard are compared.
    pause(3000);
    EXPECT_EQ(editorText(), before);
    EXPECT_EQ(clipboardText(), "the user's copy");
}

} // namespace
