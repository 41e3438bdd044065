#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace Platform::Linux {

// What the "Desktop Entry" group of an application's desktop file says, read by GLib's key-file
// parser, so escapes, lists and names in the user's language read as the desktop-entry format
// has them.
struct DesktopEntry {
    // The desktop-file id: the file's name without ".desktop".
    QString id;
    // The desktop file itself.
    QString path;
    QString type;
    // In the user's language where the file has it.
    QString name;
    // A theme icon's name or an image file.
    QString icon;
    QString startupWMClass;
    // The "Exec" line with the key-file escapes undone; its quoting is `execWords`'.
    QString exec;
    // The file name of the program the "Exec" line runs, past any "env VAR=value" prefix and
    // through a shell to the command it runs (none when the shell runs more than one plain
    // command), and the arguments it always gives it (its field codes and a shell's expansions
    // left out).
    QString program;
    QStringList arguments;
    QStringList categories;
    // The program runs in a terminal: its windows are the terminal's.
    bool terminal = false;
    bool noDisplay = false;
    // The file deletes the application of this id, as a user's file over the system's does.
    bool hidden = false;
    QStringList onlyShowIn;
    QStringList notShowIn;

    // Whether an application menu on the desktops named (as XDG_CURRENT_DESKTOP names them) lists
    // it.
    bool listedOn(const QStringList& desktops) const;
};

// The entry of a desktop file; nothing when the file cannot be read or has no "Desktop Entry"
// group.
std::optional<DesktopEntry> readDesktopEntry(const QString& path);

// The desktop files of the XDG application folders, one per id: the first folder's (the user's)
// wins, and one it deletes (Hidden) is left out. Read again when a folder changes.
const std::vector<DesktopEntry>& installedDesktopEntries();

// The desktops the session names in XDG_CURRENT_DESKTOP.
QStringList currentDesktops();

// The words of an "Exec" line: blanks separate them outside double quotes; inside, a backslash
// keeps the next character as it is.
QStringList execWords(const QString& exec);

} // namespace Platform::Linux
