/*
 * Holds the field tables of a guide programme and of a guide day. It also fills a day's item list
 * in two ways, from a variant or from a parsed document. Both map the list into ProgramObject
 * records and stamp each one with the day's date.
 */
#include "model/ProgramObject.h"

#include "model/RecordFields.h"

const RecordMeta& ProgramObject::staticMeta()
{
    using Self = ProgramObject;
    static const RecordMeta meta = recordMeta<Self>(
        "ProgramObject",
        {VEXO_FIELD(begin), VEXO_FIELD(can_play), VEXO_FIELD(text), VEXO_FIELD(time_len),
         VEXO_FIELD(day), VEXO_FIELD(video_id), VEXO_FIELD(video_name), VEXO_FIELD(video_type),
         VEXO_FIELD(summary), VEXO_FIELD(started_time_len)});
    return meta;
}

const RecordMeta& DayProgramsObject::staticMeta()
{
    using Self = DayProgramsObject;
    // "day" goes first so that every programme of the day carries it.
    static const RecordMeta meta = recordMeta<Self>(
        "DayProgramsObject",
        {VEXO_FIELD(day), field::withJson(VEXO_FIELD_SET(item, setItem), &Self::setItemFromDocument)}, {},
        {QStringLiteral("item")});
    return meta;
}

void DayProgramsObject::setItem(const QVariant& dictionaries)
{
    // When expectList refuses the value, item_ becomes empty and drops any earlier list. The
    // stamping copies day as it is now, so day must be set first for the programmes to carry it.
    item_ = fieldvalue::expectList(dictionaries, "guide day \"item\"")
        ? fieldvalue::Conv<QList<ProgramObjectPtr>>::from(dictionaries)
        : QList<ProgramObjectPtr>();
    for (const ProgramObjectPtr& program : item_)
        program->day = day;
}

void DayProgramsObject::setItemFromDocument(const JsonValue& dictionaries)
{
    // Same steps as setItem, but for a document value, which RecordMapper maps directly.
    item_ = fieldvalue::expectList(dictionaries, "guide day \"item\"")
        ? RecordMapper::map<ProgramObject>(dictionaries)
        : QList<ProgramObjectPtr>();
    for (const ProgramObjectPtr& program : item_)
        program->day = day;
}
