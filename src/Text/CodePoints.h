#pragma once

#include <QChar>
#include <QStringView>

// Walking a UTF-16 text by Unicode scalars, so that letters outside the basic plane are
// classified as letters and not as two surrogates.
namespace CodePoints {

struct CodePoint {
    char32_t value;
    qsizetype position; // UTF-16 offset
    qsizetype length;   // 1 or 2 UTF-16 units
};

inline CodePoint at(QStringView text, qsizetype position) {
    const QChar first = text[position];
    if (first.isHighSurrogate() && position + 1 < text.size() &&
        text[position + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(first, text[position + 1]), position, 2};
    return {first.unicode(), position, 1};
}

// The scalar that ends just before `position`.
inline CodePoint before(QStringView text, qsizetype position) {
    const QChar last = text[position - 1];
    if (last.isLowSurrogate() && position >= 2 && text[position - 2].isHighSurrogate())
        return {QChar::surrogateToUcs4(text[position - 2], last), position - 2, 2};
    return {last.unicode(), position - 1, 1};
}

template <class Visit> void forEach(QStringView text, Visit visit) {
    for (qsizetype i = 0; i < text.size();) {
        const CodePoint point = at(text, i);
        visit(point);
        i += point.length;
    }
}

inline bool isMark(char32_t c) {
    const auto category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

} // namespace CodePoints
