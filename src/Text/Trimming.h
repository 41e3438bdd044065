#pragma once

#include <QString>

// The trimming rules of the clean-up stages, "blanks" being spaces and tabs only, so that line
// breaks a stage made survive the trimming of its neighbours; and of typed words and documents,
// whose blanks are every Unicode space.
namespace Trimming {

inline bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// White space as the stage expressions see it: "\s" is the Unicode White_Space property
// (the vertical tab and U+0085 included), which is exactly Qt's notion of a space.
inline bool isRegexSpace(QChar c) {
    return c.isSpace();
}

template <class Predicate> QString trimmedWhere(const QString& text, Predicate drop) {
    qsizetype start = 0, end = text.size();
    while (start < end && drop(text[start]))
        ++start;
    while (end > start && drop(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

inline QString trimBlanks(const QString& text) {
    return trimmedWhere(text, isBlank);
}

// The blanks of texts a person typed or a document holds: the tab and every Unicode space
// separator (the no-break space among them); line breaks are not blanks.
inline bool isUnicodeBlank(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

inline QString trimUnicodeBlanks(const QString& text) {
    return trimmedWhere(text, isUnicodeBlank);
}

} // namespace Trimming
