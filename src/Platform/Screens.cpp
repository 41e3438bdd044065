#include "Platform/Screens.h"

#include "Platform/Backend.h"
#include "Platform/Linux/QtScreens.h"
#include "Platform/Sim/SimScreens.h"

namespace Platform {

namespace {
ServiceSlot<Screens>& slot() {
    static ServiceSlot<Screens> instance([]() -> std::unique_ptr<Screens> {
        if (simulated())
            return std::make_unique<Sim::SimScreens>();
        return std::make_unique<Linux::QtScreens>();
    });
    return instance;
}
} // namespace

Screens& screens() {
    return slot().get();
}

void setScreens(std::unique_ptr<Screens> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
