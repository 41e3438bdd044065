#include "Platform/Linux/DesktopLaunch.h"

#include "Platform/Linux/DesktopEntry.h"

namespace Platform::Linux::DesktopLaunch {

namespace {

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
    const auto entry = readDesktopEntry(desktopFile);
    if (!entry || entry->exec.isEmpty())
        return std::nullopt;
    return entry->exec;
}

QStringList command(const QString& exec, const QStringList& files) {
    QStringList argv;
    for (const QString& word : execWords(exec)) {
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
