#include "Platform/BundleInfo.h"

#include "Platform/Backend.h"
#include "Platform/Linux/DesktopFileBundleInfo.h"
#include "Platform/Sim/SimBundleInfo.h"

namespace Platform {

namespace {
ServiceSlot<BundleInfo>& slot() {
    return backendSlot<BundleInfo, Sim::SimBundleInfo, Linux::DesktopFileBundleInfo>();
}
} // namespace

BundleInfo& bundleInfo() {
    return slot().get();
}

void setBundleInfo(std::unique_ptr<BundleInfo> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
