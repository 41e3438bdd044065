#include "Platform/HotKeys.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
ServiceSlot<HotKeys>& slot() {
    return backendSlot<HotKeys>();
}
} // namespace

HotKeys& hotKeys() {
    return slot().get();
}

void setHotKeys(std::unique_ptr<HotKeys> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
