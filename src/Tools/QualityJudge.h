#pragma once

#include "Tools/QualityCorpus.h"

#include <QString>
#include <QStringList>
#include <optional>

// The judge of one dictated sentence. `check` measures the clean-up against what the speech
// model heard and the case's expectations, never the recognition itself; `lostEnd` and
// `misheard` judge the recognition. Problems are short English lines in a fixed order; none
// means the sentence passed. Pure functions.
namespace QualityCheck {

// The problems of `typed` for the case, given what was `heard`. With `audio` the heard text came
// from synthesised speech, which allows a few more extra words.
QStringList check(const Case& c, const QString& heard, const QString& typed, bool audio);

// A problem when the speech model dropped the last words of `said`; nothing when it heard them.
std::optional<QString> lostEnd(const QString& said, const QString& heard);

// How many spoken words (fillers aside) the heard text lacks.
int misheard(const QString& said, const QString& heard);

// Whether two words differ only by a slip of typing or hearing: both at least four characters,
// lengths within two, and an edit distance of at most two.
bool nearly(const QString& a, const QString& b);

} // namespace QualityCheck
