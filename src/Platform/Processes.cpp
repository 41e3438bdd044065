#include "Platform/Processes.h"

#include "Platform/Backend.h"
#include "Platform/Linux/ProcFsProcesses.h"
#include "Platform/Sim/SimProcesses.h"

namespace Platform {

namespace {
ServiceSlot<Processes>& slot() {
    return backendSlot<Processes, Sim::SimProcesses, Linux::ProcFsProcesses>();
}
} // namespace

Processes& processes() {
    return slot().get();
}

void setProcesses(std::unique_ptr<Processes> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
