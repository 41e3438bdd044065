/*
 * Holds the process-wide sound player behind one slot, which `setSoundPlayer` fills and
 * `soundPlayer` reads.
 */
#include "Platform/SoundPlayer.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<SoundPlayer>& slot() {
    // A function-local static, so the slot exists before its first user, whatever the order of
    // static initialization.
    static Runtime::ServiceSlot<SoundPlayer> instance;
    return instance;
}

const bool needed = Runtime::needService<SoundPlayer>("SoundPlayer");
} // namespace

SoundPlayer& soundPlayer() {
    return slot().get();
}

void setSoundPlayer(std::unique_ptr<SoundPlayer> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
