#pragma once

#include "Runtime/Regex.h"

#include <QString>

// The speaker's spoken self-corrections ("five no wait six", "Friday, I mean Monday")
// replaced by what was meant.
namespace TextProcessor {

// A time, "no", "nope" or "oops" and a second time ("four, no, five").
const Regex& noRepeat();
// A lead word, a time, separators and a second time ("at four, five o'clock").
const Regex& bareRepeat();

// The cue of a correction: punctuation or white space, the cue words, and hesitations after.
const Regex& correctionCue();

// Whether a match of noRepeat, bareRepeat or correctionCue may start at `position`: cheap
// checks of the literal words each needs, which may answer yes where the expression then
// fails but never no where it would match. The stage tries each expression only there.
bool mayStartNoRepeat(const QString& text, qsizetype position);
bool mayStartBareRepeat(const QString& text, qsizetype position);
bool mayStartCorrectionCue(const QString& text, qsizetype position);

// Corrections introduced by a cue ("no wait", "I mean", "sorry", ", actually" ...).
QString applyCorrections(const QString& text);

// The whole stage: noRepeat, then bareRepeat, then applyCorrections. An expression that
// cannot be built is skipped.
QString applySpokenCorrections(const QString& text);

} // namespace TextProcessor
