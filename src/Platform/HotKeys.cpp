/*
 * Holds the process's HotKeys service in one slot that setHotKeys fills and hotKeys reads, and
 * calls needService for it during static initialization.
 */
#include "Platform/HotKeys.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<HotKeys>& slot() {
    static Runtime::ServiceSlot<HotKeys> instance;
    return instance;
}

const bool needed = Runtime::needService<HotKeys>("HotKeys");
} // namespace

HotKeys& hotKeys() {
    return slot().get();
}

void setHotKeys(std::unique_ptr<HotKeys> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
