#pragma once

#include "Task.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The command-line modes over the speech engine.
namespace SpeechModes {

using Printer = std::function<void(const QString&)>;

// "--selftest": loads the speech model and times one transcription of quiet noise; prints
// "SELFTEST OK: load=…" or "SELFTEST FAIL: …" and answers the exit status.
Task<int> selfTest(Printer print);

// "--speechcheck": runs each file through what a dictation does before recognition (room tone
// around it, silence trimming, voice detection, recognition) and prints one line per file. A file
// that cannot be read is reported on its line and makes the status 1; so does a voice detector
// that cannot be made.
Task<int> speechCheck(QStringList files, Printer print);

// One file's line: the name padded to 28 columns, the kept length, the voice detector's largest
// probability, the recogniser's confidence, what it heard and what would be typed.
QString speechCheckLine(const QString& name, double keptSeconds, float voice, float confidence,
                        const QString& heard, const QString& typed);

// The files of a "--speechcheck" command line: every argument after the program that does not
// begin with "--".
QStringList speechCheckFiles(const QStringList& arguments);

} // namespace SpeechModes
