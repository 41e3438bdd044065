#include "ClipboardManager.h"
#include "DesktopSupport.h"
#include "Platform/Accessibility.h"
#include "Platform/Clipboard.h"
#include "Platform/Workspace.h"
#include "RunningApp.h"
#include "Runtime/Backend.h"
#include "Runtime/RealScheduler.h"
#include "XTestClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using namespace Platform;
using namespace DesktopSupport;

constexpr unsigned escapeKeycode = 9;
const QString sentence = "Please call me when you get home.";
// The words the recogniser hears of it every time; the last one comes through the capture's
// timing as "home" or, now and then, as a near word.
const QString heard = "call me when you get";
const QString usersCopy = "the user's own copy";

// The application under test is named by the test desktop's entry.
bool onDesktopWithTheApp() {
    return onTestDesktop() && !qEnvironmentVariableIsEmpty("TAVRIN_EXE");
}

void resetServices() {
    Runtime::setScheduler(nullptr);
    setAccessibility(nullptr);
    setClipboard(nullptr);
    setWorkspace(nullptr);
}

// Every core of the machine kept busy while it lives, as other work on a loaded computer would.
class BusyMachine {
public:
    BusyMachine() {
        for (unsigned core = 0; core < std::max(1u, std::thread::hardware_concurrency()); ++core)
            workers.emplace_back([](const std::stop_token& stop) {
                while (!stop.stop_requested()) {
                }
            });
    }

private:
    std::vector<std::jthread> workers;
};

// The menu-bar application as a user runs it: its own process, started with the user's
// settings file, driven only by keys from another X client and sound on the microphone, and
// judged only by what reaches the editor, the clipboard, the log and the speakers.
class EndToEndOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onDesktopWithTheApp())
            GTEST_SKIP() << "needs the test desktop and TAVRIN_EXE";
        Runtime::setBackend(Runtime::Backend::linux);
        resetServices();
        Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
        ASSERT_TRUE(QProcess::execute("flite", {"-t", sentence, "-o", clip()}) == 0);
        ASSERT_TRUE(QProcess::execute("pactl", {"set-sink-volume", "tavrin_speakers", "70%"}) == 0);
    }
    void TearDown() override {
        if (editor.state() != QProcess::NotRunning) {
            editor.kill();
            editor.waitForFinished(3000);
        }
        resetServices();
        Runtime::setBackend(Runtime::Backend::sim);
    }

    QString clip() const { return work.filePath("sentence.wav"); }
    QString log() const { return tavrin.log(); }
    bool logHas(const QString& text) const { return tavrin.logHas(text); }
    int logCount(const QString& text) const { return tavrin.logCount(text); }
    std::string story() const { return tavrin.story(); }

    // The text of the editor's text area, read through the accessibility bus.
    QString editorText() const { return windowFieldText(editorPid); }

    bool speak() { return playIntoMicrophone(clip()); }

    // The processes the application started, still running.
    QList<pid_t> childrenOf(pid_t parent) const {
        QList<pid_t> children;
        for (const auto& entry : QDir("/proc").entryList(QDir::Dirs)) {
            bool number = false;
            const pid_t pid = entry.toInt(&number);
            QFile stat("/proc/" + entry + "/stat");
            if (!number || !stat.open(QIODevice::ReadOnly))
                continue;
            const QString line = QString::fromLatin1(stat.readAll());
            const auto fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields[1].toInt() == parent)
                children << pid;
        }
        return children;
    }

    QTemporaryDir work;
    RunningApp tavrin;
    QProcess& app = tavrin.process();
    QProcess editor;
    pid_t editorPid = 0;
};

TEST_F(EndToEndOnDesktop, TheUserDictatesIntoAnEditorCancelsWithEscAndQuits) {
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel() && logHas("launch v"); }, 60000))
        << story();
    EXPECT_TRUE(logHas("hotkey=Right Ctrl listening=true ax=true")) << story();

    editorPid = launchInFront(editor, "mousepad", {}, work.filePath("editor-home"));
    ASSERT_NE(editorPid, 0) << "mousepad never came to the front";
    ASSERT_TRUE(accessibility().isProcessTrusted());
    auto& board = clipboard();
    board.clearContents();
    board.setString(usersCopy, ClipboardType::string);

    // Held: the sentence is heard, cleaned and pasted, and the user's copy comes back.
    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    ASSERT_TRUE(dictate(tavrin, keyboard, clip())) << story();
    QElapsedTimer landing;
    landing.start();
    ASSERT_TRUE(waitUntil([&] { return editorText().contains(heard, Qt::CaseInsensitive); }, 40000))
        << editorText().toStdString() << story();
    const int landed = int(landing.elapsed());
    const QString typed = editorText();
    // Cleaned up: a sentence, not the recogniser's bare lower-case words.
    EXPECT_TRUE(typed.front().isUpper() && typed.endsWith('.')) << typed.toStdString();
    EXPECT_TRUE(waitUntil([&] { return clipboardText() == usersCopy; }, 10000))
        << clipboardText().toStdString() << story();

    // Hands-free (a double tap), then Esc: what was spoken is dropped. A talk key pressed next
    // would end a dictation still running and type it; after Esc it finds the app idle.
    const int pastes = logCount("paste sent #");
    const int firstTap = logCount("key down: ");
    keyboard.tap(RunningApp::talkKeycode);
    ASSERT_TRUE(waitUntil([&] { return logCount("key down: ") > firstTap; }, 5000)) << story();
    keyboard.tap(RunningApp::talkKeycode);
    ASSERT_TRUE(waitUntil([&] { return logHas("engagement=awaitingSecondTap"); }, 5000)) << story();
    ASSERT_TRUE(waitUntil([&] { return recordsFromMicrophone(tavrin.pid()); })) << story();
    ASSERT_TRUE(speak());
    keyboard.tap(escapeKeycode);
    EXPECT_TRUE(waitUntil([&] { return !recordsFromMicrophone(tavrin.pid()); }))
        << "Esc left the microphone recording" << story();
    const int presses = logCount("key down: ");
    keyboard.tap(RunningApp::talkKeycode);
    ASSERT_TRUE(waitUntil([&] { return logCount("key down: ") > presses; }, 20000)) << story();
    const QString lastPress = log().section("key down: ", -1).section('\n', 0, 0);
    EXPECT_TRUE(lastPress.startsWith("phase=idle engagement=none")) << lastPress.toStdString();
    // Nothing shows that nothing comes: a dictation Esc did not drop would land in about the
    // time the first one took.
    pause(landed);
    EXPECT_EQ(editorText(), typed);
    EXPECT_EQ(logCount("paste sent #"), pastes) << story();
    // A read waits a few seconds at most for the application to hand the clipboard over.
    EXPECT_TRUE(waitUntil([&] { return clipboardText() == usersCopy; }, 20000))
        << clipboardText().toStdString() << story();

    // The speakers lowered for the dictations come back once it is over (the fade takes a
    // moment on a busy machine).
    EXPECT_TRUE(waitUntil([] { return speakerVolume() == 70; }, 10000))
        << speakerVolume() << "%" << story();

    // SIGTERM ends it cleanly, with the speakers as they were, the user's copy it held handed
    // to the clipboard manager, and nothing left running.
    ClipboardManager manager;
    ASSERT_TRUE(manager.running());
    const QList<pid_t> helpers = childrenOf(pid_t(app.processId()));
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000)) << story();
    EXPECT_EQ(manager.saved(), usersCopy);
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << story();
    for (const pid_t helper : helpers)
        EXPECT_TRUE(waitUntil(
            [helper] { return !QFile::exists("/proc/" + QString::number(helper)); }, 5000))
            << "process " << helper << " outlived the application";
    EXPECT_EQ(speakerVolume(), 70) << story();
    QFile settings(tavrin.settingsPath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_FALSE(settings.readAll().contains("duckerPendingRestore"));
}

// Ctrl+C in the terminal that started it, just after a paste, while the user's clipboard still
// waits to come back: the quit lets the editor take the dictated text and then puts the user's
// copy back before it hands the clipboard to the clipboard manager, which keeps that copy. At
// once the editor has mostly not asked for the text yet; 0.3 s later it mostly has.
TEST_F(EndToEndOnDesktop, AQuitJustAfterAPasteLeavesTheUsersCopyWithTheClipboardManager) {
    for (const int quitAfter : {0, 300}) {
        SCOPED_TRACE("quit " + std::to_string(quitAfter) + " ms after the paste");
        ClipboardManager manager;
        ASSERT_TRUE(manager.running());
        RunningApp quitting;
        ASSERT_TRUE(quitting.start());
        ASSERT_TRUE(
            waitUntil([&] { return quitting.hasModel() && quitting.logHas("launch v"); }, 60000))
            << quitting.story();
        QProcess editing;
        const pid_t editingPid = launchInFront(
            editing, "mousepad", {}, work.filePath("editor-home-" + QString::number(quitAfter)));
        ASSERT_NE(editingPid, 0) << "mousepad never came to the front";
        auto& board = clipboard();
        board.clearContents();
        board.setString(usersCopy, ClipboardType::string);

        XTestClient keyboard;
        ASSERT_TRUE(keyboard.connected());
        ASSERT_TRUE(dictate(quitting, keyboard, clip())) << quitting.story();
        ASSERT_TRUE(waitUntil([&] { return quitting.logHas("paste sent #"); }, 40000))
            << quitting.story();
        // The moment of the quit is the case: nothing to wait for.
        pause(quitAfter);
        QProcess& process = quitting.process();
        ::kill(pid_t(process.processId()), SIGINT);
        ASSERT_TRUE(process.waitForFinished(10000)) << quitting.story();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << quitting.story();
        EXPECT_EQ(manager.saved(), usersCopy) << quitting.story();
        EXPECT_TRUE(windowFieldText(editingPid).contains(heard, Qt::CaseInsensitive))
            << windowFieldText(editingPid).toStdString();
        editing.kill();
        editing.waitForFinished(3000);
    }
}

// SIGTERM 0.2 to 0.4 s after a paste, while the user's copy waits to come back, with every core
// busy from the paste to the end of the quit: every quit puts the copy back and hands it to a
// clipboard manager that asks for it at once, and none waits for the manager's time-out.
TEST_F(EndToEndOnDesktop, SignalsJustAfterAPasteOnABusyMachineAlwaysHandTheUsersCopyOver) {
    constexpr int runs = 30;
    constexpr qint64 quickQuit = 3000;
    // Short, so that thirty dictations fit in a few minutes.
    const QString words = work.filePath("words.wav");
    ASSERT_EQ(QProcess::execute("flite", {"-t", "call me at home", "-o", words}), 0);
    editorPid = launchInFront(editor, "mousepad", {}, work.filePath("editor-home"));
    ASSERT_NE(editorPid, 0) << "mousepad never came to the front";
    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    QStringList lost;
    QStringList slow;
    for (int run = 0; run < runs; ++run) {
        const int quitAfter = 200 + 200 * run / (runs - 1);
        const QString which = "run " + QString::number(run) + ", " + QString::number(quitAfter) +
                              " ms after the paste";
        ClipboardManager manager;
        ASSERT_TRUE(manager.running());
        RunningApp quitting;
        ASSERT_TRUE(quitting.start());
        ASSERT_TRUE(
            waitUntil([&] { return quitting.hasModel() && quitting.logHas("launch v"); }, 60000))
            << quitting.story();
        auto& board = clipboard();
        board.clearContents();
        board.setString(usersCopy, ClipboardType::string);
        ASSERT_TRUE(dictate(quitting, keyboard, words)) << quitting.story();
        ASSERT_TRUE(waitUntil([&] { return quitting.logHas("paste sent #"); }, 40000))
            << quitting.story();
        QProcess& process = quitting.process();
        QElapsedTimer quitTime;
        {
            BusyMachine busy;
            // The moment of the quit is the case: nothing to wait for.
            pause(quitAfter);
            ::kill(pid_t(process.processId()), SIGTERM);
            quitTime.start();
            ASSERT_TRUE(process.waitForFinished(10000)) << quitting.story();
        }
        EXPECT_EQ(process.exitCode(), 0) << quitting.story();
        if (manager.saved() != usersCopy)
            lost << which + ": the manager kept \"" + manager.saved().value_or("nothing") + "\"";
        if (quitTime.elapsed() > quickQuit)
            slow << which + ": the quit took " + QString::number(quitTime.elapsed()) + " ms";
    }
    EXPECT_TRUE(lost.isEmpty()) << lost.size() << " of " << runs << " lost\n"
                                << lost.join('\n').toStdString();
    EXPECT_TRUE(slow.isEmpty()) << slow.join('\n').toStdString();
}

} // namespace
