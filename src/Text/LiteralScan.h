#pragma once

#include "Runtime/Regex.h"
#include "Text/CodePoints.h"

#include <QChar>
#include <QStringView>
#include <initializer_list>
#include <string_view>
#include <vector>

// Cheap tests of where a case-insensitive expression could match, run before the expression so
// that it is tried only there. Each test may answer yes where the expression then fails, never
// no where it would match: a character outside ASCII whose case folding begins with an ASCII
// character (the long s, the Kelvin sign, a ligature) counts as a possible match.
namespace LiteralScan {

inline bool isAscii(QChar c) {
    return c.unicode() < 128;
}

inline char16_t asciiLower(QChar c) {
    const char16_t unit = c.unicode();
    return unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit;
}

// Whether the character at `position`, outside ASCII, may match an ASCII letter when case is
// ignored.
inline bool mayFoldToAscii(QStringView text, qsizetype position) {
    // No character in these ranges, nor outside the basic plane, folds to ASCII; the engine is
    // asked about the others.
    const char16_t unit = text[position].unicode();
    if ((unit >= 0x0250 && unit < 0x1E00) || (unit >= 0x2200 && unit < 0xFB00) || unit >= 0xFB10)
        return false;
    const auto keys = Regex::caseKeys(CodePoints::at(text, position).value);
    return keys[0] < 128 || keys[1] < 128;
}

// "[A-Za-z0-9_]": the characters that keep a word boundary away on their other side.
inline bool isAsciiWordCharacter(QChar c) {
    const char16_t unit = asciiLower(c);
    return (unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9') || unit == u'_';
}

// Whether "\b" may hold before `position` for a match that starts with a word character.
inline bool mayStartWord(QStringView text, qsizetype position) {
    return position == 0 || !isAsciiWordCharacter(text[position - 1]);
}

// Whether `word` (lower-case ASCII) may begin at `position` when case is ignored.
inline bool mayHold(QStringView text, qsizetype position, std::string_view word) {
    for (size_t i = 0; i < word.size(); ++i) {
        const qsizetype at = position + qsizetype(i);
        if (at >= text.size())
            return false;
        if (!isAscii(text[at]))
            return mayFoldToAscii(text, at);
        if (asciiLower(text[at]) != char16_t(word[i]))
            return false;
    }
    return true;
}

template <class Words> bool mayHoldAny(QStringView text, qsizetype position, const Words& words) {
    for (const std::string_view word : words)
        if (mayHold(text, position, word))
            return true;
    return false;
}

// Whether the text holds a character outside ASCII in [from, to).
inline bool holdsNonAscii(QStringView text, qsizetype from, qsizetype to) {
    for (qsizetype i = from; i < to && i < text.size(); ++i)
        if (!isAscii(text[i]))
            return true;
    return false;
}

// Whether the phrase (lower-case ASCII words) may begin at `position` when each word may be
// followed by a comma and must be followed by white space before the next. Outside ASCII the
// answer is yes: the lengths may differ once folded.
inline bool mayHoldPhrase(QStringView text, qsizetype position,
                          std::initializer_list<std::string_view> phrase) {
    qsizetype at = position;
    for (const std::string_view word : phrase) {
        if (at != position) {
            if (at < text.size() && text[at] == u',')
                ++at;
            if (at < text.size() && !isAscii(text[at]))
                return true;
            if (at >= text.size() || !text[at].isSpace())
                return false;
            while (at < text.size() && text[at].isSpace())
                ++at;
        }
        const qsizetype end = at + qsizetype(word.size());
        if (holdsNonAscii(text, at, end))
            return mayHold(text, at, word);
        if (!mayHold(text, at, word))
            return false;
        at = end;
    }
    return true;
}

// A fixed list of lower-case ASCII words, the words an expression needs at its start. Most
// positions are ruled out by their first character alone.
class Words {
public:
    Words(std::initializer_list<std::string_view> words) : Words(words.begin(), words.end()) {}
    template <class Iterator> Words(Iterator begin, Iterator end) : words(begin, end) {
        for (const std::string_view word : words)
            byFirstLetter[size_t(word.front()) & 127].push_back(word);
    }

    // Whether one of the words may begin at `position`.
    bool mayStartAt(QStringView text, qsizetype position) const {
        if (position >= text.size())
            return false;
        const QChar c = text[position];
        if (isAscii(c))
            return mayHoldAny(text, position, byFirstLetter[asciiLower(c)]);
        return mayFoldToAscii(text, position) && mayHoldAny(text, position, words);
    }

    // Whether one of the words may stand in the text where no ASCII letter, digit or "_" comes
    // just before it, as every expression these lists guard requires.
    bool mayOccurAsWordIn(QStringView text) const {
        for (qsizetype position = 0; position < text.size(); ++position)
            if (mayStartWord(text, position) && mayStartAt(text, position))
                return true;
        return false;
    }

private:
    std::vector<std::string_view> words;
    std::vector<std::string_view> byFirstLetter[128];
};

} // namespace LiteralScan
