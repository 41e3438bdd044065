/*
 * Tries the window manager's application list, the process table and the desktop file lookup
 * against a real mousepad process. The fixture installs these as the process-wide services and
 * records each workspace notification, while the tests start or kill the editor and poll until the
 * change shows. One test follows the editor from launch to quit; the other files it under games
 * and watches the guard's reason come and go.
 */
#include "App/ProgramServices.h"
#include "DesktopSupport.h"
#include "Dictation/GameGuard.h"
#include "Install.h"
#include "Model/Preferences.h"
#include "Platform/Linux/DesktopFileBundleInfo.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "Platform/Linux/ProcFsProcesses.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimThermal.h"
#include "QtPrinters.h"
#include "Runtime/RealScheduler.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace Platform;
using namespace DesktopSupport;
using Notification = Workspace::Notification;

// Applications take their time to appear in and leave the window manager's lists.
constexpr int listDeadline = 15000;

// The running applications and their notifications from the real window manager, and the game
// guard deciding on them.
class WorkspaceOnDesktop : public ::testing::Test {
protected:
    // The services go in before the observer, because addObserver is called on the workspace just
    // installed. Thermal state is simulated, so the machine's real heat plays no part.
    void SetUp() override {
        if (!onTestDesktop())
            GTEST_SKIP() << "needs the test desktop";
        Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
        setWorkspace(std::make_unique<Linux::EwmhWorkspace>());
        setProcesses(std::make_unique<Linux::ProcFsProcesses>());
        setBundleInfo(std::make_unique<Linux::DesktopFileBundleInfo>());
        install<Sim::SimThermal>(setThermal);
        observer = workspace().addObserver([this](Notification n) { heard.push_back(n); });
    }
    // GoogleTest runs this even after a skip in SetUp, when no observer was added, hence the same
    // condition again. The observer goes before its workspace does.
    void TearDown() override {
        if (!onTestDesktop())
            return;
        workspace().removeObserver(observer);
        if (editor) {
            editor->kill();
            editor->waitForFinished(3000);
        }
        // Left behind, this entry would give the editor its game name in other tests and later
        // runs.
        QFile::remove(shadowEntry());
        setThermal(nullptr);
        setBundleInfo(nullptr);
        setProcesses(nullptr);
        setWorkspace(nullptr);
        Runtime::setScheduler(nullptr);
    }

    // A desktop file of the user's that names the editor and files it under games.
    static QString shadowEntry() {
        // The user's applications directory comes before the system's, so a file of the same name
        // there hides the installed entry.
        return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) +
               "/org.xfce.mousepad.desktop";
    }

    pid_t startEditor() {
        editor = std::make_unique<QProcess>();
        return startWithHome(*editor, "mousepad", {}, home.path());
    }

    static std::optional<RunningApplication> running(pid_t pid) {
        for (const auto& app : workspace().runningApplications())
            if (app.processIdentifier == pid)
                return app;
        return std::nullopt;
    }

    // The list is not cleared during a test and a notification names no application, so this tells
    // whether one of that kind came since SetUp.
    bool heardOf(Notification notification) const {
        return std::find(heard.begin(), heard.end(), notification) != heard.end();
    }

    QTemporaryDir home;
    std::unique_ptr<QProcess> editor;
    int observer = 0;
    std::vector<Notification> heard;
};

TEST_F(WorkspaceOnDesktop, AnEditorIsListedFromItsLaunchToItsQuit) {
    const pid_t pid = startEditor();
    ASSERT_NE(pid, 0);
    // Listed by its process from the start, then by its window once that is mapped.
    ASSERT_TRUE(waitUntil([&] { return running(pid).has_value(); }, listDeadline));
    const auto windowed = [&] {
        const auto app = running(pid);
        return app && app->activationPolicy == RunningApplication::ActivationPolicy::regular;
    };
    ASSERT_TRUE(waitUntil(windowed, listDeadline));
    EXPECT_TRUE(
        waitUntil([&] { return heardOf(Notification::didLaunchApplication); }, listDeadline));
    // Taken again once the window is there; a description from the process stage could differ.
    const auto app = *running(pid);
    EXPECT_EQ(app.bundleIdentifier, "org.xfce.mousepad");
    EXPECT_EQ(app.localizedName, "Mousepad");
    EXPECT_EQ(app.activationPolicy, RunningApplication::ActivationPolicy::regular);
    EXPECT_TRUE(app.bundlePath && app.bundlePath->endsWith("/org.xfce.mousepad.desktop"));
    EXPECT_TRUE(app.executablePath && app.executablePath->endsWith("/mousepad"));
    editor->kill();
    editor->waitForFinished(3000);
    EXPECT_TRUE(
        waitUntil([&] { return heardOf(Notification::didTerminateApplication); }, listDeadline));
    // Not polled: by the time the notice is heard, the list must already have dropped the process.
    EXPECT_FALSE(running(pid));
}

TEST_F(WorkspaceOnDesktop, TheGuardPausesForAnApplicationFiledUnderGames) {
    QDir().mkpath(QFileInfo(shadowEntry()).absolutePath());
    QFile entry(shadowEntry());
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write(
        "[Desktop Entry]\nName=Pad Quest\nExec=mousepad %F\nCategories=Game;RolePlaying;\n");
    // Closing writes the buffered text out, before the guard starts and the editor is launched.
    entry.close();
    Preferences prefs(std::make_shared<Sim::MemorySettingsStore>());
    GameGuard guard(ProgramServices::gameGuard(), prefs);
    std::vector<GameGuard::Reason> changes;
    guard.onChange = [&](const GameGuard::Reason& reason) {
        changes.push_back(reason);
    };
    guard.start();
    EXPECT_EQ(guard.reason(), std::nullopt);
    ASSERT_NE(startEditor(), 0);
    EXPECT_TRUE(waitUntil([&] { return guard.reason() == "Pad Quest"; }, listDeadline));
    editor->kill();
    editor->waitForFinished(3000);
    EXPECT_TRUE(waitUntil([&] { return !guard.reason(); }, listDeadline));
    // Exactly two changes: a repeated report of the same reason would fail here.
    EXPECT_EQ(changes, (std::vector<GameGuard::Reason>{"Pad Quest", std::nullopt}));
}

} // namespace
