/*
 * Drives an app bundle's move to its current name on a simulated desktop, with real folders under
 * the home folder. plannedTarget decides whether a bundle may move and where; renameIfNeeded acts
 * on it by moving the folder, storing the open-at-login state under renameReRegisterLogin,
 * scheduling a reopen and terminating. finishIfNeeded is the other half, run after the reopen: it
 * takes that stored value and registers the login item again. Application, login items, defaults
 * and log are process-wide, so the fixture resets the first three around the tests and reads the
 * log as a file.
 */
#include "App/AppRename.h"
#include "Install.h"
#include "Platform/Linux/LinuxApplication.h"
#include "Platform/Log.h"
#include "Platform/SettingsStore.h"
#include "Platform/Sim/SimApplication.h"
#include "Platform/Sim/SimLoginItems.h"
#include "QtPrinters.h"
#include "Runtime/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// A bundle on disk in the user's Applications folder (or another folder), run on the simulated
// desktop with a login-item registration of its own.
class AppRenameTest : public ::testing::Test {
protected:
    // Observers for the tests to inspect: setApplication takes over a unique_ptr, so app must not
    // be used once TearDown has replaced the application.
    Platform::Sim::SimApplication* app = nullptr;
    Platform::Sim::SimLoginItems* login = nullptr;
    QString applications = Runtime::Paths::homeFolder() + "/Applications";

    void SetUp() override {
        Platform::resetDefaultsRegistry();
        app = install<Platform::Sim::SimApplication>(Platform::setApplication);
        login = install<Platform::Sim::SimLoginItems>(Platform::setLoginItems);
        // Cleared before as well as after, because a Tavrin.app left by an aborted run would count
        // as an existing target and block the rename.
        clearFolders();
        Log::flush();
    }
    void TearDown() override {
        clearFolders();
        Platform::setApplication(nullptr);
        Platform::setLoginItems(nullptr);
    }

    void clearFolders() {
        QDir(applications).removeRecursively();
        QDir(Runtime::Paths::homeFolder() + "/Downloads").removeRecursively();
    }

    void bundleAt(const QString& path) {
        QDir().mkpath(path);
        app->bundle = path;
    }

    // Returns the whole log so far, not just the latest lines, so proving that nothing was logged
    // takes two readings compared.
    QString logged() {
        Log::flush();
        QFile file(Log::url());
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }
};

TEST_F(AppRenameTest, PlanTable) {
    struct Case {
        QString folder;
        QString name;
        bool targetExists;
        bool expectsTarget;
        QString why;
    };
    const QString home = applications;
    const Case cases[]{
        {home, "Corvane.app", false, true, "former name in the user's Applications"},
        {home, "Wispen 2.app", false, true, "a name that merely contains a former name"},
        {home, "Tavrin.app", false, false, "already the current name"},
        {Runtime::Paths::homeFolder() + "/Downloads", "Corvane.app", false, false,
         "outside an Applications folder"},
        {home + "/AppTranslocation/X", "Corvane.app", false, false, "translocated"},
        {home, "Corvane.app", true, false, "the target exists"},
        {home, "Corvane", false, false, "not a bundle"},
        {home, "corvane.app", false, false, "the former name in other letters"},
    };
    // Each row starts from empty folders. Otherwise the Tavrin.app made by the third row would
    // still exist for the rows after it, and they would stay put for the wrong reason.
    for (const auto& c : cases) {
        clearFolders();
        bundleAt(c.folder + "/" + c.name);
        if (c.targetExists)
            QDir().mkpath(c.folder + "/Tavrin.app");
        const auto target = AppRename::plannedTarget(false);
        EXPECT_EQ(target.has_value(), c.expectsTarget) << c.why.toStdString();
        if (target) {
            EXPECT_EQ(*target, c.folder + "/Tavrin.app");
        }
    }
}

TEST_F(AppRenameTest, NoBundleNameMeansNoRename) {
    bundleAt(applications + "/Corvane.app");
    // The new name is read from the bundle's own CFBundleName, so a bundle that would otherwise
    // move has no target without it.
    app->info.remove("CFBundleName");
    EXPECT_EQ(AppRename::plannedTarget(false), std::nullopt);
}

TEST_F(AppRenameTest, StayingPutIsLoggedOnlyWhenTheUserCanAct) {
    bundleAt(applications + "/Corvane.app");
    QDir().mkpath(applications + "/Tavrin.app");
    EXPECT_FALSE(AppRename::renameIfNeeded());
    EXPECT_TRUE(logged().contains("rename: Tavrin.app already exists, staying Corvane.app"));

    bundleAt(Runtime::Paths::homeFolder() + "/Downloads/Corvane.app");
    // Read after the bundle is in place and just before the call, so any line the call adds shows
    // up as a difference.
    const QString before = logged();
    EXPECT_FALSE(AppRename::renameIfNeeded());
    EXPECT_EQ(logged(), before);
}

TEST_F(AppRenameTest, MoveStoresTheLoginStateReopensAndTerminates) {
    // The fixture's setup runs once for both passes, so folders, defaults and counters are reset
    // here; the exact counts below depend on it.
    for (const bool openAtLogin : {false, true}) {
        clearFolders();
        Platform::resetDefaultsRegistry();
        bundleAt(applications + "/Corvane.app");
        login->registered = openAtLogin;
        app->processes.clear();
        app->terminations = 0;

        EXPECT_TRUE(AppRename::renameIfNeeded());
        EXPECT_FALSE(QFileInfo::exists(applications + "/Corvane.app"));
        EXPECT_TRUE(QFileInfo::exists(applications + "/Tavrin.app"));
        // The value is stored for false too: a present key marks a finished move, and its value
        // says whether to register again.
        EXPECT_EQ(Platform::standardDefaults()->object("renameReRegisterLogin"), openAtLogin);
        EXPECT_TRUE(logged().contains(QString("rename: Corvane.app is now Tavrin.app, reopening "
                                              "(open at login was ") +
                                      (openAtLogin ? "on)" : "off)")));
        ASSERT_EQ(app->processes.size(), 1);
        // The path is passed as $0 instead of being pasted into the script, so the shell does not
        // parse spaces or quotes in it. The sleep puts the open after the terminate request.
        EXPECT_EQ(app->processes[0], (QStringList{"/bin/sh", "-c", "sleep 1; /usr/bin/open \"$0\"",
                                                  applications + "/Tavrin.app"}));
        EXPECT_EQ(app->terminations, 1);
    }
}

TEST_F(AppRenameTest, AFailedMoveIsLoggedAndTheLaunchGoesOnWithNothingStored) {
    QDir().mkpath(applications);
    app->bundle = applications + "/Corvane.app"; // planned, but not there to move
    EXPECT_FALSE(AppRename::renameIfNeeded());
    EXPECT_TRUE(logged().contains(
        "rename: couldn't move Corvane.app to Tavrin.app: No such file or directory"));
    // A key left here would make a later finishIfNeeded register a login item for a move that did
    // not happen.
    EXPECT_FALSE(Platform::standardDefaults()->has("renameReRegisterLogin"));
    EXPECT_TRUE(app->processes.isEmpty());
    EXPECT_EQ(app->terminations, 0);
}

TEST_F(AppRenameTest, AReopenThatCannotStartIsLoggedAndTheAppStillQuits) {
    bundleAt(applications + "/Corvane.app");
    app->processError = "no shell";
    // Still true: the bundle has already moved by the time the shell fails to start, so the old
    // path is gone.
    EXPECT_TRUE(AppRename::renameIfNeeded());
    EXPECT_TRUE(logged().contains("rename: couldn't schedule the reopen: no shell"));
    EXPECT_EQ(app->terminations, 1);
}

TEST_F(AppRenameTest, FinishReRegistersOnlyAfterARenameThatWasOpenAtLogin) {
    app->bundle = applications + "/Tavrin.app";
    AppRename::finishIfNeeded();
    EXPECT_EQ(login->registrations, 0);

    // A stored false is consumed without registering, so the key is gone in both cases.
    Platform::standardDefaults()->set("renameReRegisterLogin", false);
    AppRename::finishIfNeeded();
    EXPECT_EQ(login->registrations, 0);
    EXPECT_FALSE(Platform::standardDefaults()->has("renameReRegisterLogin"));

    Platform::standardDefaults()->set("renameReRegisterLogin", true);
    AppRename::finishIfNeeded();
    EXPECT_EQ(login->unregistrations, 1);
    EXPECT_EQ(login->registrations, 1);
    EXPECT_TRUE(login->registered);
    EXPECT_TRUE(logged().contains("rename: open at login now points at Tavrin.app"));
    EXPECT_FALSE(Platform::standardDefaults()->has("renameReRegisterLogin"));
}

TEST_F(AppRenameTest, AFailedReRegistrationIsLoggedAndNotRetried) {
    Platform::standardDefaults()->set("renameReRegisterLogin", true);
    login->failure = "denied";
    AppRename::finishIfNeeded();
    EXPECT_TRUE(logged().contains("rename: couldn't turn open at login back on: denied"));
    // The key is dropped even on failure, which limits this to one attempt per rename.
    EXPECT_FALSE(Platform::standardDefaults()->has("renameReRegisterLogin"));
}

TEST(AppRenameOnLinux, AnInstallWithoutABundleIsNeverRenamed) {
    // This test has no fixture, so it installs the application and takes it away itself.
    Platform::setApplication(std::make_unique<Platform::Linux::LinuxApplication>());
    EXPECT_FALSE(Platform::application().bundlePath().endsWith(".app"));
    EXPECT_EQ(AppRename::plannedTarget(true), std::nullopt);
    Platform::setApplication(nullptr);
}

} // namespace
