#pragma once

#include "Dictation/Microphones.h"
#include "Runtime/Task.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The command-line modes over the audio devices and the audio decisions of the dictation.
namespace AudioModes {

// "built-in", "Bluetooth", "other", "dedicated" or "wired".
QString kindWord(const Microphones::Device& device);

// One line per input device, the system default marked with "*".
QStringList deviceLines(const std::vector<Microphones::Device>& devices,
                        const std::optional<Microphones::Device>& systemDefault);
// The lid state and the device the automatic choice would use.
QString lidLine(const std::vector<Microphones::Device>& devices, bool lidClosed,
                const std::optional<Microphones::Device>& systemDefault);
// "--mics": lists the input devices and the automatic choice; answers the exit status.
int mics();

// "--micpicktest": the automatic choice over made-up device lists; answers the exit status.
int micPickTest();

// "--btreleasetest": records a second and reports the output's sample rate around it.
Task<int> btReleaseTest(bool keep);

// "--ducktest": lowers and restores the built-in speakers as a dictation would, then sets a
// volume as the user would while they come back; 1 when the volume did not come back, or the
// user's did not stay. With `crash` ends lowered, leaving the pending-restore record behind.
Task<int> duckTest(bool crash);

} // namespace AudioModes
