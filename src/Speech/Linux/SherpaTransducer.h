#pragma once

#include "Runtime/Visibility.h"
#include "Speech/SpeechRecognition.h"

#include <QString>
#include <QStringList>

namespace Speech::Linux {

// The English transducer model (a NeMo TDT model: encoder, decoder, joiner and tokens) run by
// sherpa-onnx's offline recogniser with greedy search, through the C library of the pinned npm
// package. Its words come with their times, and with a confidence made from the tokens' log
// probabilities.
namespace SherpaTransducer {

// The files of a model folder.
const QStringList& files();
// The model's folder in the models folder.
QString defaultFolder();
// The model store's presence check: every file of the model in `folder`, each of the size noted
// when it was installed.
bool present(const QString& folder);

// Half the cores, one to four: the rest stay with the application and the booster.
int threads();

// Loads the model set in `folder` after checking that the library can read each of its files,
// since the library ends the process on a file it cannot use; the library loads and runs it in a
// child process of this program (Linux/ModelProcess), where the model is first tried while its
// files are not yet proven on this computer. Throws SpeechRecognition::Error.
std::shared_ptr<SpeechRecognition::Models> loadModels(const QString& folder);
// The model set in `folder` loaded and run in this process, on `threads` threads, after the same
// checks but without a trial: the child's own, and the benchmarks'.
std::shared_ptr<SpeechRecognition::Models> loadHere(const QString& folder,
                                                    int threads = SherpaTransducer::threads());
// The child process that runs the model in `folder`: loads it here, decodes a moment of silence,
// and answers the passes its parent asks for. Answers the exit status.
TAVRIN_EXPORT int trialLoad(const QString& folder);
bool isTransducer(const SpeechRecognition::Models& models);
std::shared_ptr<SpeechRecognition::Recognizer> makeRecognizer();

} // namespace SherpaTransducer

} // namespace Speech::Linux
