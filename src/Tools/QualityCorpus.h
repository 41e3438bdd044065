#pragma once

#include "Text/AppCategory.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

// The quality corpus, the sentences the quality check and the end-to-end test dictate, each with
// what the finished text must and must not show; and the test audio made from a sentence.
namespace QualityCheck {

struct Case {
    QString say; // as spoken; may hold the voice's commands in double square brackets
    AppCategory app = AppCategory::other;
    std::optional<bool> list;
    std::optional<QString> ends;
    std::optional<QStringList> keep;
    std::optional<QStringList> drop;
    std::optional<bool> polish;
    std::optional<QStringList> noBreak;
};

struct Corpus {
    std::vector<Case> cases;
};

// The corpus the modes use when the command line names none, relative to the current folder.
inline constexpr char defaultCorpusPath[] = "spec/quality-corpus.json";

// Where to read `path` from: the path itself, except that the default corpus, when the current
// folder has none, is the one of the source tree or of an installed copy (found beside the
// application's resources).
QString corpusLocation(const QString& path);

// The corpus in `json`, or what is wrong with it. Strict: every case must decode (a null value
// counts as absent; keys of other names are ignored), or there is no corpus.
std::variant<Corpus, QString> decode(const QByteArray& json);
// The corpus in the file, or what is wrong with the file or its contents. Only a regular file of
// at most `corpusSizeLimit` bytes is read.
std::variant<Corpus, QString> readCorpus(const QString& path);
inline constexpr qint64 corpusSizeLimit = qint64(16) << 20;

// The sentence as text: `say` without the voice's bracketed commands and the blanks after them.
QString saidText(const QString& say);

// Speaks `text` with the default test voice into a 16 kHz mono 16-bit WAVE file at `path`;
// whether the voice program ran and succeeded.
bool speak(const QString& text, const QString& path);

// The speech laid into quiet seeded room noise (about -60 dBFS), 0.3 s of it before the speech
// and 0.6 s after; the same speech always gives the same recording.
std::vector<float> roomRecording(const std::vector<float>& speech);

// `say` spoken into the scratch file `file` and laid into room noise; nothing when the voice
// failed or its file holds no sound.
std::optional<std::vector<float>> spokenInRoom(const QString& say, const QString& file);

} // namespace QualityCheck
