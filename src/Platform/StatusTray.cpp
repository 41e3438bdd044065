#include "Platform/StatusTray.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
auto& slot() {
    return Runtime::backendSlot<StatusTray>();
}
} // namespace

StatusTray& statusTray() {
    return slot().get();
}

void setStatusTray(std::unique_ptr<StatusTray> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
