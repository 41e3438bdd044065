#pragma once

#include "Platform/BundleInfo.h"

namespace Platform::Linux {

// An application's desktop file stands for its bundle. Its "Categories" answer the
// application-category key: an application listed under "Game" is in the games category.
class DesktopFileBundleInfo : public BundleInfo {
public:
    QVariant infoValue(const QString& bundlePath, const QString& key) override;
};

} // namespace Platform::Linux
