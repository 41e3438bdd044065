#include "Platform/AudioUnit.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<AudioComponents>& slot() {
    return Runtime::backendSlot<AudioComponents>();
}
} // namespace

AudioComponents& audioComponents() {
    return slot().get();
}

void setAudioComponents(std::unique_ptr<AudioComponents> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
