/*
 * Keeps the privacy service in one shared slot, built on first use, through which setPrivacyAccess
 * swaps the implementation that later privacyAccess calls reach.
 */
#include "Platform/PrivacyAccess.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<PrivacyAccess>& slot() {
    static Runtime::ServiceSlot<PrivacyAccess> instance;
    return instance;
}

const bool needed = Runtime::needService<PrivacyAccess>("PrivacyAccess");
} // namespace

PrivacyAccess& privacyAccess() {
    return slot().get();
}

void setPrivacyAccess(std::unique_ptr<PrivacyAccess> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
