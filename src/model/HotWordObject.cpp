/*
 * Declares the hot search word's four text fields for the key-value mapper, with no derived
 * setters.
 */
#include "model/HotWordObject.h"

#include "model/RecordFields.h"

const RecordMeta& HotWordObject::staticMeta()
{
    using Self = HotWordObject;
    static const RecordMeta meta = recordMeta<Self>(
        "HotWordObject", {VEXO_FIELD(count), VEXO_FIELD(name), VEXO_FIELD(pinyin), VEXO_FIELD(video_id)});
    return meta;
}
