#include "Platform/Overlay.h"

#include "Runtime/Backend.h"

namespace Platform {

template <> std::unique_ptr<Overlays> makeService();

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
