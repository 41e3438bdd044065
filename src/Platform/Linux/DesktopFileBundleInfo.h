#pragma once

#include "Platform/BundleInfo.h"
#include "Runtime/Visibility.h"

namespace Platform::Linux {

// An application's desktop file stands for its bundle.
class TAVRIN_EXPORT DesktopFileBundleInfo : public BundleInfo {
public:
    QStringList categories(const QString& desktopFile) override;
    std::vector<InstalledApplication> installedApplications() override;
};

} // namespace Platform::Linux
