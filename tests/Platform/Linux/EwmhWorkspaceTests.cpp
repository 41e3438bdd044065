#include "OwnApplications.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A process as /proc under `root` shows it: its name and, when given, its command line.
void fakeProcess(const QTemporaryDir& root, pid_t pid, const QByteArray& comm,
                 const QByteArray& cmdline = {}) {
    writeTestFile(QString("%1/%2/comm").arg(root.path()).arg(pid), comm + "\n");
    if (!cmdline.isEmpty())
        writeTestFile(QString("%1/%2/cmdline").arg(root.path()).arg(pid), cmdline);
}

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
    fakeProcess(proc, 300, "steam");
    fakeProcess(proc, 301, "steam");
    fakeProcess(proc, 302, "bash");
    fakeProcess(proc, 303, "lutris");
    fakeProcess(proc, 304, "steam");
    fakeProcess(proc, 305, "editor", QByteArray("editor\0notes.txt\0", 17));
    fakeProcess(proc, 306, "editor", QByteArray("/usr/bin/editor\0--preferences\0", 30));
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

// A desktop entry that starts a shell runs the command of the shell's script: the user's own
// shells are no application, and an entry whose script is more than one command (Debian's
// emacsclient-mail) names no process at all.
TEST(WindowlessApplicationsTest, AShellIsKnownByTheCommandItRuns) {
    const OwnApplications installed;
    installed.install("emacsclient-mail",
                      R"([Desktop Entry]
Type=Application
Name=Emacs (Mail, Client)
Exec=bash -c "u=\\${1//\\\\\\\\/\\\\\\\\\\\\\\\\}; u=\\${u//\\\\\\"/\\\\\\\\\\\\\\"}; exec emacsclient --alternate-editor= --display=\\"\\$DISPLAY\\" --eval \\"(message-mailto \\\\\\"\\$u\\\\\\")\\"" bash %u
)");
    installed.install("org.example.Notes", R"([Desktop Entry]
Type=Application
Name=Notes
Exec=env LANG=C sh -c "exec notes --tray \\"\\$@\\"" sh %F
)");
    QTemporaryDir proc;
    fakeProcess(proc, 800, "bash", QByteArray("bash\0", 5));
    fakeProcess(proc, 801, "sh", QByteArray("sh\0-c\0sleep 9\0", 14));
    fakeProcess(proc, 802, "bash", QByteArray("bash\0-c\0u=x; exec emacsclient\0bash\0", 35));
    fakeProcess(proc, 803, "notes", QByteArray("notes\0--tray\0", 13));
    const auto apps = Platform::Linux::windowlessApplications(proc.path(), {});
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].bundleIdentifier, "org.example.Notes");
    EXPECT_EQ(apps[0].processIdentifier, 803);
}

// A window is known by its GTK application id or its class, else by the program its process
// runs, as a desktop entry's Exec line names it (st's class is "st-256color"), or by the script
// an interpreter runs, which an entry names as its program. A program that runs in a terminal
// shows no window of its own, and an interpreter names only the entry whose script it runs.
TEST(WindowDesktopEntryTest, AWindowIsKnownByItsClassOrByItsProgram) {
    const OwnApplications installed;
    QTemporaryDir scripts;
    const QString scribble = scripts.filePath("scribble");
    writeTestFile(scribble, "#!/usr/bin/python3\n");
    writeTestFile(scripts.filePath("jotter"), "#!/usr/bin/python3\n");
    installed.install("org.example.Scribble",
                      ("[Desktop Entry]\nType=Application\nName=Scribble\nExec=" + scribble +
                       " %F\nCategories=Development;\n")
                          .toUtf8());
    installed.install("org.example.Jotter", "[Desktop Entry]\nType=Application\nName=Jotter\n"
                                            "Exec=jotter\n");
    installed.install("st", "[Desktop Entry]\nType=Application\nName=st\nExec=st\n"
                            "Categories=System;TerminalEmulator;\n");
    installed.install("org.example.Viewer", "[Desktop Entry]\nType=Application\nName=Viewer\n"
                                            "Exec=viewer %U\nStartupWMClass=ViewerMain\n");
    installed.install("python3.11", "[Desktop Entry]\nType=Application\nName=Python\n"
                                    "Exec=/usr/bin/python3.11\nTerminal=true\n");
    installed.install("org.example.Tool", "[Desktop Entry]\nType=Application\nName=Tool\n"
                                          "Exec=python3 /usr/share/tool/tool.py\n");
    QTemporaryDir proc;
    fakeProcess(proc, 700, "st", QByteArray("st\0-e\0bash\0", 11));
    fakeProcess(proc, 701, "python3.11", QByteArray("/usr/bin/python3.11\0game.py\0", 28));
    fakeProcess(proc, 702, "python3", QByteArray("python3\0other.py\0", 17));
    fakeProcess(proc, 703, "python3", QByteArray("python3\0/usr/share/tool/tool.py\0", 32));
    fakeProcess(proc, 704, "python3",
                QByteArray("python3\0", 8) + scribble.toUtf8() + QByteArray("\0notes.txt\0", 11));
    fakeProcess(proc, 705, "python3", QByteArray("python3\0-u\0jotter\0", 18));
    fakeProcess(proc, 706, "python3", QByteArray("python3\0-c\0import jotter\0", 25));
    for (const char* pid : {"705", "706"})
        ASSERT_TRUE(QFile::link(scripts.path(), proc.filePath(QString(pid) + "/cwd")));
    const struct {
        const char* label;
        QString wmClass;
        pid_t pid;
        QString expected; // the entry's id, or empty for none
    } cases[] = {
        {"by its program alone", "st-256color", 700, "st"},
        {"by its class", "ViewerMain", 702, "org.example.Viewer"},
        {"a program that runs in a terminal", "Tk", 701, ""},
        {"an interpreter running another script", "Tk", 702, ""},
        {"an interpreter running the entry's script", "Tk", 703, "org.example.Tool"},
        {"an interpreter running the entry's program by its path", "Tk", 704,
         "org.example.Scribble"},
        {"an interpreter running the entry's program from its folder", "Tk", 705,
         "org.example.Jotter"},
        {"an interpreter running a command that names no file", "Tk", 706, ""},
        {"no process", "st-256color", 0, ""},
    };
    for (const auto& row : cases) {
        const auto entry = Platform::Linux::findDesktopEntry({}, row.wmClass, row.wmClass.toLower(),
                                                             proc.path(), row.pid);
        EXPECT_EQ(entry ? entry->id : QString(), row.expected) << row.label;
    }
}

} // namespace
