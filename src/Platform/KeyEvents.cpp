#include "Platform/KeyEvents.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<KeyEvents>& slot() {
    return Runtime::backendSlot<KeyEvents>();
}
} // namespace

KeyEvents& keyEvents() {
    return slot().get();
}

void setKeyEvents(std::unique_ptr<KeyEvents> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
