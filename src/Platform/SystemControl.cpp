#include "Platform/SystemControl.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
ServiceSlot<SystemControl>& slot() {
    return backendSlot<SystemControl>();
}
} // namespace

SystemControl& systemControl() {
    return slot().get();
}

void setSystemControl(std::unique_ptr<SystemControl> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
