#include "Platform/HotKeys.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<HotKeys>& slot() {
    return Runtime::backendSlot<HotKeys>();
}
} // namespace

HotKeys& hotKeys() {
    return slot().get();
}

void setHotKeys(std::unique_ptr<HotKeys> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
