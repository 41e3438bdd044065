/*
 * Opens a sound settings program by searching PATH for each candidate in turn and starting the
 * first one found. Only that one is tried: if it fails to start, the reason is logged and open
 * returns false without going on to the next.
 */
#include "Platform/Linux/SoundSettings.h"

#include "Platform/Application.h"
#include "Platform/Log.h"

#include <QStandardPaths>

namespace Platform::Linux::SoundSettings {

const std::vector<Program>& candidates() {
    static const std::vector<Program> programs{{"gnome-control-center", {"sound"}},
                                               // its input devices
                                               {"pavucontrol", {"--tab=4"}},
                                               {"systemsettings", {"kcm_pulseaudio"}}};
    return programs;
}

std::optional<Program> installed() {
    for (const auto& program : candidates())
        if (const QString path = QStandardPaths::findExecutable(program.name); !path.isEmpty())
            return Program{path, program.arguments};
    return std::nullopt;
}

bool open() {
    const auto program = installed();
    if (!program) {
        Log::info("no sound settings to open");
        return false;
    }
    // startProcess gives an error text when it fails, so an empty optional means the program was
    // started.
    if (const auto error = application().startProcess(program->name, program->arguments)) {
        Log::info("could not open the sound settings: " + *error);
        return false;
    }
    return true;
}

} // namespace Platform::Linux::SoundSettings
