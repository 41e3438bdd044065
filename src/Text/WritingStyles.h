#pragma once

#include "Text/InsertionContext.h"
#include "Text/VocabEntry.h"
#include "Text/WritingStyle.h"

#include <QString>
#include <vector>

// Writing styles (capitals, closing marks) and the fitting of the text to what already
// stands before the caret.
namespace TextProcessor {

QString capitalizeSentenceStarts(const QString& text);

// Sentence capitals, the pronoun "I", and a closing "." or "?" on each line.
QString formal(const QString& text);

// Drops the final period of each line.
QString casual(const QString& text);

// Lower-case sentence starts, except "I", acronyms, mixed-case names and vocabulary words.
QString lowercaseSentenceStarts(const QString& text, const std::vector<VocabEntry>& vocabulary);

bool looksLikeQuestion(const QString& text);

// Whether the caret, after `recent`, stands inside a sentence.
bool continuesSentence(const QString& recent);

// Lower-cases the first word when the dictation continues a sentence, and puts a space
// between the text before the caret and the dictation where one is needed; after unread text
// the user typed, only the space.
QString fitToCursor(const QString& text, const InsertionContext& context, WritingStyle style,
                    const std::vector<VocabEntry>& vocabulary);

} // namespace TextProcessor
