#include "Platform/HotKeys.h"

#include "Platform/Backend.h"
#include "Platform/Linux/XHotKeys.h"
#include "Platform/Sim/SimHotKeys.h"

namespace Platform {

namespace {
ServiceSlot<HotKeys>& slot() {
    return backendSlot<HotKeys, Sim::SimHotKeys, Linux::XHotKeys>();
}
} // namespace

HotKeys& hotKeys() {
    return slot().get();
}

void setHotKeys(std::unique_ptr<HotKeys> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
