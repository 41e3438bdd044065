#include "Platform/Accessibility.h"

#include "Platform/Backend.h"
#include "Platform/Linux/AtspiAccessibility.h"
#include "Platform/Linux/AtspiThread.h"
#include "Platform/Sim/SimAccessibility.h"

namespace Platform {

namespace {
ServiceSlot<Accessibility>& slot() {
    return backendSlot<Accessibility, Sim::SimAccessibility, Linux::AtspiAccessibility>();
}
} // namespace

Accessibility& accessibility() {
    return slot().get();
}

void reserveMainContextForAccessibility() {
    Linux::AtspiThread::claimMainContext();
}

void setAccessibility(std::unique_ptr<Accessibility> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
