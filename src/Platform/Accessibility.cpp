#include "Platform/Accessibility.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<Accessibility>& slot() {
    return Runtime::backendSlot<Accessibility>();
}
} // namespace

Accessibility& accessibility() {
    return slot().get();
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
