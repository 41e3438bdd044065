#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace Platform {

// An installed application as its desktop file presents it.
struct InstalledApplication {
    // Its identity: the desktop-file id.
    QString id;
    // In the user's language where the file has it.
    QString name;
    // A theme icon's name or an image file; empty when it names none.
    QString icon;
    // Whether an application menu of this desktop lists it.
    bool listed = false;

    bool operator==(const InstalledApplication&) const = default;
};

// Reads other applications' desktop files, which stand for their bundles here.
class BundleInfo {
public:
    virtual ~BundleInfo() = default;

    // The categories the desktop file at `desktopFile` lists in its "Desktop Entry" group
    // ("Game", "TerminalEmulator", ...); none when there is no such file or list.
    virtual QStringList categories(const QString& desktopFile) = 0;
    // Every installed application, once each: where two desktop files share an id the user's
    // wins, and an application the user's file deletes is not installed.
    virtual std::vector<InstalledApplication> installedApplications() = 0;
};

BundleInfo& bundleInfo();
void setBundleInfo(std::unique_ptr<BundleInfo> replacement);

} // namespace Platform
