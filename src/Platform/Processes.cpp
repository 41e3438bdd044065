/*
 * Keeps the Processes service in one function-local slot, built on first use, which processes()
 * reads and setProcesses() fills with the replacement it takes over.
 */
#include "Platform/Processes.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<Processes>& slot() {
    static Runtime::ServiceSlot<Processes> instance;
    return instance;
}

const bool needed = Runtime::needService<Processes>("Processes");
} // namespace

Processes& processes() {
    return slot().get();
}

void setProcesses(std::unique_ptr<Processes> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
