/*
 * Holds the Accessibility service in one slot that accessibility() reads and setAccessibility()
 * replaces, and compares element references.
 */
#include "Platform/Accessibility.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<Accessibility>& slot() {
    // Built on the first call, so other static initialisers can already use it.
    static Runtime::ServiceSlot<Accessibility> instance;
    return instance;
}

const bool needed = Runtime::needService<Accessibility>("Accessibility");
} // namespace

Accessibility& accessibility() {
    return slot().get();
}

bool sameElement(const AccessibilityElementRef& a, const AccessibilityElementRef& b) {
    // Past this check both references can be dereferenced.
    if (!a || !b)
        return !a && !b;
    return a->isEqual(*b);
}

void setAccessibility(std::unique_ptr<Accessibility> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
