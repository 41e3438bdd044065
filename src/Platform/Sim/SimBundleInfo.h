#pragma once

#include "Platform/BundleInfo.h"

#include <QMap>

namespace Platform::Sim {

// Information lists by bundle path; counts the reads so tests can see what was read.
class SimBundleInfo : public BundleInfo {
public:
    QMap<QString, QVariantMap> bundles;
    int reads = 0;

    QVariant infoValue(const QString& bundlePath, const QString& key) override {
        ++reads;
        return bundles.value(bundlePath).value(key);
    }
};

} // namespace Platform::Sim
