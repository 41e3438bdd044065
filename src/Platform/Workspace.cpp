#include "Platform/Workspace.h"

#include "Platform/Backend.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "Platform/Sim/SimWorkspace.h"

namespace Platform {

namespace {
ServiceSlot<Workspace>& slot() {
    return backendSlot<Workspace, Sim::SimWorkspace, Linux::EwmhWorkspace>();
}
} // namespace

Workspace& workspace() {
    return slot().get();
}

void setWorkspace(std::unique_ptr<Workspace> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
