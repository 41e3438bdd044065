#include "Platform/Processes.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
ServiceSlot<Processes>& slot() {
    return backendSlot<Processes>();
}
} // namespace

Processes& processes() {
    return slot().get();
}

void setProcesses(std::unique_ptr<Processes> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
