#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Dates as the app shows them, in the language of its words, English, whatever the desktop's
// locale: "Dec 13, 2026". The locale's month in an English pattern reads as neither language.
namespace ShownDates {

QString day(const QDate& date);
// A day and its time of day: "Dec 13, 2026, 2:05 PM".
QString moment(const QDateTime& moment);

} // namespace ShownDates
