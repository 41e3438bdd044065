/*
 * Describes a caret standing just after a known text, counting back by grapheme so that an
 * accented letter or an emoji is not split.
 */
#include "Text/InsertionContext.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace {

constexpr int recentLength = 8;

// The last user-perceived characters of `text`, at most `count` of them.
QString lastCharacters(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    // Reaching position 0 ends the loop early, so a text shorter than `count` comes back whole.
    for (int taken = 0; taken < count && finder.toPreviousBoundary() > 0;)
        ++taken;
    return text.mid(std::max<qsizetype>(finder.position(), 0));
}

} // namespace

InsertionContext InsertionContext::after(const QString& text) {
    if (text.isEmpty())
        return {std::nullopt, true, {}};
    return {lastCharacters(text, 1), true, lastCharacters(text, recentLength)};
}
