/*
 * Builds a cleaned copy of a text in one pass over its Unicode scalars. `cut` copies each scalar,
 * turns it into a space or drops it, mostly by its Unicode category. A joiner is the one format
 * character that can survive, and judging it takes a look at its neighbours on both sides in the
 * source text.
 */
#include "Text/ControlCharacters.h"

#include "Text/CodePoints.h"

namespace ControlCharacters {

namespace {

constexpr char32_t zeroWidthJoiner = 0x200D;
constexpr char32_t emojiPresentation = 0xFE0F;

bool partsWords(char32_t c) {
    const auto category = QChar::category(c);
    return category == QChar::Separator_Line || category == QChar::Separator_Paragraph ||
           (category == QChar::Other_Control && QChar::isSpace(c));
}

// Skin tones are modifier symbols, so a joiner that follows one still counts.
bool isPictograph(char32_t c) {
    const auto category = QChar::category(c);
    return category == QChar::Symbol_Other || category == QChar::Symbol_Modifier;
}

// A joiner that makes one picture of two ("👩‍💻"), the first shown as a picture.
bool joinsPictographs(QStringView text, const CodePoints::CodePoint& joiner) {
    const qsizetype after = joiner.position + joiner.length;
    if (joiner.position == 0 || after >= text.size())
        return false;
    const char32_t before = CodePoints::before(text, joiner.position).value;
    return (isPictograph(before) || before == emojiPresentation) &&
           isPictograph(CodePoints::at(text, after).value);
}

} // namespace

QString cut(const QString& text, Breaks breaks) {
    QString kept;
    kept.reserve(text.size());
    CodePoints::forEach(text, [&](const CodePoints::CodePoint& point) {
        const auto category = QChar::category(point.value);
        // Line breaks and tabs are control characters too, so this test must come before the
        // branches that would turn them into spaces or drop them.
        if (breaks == Breaks::kept && (point.value == u'\n' || point.value == u'\t'))
            kept += QChar(point.value);
        else if (partsWords(point.value))
            kept += u' ';
        else if (category == QChar::Other_Control ||
                 (category == QChar::Other_Format &&
                  !(point.value == zeroWidthJoiner && joinsPictographs(text, point))))
            return;
        else
            kept += QStringView(text).mid(point.position, point.length);
    });
    return kept;
}

} // namespace ControlCharacters
