#pragma once

#include "Platform/BundleInfo.h"

#include <QMap>

namespace Platform::Sim {

// Desktop-file categories by path; counts the reads so tests can see what was read.
class SimBundleInfo : public BundleInfo {
public:
    QMap<QString, QStringList> categoriesByFile;
    int reads = 0;

    QStringList categories(const QString& desktopFile) override {
        ++reads;
        return categoriesByFile.value(desktopFile);
    }
};

} // namespace Platform::Sim
