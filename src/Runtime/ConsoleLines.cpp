/*
 * Prints text so that its content cannot steer the terminal. Each line is escaped character by
 * character, joined with real line breaks and written to the stream in one go, then flushed. The
 * public print functions differ only in the stream and in whether the text is split first.
 */
#include "Runtime/ConsoleLines.h"

#include <QStringList>
#include <cstdio>

namespace Runtime {

namespace {

// Characters that would break the line, move the cursor, start a terminal's command or turn the
// text around.
bool unshowable(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        break;
    }
    // These direction controls belong to Unicode's format category, which the switch above lets
    // through, so they are listed by code.
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

void write(const QStringList& lines, std::FILE* stream) {
    QString text;
    for (const QString& line : lines)
        text += escaped(line) + u'\n';
    // fputs stops at a zero byte, but a null character in the text has already become "\x00", so
    // nothing after it is lost.
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

} // namespace

QString escaped(char32_t c) {
    if (!unshowable(c))
        return QString::fromUcs4(&c, 1);
    switch (c) {
    case '\n':
        return QStringLiteral("\\n");
    case '\t':
        return QStringLiteral("\\t");
    case '\r':
        return QStringLiteral("\\r");
    default:
        break;
    }
    // Two hex digits suffice below 0x100: escape, 0x1B, shows as "\x1b", while U+202E takes four.
    return c < 0x100 ? QString::asprintf("\\x%02x", unsigned(c))
                     : QString::asprintf("\\u%04x", unsigned(c));
}

QString escaped(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    // Going by code points keeps a surrogate pair together as one character.
    for (const uint code : text.toUcs4())
        shown += escaped(char32_t(code));
    return shown;
}

void printLine(const QString& line) {
    write({line}, stdout);
}

void printErrorLine(const QString& line) {
    write({line}, stderr);
}

void printLines(const QString& text) {
    QStringList lines = text.split(u'\n');
    // "a\nb\n" splits into "a", "b" and an empty string; the last is dropped so that no blank line
    // follows.
    if (text.endsWith(u'\n'))
        lines.removeLast();
    write(lines, stdout);
}

} // namespace Runtime
