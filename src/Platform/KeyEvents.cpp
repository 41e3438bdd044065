#include "Platform/KeyEvents.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<KeyEvents>& slot() {
    static Runtime::ServiceSlot<KeyEvents> instance;
    return instance;
}

const bool needed = Runtime::needService<KeyEvents>("KeyEvents");
} // namespace

KeyEvents& keyEvents() {
    return slot().get();
}

void setKeyEvents(std::unique_ptr<KeyEvents> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
