#pragma once

#include "Runtime/Task.h"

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

// "--boosttest": transcribes the file at `path` without and with the words after "--words" and
// the screen words after "--screen" (comma-separated) and prints both texts. A file that cannot
// be read, a clip longer than ten minutes and a recogniser that cannot load each print their
// line and make the status 1.
Task<int> boostTest(QString path, QStringList arguments, Printer print);

// The comma-separated list after `flag`, each piece trimmed, empty pieces left out.
QStringList listAfter(const QStringList& arguments, const QString& flag);

// "--speechcheck": runs each file through what a dictation does before recognition (room tone
// around it, silence trimming, voice detection, recognition) and prints one line per file. A file
// that cannot be read is reported on its line and makes the status 1; so do no file at all, a
// voice detector that cannot be made and a recogniser that cannot load.
Task<int> speechCheck(QStringList files, Printer print);

// One file's line: the name padded to 28 columns, the kept length, the voice detector's largest
// probability, the recogniser's confidence, what it heard and what would be typed.
QString speechCheckLine(const QString& name, double keptSeconds, float voice, float confidence,
                        const QString& heard, const QString& typed);

// The files of a "--speechcheck" command line: every argument after the program that does not
// begin with "--".
QStringList speechCheckFiles(const QStringList& arguments);

} // namespace SpeechModes
