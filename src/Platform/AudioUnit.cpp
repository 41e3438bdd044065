/*
 * Gives callers one shared AudioComponents through a static slot; setAudioComponents hands the
 * slot a replacement, which it then owns in place of the earlier one.
 */
#include "Platform/AudioUnit.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<AudioComponents>& slot() {
    static Runtime::ServiceSlot<AudioComponents> instance;
    return instance;
}

const bool needed = Runtime::needService<AudioComponents>("AudioComponents");
} // namespace

AudioComponents& audioComponents() {
    return slot().get();
}

void setAudioComponents(std::unique_ptr<AudioComponents> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
