/*
 * Keeps the process's one AudioHardware in a function-local static slot, built on first use, that
 * both the getter and the setter go through.
 */
#include "Platform/AudioHardware.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<AudioHardware>& slot() {
    static Runtime::ServiceSlot<AudioHardware> instance;
    return instance;
}

const bool needed = Runtime::needService<AudioHardware>("AudioHardware");
} // namespace

AudioHardware& audioHardware() {
    return slot().get();
}

void setAudioHardware(std::unique_ptr<AudioHardware> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
