#pragma once

#include "Platform/SoundPlayer.h"

namespace Platform::Linux {

// Sounds played as playback streams on the default sink.
class PulseSoundPlayer : public SoundPlayer {
public:
    std::unique_ptr<Sound> soundFromFile(const QString& path) override;
};

} // namespace Platform::Linux
