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

// The program is the first word that is neither "env" nor one of its VAR=value settings.
void readExec(DesktopEntry& entry) {
    const QStringList words = execWords(entry.exec);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString name = words[i].mid(words[i].lastIndexOf('/') + 1);
        if (name == QLatin1String("env") || words[i].contains('='))
            continue;
        entry.program = name;
        for (const QString& word : words.mid(i + 1))
            if (!word.startsWith('%'))
                entry.arguments.append(word);
        return;
    }
}

bool meets(const QStringList& named, const QStringList& desktops) {
    return std::any_of(desktops.begin(), desktops.end(),
                       [&](const QString& desktop) { return named.contains(desktop); });
}

} // namespace

bool DesktopEntry::listedOn(const QStringList& desktops) const {
    if (type != QLatin1String("Application") || name.isEmpty() || noDisplay || hidden)
        return false;
    if (!onlyShowIn.isEmpty() && !meets(onlyShowIn, desktops))
        return false;
    return !meets(notShowIn, desktops);
}

std::optional<DesktopEntry> readDesktopEntry(const QString& path) {
    KeyFile file(g_key_file_new());
    if (!g_key_file_load_from_file(file.get(), QFile::encodeName(path).constData(), G_KEY_FILE_NONE,
                                   nullptr) ||
        !g_key_file_has_group(file.get(), group))
        return std::nullopt;
    DesktopEntry entry;
    entry.id = QFileInfo(path).completeBaseName();
    entry.path = path;
    entry.type = stringOf(file.get(), "Type");
    entry.name = localeStringOf(file.get(), "Name");
    entry.icon = localeStringOf(file.get(), "Icon");
    entry.startupWMClass = stringOf(file.get(), "StartupWMClass");
    entry.exec = stringOf(file.get(), "Exec");
    readExec(entry);
    entry.categories = listOf(file.get(), "Categories");
    entry.noDisplay = booleanOf(file.get(), "NoDisplay");
    entry.hidden = booleanOf(file.get(), "Hidden");
    entry.onlyShowIn = listOf(file.get(), "OnlyShowIn");
    entry.notShowIn = listOf(file.get(), "NotShowIn");
    return entry;
}

const std::vector<DesktopEntry>& installedDesktopEntries() {
    static std::vector<DesktopEntry> entries;
    static QStringList readFolders;
    static QList<QDateTime> stamps;
    const QStringList folders =
        QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    QList<QDateTime> now;
    for (const QString& folder : folders)
        now.append(QFileInfo(folder).lastModified());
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
            seen.insert(id);
            if (auto entry = readDesktopEntry(file.absoluteFilePath()); entry && !entry->hidden)
                entries.push_back(std::move(*entry));
        }
    return entries;
}

QStringList currentDesktops() {
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':', Qt::SkipEmptyParts);
}

QStringList execWords(const QString& exec) {
    QStringList found;
    QString word;
    bool quoted = false;
    bool inWord = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted && c == '\\' && i + 1 < exec.size()) {
            word += exec[++i];
        } else if (c == '"') {
            quoted = !quoted;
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
