#include "Platform/Thermal.h"

#include "Platform/Backend.h"
#include "Platform/Linux/SysfsThermal.h"
#include "Platform/Sim/SimThermal.h"

namespace Platform {

namespace {
ServiceSlot<Thermal>& slot() {
    return backendSlot<Thermal, Sim::SimThermal, Linux::SysfsThermal>();
}
} // namespace

Thermal& thermal() {
    return slot().get();
}

void setThermal(std::unique_ptr<Thermal> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
