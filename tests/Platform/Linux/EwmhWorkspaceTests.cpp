#include "Platform/Linux/EwmhWorkspace.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(WindowlessApplicationsTest, ProcessesNamedByADesktopFileAreListedOnce) {
    const QString applications =
        QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    // Two entries run the editor; the settings one, read first, only with its argument.
    const QStringList files{"steam", "net.lutris.Lutris", "a.editor-settings", "b.editor"};
    writeTestFile(applications + "/steam.desktop",
                  "[Desktop Entry]\nName=Steam\nExec=/usr/games/steam %U\nCategories=Game;\n");
    writeTestFile(applications + "/net.lutris.Lutris.desktop",
                  "[Desktop Entry]\nName=Lutris\nExec=env LUTRIS_X=1 lutris %U\n");
    writeTestFile(applications + "/a.editor-settings.desktop",
                  "[Desktop Entry]\nName=Editor Settings\nExec=editor --preferences\n");
    writeTestFile(applications + "/b.editor.desktop",
                  "[Desktop Entry]\nName=Editor\nExec=editor %U\n");
    QTemporaryDir proc;
    const auto fake = [&](pid_t pid, const QByteArray& comm, const QByteArray& cmdline = {}) {
        writeTestFile(QString("%1/%2/comm").arg(proc.path()).arg(pid), comm + "\n");
        if (!cmdline.isEmpty())
            writeTestFile(QString("%1/%2/cmdline").arg(proc.path()).arg(pid), cmdline);
    };
    fake(300, "steam");
    fake(301, "steam");
    fake(302, "bash");
    fake(303, "lutris");
    fake(304, "steam");
    fake(305, "editor", QByteArray("editor\0notes.txt\0", 17));
    fake(306, "editor", QByteArray("/usr/bin/editor\0--preferences\0", 30));
    const auto apps = Platform::Linux::windowlessApplications(proc.path(), {300});
    ASSERT_EQ(apps.size(), 4u);
    EXPECT_EQ(apps[0].bundleIdentifier, "steam");
    EXPECT_EQ(apps[0].processIdentifier, 301);
    EXPECT_EQ(apps[0].localizedName, "Steam");
    EXPECT_EQ(apps[0].bundlePath, applications + "/steam.desktop");
    EXPECT_EQ(apps[0].activationPolicy, Platform::RunningApplication::ActivationPolicy::accessory);
    EXPECT_EQ(apps[1].bundleIdentifier, "net.lutris.Lutris");
    EXPECT_EQ(apps[1].processIdentifier, 303);
    EXPECT_EQ(apps[2].bundleIdentifier, "b.editor");
    EXPECT_EQ(apps[2].processIdentifier, 305);
    EXPECT_EQ(apps[3].bundleIdentifier, "a.editor-settings");
    EXPECT_EQ(apps[3].processIdentifier, 306);
    for (const QString& file : files)
        QFile::remove(applications + "/" + file + ".desktop");
}

// The program of a desktop file is its Exec line's first word as the desktop-entry format quotes
// it, blanks and all.
TEST(WindowlessApplicationsTest, AProgramWhosePathHasBlanksIsKnownByItsFileName) {
    const QString desktopFile =
        QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) +
        "/org.example.MyApp.desktop";
    const auto removed = qScopeGuard([&] { QFile::remove(desktopFile); });
    writeTestFile(desktopFile, "[Desktop Entry]\nType=Application\nName=My App\n"
                               "Exec=\"/opt/My App/my-app\" --tray %U\n");
    QTemporaryDir proc;
    writeTestFile(proc.filePath("400/comm"), "my-app\n");
    writeTestFile(proc.filePath("400/cmdline"), QByteArray("/opt/My App/my-app\0--tray\0", 26));
    const auto apps = Platform::Linux::windowlessApplications(proc.path(), {});
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].bundleIdentifier, "org.example.MyApp");
    EXPECT_EQ(apps[0].localizedName, "My App");
}

} // namespace
