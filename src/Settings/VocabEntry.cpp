#include "Settings/VocabEntry.h"

namespace {

// Blanks are the tab and the Unicode space separators; line breaks are not blanks.
bool isBlank(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimBlanks(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

QStringList VocabEntry::spokenForms() const {
    QStringList forms;
    for (const auto& piece : spoken.split(u',', Qt::SkipEmptyParts)) {
        auto form = trimBlanks(piece);
        if (!form.isEmpty())
            forms << form;
    }
    return forms;
}
