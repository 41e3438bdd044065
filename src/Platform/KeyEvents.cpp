#include "Platform/KeyEvents.h"

#include "Platform/Backend.h"
#include "Platform/Linux/XKeyEvents.h"
#include "Platform/Sim/SimKeyEvents.h"

namespace Platform {

namespace {
ServiceSlot<KeyEvents>& slot() {
    return backendSlot<KeyEvents, Sim::SimKeyEvents, Linux::XKeyEvents>();
}
} // namespace

KeyEvents& keyEvents() {
    return slot().get();
}

void setKeyEvents(std::unique_ptr<KeyEvents> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
