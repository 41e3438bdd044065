#include "Platform/SystemControl.h"

#include "Platform/Backend.h"
#include "Platform/Linux/DmiSystemControl.h"
#include "Platform/Sim/SimSystemControl.h"

namespace Platform {

namespace {
ServiceSlot<SystemControl>& slot() {
    return backendSlot<SystemControl, Sim::SimSystemControl, Linux::DmiSystemControl>();
}
} // namespace

SystemControl& systemControl() {
    return slot().get();
}

void setSystemControl(std::unique_ptr<SystemControl> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
