/*
 * Keeps the overlay service in one shared slot that setOverlays fills and overlays reads; the slot
 * is built on first use.
 */
#include "Platform/Overlay.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<Overlays>& slot() {
    static Runtime::ServiceSlot<Overlays> instance;
    return instance;
}

const bool needed = Runtime::needService<Overlays>("Overlays");
} // namespace

Overlays& overlays() {
    return slot().get();
}

void setOverlays(std::unique_ptr<Overlays> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
