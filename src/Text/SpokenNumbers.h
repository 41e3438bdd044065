#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Reading the numbers of a text, spoken or written, so the polish guards can tell whether a
// rewrite kept them.
namespace Polisher {

// Number words and their values: "zero" to "nineteen" and their ordinals.
const QHash<QString, int>& unitValues();
// The tens from "twenty" to "ninety", and "twentieth" and "thirtieth".
const QHash<QString, int>& tensValues();

// The numbers of a text in order, each written as its whole decimal numeral without leading
// zeros ("2027", "5"). Runs of digits keep their own digits, so numbers of any length compare
// exactly. Points, colons and other signs separate numbers: 3.5 reads as 3 and 5.
QStringList numberValues(const QString& text);

// Whether the numbers written in `wrote` are the ones spoken in `said`. A numbered list may
// drop a spoken "first" that only opened its first task; with `corrected` the speaker took a
// number back, so spoken numbers may be missing from the written text.
bool numbersMatch(const QString& said, const QString& wrote, bool corrected);

// Whether comparable words hold a spoken correction of a number: a correction cue with a
// number shortly before and shortly after it.
bool correctsANumber(const QStringList& words);

} // namespace Polisher
