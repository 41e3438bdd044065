#pragma once

#include <QString>
#include <memory>

namespace Platform {

// One sound read into memory, played on the default output.
class Sound {
public:
    virtual ~Sound() = default;
    // 0 to 1, applied to every later play.
    virtual void setVolume(float volume) = 0;
    // Stops playing and rewinds to the start; answers whether it was playing.
    virtual bool stop() = 0;
    // Starts playing from the current position; answers whether it started.
    virtual bool play() = 0;
};

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // The sound in a WAV file, read whole; nothing when the file is missing or unreadable.
    virtual std::unique_ptr<Sound> soundFromFile(const QString& path) = 0;
};

SoundPlayer& soundPlayer();
void setSoundPlayer(std::unique_ptr<SoundPlayer> replacement);

} // namespace Platform
