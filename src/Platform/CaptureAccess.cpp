/*
 * Routes access to one process-wide CaptureAccess through a static slot, so a replacement set here
 * is what later captureAccess calls are given.
 */
#include "Platform/CaptureAccess.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<CaptureAccess>& slot() {
    static Runtime::ServiceSlot<CaptureAccess> instance;
    return instance;
}

const bool needed = Runtime::needService<CaptureAccess>("CaptureAccess");
} // namespace

CaptureAccess& captureAccess() {
    return slot().get();
}

void setCaptureAccess(std::unique_ptr<CaptureAccess> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
