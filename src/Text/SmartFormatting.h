#pragma once

#include <QString>
#include <optional>

// Spoken list markers made into lists, and the kinds of single words.
namespace TextProcessor {

enum class WordKind { number, day, month, name };

// "number one milk number two eggs", "first, ... second, ..." and "bullet point ..." become
// an introduction line and one line per item, with a closing sentence in its own paragraph.
QString formatLists(const QString& text);

// What a single word is: a number, a day, a month or a name; none for anything else.
std::optional<WordKind> wordKind(const QString& word);

} // namespace TextProcessor
