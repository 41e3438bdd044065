#include "Platform/Linux/DesktopFileBundleInfo.h"

#include <QFile>
#include <QStringList>

namespace Platform::Linux {

std::optional<QString> desktopEntryValue(const QString& path, const QString& wanted) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith('[')) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (inGroup && equals > 0 && line.left(equals).trimmed() == wanted)
            return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

QStringList DesktopFileBundleInfo::categories(const QString& desktopFile) {
    if (!desktopFile.endsWith(QLatin1String(".desktop")))
        return {};
    const auto categories = desktopEntryValue(desktopFile, "Categories");
    return categories ? categories->split(';', Qt::SkipEmptyParts) : QStringList();
}

} // namespace Platform::Linux
