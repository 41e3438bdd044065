#pragma once

#include <QString>
#include <QVariant>
#include <memory>

namespace Platform {

// Reads other applications' information property lists.
class BundleInfo {
public:
    virtual ~BundleInfo() = default;

    // The value of `key` in the information list of the application bundle at `bundlePath`;
    // invalid when there is no such bundle or key.
    virtual QVariant infoValue(const QString& bundlePath, const QString& key) = 0;
};

BundleInfo& bundleInfo();
void setBundleInfo(std::unique_ptr<BundleInfo> replacement);

} // namespace Platform
