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

bool sameElement(const AccessibilityElementRef& a, const AccessibilityElementRef& b) {
    if (!a || !b)
        return !a && !b;
    return a->isEqual(*b);
}

void setAccessibility(std::unique_ptr<Accessibility> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
