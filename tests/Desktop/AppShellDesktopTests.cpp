#include "DesktopSupport.h"
#include "FileModes.h"
#include "RunningApp.h"
#include "Runtime/Backend.h"
#include "XTestClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/mount.h>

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

// The display Tavrin shows on goes away in the middle of a dictation, as when the X server
// crashes or a remote session ends, while the sound server goes on: the speakers come back as
// they were before Tavrin ends, and nothing is left to repair at the next start.
TEST(LostDisplayOnDesktop, TheDisplayEndingMidRecordingGivesTheSpeakersBack) {
    if (!onTestDesktop() || qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
        GTEST_SKIP() << "needs the test desktop and TAVRIN_EXE";
    ASSERT_EQ(QProcess::execute("pactl", {"set-sink-volume", "tavrin_speakers", "80%"}), 0);
    // A display of its own, beside the test desktop's, which the test reads through.
    QProcess xserver;
    xserver.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    ASSERT_TRUE(xserver.waitForReadyRead(10000)) << "Xvfb did not start";
    const QString display = ":" + QString::fromLatin1(xserver.readLine()).trimmed();
    RunningApp tavrin;
    tavrin.setEnvironment("DISPLAY", display);
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.logHas("launch v"); }, 60000)) << tavrin.story();
    {
        // Held down until the display is gone: its client leaves first, since a client of a
        // display that ends would end this test.
        const QByteArray ours = qgetenv("DISPLAY");
        qputenv("DISPLAY", display.toLatin1());
        XTestClient keyboard;
        qputenv("DISPLAY", ours);
        ASSERT_TRUE(keyboard.connected());
        keyboard.key(RunningApp::talkKeycode, true);
    }
    ASSERT_TRUE(waitUntil([&] { return tavrin.logHas("recording from "); }, 10000))
        << tavrin.story();
    ASSERT_TRUE(waitUntil([] { return speakerVolume() < 80; })) << "the speakers were lowered";

    xserver.kill();
    xserver.waitForFinished(5000);
    ASSERT_TRUE(tavrin.process().waitForFinished(10000)) << tavrin.story();
    EXPECT_EQ(speakerVolume(), 80) << tavrin.story();
    EXPECT_EQ(tavrin.process().exitStatus(), QProcess::NormalExit)
        << "it crashed" << tavrin.story();
    EXPECT_EQ(tavrin.process().exitCode(), 1);
    EXPECT_FALSE(tavrin.storedSettings().contains("duckerPendingRestore"));
}

// The settings folder on a small filesystem of its own, which a test fills as other files fill a
// disk.
class FullSettingsOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onTestDesktop() || qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
            GTEST_SKIP() << "needs the test desktop and TAVRIN_EXE";
        folder = QFileInfo(tavrin.settingsPath()).absolutePath();
        const QByteArray settings = readAll(tavrin.settingsPath());
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "no small filesystem can be mounted here";
        mounted = true;
        QFile file(tavrin.settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(settings);
    }
    void TearDown() override {
        if (tavrin.process().state() != QProcess::NotRunning) {
            tavrin.process().kill();
            tavrin.process().waitForFinished(5000);
        }
        if (mounted)
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    }

    static QByteArray readAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Fills the disk with one file, written until a write fails.
    void fill() {
        QFile filler(folder + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray chunk(1024, 'f');
        while (filler.write(chunk) == chunk.size()) {
        }
    }
    void empty() { ASSERT_TRUE(QFile::remove(folder + "/filler")); }
    // The line the settings window shows while the settings are not saved.
    bool saysUnsaved() {
        for (const auto& item : AccessibleTree::showing(tavrin.pid()))
            if (item.name.startsWith("Your settings couldn't be saved"))
                return true;
        return false;
    }
    // Turns the switch as a screen reader or voice control does, and waits until it shows `on`.
    void switchEsc(bool on) {
        const QString name = "Esc cancels while recording";
        ASSERT_TRUE(waitUntil(
            [&] {
                return AccessibleTree::named(AccessibleTree::showing(tavrin.pid()), name,
                                             "check box")
                    .has_value();
            },
            20000))
            << tavrin.story();
        ASSERT_TRUE(AccessibleTree::act(tavrin.pid(), name, "check box", "Toggle"));
        EXPECT_TRUE(waitUntil([&] {
            const auto now =
                AccessibleTree::named(AccessibleTree::showing(tavrin.pid()), name, "check box");
            return now && now->checked == on;
        })) << "the switch did not turn";
    }
    std::optional<bool> storedEsc() {
        const auto value = tavrin.storedSettings().value("escToCancel");
        return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
    }

    RunningApp tavrin;
    QString folder;
    bool mounted = false;
};

// A change made while the disk is full is said in the window where it was made; it is saved
// while Tavrin runs once the disk has room again, the words going then, and a quit right after
// space is freed saves it too.
TEST_F(FullSettingsOnDesktop, AChangeOnAFullDiskIsShownAndKeptOnceThereIsRoom) {
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.logHas("launch v"); }, 60000)) << tavrin.story();
    EXPECT_EQ(tavrin.runAgain().status, 0); // the running app's settings open on the shortcut tab
    ASSERT_NO_FATAL_FAILURE(fill());
    ASSERT_NO_FATAL_FAILURE(switchEsc(false));
    EXPECT_TRUE(waitUntil([&] { return saysUnsaved(); }, 10000)) << tavrin.story();
    EXPECT_NE(storedEsc(), false);

    ASSERT_NO_FATAL_FAILURE(empty());
    EXPECT_TRUE(waitUntil([&] { return storedEsc() == false && !saysUnsaved(); }, 40000))
        << "the change was not saved once there was room" << tavrin.story();

    ASSERT_NO_FATAL_FAILURE(fill());
    ASSERT_NO_FATAL_FAILURE(switchEsc(true));
    EXPECT_TRUE(waitUntil([&] { return saysUnsaved(); }, 10000)) << tavrin.story();
    ASSERT_NO_FATAL_FAILURE(empty());
    tavrin.process().terminate();
    ASSERT_TRUE(tavrin.process().waitForFinished(10000)) << tavrin.story();
    EXPECT_EQ(storedEsc(), true) << "the quit did not save the change" << tavrin.story();
}

} // namespace
