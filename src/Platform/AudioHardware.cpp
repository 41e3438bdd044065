#include "Platform/AudioHardware.h"

#include "Platform/Backend.h"
#include "Platform/Linux/PulseAudioHardware.h"
#include "Platform/Sim/SimAudioHardware.h"

namespace Platform {

namespace {
ServiceSlot<AudioHardware>& slot() {
    return backendSlot<AudioHardware, Sim::SimAudioHardware, Linux::PulseAudioHardware>();
}
} // namespace

AudioHardware& audioHardware() {
    return slot().get();
}

void setAudioHardware(std::unique_ptr<AudioHardware> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
