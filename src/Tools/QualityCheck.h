#pragma once

#include "Runtime/Task.h"
#include "Tools/QualityCorpus.h"
#include "Tools/QualityJudge.h"

#include <QString>
#include <QStringList>

// The quality check ("--qualitycheck"): every corpus sentence goes through the clean-up chain of
// a real dictation, in text mode as written, in audio mode spoken by the test voice into room
// noise and through the whole dictation pipeline. The judge's findings are printed per
// sentence, with a summary, and kept in a dated report under build.noindex/.
namespace QualityCheck {

// The line of a check that cannot run without the language model.
inline constexpr char skippedLine[] =
    "QUALITYCHECK SKIPPED: no on-device language model on this system";
// The text-mode polish's time budgets in seconds, and the warm-up's.
inline constexpr double polishTimeout = 4;
inline constexpr double promptPolishTimeout = 6;
inline constexpr double warmUpTimeout = 20;

// Runs the check over the corpus at `path`, each sentence `repeats` times; whether it passed.
// Prints to standard output and never throws.
Task<bool> run(QString path, bool audio, int repeats);

// Runs per sentence from "--repeat": a decimal integer with an optional sign, at least 1; 1 in
// audio mode and 3 otherwise when missing or unreadable.
int repeatCount(const QStringList& arguments, bool audio);

// The mode's entry: its options read from `arguments`; the exit status.
Task<int> mode(QStringList arguments);

} // namespace QualityCheck
