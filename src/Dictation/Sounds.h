#pragma once

#include <QString>
#include <array>

// The four short feedback sounds of a dictation, from the resources' "Sounds" folder.
namespace Sounds {

enum class Cue { start, stop, done, cancel };

inline constexpr std::array<Cue, 4> allCues{Cue::start, Cue::stop, Cue::done, Cue::cancel};

// The stored string, also the sound's resource name.
QString rawValue(Cue cue);

// Plays the cue from its start unless the "playSounds" setting is off; a cue whose file is
// missing or unreadable is silent. Main thread.
void play(Cue cue);

// Forgets the loaded sounds, so the next play loads them afresh (tests start each case anew).
void unload();

} // namespace Sounds
