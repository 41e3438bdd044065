#include "DesktopSupport.h"
#include "Platform/Accessibility.h"
#include "Platform/Clipboard.h"
#include "Platform/Workspace.h"
#include "RunningApp.h"
#include "Runtime/Backend.h"
#include "Runtime/RealScheduler.h"
#include "XTestClient.h"

#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using namespace DesktopSupport;

// The tray app as the sanitised build runs it: a quit leaves nothing of a dictation behind,
// which the leak check would find at the exit.
class SanitizedQuitOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onTestDesktop() || qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
            GTEST_SKIP() << "needs the test desktop and TAVRIN_EXE";
        Runtime::setBackend(Runtime::Backend::linux);
        Platform::setAccessibility(nullptr);
        Platform::setClipboard(nullptr);
        Platform::setWorkspace(nullptr);
        Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
    }
    void TearDown() override {
        if (editor.state() != QProcess::NotRunning) {
            editor.kill();
            editor.waitForFinished(3000);
        }
        Platform::setAccessibility(nullptr);
        Platform::setClipboard(nullptr);
        Platform::setWorkspace(nullptr);
        Runtime::setScheduler(nullptr);
    }

    QTemporaryDir work;
    QProcess editor;
};

// SIGTERM while the fix of a pasted dictation is still being watched for: the app ends with
// status 0, its watch of the editor's field let go of at the quit.
TEST_F(SanitizedQuitOnDesktop, ASigtermAfterADictationEndsWithStatusZero) {
    const QString words = work.filePath("words.wav");
    ASSERT_EQ(
        QProcess::execute("flite", {"-t", "please send the report to my manager", "-o", words}), 0);
    ASSERT_NE(launchInFront(editor, "mousepad", {}, work.filePath("editor-home")), 0)
        << "mousepad never came to the front";
    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    RunningApp tavrin;
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel() && tavrin.logHas("launch v"); }, 120000))
        << tavrin.story();
    ASSERT_TRUE(dictate(tavrin, keyboard, words)) << tavrin.story();
    ASSERT_TRUE(waitUntil([&] { return tavrin.logHas("paste sent #"); }, 60000)) << tavrin.story();
    // The watch reads the field 0.6 s after the paste and then waits two seconds for the next read.
    ASSERT_FALSE(waitUntil([&] { return tavrin.process().state() == QProcess::NotRunning; }, 1500));
    tavrin.process().terminate();
    ASSERT_TRUE(tavrin.process().waitForFinished(60000)) << tavrin.story();
    EXPECT_EQ(tavrin.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tavrin.process().exitCode(), 0) << tavrin.story();
}

// SIGTERM while the paste waits for an editor that stopped across it to read the text: the wait
// ends with the quit instead of staying suspended past the event loop, and the app ends with
// status 0.
TEST_F(SanitizedQuitOnDesktop, ASigtermWhileAPasteWaitsForAStoppedEditorEndsWithStatusZero) {
    const QString words = work.filePath("words.wav");
    ASSERT_EQ(
        QProcess::execute("flite", {"-t", "please send the report to my manager", "-o", words}), 0);
    const pid_t pid = launchInFront(editor, "mousepad", {}, work.filePath("editor-home"));
    ASSERT_NE(pid, 0) << "mousepad never came to the front";
    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    RunningApp tavrin;
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel() && tavrin.logHas("launch v"); }, 120000))
        << tavrin.story();
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    const bool dictated = dictate(tavrin, keyboard, words);
    const bool pasted = dictated && waitUntil([&] { return tavrin.logHas("paste sent #"); }, 60000);
    tavrin.process().terminate();
    const bool ended = tavrin.process().waitForFinished(60000);
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(pasted) << tavrin.story();
    ASSERT_TRUE(ended) << tavrin.story();
    EXPECT_FALSE(tavrin.logHas("paste #1 not taken")) << tavrin.story();
    EXPECT_EQ(tavrin.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tavrin.process().exitCode(), 0) << tavrin.story();
}

} // namespace
