#pragma once

#include "Platform/BundleInfo.h"

namespace Platform::Linux {

// An application's desktop file stands for its bundle.
class DesktopFileBundleInfo : public BundleInfo {
public:
    QStringList categories(const QString& desktopFile) override;
    std::vector<InstalledApplication> installedApplications() override;
};

} // namespace Platform::Linux
