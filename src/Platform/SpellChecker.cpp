/*
 * Finds the first unknown word in a text, and holds the process's one spell checker.
 * firstUnknownWord searches from the given offset to the end and then, if asked to wrap, the part
 * before it; the dictionary itself is the caller's isKnown. The checker is made by the registry's
 * maker on first use, unless setSpellChecker has filled the slot.
 */
#include "Platform/SpellChecker.h"

#include "Runtime/Backend.h"

#include <algorithm>

namespace Platform {

namespace {

Runtime::ServiceSlot<SpellChecker>& slot() {
    static Runtime::ServiceSlot<SpellChecker> instance;
    return instance;
}

const bool needed = Runtime::needService<SpellChecker>("SpellChecker");

bool isLetterNumberOrMark(QChar c) {
    return c.isLetterOrNumber() || c.isMark();
}

bool isApostrophe(QChar c) {
    return c == u'\'' || c == QChar(0x2019);
}

// "2024" passes and never reaches isKnown, while "4th" does not and is looked up as a word.
bool isNumber(QStringView word) {
    return std::all_of(word.begin(), word.end(), [](QChar c) { return c.isNumber(); });
}

SpellChecker::Range firstUnknownIn(const QString& text, qsizetype from, qsizetype to,
                                   const std::function<bool(const QString&)>& isKnown) {
    // For "hello wrld" from 2, i moves on to 5, past the rest of "hello", and the result is {6,
    // 4}.
    qsizetype i = from;
    // Start at a word boundary: a search that begins inside a word skips that word's rest.
    while (i > 0 && i < to && isLetterNumberOrMark(text[i - 1]) && isLetterNumberOrMark(text[i]))
        ++i;
    while (i < to) {
        if (!isLetterNumberOrMark(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        // An apostrophe counts only between two word characters within the range: "don't" is one
        // word, but "dogs'" ends before its apostrophe. The first character is already known to be
        // a word character, so text[end - 1] is never read before i.
        while (end < to &&
               (isLetterNumberOrMark(text[end]) ||
                (isApostrophe(text[end]) && end + 1 < to && isLetterNumberOrMark(text[end + 1]) &&
                 isLetterNumberOrMark(text[end - 1]))))
            ++end;
        const QStringView word = QStringView(text).mid(i, end - i);
        if (!isNumber(word) && !isKnown(word.toString()))
            return {i, end - i};
        i = end;
    }
    return {};
}

} // namespace

SpellChecker::Range firstUnknownWord(const QString& text, qsizetype startingAt, bool wrap,
                                     const std::function<bool(const QString&)>& isKnown) {
    const qsizetype start = std::clamp<qsizetype>(startingAt, 0, text.size());
    const auto found = firstUnknownIn(text, start, text.size(), isKnown);
    // A search that began at 0 has already covered the whole text, so wrapping would only repeat
    // it.
    if (found.location != SpellChecker::notFound || !wrap || start == 0)
        return found;
    return firstUnknownIn(text, 0, start, isKnown);
}

SpellChecker& spellChecker() {
    return slot().get();
}

void setSpellChecker(std::unique_ptr<SpellChecker> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
