/*
 * Plays the cue sounds from a table that is filled on the first play and kept until unload. The
 * setting is checked before that, so nothing is loaded while sounds are off.
 */
#include "Dictation/Sounds.h"

#include "Model/Preferences.h"
#include "Platform/SoundPlayer.h"
#include "Runtime/Resources.h"

#include <map>
#include <memory>
#include <optional>

namespace Sounds {

namespace {

constexpr float cueVolume = 0.45F;

using Table = std::map<Cue, std::unique_ptr<Platform::Sound>>;

// No table means not loaded yet, which differs from a loaded table that is empty.
std::optional<Table>& loaded() {
    static std::optional<Table> table;
    return table;
}

Table load() {
    Table table;
    for (const Cue cue : allCues) {
        const auto path = Runtime::Resources::resourcePath(rawValue(cue), "wav", "Sounds");
        if (!path)
            continue;
        if (auto sound = Platform::soundPlayer().soundFromFile(*path)) {
            sound->setVolume(cueVolume);
            table.emplace(cue, std::move(sound));
        }
    }
    return table;
}

} // namespace

QString rawValue(Cue cue) {
    switch (cue) {
    case Cue::start:
        return "start";
    case Cue::stop:
        return "stop";
    case Cue::done:
        return "done";
    case Cue::cancel:
        return "cancel";
    }
    return {};
}

void play(Cue cue) {
    if (!Preferences::shared().playSounds())
        return;
    // A cue that failed to load is simply absent from the table, and is not tried again until
    // unload has cleared it.
    if (!loaded())
        loaded() = load();
    const auto found = loaded()->find(cue);
    if (found == loaded()->end())
        return;
    found->second->stop();
    found->second->play();
}

void unload() {
    loaded().reset();
}

} // namespace Sounds
