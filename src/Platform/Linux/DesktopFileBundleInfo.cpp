/*
 * Answers bundle questions from desktop files: categories come from the one file named, the
 * application list from the shared installed entries.
 */
#include "Platform/Linux/DesktopFileBundleInfo.h"

#include "Platform/Linux/DesktopEntry.h"

namespace Platform::Linux {

QStringList DesktopFileBundleInfo::categories(const QString& desktopFile) {
    if (!desktopFile.endsWith(QLatin1String(".desktop")))
        return {};
    const auto entry = readDesktopEntry(desktopFile);
    return entry ? entry->categories : QStringList();
}

std::vector<InstalledApplication> DesktopFileBundleInfo::installedApplications() {
    const QStringList desktops = currentDesktops();
    std::vector<InstalledApplication> apps;
    // Entries the current desktops' menus leave out are kept too, with false as their last field.
    for (const DesktopEntry& entry : installedDesktopEntries())
        apps.push_back({entry.id, entry.name, entry.icon, entry.listedOn(desktops)});
    return apps;
}

} // namespace Platform::Linux
