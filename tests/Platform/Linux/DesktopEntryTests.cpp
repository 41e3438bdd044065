/*
 * Checks how desktop files become entries and which entries count as listed or installed. Three
 * tests write files to a temporary folder, read them back with readDesktopEntry and compare the
 * entry's fields or its answer from listedOn. The last test asks installedDesktopEntries instead,
 * with the same ids present both through OwnApplications and in the user's folder under
 * XDG_DATA_HOME. Reading and judging are separate steps: a hidden entry or a link is still read,
 * and listedOn is what turns it down.
 */
#include "OwnApplications.h"
#include "Platform/Linux/DesktopEntry.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Platform::Linux::DesktopEntry;
using Platform::Linux::installedDesktopEntries;
using Platform::Linux::readDesktopEntry;

// Rows are raw strings, so the file holds exactly the backslashes seen here. The key file's
// escapes are undone first, then the quoting: four backslashes become two, then one. An \s is
// already a blank when the line is cut into words, so edit\sfast gives the program edit and the
// argument fast. The program is the file name without its folder, and codes such as %U leave no
// argument.
TEST(DesktopEntryTest, TheExecLineIsReadWithItsQuotingAndEscapes) {
    QTemporaryDir folder;
    const struct {
        const char* label;
        QByteArray exec;
        // Empty where a shell's script cannot be pinned to one plain command; the file still gives
        // an entry.
        QString program;
        QStringList arguments;
    } cases[] = {
        {"a quoted path with blanks", R"("/opt/My App/app" %U)", "app", {}},
        {"a backslash, written four times, and quotes inside quotes",
         R"("/opt/A\\\\B/run" --name "say \\"hi\\"" %f)",
         "run",
         {"--name", "say \"hi\""}},
        {"the key file's escape for a blank, which quoting does not keep",
         R"(/usr/bin/edit\sfast)",
         "edit",
         {"fast"}},
        {"past env and its settings",
         "env GDK_BACKEND=x11 /usr/bin/editor --new-window %F",
         "editor",
         {"--new-window"}},
        {"a plain program", "lxterminal", "lxterminal", {}},
        {"the one plain command of a shell's script, its expansions left out",
         R"(sh -c "exec /usr/bin/notes --tray \\"\\$@\\"" sh %F)",
         "notes",
         {"--tray"}},
        {"a shell through env, its options run together",
         R"(env LANG=C bash -lc "tool 'a b'")",
         "tool",
         {"a b"}},
        {"a shell's script of more than one command",
         R"(bash -c "cd /opt/app; ./run" bash %u)",
         "",
         {}},
        {"a script whose command is an expansion", R"(sh -c "\\$EDITOR notes" sh)", "", {}},
        {"a script file a shell runs",
         "bash -e /opt/app/start.sh --quiet %U",
         "start.sh",
         {"--quiet"}},
    };
    int index = 0;
    for (const auto& row : cases) {
        // A file name of its own for each row: app0.desktop, app1.desktop and so on.
        const QString path = folder.filePath(QString("app%1.desktop").arg(index++));
        writeTestFile(path, "[Desktop Entry]\nType=Application\nName=App\nExec=" + row.exec + "\n");
        const auto entry = readDesktopEntry(path);
        // ASSERT ends the test here, since the lines below dereference the entry.
        ASSERT_TRUE(entry) << row.label;
        EXPECT_EQ(entry->program, row.program) << row.label;
        EXPECT_EQ(entry->arguments, row.arguments) << row.label;
    }
}

TEST(DesktopEntryTest, OnlyTheDesktopEntryGroupIsRead) {
    QTemporaryDir folder;
    const QString path = folder.filePath("org.example.Writer.desktop");
    // The action group comes first and has a Name and Categories of its own, which would show up
    // in the entry if groups were mixed. The blanks around the equals sign in "Name = Writer" are
    // not part of the value, and the semicolon that ends Categories adds no empty third item.
    writeTestFile(path, "# A word processor\n"
                        "[Desktop Action new]\nName=New Document\nCategories=Game;\n\n"
                        "[Desktop Entry]\nType=Application\nName = Writer\n"
                        "Icon=org.example.Writer\nStartupWMClass=writer-main\n"
                        "Categories=Office;WordProcessor;\nExec=writer %U\n");
    const auto entry = readDesktopEntry(path);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, "org.example.Writer");
    EXPECT_EQ(entry->path, path);
    EXPECT_EQ(entry->name, "Writer");
    EXPECT_EQ(entry->icon, "org.example.Writer");
    EXPECT_EQ(entry->startupWMClass, "writer-main");
    EXPECT_EQ(entry->categories, (QStringList{"Office", "WordProcessor"}));

    // No entry comes from a file that lacks the main group, nor from one that does not exist.
    writeTestFile(folder.filePath("action.desktop"), "[Desktop Action new]\nName=New\n");
    EXPECT_FALSE(readDesktopEntry(folder.filePath("action.desktop")));
    EXPECT_FALSE(readDesktopEntry(folder.filePath("missing.desktop")));
}

TEST(DesktopEntryTest, AMenuListsAnApplicationMeantForItsDesktop) {
    QTemporaryDir folder;
    const struct {
        const char* label;
        QByteArray lines;
        // The names the running desktop goes by, possibly several: with ubuntu and XFCE, a
        // NotShowIn of XFCE alone is enough to keep the entry out. An empty list matches no
        // OnlyShowIn.
        QStringList desktops;
        bool listed;
    } cases[] = {
        {"an application", "", {"XFCE"}, true},
        {"kept off menus", "NoDisplay=true\n", {"XFCE"}, false},
        {"deleted", "Hidden=true\n", {"XFCE"}, false},
        {"only on this desktop", "OnlyShowIn=LXDE;XFCE;\n", {"XFCE"}, true},
        {"only on another desktop", "OnlyShowIn=GNOME;\n", {"XFCE"}, false},
        {"only on a desktop, none named", "OnlyShowIn=GNOME;\n", {}, false},
        {"not on this desktop", "NotShowIn=XFCE;\n", {"ubuntu", "XFCE"}, false},
        {"not on another desktop", "NotShowIn=KDE;\n", {"XFCE"}, true},
        {"a link", "Type=Link\n", {"XFCE"}, false},
    };
    int index = 0;
    for (const auto& row : cases) {
        const QString path = folder.filePath(QString("app%1.desktop").arg(index++));
        // The link row brings its own Type, so the usual one is left out to keep a single Type key
        // in the file.
        const QByteArray type = row.lines.startsWith("Type=") ? "" : "Type=Application\n";
        writeTestFile(path, "[Desktop Entry]\n" + type + "Name=App\nExec=app\n" + row.lines);
        const auto entry = readDesktopEntry(path);
        ASSERT_TRUE(entry) << row.label;
        EXPECT_EQ(entry->listedOn(row.desktops), row.listed) << row.label;
    }
}

// The user's desktop file of an id stands in for the system's, and one that deletes the
// application (Hidden) leaves it uninstalled.
TEST(DesktopEntryTest, TheUsersDesktopFileOfAnIdWins) {
    const OwnApplications system;
    // The path is built from the variable alone, so XDG_DATA_HOME has to be set when the test
    // runs.
    const QString user = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
    const QStringList ids{"org.example.Kept", "org.example.Deleted", "org.example.Renamed"};
    for (const QString& id : ids)
        system.install(id, QByteArray("[Desktop Entry]\nType=Application\nName=System\nExec=") +
                               id.toUtf8() + "\n");
    // Hidden=true is enough to mask the installed file of the same id; no Type, Name or Exec is
    // needed.
    writeTestFile(user + "/org.example.Deleted.desktop", "[Desktop Entry]\nHidden=true\n");
    writeTestFile(user + "/org.example.Renamed.desktop",
                  "[Desktop Entry]\nType=Application\nName=Mine\nExec=renamed\n");

    // Other entries may be installed too, so only the three ids are kept. Sorting makes the
    // comparison independent of the search order, and a list rather than a set lets an id reported
    // twice fail the test.
    QStringList found;
    for (const DesktopEntry& entry : installedDesktopEntries())
        if (ids.contains(entry.id))
            found << entry.id + " " + entry.name;
    found.sort();
    EXPECT_EQ(found, (QStringList{"org.example.Kept System", "org.example.Renamed Mine"}));
    // The check above is an EXPECT, which does not end the test, so these files are removed even
    // after a mismatch and do not reach later tests.
    QFile::remove(user + "/org.example.Deleted.desktop");
    QFile::remove(user + "/org.example.Renamed.desktop");
}

} // namespace
