#pragma once

#include <QString>
#include <QStringList>

// flite's CMU lexicon: how a word is said, from the lexicon or, for a word it lacks, from its
// letter-to-sound rules, in the recogniser's phones.
namespace Speech::Linux::FliteLexicon {

// The phones of one lower-case word of letters, digits and apostrophes; digits are read one by
// one by their names. Nothing when the word has nothing to say.
QStringList phonesOf(const QString& word);

} // namespace Speech::Linux::FliteLexicon
