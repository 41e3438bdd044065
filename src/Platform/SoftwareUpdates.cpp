#include "Platform/SoftwareUpdates.h"

#include "Platform/Backend.h"
#include "Platform/Linux/NoSoftwareUpdates.h"
#include "Platform/Sim/SimSoftwareUpdates.h"

namespace Platform {

namespace {
auto& slot() {
    return backendSlot<SoftwareUpdates, Sim::SimSoftwareUpdates, Linux::NoSoftwareUpdates>();
}
} // namespace

SoftwareUpdates& softwareUpdates() {
    return slot().get();
}

void setSoftwareUpdates(std::unique_ptr<SoftwareUpdates> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
