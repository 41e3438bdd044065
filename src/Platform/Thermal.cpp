/*
 * Holds the one thermal service of the process. Observers registered with an instance are not
 * carried over when setThermal puts another in its place.
 */
#include "Platform/Thermal.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<Thermal>& slot() {
    static Runtime::ServiceSlot<Thermal> instance;
    return instance;
}

const bool needed = Runtime::needService<Thermal>("Thermal");
} // namespace

Thermal& thermal() {
    return slot().get();
}

void setThermal(std::unique_ptr<Thermal> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
