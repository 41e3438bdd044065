#include "Platform/InputIdle.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
ServiceSlot<InputIdle>& slot() {
    return backendSlot<InputIdle>();
}
} // namespace

InputIdle& inputIdle() {
    return slot().get();
}

void setInputIdle(std::unique_ptr<InputIdle> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
