/*
 * Holds the one system control of the process. Replacing it destroys the previous instance, so a
 * reference from systemControl must not be kept across setSystemControl.
 */
#include "Platform/SystemControl.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<SystemControl>& slot() {
    static Runtime::ServiceSlot<SystemControl> instance;
    return instance;
}

const bool needed = Runtime::needService<SystemControl>("SystemControl");
} // namespace

SystemControl& systemControl() {
    return slot().get();
}

void setSystemControl(std::unique_ptr<SystemControl> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
