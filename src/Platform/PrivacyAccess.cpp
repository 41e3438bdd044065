#include "Platform/PrivacyAccess.h"

#include "Platform/Backend.h"
#include "Platform/Linux/DesktopPrivacyAccess.h"
#include "Platform/Sim/SimPrivacyAccess.h"

namespace Platform {

namespace {
ServiceSlot<PrivacyAccess>& slot() {
    return backendSlot<PrivacyAccess, Sim::SimPrivacyAccess, Linux::DesktopPrivacyAccess>();
}
} // namespace

PrivacyAccess& privacyAccess() {
    return slot().get();
}

void setPrivacyAccess(std::unique_ptr<PrivacyAccess> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
