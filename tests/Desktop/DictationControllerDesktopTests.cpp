#include "App/ProgramServices.h"
#include "DesktopSupport.h"
#include "Dictation/AppContext.h"
#include "Dictation/DictationController.h"
#include "Dictation/ModelDownload.h"
#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "Platform/Accessibility.h"
#include "Platform/AudioHardware.h"
#include "Platform/AudioUnit.h"
#include "Platform/CaptureAccess.h"
#include "Platform/Clamshell.h"
#include "Platform/Clipboard.h"
#include "Platform/HotKeys.h"
#include "Platform/KeyCodes.h"
#include "Platform/KeyEvents.h"
#include "Platform/LanguageModel.h"
#include "Platform/Log.h"
#include "Platform/Overlay.h"
#include "Platform/Screens.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/SoundPlayer.h"
#include "Platform/SpellChecker.h"
#include "Platform/Workspace.h"
#include "Runtime/Backend.h"
#include "Runtime/RealScheduler.h"
#include "ScreenCapture.h"
#include "Speech/SpeechModels.h"
#include "Speech/SpeechRecognition.h"
#include "XTestClient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace Platform;
using namespace DesktopSupport;
using Phase = AppState::Phase;

constexpr unsigned rightControlKeycode = 105; // by keycode: a keysym would press Control_L too
constexpr unsigned escapeKeycode = 9;
const QString sentence = "Please call me when you get home.";
// The words the recogniser hears of it every time; the last one comes through the capture's
// timing as "home" or, now and then, as a near word.
const QString heard = "call me when you get";

// The end of the log, to show what the dictation did when a step fails.
std::string logTail() {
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

// Every service the dictation touches, made afresh for the real desktop and dropped afterwards.
void resetServices() {
    Runtime::setScheduler(nullptr);
    setAccessibility(nullptr);
    setKeyEvents(nullptr);
    setHotKeys(nullptr);
    setClipboard(nullptr);
    setWorkspace(nullptr);
    setSpellChecker(nullptr);
    setAudioHardware(nullptr);
    setAudioComponents(nullptr);
    setCaptureAccess(nullptr);
    setClamshell(nullptr);
    setSoundPlayer(nullptr);
    Speech::setSpeechRecognition(nullptr);
    Speech::setSpeechModels(nullptr);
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
        if (!onTestDesktop())
            GTEST_SKIP() << "needs the test desktop";
        Runtime::setBackend(Runtime::Backend::linux);
        resetServices();
        Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
        ASSERT_TRUE(QProcess::execute("flite", {"-t", sentence, "-o", clip()}) == 0);
        ASSERT_TRUE(prepareModel()) << "the speech model is not ready";
        editor = launchEditor();
        ASSERT_NE(editor, 0) << "mousepad never came to the front";
        ASSERT_TRUE(accessibility().isProcessTrusted());
    }
    void TearDown() override {
        controller.reset();
        if (app) {
            app->kill();
            app->waitForFinished(3000);
        }
        resetServices();
        Runtime::setBackend(Runtime::Backend::sim);
    }

    QString clip() const { return folder.filePath("sentence.wav"); }

    static bool prepareModel() {
        ModelDownload::shared().ensure();
        return waitUntil([] { return ModelDownload::shared().hasUsableModel(); }, 120000);
    }

    pid_t launchEditor() {
        app = std::make_unique<QProcess>();
        return launchInFront(*app, "mousepad", {}, folder.path());
    }

    QString editorText() const { return windowFieldText(editor); }

    DictationController& start() {
        prefs = std::make_unique<Preferences>(std::make_shared<Sim::MemorySettingsStore>());
        prefs->setHotkey(Hotkey{Hotkey::Kind::modifier, KeyCode::rightControl, 0});
        usage = std::make_unique<Usage>(std::make_shared<Sim::MemorySettingsStore>());
        auto services = ProgramServices::dictation();
        services.prefs = prefs.get();
        services.usage = usage.get();
        controller = std::make_unique<DictationController>(std::move(services));
        controller->start();
        return *controller;
    }

    bool speak() { return playIntoMicrophone(clip()); }

    // The talk key held down: the user speaks once the pill shows that it listens, and lets go
    // as soon as the sentence is said (the dictation's tail takes in the last word).
    bool holdAndSpeak(XTestClient& keyboard) {
        keyboard.key(rightControlKeycode, true);
        const bool listening =
            waitUntil([&] { return phaseIs(Phase::listening) && pillShows(); }, 5000);
        const bool spoken = listening && speak();
        keyboard.key(rightControlKeycode, false);
        return spoken;
    }

    // The pill is this process's only window on screen.
    static bool pillShows() { return !ScreenCapture::shownWindows(getpid()).empty(); }

    static int pressesLogged() {
        Log::flush();
        QFile file(Log::url());
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count("key down: ")) : 0;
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

    auto& board = clipboard();
    board.clearContents();
    board.setString("the user's copy", ClipboardType::string);

    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    ASSERT_TRUE(holdAndSpeak(keyboard)) << logTail();
    QElapsedTimer landing;
    landing.start();
    ASSERT_TRUE(waitUntil([&] { return editorText().contains(heard, Qt::CaseInsensitive); }, 30000))
        << editorText().toStdString() << "\n"
        << logTail();
    const int landed = int(landing.elapsed());
    EXPECT_EQ(dictation.state.lastText(), editorText());
    EXPECT_TRUE(waitUntil([&] { return clipboardText() == "the user's copy"; }, 5000))
        << clipboardText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return phaseIs(Phase::idle); }, 5000));
    const QString before = editorText();

    // Hands-free this time (a double tap), so Esc comes alone, as the user would press it.
    const int presses = pressesLogged();
    keyboard.tap(rightControlKeycode);
    ASSERT_TRUE(waitUntil([&] { return pressesLogged() > presses; }, 5000)) << logTail();
    keyboard.tap(rightControlKeycode);
    ASSERT_TRUE(
        waitUntil([&] { return phaseIs(Phase::listening) && dictation.state.latched(); }, 5000));
    ASSERT_TRUE(speak());
    keyboard.tap(escapeKeycode);
    EXPECT_TRUE(waitUntil([&] { return phaseIs(Phase::idle); }, 5000));
    // Nothing shows that nothing comes: a dictation Esc did not drop would land in about the
    // time the first one took.
    pause(landed);
    // A busy bus can answer one read with nothing at all; only a text read back counts.
    QString after;
    EXPECT_TRUE(waitUntil(
        [&] {
            after = editorText();
            return !after.isEmpty();
        },
        5000))
        << "the editor's text never read back";
    EXPECT_EQ(after, before);
    EXPECT_EQ(clipboardText(), "the user's copy");
}

// The first dictation's Paste menu item leaves the editor's text area without its focused state;
// the user types on there without a click, and every later dictation still reads what stands
// before the caret, so it is joined to the typing with a space.
TEST_F(DictationOnDesktop, DictationsBetweenTheUsersTypingEachLandJoinedWithASpace) {
    DictationController& dictation = start();
    std::optional<bool> warmed;
    spawn(dictation.warmUp(), [&](Outcome<bool> done) { warmed = done.take(); });
    ASSERT_TRUE(waitUntil([&] { return warmed.has_value(); }, 60000));
    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    const auto dictateOnce = [&](int landed) {
        if (!holdAndSpeak(keyboard))
            return false;
        return waitUntil([&] { return editorText().count(heard, Qt::CaseInsensitive) == landed; },
                         30000) &&
               waitUntil([&] { return phaseIs(Phase::idle); }, 5000);
    };

    ASSERT_TRUE(dictateOnce(1)) << editorText().toStdString() << "\n" << logTail();
    keyboard.type(" Note1.");
    ASSERT_TRUE(waitUntil([&] { return editorText().endsWith("Note1."); }))
        << editorText().toStdString();
    ASSERT_TRUE(dictateOnce(2)) << editorText().toStdString() << "\n" << logTail();
    keyboard.type(" Note2.");
    ASSERT_TRUE(waitUntil([&] { return editorText().endsWith("Note2."); }))
        << editorText().toStdString();
    ASSERT_TRUE(dictateOnce(3)) << editorText().toStdString() << "\n" << logTail();

    const QString text = editorText();
    EXPECT_TRUE(text.contains(QRegularExpression("Note1\\. \\w"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Note2\\. \\w"))) << text.toStdString();
}

// The editor spoken to closes between the key's release and the paste, and a terminal behind it
// comes to the front: the text waits on the clipboard, nothing reaches the terminal.
TEST_F(DictationOnDesktop, TextForAnEditorThatClosedIsNotTypedIntoTheTerminalBehindIt) {
    // The terminal's shell takes every key as it comes, so even one pasted letter shows.
    const QString typed = folder.filePath("typed.txt");
    QProcess terminal;
    const QString reader = "stty raw -echo; head -c 1 > '" + typed + "'";
    ASSERT_NE(launchInFront(terminal, "xfce4-terminal",
                            {"--disable-server", "-x", "sh", "-c", reader}, folder.path()),
              0);
    // A second editor, not the one the fixture opened, is spoken to.
    QProcess spokenTo;
    ASSERT_NE(launchInFront(spokenTo, "mousepad", {"--disable-server"}, folder.path()), 0);
    DictationController& dictation = start();
    std::optional<bool> warmed;
    spawn(dictation.warmUp(), [&](Outcome<bool> done) { warmed = done.take(); });
    ASSERT_TRUE(waitUntil([&] { return warmed.has_value(); }, 60000));
    clipboard().clearContents();

    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    ASSERT_TRUE(holdAndSpeak(keyboard)) << logTail();
    spokenTo.kill();
    spokenTo.waitForFinished(3000);

    EXPECT_TRUE(waitUntil([&] { return phaseIs(Phase::copied); }, 30000)) << logTail();
    EXPECT_TRUE(clipboardText().contains(heard, Qt::CaseInsensitive))
        << clipboardText().toStdString();
    // Nothing shows that nothing comes: a paste the terminal took would reach its shell within
    // this.
    pause(1500);
    EXPECT_FALSE(QFileInfo(typed).size() > 0) << "the terminal was typed into";
    EXPECT_TRUE(editorText().isEmpty()) << editorText().toStdString();
    terminal.kill();
    terminal.waitForFinished(3000);
}

} // namespace
