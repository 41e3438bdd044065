/*
 * Holds the process-wide software-update service behind one slot, which `setSoftwareUpdates` fills
 * and `softwareUpdates` reads.
 */
#include "Platform/SoftwareUpdates.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<SoftwareUpdates>& slot() {
    // Built on first use, so it is ready even for a caller that runs during static initialization.
    static Runtime::ServiceSlot<SoftwareUpdates> instance;
    return instance;
}

const bool needed = Runtime::needService<SoftwareUpdates>("SoftwareUpdates");
} // namespace

SoftwareUpdates& softwareUpdates() {
    return slot().get();
}

void setSoftwareUpdates(std::unique_ptr<SoftwareUpdates> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
