#pragma once

#include "Platform/BundleInfo.h"

#include <QString>
#include <optional>

namespace Platform::Linux {

// An application's desktop file stands for its bundle.
class DesktopFileBundleInfo : public BundleInfo {
public:
    QStringList categories(const QString& desktopFile) override;
};

// A key of a desktop file's "Desktop Entry" group; nothing when the file or key is missing.
std::optional<QString> desktopEntryValue(const QString& path, const QString& wanted);

} // namespace Platform::Linux
