#include "Platform/SoundPlayer.h"

#include "Platform/Backend.h"
#include "Platform/Linux/PulseSoundPlayer.h"
#include "Platform/Sim/SimSoundPlayer.h"

namespace Platform {

namespace {
ServiceSlot<SoundPlayer>& slot() {
    return backendSlot<SoundPlayer, Sim::SimSoundPlayer, Linux::PulseSoundPlayer>();
}
} // namespace

SoundPlayer& soundPlayer() {
    return slot().get();
}

void setSoundPlayer(std::unique_ptr<SoundPlayer> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
