#include "Platform/SoundPlayer.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
ServiceSlot<SoundPlayer>& slot() {
    return backendSlot<SoundPlayer>();
}
} // namespace

SoundPlayer& soundPlayer() {
    return slot().get();
}

void setSoundPlayer(std::unique_ptr<SoundPlayer> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
