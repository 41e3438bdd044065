/*
 * Holds the process's InputIdle service in one slot, filled by setInputIdle and read by inputIdle,
 * and calls needService for it during static initialization.
 */
#include "Platform/InputIdle.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<InputIdle>& slot() {
    static Runtime::ServiceSlot<InputIdle> instance;
    return instance;
}

const bool needed = Runtime::needService<InputIdle>("InputIdle");
} // namespace

InputIdle& inputIdle() {
    return slot().get();
}

void setInputIdle(std::unique_ptr<InputIdle> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
