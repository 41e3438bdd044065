#include "Platform/CaptureAccess.h"

#include "Platform/Backend.h"
#include "Platform/Linux/PulseCaptureAccess.h"
#include "Platform/Sim/SimAudioAccess.h"

namespace Platform {

namespace {
ServiceSlot<CaptureAccess>& slot() {
    return backendSlot<CaptureAccess, Sim::SimCaptureAccess, Linux::PulseCaptureAccess>();
}
} // namespace

CaptureAccess& captureAccess() {
    return slot().get();
}

void setCaptureAccess(std::unique_ptr<CaptureAccess> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
