/*
 * Reads desktop entry files and works out which program each one really starts.
 * installedDesktopEntries goes through the application folders and calls readDesktopEntry for each
 * file, which copies the keys and then has readExec follow the Exec line: execWords splits it,
 * commandOf strips env and settings, and shellCommand and plainCommand look inside a shell's
 * script. A command that cannot be told leaves the program empty but keeps the entry. The list is
 * held in static storage and read again when the folders or their modification times change.
 */
#include "Platform/Linux/DesktopEntry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <glib.h>
#include <memory>

namespace Platform::Linux {

namespace {

const char* const group = "Desktop Entry";

struct KeyFileFree {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileFree>;

// GLib answers null for a key that is not there; it reads as an empty string here, and g_free
// accepts null.
QString takeString(gchar* value) {
    const QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

QString stringOf(GKeyFile* file, const char* key) {
    return takeString(g_key_file_get_string(file, group, key, nullptr));
}

QString localeStringOf(GKeyFile* file, const char* key) {
    return takeString(g_key_file_get_locale_string(file, group, key, nullptr, nullptr));
}

// For a missing key count stays 0 and values is null, which g_strfreev accepts, so the list comes
// out empty.
QStringList listOf(GKeyFile* file, const char* key) {
    gsize count = 0;
    gchar** values = g_key_file_get_string_list(file, group, key, &count, nullptr);
    QStringList list;
    for (gsize i = 0; i < count; ++i)
        if (values[i][0] != '\0')
            list << QString::fromUtf8(values[i]);
    g_strfreev(values);
    return list;
}

bool booleanOf(GKeyFile* file, const char* key) {
    return g_key_file_get_boolean(file, group, key, nullptr);
}

// Without a slash lastIndexOf gives -1, so mid(0) returns the whole name.
QString fileName(const QString& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

// Shells, which run the command of their "-c" script or the script file they are given.
bool isShell(const QString& program) {
    static const QSet<QString> shells{"sh",   "bash", "dash", "zsh", "ksh",
                                      "mksh", "fish", "csh",  "tcsh"};
    return shells.contains(program);
}

bool isExpansion(const QString& word) {
    return word.contains('$') || word.contains('`');
}

// The words of a shell script that is one plain command, its quotes undone; nothing when it is
// more (a list, a pipe, a redirection, a compound command) or its command is an expansion.
// Arguments that are expansions are left out: what they hold is not in the entry.
std::optional<QStringList> plainCommand(const QString& script) {
    static const QSet<QString> keywords{"if",    "then", "else", "elif", "fi",   "for", "while",
                                        "until", "do",   "done", "case", "esac", "{",   "!"};
    QStringList words;
    QString word;
    // Kept apart from word being empty, so that a quoted empty argument ('') still counts as a
    // word.
    bool inWord = false;
    QChar quote;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (!quote.isNull() && c == quote) {
            quote = QChar();
        } else if (quote == '\'') {
            // Comes before the backslash case because inside single quotes a backslash is an
            // ordinary character.
            word += c;
        } else if (c == '\\' && i + 1 < script.size()) {
            word += script[++i];
            inWord = true;
        } else if (quote.isNull() && (c == '\'' || c == '"')) {
            quote = c;
            inWord = true;
        } else if (quote.isNull() && (c == ' ' || c == '\t')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else if (quote.isNull() && QStringLiteral(";&|<>()\n").contains(c)) {
            // An unquoted operator or line break means more than one plain command; inside quotes
            // the same characters reach the last branch and are kept as text.
            return std::nullopt;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    // exec only replaces the shell with the command after it. The script exec foo "a b" $HOME
    // splits into four words, loses exec here and $HOME below, and gives foo and "a b".
    if (!words.isEmpty() && words.first() == QLatin1String("exec"))
        words.removeFirst();
    if (words.isEmpty() || isExpansion(words.first()) || keywords.contains(words.first()))
        return std::nullopt;
    // Starts past the command itself, which the check above has shown to be present and no
    // expansion.
    words.erase(std::remove_if(words.begin() + 1, words.end(), isExpansion), words.end());
    return words;
}

// The command a shell's words run: the "-c" script when it is one plain command, else the script
// file with its arguments.
std::optional<QStringList> shellCommand(const QStringList& options) {
    bool script = false;
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QString& word = options[i];
        // Options may be joined: for -lc "foo --bar" the c in lc sets script, and the next word is
        // then split by plainCommand into foo and --bar.
        if (word.size() > 1 && word.startsWith('-') && word != QLatin1String("--")) {
            script = script || word.mid(1).contains('c');
            continue;
        }
        if (script)
            return plainCommand(word);
        return options.mid(i + (word == QLatin1String("--") ? 1 : 0));
    }
    // Options alone name no command, as with a shell opened for typing.
    return std::nullopt;
}

// The command an "Exec" line runs, past "env" and its VAR=value settings and through a shell to
// the command it runs; nothing when a shell runs more than one plain command.
std::optional<QStringList> commandOf(QStringList words) {
    // Each round either returns or unwraps one shell, so up to three nested shells are followed
    // and a fourth gives nothing. With env A=1 sh -c "exec foo -x", the first round drops env and
    // A=1 and unwraps sh, and the second returns foo and -x.
    for (int shells = 0; shells < 4; ++shells) {
        while (!words.isEmpty() &&
               (fileName(words.first()) == QLatin1String("env") || words.first().contains('=')))
            words.removeFirst();
        // Also reached with no words left, for instance when only settings stood on the line or
        // shellCommand returned an empty list after a lone "--".
        if (words.isEmpty() || !isShell(fileName(words.first())))
            return words.isEmpty() ? std::nullopt : std::optional(words);
        const auto command = shellCommand(words.mid(1));
        if (!command)
            return std::nullopt;
        words = *command;
    }
    return std::nullopt;
}

// An entry that starts a shell is known by the command the shell runs, or by no program when that
// is not one plain command: every shell the user runs would otherwise pass for the application.
void readExec(DesktopEntry& entry) {
    const auto command = commandOf(execWords(entry.exec));
    if (!command)
        return;
    entry.program = fileName(command->first());
    // Words that begin with % are field codes, which a launcher replaces with files or addresses:
    // foo --new %U keeps only --new as an argument.
    for (const QString& word : command->mid(1))
        if (!word.startsWith('%'))
            entry.arguments.append(word);
}

bool meets(const QStringList& named, const QStringList& desktops) {
    return std::any_of(desktops.begin(), desktops.end(),
                       [&](const QString& desktop) { return named.contains(desktop); });
}

} // namespace

bool DesktopEntry::listedOn(const QStringList& desktops) const {
    if (type != QLatin1String("Application") || name.isEmpty() || noDisplay || hidden)
        return false;
    // An empty OnlyShowIn sets no limit, while one that is filled needs a desktop in common.
    // NotShowIn is checked afterwards, so a desktop named there rules the entry out even when
    // OnlyShowIn names it too.
    if (!onlyShowIn.isEmpty() && !meets(onlyShowIn, desktops))
        return false;
    return !meets(notShowIn, desktops);
}

// Answers nothing when the file cannot be loaded or lacks the main group; missing keys just leave
// their fields empty or false.
std::optional<DesktopEntry> readDesktopEntry(const QString& path) {
    KeyFile file(g_key_file_new());
    if (!g_key_file_load_from_file(file.get(), QFile::encodeName(path).constData(), G_KEY_FILE_NONE,
                                   nullptr) ||
        !g_key_file_has_group(file.get(), group))
        return std::nullopt;
    DesktopEntry entry;
    // Drops only the last suffix, so org.example.App.desktop gives org.example.App.
    entry.id = QFileInfo(path).completeBaseName();
    entry.path = path;
    entry.type = stringOf(file.get(), "Type");
    entry.name = localeStringOf(file.get(), "Name");
    entry.icon = localeStringOf(file.get(), "Icon");
    entry.startupWMClass = stringOf(file.get(), "StartupWMClass");
    entry.exec = stringOf(file.get(), "Exec");
    // Needs entry.exec, so it comes after the Exec key is read.
    readExec(entry);
    entry.categories = listOf(file.get(), "Categories");
    entry.terminal = booleanOf(file.get(), "Terminal");
    entry.noDisplay = booleanOf(file.get(), "NoDisplay");
    entry.hidden = booleanOf(file.get(), "Hidden");
    entry.onlyShowIn = listOf(file.get(), "OnlyShowIn");
    entry.notShowIn = listOf(file.get(), "NotShowIn");
    return entry;
}

// The returned reference is to the static list itself: a later call that finds a change clears and
// refills it, so pointers to single entries do not outlive that call.
const std::vector<DesktopEntry>& installedDesktopEntries() {
    static std::vector<DesktopEntry> entries;
    static QStringList readFolders;
    static QList<QDateTime> stamps;
    const QStringList folders =
        QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    QList<QDateTime> now;
    for (const QString& folder : folders)
        now.append(QFileInfo(folder).lastModified());
    // An empty list is never taken as up to date, so the folders are read again on the next call.
    if (folders == readFolders && now == stamps && !entries.empty())
        return entries;
    readFolders = folders;
    stamps = now;
    entries.clear();
    QSet<QString> seen;
    for (const QString& folder : folders)
        for (const QFileInfo& file : QDir(folder).entryInfoList({"*.desktop"}, QDir::Files)) {
            const QString id = file.completeBaseName();
            if (seen.contains(id))
                continue;
            // Marked before the file is read: the folders come in order of priority, and a hidden
            // or unreadable entry in an earlier one still masks an entry of the same id in a later
            // one.
            seen.insert(id);
            if (auto entry = readDesktopEntry(file.absoluteFilePath()); entry && !entry->hidden)
                entries.push_back(std::move(*entry));
        }
    return entries;
}

QStringList currentDesktops() {
    // Several names may be given, split by colons. When the variable is unset the list is empty,
    // and listedOn then refuses entries that have an OnlyShowIn.
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':', Qt::SkipEmptyParts);
}

// Splits at spaces and tabs outside double quotes and undoes the quotes: "/opt/my app/run" --x %F
// gives /opt/my app/run, --x and %F. Field codes are left in for the caller.
QStringList execWords(const QString& exec) {
    QStringList found;
    QString word;
    bool quoted = false;
    bool inWord = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // A backslash escapes the next character only inside quotes; elsewhere it is kept as it
        // stands.
        if (quoted && c == '\\' && i + 1 < exec.size()) {
            word += exec[++i];
        } else if (c == '"') {
            quoted = !quoted;
            // Set at the quote itself so that "" yields an empty word.
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                found << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        found << word;
    return found;
}

} // namespace Platform::Linux
