#include "Platform/CaptureAccess.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<CaptureAccess>& slot() {
    return Runtime::backendSlot<CaptureAccess>();
}
} // namespace

CaptureAccess& captureAccess() {
    return slot().get();
}

void setCaptureAccess(std::unique_ptr<CaptureAccess> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
