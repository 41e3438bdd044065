#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace Platform::Linux {

// The desktop's sound settings, where a person picks the microphone: GNOME's sound panel, the
// PulseAudio volume control, or KDE's audio settings, whichever is installed first.
namespace SoundSettings {

struct Program {
    QString name;
    QStringList arguments;
};

// The programs tried, in order.
const std::vector<Program>& candidates();
// The first candidate found on PATH, with its full path as `name`.
std::optional<Program> installed();
// Starts it; false when none is installed or it could not be started.
bool open();

} // namespace SoundSettings

} // namespace Platform::Linux
