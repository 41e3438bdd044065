#include "Platform/Application.h"

#include "Platform/Backend.h"
#include "Platform/Linux/LinuxApplication.h"
#include "Platform/Sim/SimApplication.h"

namespace Platform {

namespace {
ServiceSlot<Application>& slot() {
    return backendSlot<Application, Sim::SimApplication, Linux::LinuxApplication>();
}
} // namespace

Application& application() {
    return slot().get();
}

void setApplication(std::unique_ptr<Application> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
