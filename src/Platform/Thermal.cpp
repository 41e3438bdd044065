#include "Platform/Thermal.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
ServiceSlot<Thermal>& slot() {
    return backendSlot<Thermal>();
}
} // namespace

Thermal& thermal() {
    return slot().get();
}

void setThermal(std::unique_ptr<Thermal> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
