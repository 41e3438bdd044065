#include "Platform/InputIdle.h"

#include "Platform/Backend.h"
#include "Platform/Linux/XScreenSaverIdle.h"
#include "Platform/Sim/SimInputIdle.h"

namespace Platform {

namespace {
ServiceSlot<InputIdle>& slot() {
    return backendSlot<InputIdle, Sim::SimInputIdle, Linux::XScreenSaverIdle>();
}
} // namespace

InputIdle& inputIdle() {
    return slot().get();
}

void setInputIdle(std::unique_ptr<InputIdle> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
