#include "Platform/StatusTray.h"

#include "Platform/Backend.h"
#include "Platform/Linux/QtStatusTray.h"
#include "Platform/Sim/SimStatusTray.h"

namespace Platform {

namespace {
auto& slot() {
    return backendSlot<StatusTray, Sim::SimStatusTray, Linux::QtStatusTray>();
}
} // namespace

StatusTray& statusTray() {
    return slot().get();
}

void setStatusTray(std::unique_ptr<StatusTray> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
