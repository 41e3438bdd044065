#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace Platform {

// Reads other applications' desktop files, which stand for their bundles here.
class BundleInfo {
public:
    virtual ~BundleInfo() = default;

    // The categories the desktop file at `desktopFile` lists in its "Desktop Entry" group
    // ("Game", "Emulator", ...); none when there is no such file or list.
    virtual QStringList categories(const QString& desktopFile) = 0;
};

BundleInfo& bundleInfo();
void setBundleInfo(std::unique_ptr<BundleInfo> replacement);

} // namespace Platform
