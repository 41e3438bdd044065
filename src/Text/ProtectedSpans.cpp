#include "Text/ProtectedSpans.h"

#include <algorithm>

namespace TextProcessor {

namespace {
constexpr char16_t placeholderStart = 0xE000;
constexpr char16_t placeholderEnd = 0xE001;
} // namespace

QString placeholder(const QString& span, ProtectedSpans& protectedSpans) {
    const auto index = protectedSpans.size();
    protectedSpans.append(span);
    return QChar(placeholderStart) + QString::number(index) + QChar(placeholderEnd);
}

bool isPlaceholderIndex(QStringView text, qsizetype start, qsizetype end) {
    return start > 0 && end < text.size() && text[start - 1] == placeholderStart &&
           text[end] == placeholderEnd;
}

bool containsPlaceholder(QStringView text) {
    // Words are short: a plain walk costs less than a search call.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() == placeholderStart; });
}

// One pass over the text: the spans hold no placeholder characters, so this equals replacing
// the placeholders of index 0, 1, 2 ... in turn, without a scan per span.
QString restoreProtected(const QString& text, const ProtectedSpans& protectedSpans) {
    if (protectedSpans.isEmpty() || !containsPlaceholder(text))
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == placeholderStart) {
            qsizetype end = i + 1;
            while (end < text.size() && text[end].unicode() >= u'0' && text[end].unicode() <= u'9')
                ++end;
            const auto digits = QStringView(text).mid(i + 1, end - i - 1);
            bool ok = false;
            const auto index = digits.toLongLong(&ok);
            if (ok && end < text.size() && text[end] == placeholderEnd && index >= 0 &&
                index < protectedSpans.size() && digits == QString::number(index)) {
                result += protectedSpans[index];
                i = end + 1;
                continue;
            }
        }
        result += text[i];
        ++i;
    }
    return result;
}

} // namespace TextProcessor
