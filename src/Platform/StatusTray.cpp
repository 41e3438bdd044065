/*
 * Holds the one status tray of the process. Loading registers it as needed, and the registry's
 * maker builds it on first use unless setStatusTray came first.
 */
#include "Platform/StatusTray.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<StatusTray>& slot() {
    static Runtime::ServiceSlot<StatusTray> instance;
    return instance;
}

const bool needed = Runtime::needService<StatusTray>("StatusTray");
} // namespace

StatusTray& statusTray() {
    return slot().get();
}

void setStatusTray(std::unique_ptr<StatusTray> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
