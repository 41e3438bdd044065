#pragma once

#include <QString>
#include <QStringList>
#include <sys/types.h>
#include <vector>

// Words that look like names or terms, read from what the target application shows, so that
// recognition can favour them. Stateless.
namespace ContextWords {

struct WordRange {
    QString word;
    qsizetype location = 0; // UTF-16 units
    qsizetype length = 0;
};

// Every word of 3 to 30 characters: a letter, then letters, digits, apostrophes or hyphens,
// ending in a letter or digit; left to right.
std::vector<WordRange> wordRanges(const QString& text);
QStringList words(const QString& text);

// Whether `word` at `position` of `text` reads as a name: capitalised with a lower-case letter
// after the first, and not where a sentence or list item begins.
bool isNameAt(qsizetype position, const QString& text, const QString& word);

// Whether a word is no everyday word: digits, inner capitals, an acronym, or unknown to the
// spell checker.
bool looksLikeTerm(const QString& word);

// The text the application `pid` shows (the focused field, the window title and the text of
// the window's labels, fields, headings, links and cells), one piece a line; read within
// `budget` seconds. Empty for this process itself, without Accessibility trust, or when nothing
// could be read.
QString readScreenText(pid_t pid, double budget);

// The names and terms of `text`, most frequent first, at most `limit` of them.
QStringList candidates(const QString& text, int limit);

// Limits of the screen read.
inline constexpr float messagingTimeout = 0.15f;
inline constexpr qsizetype focusedValueCharacters = 20000;
inline constexpr int maxElements = 900;
inline constexpr qsizetype maxTextUnits = 60000;
inline constexpr int maxExaminedWords = 600;

} // namespace ContextWords
