#include "Platform/Overlay.h"

#include "Platform/Backend.h"
#include "Platform/Linux/XOverlayPanel.h"
#include "Platform/Sim/SimOverlay.h"

namespace Platform {

namespace {
ServiceSlot<Overlays>& slot() {
    return backendSlot<Overlays, Sim::SimOverlays, Linux::XOverlays>();
}
} // namespace

Overlays& overlays() {
    return slot().get();
}

void setOverlays(std::unique_ptr<Overlays> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
