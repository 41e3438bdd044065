/*
 * Hands out sounds that make no noise but log each play and stop in the player's `events`. A file
 * must still read as WAV to yield a sound, and the log uses its bare file name.
 */
#include "Platform/Sim/SimSoundPlayer.h"

#include "Platform/AudioFile.h"

#include <QFileInfo>

namespace Platform::Sim {

namespace {

class SimSound : public Sound {
public:
    // The sound keeps a reference, so the player must outlive it.
    SimSound(SimSoundPlayer& player, QString name) : player(player), name(std::move(name)) {}

    void setVolume(float value) override { volume = value; }
    bool stop() override {
        player.events << "stop " + name;
        // Answers whether it was playing: true for the first stop after a play, false for a
        // second.
        return std::exchange(playing, false);
    }
    bool play() override {
        player.events << QString("play %1 %2").arg(name).arg(volume);
        playing = true;
        return true;
    }

private:
    SimSoundPlayer& player;
    QString name;
    float volume = 1;
    bool playing = false;
};

} // namespace

std::unique_ptr<Sound> SimSoundPlayer::soundFromFile(const QString& path) {
    // Noted before the read, so paths that fail are listed too.
    reads << path;
    if (!AudioFile::readWav(path))
        return nullptr;
    return std::make_unique<SimSound>(*this, QFileInfo(path).fileName());
}

} // namespace Platform::Sim
