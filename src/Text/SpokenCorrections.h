#pragma once

#include "Text/Regex.h"

#include <QString>

// The speaker's spoken self-corrections ("five no wait six", "Friday, I mean Monday")
// replaced by what was meant.
namespace TextProcessor {

// A time, "no", "nope" or "oops" and a second time ("four, no, five").
const Regex& noRepeat();
// A lead word, a time, separators and a second time ("at four, five o'clock").
const Regex& bareRepeat();

// Corrections introduced by a cue ("no wait", "I mean", "sorry", ", actually" ...).
QString applyCorrections(const QString& text);

// The whole stage: noRepeat, then bareRepeat, then applyCorrections. An expression that
// cannot be built is skipped.
QString applySpokenCorrections(const QString& text);

} // namespace TextProcessor
