/*
 * Holds the BundleInfo that the whole process shares in a static slot, which bundleInfo reads and
 * setBundleInfo refills by moving ownership in.
 */
#include "Platform/BundleInfo.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<BundleInfo>& slot() {
    static Runtime::ServiceSlot<BundleInfo> instance;
    return instance;
}

const bool needed = Runtime::needService<BundleInfo>("BundleInfo");
} // namespace

BundleInfo& bundleInfo() {
    return slot().get();
}

void setBundleInfo(std::unique_ptr<BundleInfo> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
