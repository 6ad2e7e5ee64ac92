// Dates of the programme guide: days "yyyyMMdd", start times "HHmmss", times
// printed "HH:mm". Dates are QDateTime in the local time zone; the calendar is
// always the Gregorian one, whatever the desktop's locale, since these dates
// come from and go to the CMS.
#pragma once

#include <QDateTime>
#include <QString>

namespace DateHelpers {

// The text parsed with the pattern; invalid (nil) when it does not parse.
QDateTime dateFromString(const QString& text, const QString& pattern);
// The date printed with the pattern, in the local time zone.
QString stringWithFormat(const QDateTime& date, const QString& pattern);
int getYear(const QDateTime& date);
int getMonth(const QDateTime& date);  // 1..12
int getDay(const QDateTime& date);    // 1..31
// n calendar days later (earlier for negative n), same time of day; a time
// that day skips (a clock change) moves on by the length of the skip.
QDateTime dateAfterDay(const QDateTime& date, int days);
// "2015-03-07": the year, then month and day on two digits.
QString getFormatYearMonthDay(const QDateTime& date);

} // namespace DateHelpers
