// Programme guides for the panel tests: days oldest first, ending on a given
// day, with a programme every half hour from midnight.
#pragma once

#include "model/ProgramObject.h"

#include <QDate>
#include <QList>
#include <QTime>
#include <QVariantMap>
#include <functional>

// can_play of programme row of day index d; "1" for all by default.
using CanPlayRule = std::function<QString(int day, int row)>;

inline DayProgramsObjectPtr makeGuideDay(const QDate& date, int programmes, int dayIndex = 0,
                                         const CanPlayRule& canPlay = {})
{
    auto day = std::make_shared<DayProgramsObject>();
    day->day = date.toString(QStringLiteral("yyyyMMdd"));
    QVariantList items;
    for (int row = 0; row < programmes; ++row) {
        items.append(QVariantMap{
            {"begin", QTime(0, 0).addSecs(row * 1800).toString(QStringLiteral("HHmmss"))},
            {"time_len", "1800"},
            {"text", QStringLiteral("节目 %1-%2").arg(dayIndex).arg(row)},
            {"can_play", canPlay ? canPlay(dayIndex, row) : QStringLiteral("1")},
        });
    }
    day->setItem(items);
    return day;
}

inline QList<DayProgramsObjectPtr> makeGuide(const QDate& lastDay, int days, int programmes,
                                             const CanPlayRule& canPlay = {})
{
    QList<DayProgramsObjectPtr> out;
    for (int i = 0; i < days; ++i)
        out.append(makeGuideDay(lastDay.addDays(i - (days - 1)), programmes, i, canPlay));
    return out;
}
