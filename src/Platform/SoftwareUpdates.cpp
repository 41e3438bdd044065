#include "Platform/SoftwareUpdates.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
auto& slot() {
    return Runtime::backendSlot<SoftwareUpdates>();
}
} // namespace

SoftwareUpdates& softwareUpdates() {
    return slot().get();
}

void setSoftwareUpdates(std::unique_ptr<SoftwareUpdates> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
