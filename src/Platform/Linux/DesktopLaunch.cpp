#include "Platform/Linux/DesktopLaunch.h"

#include "Platform/Linux/DesktopFileBundleInfo.h"

namespace Platform::Linux::DesktopLaunch {

namespace {

// The line's words: blanks separate them outside double quotes; inside, a backslash keeps the
// next character as it is.
QStringList words(const QString& exec) {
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

// One word with its field codes filled in: "%%" is a percent sign, a file code the first
// file, any other code nothing.
QString expanded(const QString& word, const QStringList& files) {
    QString out;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (word[i] != '%' || i + 1 >= word.size()) {
            out += word[i];
            continue;
        }
        const QChar code = word[++i];
        if (code == '%')
            out += '%';
        else if ((code == 'f' || code == 'u') && !files.isEmpty())
            out += files.first();
    }
    return out;
}

} // namespace

std::optional<QString> execLine(const QString& desktopFile) {
    return desktopEntryValue(desktopFile, "Exec");
}

QStringList command(const QString& exec, const QStringList& files) {
    QStringList argv;
    for (const QString& word : words(exec)) {
        // A list code stands alone and becomes every file, one argument each.
        if (word == QLatin1String("%F") || word == QLatin1String("%U")) {
            argv << files;
            continue;
        }
        const QString filled = expanded(word, files);
        if (!filled.isEmpty() || !word.contains('%'))
            argv << filled;
    }
    return argv;
}

} // namespace Platform::Linux::DesktopLaunch
