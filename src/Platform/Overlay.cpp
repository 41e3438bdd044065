#include "Platform/Overlay.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<Overlays>& slot() {
    return Runtime::backendSlot<Overlays>();
}
} // namespace

Overlays& overlays() {
    return slot().get();
}

void setOverlays(std::unique_ptr<Overlays> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
