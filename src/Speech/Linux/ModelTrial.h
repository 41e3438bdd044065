#pragma once

#include <QString>
#include <functional>

namespace Platform::Linux::ModelTrial {

// The hidden command-line mode in which this program's own binary loads a transducer for a trial.
inline const QString flag = QStringLiteral("--trialload");
// Beside the manifest: the stamps of the model's files as they were when they last loaded cleanly
// in a trial.
inline const QString recordName = QStringLiteral("trial.json");

// The first load of a transducer not yet proven on this computer, as its files are now, runs in a
// child process of this program, bounded in time and memory, since no check of the files can
// promise that the library will not end or exhaust the process that loads them. A clean trial is
// recorded, so it runs once per version of the files. Throws SpeechRecognition::UnusableModel
// with the reason when the trial fails, and SpeechRecognition::Error when it was stopped because
// the application quits. The trial runs `program` with the flag and the folder.
void prove(const QString& folder, const QString& program = QStringLiteral("/proc/self/exe"));

// The child's side: `load` loads the model in `folder` and decodes a moment of silence, throwing
// when it cannot. Prints the reason it could not as its last line; answers the exit status.
int runTrial(const QString& folder, const std::function<void(const QString&)>& load);

} // namespace Platform::Linux::ModelTrial
