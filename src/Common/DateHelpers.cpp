/*
 * Converts between text and local date-times and splits dates into year, month and day, always
 * through a Gregorian QCalendar, so results do not follow the system's default calendar.
 */
#include "Common/DateHelpers.h"

#include <QCalendar>
#include <QDate>

namespace DateHelpers {

namespace {
QCalendar gregorian()
{
    return QCalendar(QCalendar::System::Gregorian);
}
} // namespace

QDateTime dateFromString(const QString& text, const QString& pattern)
{
    // Empty text or an empty pattern gives an invalid QDateTime without trying to parse.
    if (text.isEmpty() || pattern.isEmpty())
        return {};
    QDateTime d = QDateTime::fromString(text, pattern, gregorian());
    if (!d.isValid())
        return {};
    // Local wall time, as the platform's formatter gives.
    return QDateTime(d.date(), d.time(), Qt::LocalTime);
}

QString stringWithFormat(const QDateTime& date, const QString& pattern)
{
    if (!date.isValid())
        return QString();
    return date.toLocalTime().toString(pattern, gregorian());
}

int getYear(const QDateTime& date)
{
    // The parts come from the local date, so a UTC time near midnight can fall on the neighbouring
    // local day.
    return gregorian().partsFromDate(date.toLocalTime().date()).year;
}

int getMonth(const QDateTime& date)
{
    return gregorian().partsFromDate(date.toLocalTime().date()).month;
}

int getDay(const QDateTime& date)
{
    return gregorian().partsFromDate(date.toLocalTime().date()).day;
}

QDateTime dateAfterDay(const QDateTime& date, int days)
{
    if (!date.isValid())
        return {};
    // A wall time that the day skips (a clock-change gap) moves on by the gap.
    return date.toLocalTime().addDays(days);
}

QString getFormatYearMonthDay(const QDateTime& date)
{
    // Only month and day are zero-padded; the year is printed as is, so year 987 gives
    // "987-01-05".
    return QStringLiteral("%1-%2-%3")
        .arg(getYear(date))
        .arg(getMonth(date), 2, 10, QLatin1Char('0'))
        .arg(getDay(date), 2, 10, QLatin1Char('0'));
}

} // namespace DateHelpers
