#pragma once

#include "Runtime/Task.h"
#include "Tools/BenchEngines.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The "--bench" mode: how well and how fast each engine recognises a folder of clips.
namespace Bench {

// One clip of the folder: an audio file ("wav", "aiff" or "m4a") with its reference text beside
// it in a ".txt" file of the same name.
struct Clip {
    QString url;
    QString reference; // the text file's whole content, as read
    QString condition; // "clean", "noisy", "fast" or "yours"
    std::vector<float> samples;
};

// The recording condition a clip's name (without its extension) ends with: "clean", "noisy" or
// "fast", else "yours".
QString condition(const QString& name);

// The usable clips among the folder's direct entries, sorted by path. A clip without a readable
// text file, or whose audio cannot be loaded, is left out. Blocks while the audio loads.
std::vector<Clip> clips(const QString& dir);

// Runs every engine of the roster whose name holds `only` (any case) over the clips of `dir`,
// one engine and one clip at a time, prints each engine's word error rates and speed, then the
// worst misses; true when every engine chosen loaded and heard every clip.
Task<bool> run(QString dir, std::optional<QString> only,
               std::function<Roster()> makeRoster = roster);

} // namespace Bench
