#include "Platform/PrivacyAccess.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
ServiceSlot<PrivacyAccess>& slot() {
    return backendSlot<PrivacyAccess>();
}
} // namespace

PrivacyAccess& privacyAccess() {
    return slot().get();
}

void setPrivacyAccess(std::unique_ptr<PrivacyAccess> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
