#pragma once

#include "Platform/SoundPlayer.h"
#include "Runtime/Visibility.h"

namespace Platform::Linux {

// Sounds played as playback streams on the default sink.
class TAVRIN_EXPORT PulseSoundPlayer : public SoundPlayer {
public:
    std::unique_ptr<Sound> soundFromFile(const QString& path) override;
};

} // namespace Platform::Linux
