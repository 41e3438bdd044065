#include "Platform/Overlay.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
ServiceSlot<Overlays>& slot() {
    return backendSlot<Overlays>();
}
} // namespace

Overlays& overlays() {
    return slot().get();
}

void setOverlays(std::unique_ptr<Overlays> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
