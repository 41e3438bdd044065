#pragma once

#include <QString>

// The trimming rules of the clean-up stages: "blanks" are spaces and tabs only, so that line
// breaks a stage made survive the trimming of its neighbours.
namespace Trimming {

inline bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

inline QString trimBlanks(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

template <class Predicate> QString trimmedWhere(const QString& text, Predicate drop) {
    qsizetype start = 0, end = text.size();
    while (start < end && drop(text[start]))
        ++start;
    while (end > start && drop(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace Trimming
