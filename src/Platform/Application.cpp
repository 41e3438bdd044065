#include "Platform/Application.h"

#include "Platform/Backend.h"
#include "Platform/Linux/LinuxApplication.h"
#include "Platform/Sim/SimApplication.h"

namespace Platform {

namespace {
ServiceSlot<Application>& slot() {
    static ServiceSlot<Application> instance([]() -> std::unique_ptr<Application> {
        if (simulated())
            return std::make_unique<Sim::SimApplication>();
        return std::make_unique<Linux::LinuxApplication>();
    });
    return instance;
}
} // namespace

Application& application() {
    return slot().get();
}

void setApplication(std::unique_ptr<Application> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
