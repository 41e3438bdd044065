#pragma once

#include "Text/VocabEntry.h"

#include <QString>
#include <vector>

// The user's vocabulary applied to a text: spoken forms and near misses become the written
// forms, with their own capitals.
namespace TextProcessor {

// Replaces every spoken form by its written form (longest first, in one pass), then corrects
// near misses of the written forms word by word. Main thread only: it asks the spell checker.
QString applyVocabulary(const QString& text, const std::vector<VocabEntry>& entries);

// Undoes a capital that sentence capitalisation put on a written form that begins in lower
// case ("IFolio" back to "iFolio").
QString keepVocabularyCase(const QString& text, const std::vector<VocabEntry>& entries);

// Lower case, letters and digits only: the form in which near misses are compared.
QString normalize(const QString& text);

} // namespace TextProcessor
