/*
 * Describes the favourites/history entry and its detail record for the mapper. The detail record
 * archives every field it declares. The entry archives all fields except arg_list, detailObj
 * included. arg_list is applied late, and its setter builds detailObj from the dictionary.
 */
#include "model/CollectOrHistoryObject.h"

#include "model/RecordFields.h"

const RecordMeta& CollectOrHistoryDetailObject::staticMeta()
{
    using Self = CollectOrHistoryDetailObject;
    static const RecordMeta meta = [] {
        QList<FieldInfo> fields{
            VEXO_FIELD(add_time), VEXO_FIELD(category), VEXO_FIELD(media_assets_id),
            VEXO_FIELD(tstv_begin_time), VEXO_FIELD(tstv_time_len), VEXO_FIELD(version),
            VEXO_FIELD(video_actor), VEXO_FIELD(video_all_index), VEXO_FIELD(video_director),
            VEXO_FIELD(video_id), VEXO_FIELD(video_index), VEXO_FIELD(video_kind),
            VEXO_FIELD(video_new_index), VEXO_FIELD(video_type), VEXO_FIELD(played_time_len),
            VEXO_FIELD(quality), VEXO_FIELD(view_len)};
        // The names are taken before fields is moved into the meta.
        const QStringList archived = fieldNames(fields);
        return recordMeta<Self>("CollectOrHistoryDetailObject", std::move(fields), {}, {}, archived);
    }();
    return meta;
}

const RecordMeta& CollectOrHistoryObject::staticMeta()
{
    using Self = CollectOrHistoryObject;
    static const RecordMeta meta = recordMeta<Self>(
        "CollectOrHistoryObject",
        {VEXO_FIELD_SET(arg_list, setArg_list), VEXO_FIELD(id), VEXO_FIELD(img_v), VEXO_FIELD(name),
         VEXO_FIELD(type), VEXO_FIELD(img_h), VEXO_FIELD(img_s), VEXO_FIELD(detailObj)},
        {}, {QStringLiteral("arg_list")}, {"id", "img_h", "img_s", "img_v", "name", "type", "detailObj"});
    return meta;
}

void CollectOrHistoryObject::setArg_list(const QVariant& dictionary)
{
    // A value that is not a dictionary clears both the map and detailObj. This includes "" from a
    // null. As a result, a detail record never outlives the arg_list it came from.
    if (Safe::isDictionary(dictionary)) {
        arg_list_ = fieldvalue::Conv<QVariantMap>::from(dictionary);
        // A new detail record is made each time the setter runs, filled from the kept dictionary.
        detailObj = RecordMapper::make<CollectOrHistoryDetailObject>(arg_list_);
    } else {
        arg_list_.clear();
        detailObj.reset();
    }
}
