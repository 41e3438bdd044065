#include "Platform/AudioUnit.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
ServiceSlot<AudioComponents>& slot() {
    return backendSlot<AudioComponents>();
}
} // namespace

AudioComponents& audioComponents() {
    return slot().get();
}

void setAudioComponents(std::unique_ptr<AudioComponents> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
