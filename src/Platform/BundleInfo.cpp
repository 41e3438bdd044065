#include "Platform/BundleInfo.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<BundleInfo>& slot() {
    return Runtime::backendSlot<BundleInfo>();
}
} // namespace

BundleInfo& bundleInfo() {
    return slot().get();
}

void setBundleInfo(std::unique_ptr<BundleInfo> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
