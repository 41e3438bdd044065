#include "Platform/SoundPlayer.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<SoundPlayer>& slot() {
    return Runtime::backendSlot<SoundPlayer>();
}
} // namespace

SoundPlayer& soundPlayer() {
    return slot().get();
}

void setSoundPlayer(std::unique_ptr<SoundPlayer> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
