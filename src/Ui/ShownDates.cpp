/*
 * Formats dates with fixed patterns through one US English QLocale, built on first use and shared
 * by both functions.
 */
#include "Ui/ShownDates.h"

#include <QLocale>

namespace ShownDates {

namespace {

const QLocale& english() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

QString day(const QDate& date) {
    return english().toString(date, QStringLiteral("MMM d, yyyy"));
}

QString moment(const QDateTime& moment) {
    // With AP in the pattern, h counts from 1 to 12.
    return english().toString(moment, QStringLiteral("MMM d, yyyy, h:mm AP"));
}

} // namespace ShownDates
