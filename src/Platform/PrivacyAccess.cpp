#include "Platform/PrivacyAccess.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<PrivacyAccess>& slot() {
    return Runtime::backendSlot<PrivacyAccess>();
}
} // namespace

PrivacyAccess& privacyAccess() {
    return slot().get();
}

void setPrivacyAccess(std::unique_ptr<PrivacyAccess> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
