#pragma once

#include "Platform/BundleInfo.h"

#include <QMap>

namespace Platform::Sim {

// Desktop-file categories by path and the installed applications a test lists; counts the
// category reads so tests can see what was read.
class SimBundleInfo : public BundleInfo {
public:
    QMap<QString, QStringList> categoriesByFile;
    std::vector<InstalledApplication> installed;
    int reads = 0;

    QStringList categories(const QString& desktopFile) override {
        ++reads;
        return categoriesByFile.value(desktopFile);
    }
    std::vector<InstalledApplication> installedApplications() override { return installed; }
};

} // namespace Platform::Sim
