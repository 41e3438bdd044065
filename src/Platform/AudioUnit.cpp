#include "Platform/AudioUnit.h"

#include "Platform/Backend.h"
#include "Platform/Linux/PulseAudioComponents.h"
#include "Platform/Sim/SimAudioComponents.h"

namespace Platform {

namespace {
ServiceSlot<AudioComponents>& slot() {
    return backendSlot<AudioComponents, Sim::SimAudioComponents, Linux::PulseAudioComponents>();
}
} // namespace

AudioComponents& audioComponents() {
    return slot().get();
}

void setAudioComponents(std::unique_ptr<AudioComponents> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
