/*
 * Formats a count through ICU in the current Qt locale.
 */
#include "Settings/CompactCount.h"

#include <QLocale>
#include <unicode/numberformatter.h>

QString compactCount(long long count) {
    const QByteArray locale = QLocale().bcp47Name().toUtf8();
    // ICU calls do nothing once the status holds a failure, so the whole chain runs on one status
    // and is checked once at the end.
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(
                                        icu::Locale::forLanguageTag(locale.constData(), status))
                                        .notation(icu::number::Notation::compactShort())
                                        .formatInt(count, status)
                                        .toString(status);
    // A locale ICU cannot format in still gets the count, only not shortened.
    if (U_FAILURE(status))
        return QLocale().toString(count);
    // Both sides are UTF-16; the length is passed because the buffer need not end in a null.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}
