#include "DesktopSupport.h"
#include "FileModes.h"
#include "RunningApp.h"
#include "Runtime/Backend.h"
#include "XTestClient.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using namespace DesktopSupport;

// The menu-bar application's life as a process: started twice, ended by a signal, and the files
// it leaves for its user.
class AppShellOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onTestDesktop() || qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
            GTEST_SKIP() << "needs the test desktop and TAVRIN_EXE";
        ASSERT_EQ(QProcess::execute("pactl", {"set-sink-volume", "tavrin_speakers", "70%"}), 0);
        ASSERT_TRUE(tavrin.start());
        ASSERT_TRUE(waitUntil([&] { return tavrin.logHas("launch v"); }, 60000)) << tavrin.story();
    }

    RunningApp tavrin;
};

TEST_F(AppShellOnDesktop, ASecondStartReopensTheFirstAndEnds) {
    const auto second = tavrin.runAgain();
    EXPECT_EQ(second.status, 0) << second.output.toStdString();
    EXPECT_EQ(second.output, "Tavrin is already running.\n");
    EXPECT_TRUE(waitUntil([&] { return tavrin.logHas("launched again: reopening"); }))
        << tavrin.story();
    EXPECT_EQ(tavrin.logCount("launch v"), 1) << "nothing of a second app started";
    EXPECT_EQ(tavrin.process().state(), QProcess::Running);

    // Command-line modes run beside the app as before.
    const auto mode = tavrin.runAgain({"--gamecheck"});
    EXPECT_EQ(mode.status, 0) << mode.output.toStdString();
    EXPECT_TRUE(mode.output.startsWith("GAMECHECK")) << mode.output.toStdString();
}

TEST_F(AppShellOnDesktop, SigtermWhileRecordingGivesTheSpeakersBackAtOnce) {
    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    keyboard.key(RunningApp::talkKeycode, true);
    ASSERT_TRUE(waitUntil([&] { return tavrin.logHas("recording from "); }, 10000))
        << tavrin.story();
    ASSERT_TRUE(waitUntil([] { return speakerVolume() < 70; }, 5000))
        << "the speakers were lowered";

    tavrin.process().terminate();
    ASSERT_TRUE(tavrin.process().waitForFinished(10000)) << tavrin.story();
    keyboard.key(RunningApp::talkKeycode, false);
    EXPECT_EQ(tavrin.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tavrin.process().exitCode(), 0) << tavrin.story();
    EXPECT_EQ(speakerVolume(), 70) << tavrin.story();
    QFile settings(tavrin.settingsPath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_FALSE(settings.readAll().contains("duckerPendingRestore"));
}

TEST_F(AppShellOnDesktop, SettingsAndLogAreTheUsersAlone) {
    const QString settingsFolder = QFileInfo(tavrin.settingsPath()).absolutePath();
    const QString log = tavrin.logPath();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(log); })) << tavrin.story();
    for (const auto& [path, mode] : {std::pair{settingsFolder, 0700},
                                     {tavrin.settingsPath(), 0600},
                                     {QFileInfo(log).absolutePath(), 0700},
                                     {log, 0600}})
        EXPECT_EQ(fileMode(path), mode) << path.toStdString();
}

} // namespace
