// A programme of a guide or a search result, and one day of a guide.
#pragma once

#include "model/BaseObject.h"

class ProgramObject : public BaseObject {
    VEXO_RECORD(ProgramObject)
public:
    QString begin;    // start time "HHmmss"
    QString can_play; // "1" when it can be played back
    QString text;     // title
    QString time_len; // length as the CMS gives it; sent back with play requests
    QString day;      // "yyyyMMdd"
    QString video_id, video_name, video_type; // the channel of a search result
    QString summary;
    qint64 started_time_len = 0; // time already elapsed of a running programme
};

using ProgramObjectPtr = std::shared_ptr<ProgramObject>;

class DayProgramsObject : public BaseObject {
    VEXO_RECORD(DayProgramsObject)
public:
    QString day; // "yyyyMMdd"

    // The day's programmes. Setting it maps a list of dictionaries (a single
    // dictionary or nil gives none) and stamps each programme with day; a string
    // (a null or a number arrives as one) throws ParseError.
    const QList<ProgramObjectPtr>& item() const { return item_; }
    void setItem(const QVariant& dictionaries);
    // The same from an array or object of a parsed document.
    void setItemFromDocument(const JsonValue& dictionaries);

private:
    QList<ProgramObjectPtr> item_;
};

using DayProgramsObjectPtr = std::shared_ptr<DayProgramsObject>;
