#pragma once

#include "Speech/Linux/BoundedChild.h"
#include "Speech/Linux/ModelManifest.h"
#include "Speech/SpeechRecognition.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <vector>

// What proves a transducer on this computer before it dictates: a load and a pass over speech
// of a dictation's length, with known words, in a child process bounded in time and memory
// (Linux/ModelProcess runs it), and the record of a clean trial, so it runs once per version of
// the files.
namespace Speech::Linux::ModelTrial {

// The hidden command-line mode in which this program's own binary loads a transducer apart from
// the app that asked for it, and runs it there.
inline const QString flag = QStringLiteral("--trialload");
// Beside the manifest: the stamps of the model's files as they were when they last passed a
// trial.
inline const QString recordName = QStringLiteral("trial.json");

// The load and the trial's pass together.
inline constexpr std::chrono::seconds timeLimit{60};
// The bound on the memory of a child that runs the model in `folder`.
qint64 memoryLimit(const QString& folder);

// The speech the trial is heard on, 16 kHz mono, and the words it says (lower case).
struct TrialSpeech {
    std::vector<float> samples;
    QStringList words;
};
// The bundled speech; throws SpeechRecognition::Error when it cannot be read.
const TrialSpeech& speech();

// Why a pass's result over the trial speech refuses the model: what refuses any pass's answer
// (Linux/TransducerAnswer), or none of the speech's words heard. Nothing when it passes.
std::optional<Refusal> refusal(const QJsonObject& heard, const TrialSpeech& speech);

// The files' stamps now, when the model's files have all been found trusted.
std::optional<ModelStamps> trustedStamps(const QString& folder);
// Whether the files, as `stamps` says they are now, passed a trial.
bool proven(const QString& folder, const ModelStamps& stamps);
// Notes that the files as `stamps` says passed a trial, unless they changed meanwhile.
void record(const QString& folder, const ModelStamps& stamps);
// The model misbehaved after its trial: it is tried again at its next load.
void forget(const QString& folder);

// Beside the files: the refusal of a model, and the stamps of its files as they were when it was
// refused, so that the refusal stands across starts until the files change or the user tries
// the model again.
inline const QString refusalRecordName = QStringLiteral("refusal.json");
void recordRefusal(const QString& folder, const Refusal& refusal, const ModelStamps& stamps);
// The refusal noted of the files in `folder` as `stamps` says they are now; nothing when none
// was, or the files changed since.
std::optional<Refusal> recordedRefusal(const QString& folder, const ModelStamps& stamps);
void forgetRefusal(const QString& folder);

// Why a child that ran the model ended without doing `what` ("its trial load", "its pass over
// 4.2 s of speech"): its own refusal when it gave one, else how it ended.
Refusal reasonFor(const BoundedChild::Outcome& outcome, const QString& what,
                  std::chrono::milliseconds limit);

// The child's last line of output before it ends on a failure: this mark, the refusal's kind and
// its reason ("refused: memory: it needed more memory than a speech model takes"), the reason cut
// short where it would not be readable in one line.
inline const QByteArray refusedMark = QByteArrayLiteral("refused: ");
QByteArray refusalLine(const Refusal& refusal);

} // namespace Speech::Linux::ModelTrial
