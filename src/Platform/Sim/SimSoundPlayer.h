#pragma once

#include "Platform/SoundPlayer.h"
#include "Runtime/Visibility.h"

#include <QStringList>

namespace Platform::Sim {

// Sounds that play nowhere: every file read and every play and stop is written down.
class TAVRIN_EXPORT SimSoundPlayer : public SoundPlayer {
public:
    std::unique_ptr<Sound> soundFromFile(const QString& path) override;

    QStringList reads;  // the paths of every file read
    QStringList events; // "play start.wav 0.45", "stop start.wav"
};

} // namespace Platform::Sim
