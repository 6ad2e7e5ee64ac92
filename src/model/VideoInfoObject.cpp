/*
 * Declares the fields of the video information records and the setters that turn their nested
 * values into child records. A VideoInfoObject's index_list yields count_num and
 * VideoIndexObjects, each index's media_list yields IndexMediaObjects, and the actor and director
 * lists yield ActorObjects. Each setter that keeps a raw copy rebuilds its mapped objects in the
 * same call. When the input is rejected, it clears both, so the two never disagree.
 */
#include "model/VideoInfoObject.h"

#include "model/RecordFields.h"

using namespace fieldvalue;

const RecordMeta& ActorObject::staticMeta()
{
    using Self = ActorObject;
    static const RecordMeta meta =
        recordMeta<Self>("ActorObject", {VEXO_FIELD(id), VEXO_FIELD(name), VEXO_FIELD(label)});
    return meta;
}

const RecordMeta& IndexMediaObject::staticMeta()
{
    using Self = IndexMediaObject;
    static const RecordMeta meta = recordMeta<Self>(
        "IndexMediaObject",
        {VEXO_FIELD(caps), VEXO_FIELD(id), VEXO_FIELD(online_time), VEXO_FIELD(state),
         VEXO_FIELD(tag), VEXO_FIELD_SET(type, setType), VEXO_FIELD(url), VEXO_FIELD(user_score),
         VEXO_FIELD(title)});
    return meta;
}

void IndexMediaObject::setType(const QString& type)
{
    type_ = type;
    // Matching uses the lowercased key, so "HD" and "hd" give the same title. Any other key, such
    // as "4k", leaves title unchanged.
    const QString key = type.toLower();
    if (key == u"std")
        title = QStringLiteral("标清");
    else if (key == u"hd")
        title = QStringLiteral("高清");
    else if (key == u"low")
        title = QStringLiteral("流畅");
    else if (key == u"sd")
        title = QStringLiteral("超清");
}

const RecordMeta& VideoIndexObject::staticMeta()
{
    using Self = VideoIndexObject;
    static const RecordMeta meta = recordMeta<Self>(
        "VideoIndexObject",
        {VEXO_FIELD(desc), VEXO_FIELD(dimensions), VEXO_FIELD(img), VEXO_FIELD(index),
         VEXO_FIELD_SET(media_list, setMedia_list), VEXO_FIELD(name), VEXO_FIELD(online_time),
         VEXO_FIELD(time_len), VEXO_FIELD(user_score), VEXO_FIELD(watch_focus),
         VEXO_FIELD(mediaObjectsArray)});
    return meta;
}

void VideoIndexObject::setMedia_list(const QVariant& list)
{
    // When expectList rejects the value, both the kept list and mediaObjectsArray are cleared
    // rather than left over from an earlier call.
    if (expectList(list, "index \"media_list\"")) {
        media_list_ = Conv<QVariantList>::from(list);
        // Each dictionary becomes an IndexMediaObject, whose setType then derives its title.
        mediaObjectsArray = Conv<QList<IndexMediaObjectPtr>>::from(list);
    } else {
        media_list_.clear();
        mediaObjectsArray.clear();
    }
}

const RecordMeta& VideoInfoObject::staticMeta()
{
    using Self = VideoInfoObject;
    static const RecordMeta meta = recordMeta<Self>(
        "VideoInfoObject",
        {VEXO_FIELD(actor), VEXO_FIELD(area), VEXO_FIELD(billing), VEXO_FIELD(corner_mark),
         VEXO_FIELD(corner_mark_img), VEXO_FIELD(desc), VEXO_FIELD(director), VEXO_FIELD(dvb),
         VEXO_FIELD(id), VEXO_FIELD(img_big), VEXO_FIELD(img_normal), VEXO_FIELD(img_small),
         VEXO_FIELD(index_count), VEXO_FIELD(index_current),
         VEXO_FIELD_SET(index_list, setIndex_list), VEXO_FIELD(kind), VEXO_FIELD(name),
         VEXO_FIELD(online_time), VEXO_FIELD(pid), VEXO_FIELD(play_count), VEXO_FIELD(point),
         VEXO_FIELD(score_times), VEXO_FIELD(show_time), VEXO_FIELD(time_len),
         VEXO_FIELD(ts_default_pos), VEXO_FIELD(ts_limit_max), VEXO_FIELD(ts_limit_min),
         VEXO_FIELD(ui_style), VEXO_FIELD(user_score), VEXO_FIELD(img_v), VEXO_FIELD(img_s),
         VEXO_FIELD(img_h), VEXO_FIELD(live_type), VEXO_FIELD(index_ui_type),
         VEXO_FIELD(service_id), VEXO_FIELD(indexObjectsArray), VEXO_FIELD(count_num),
         VEXO_FIELD(video_type), VEXO_FIELD_SET(actor_list, setActor_list),
         VEXO_FIELD_SET(director_list, setDirector_list), VEXO_FIELD(view_type)},
        {}, {QStringLiteral("index_list")});
    return meta;
}

void VideoInfoObject::setIndex_list(const QVariant& dictionary)
{
    if (expectDictionary(dictionary, "video information \"index_list\"")) {
        index_list_ = Conv<QVariantMap>::from(dictionary);
        const auto countNum = index_list_.constFind(QStringLiteral("count_num"));
        // count_num becomes an empty string when the key is absent rather than keeping its
        // previous value; a number such as 24 becomes the text "24" through text().
        count_num = countNum == index_list_.cend() ? QString() : text(countNum.value());
        // RecordMapper::map receives the "index" value as it is; a missing key hands it an invalid
        // QVariant.
        indexObjectsArray = RecordMapper::map<VideoIndexObject>(index_list_.value(QStringLiteral("index")));
    } else {
        index_list_.clear();
        count_num = QString();
        indexObjectsArray.clear();
    }
}

void VideoInfoObject::setActor_list(const QVariant& list)
{
    // Rejected input yields an empty list rather than keeping the previous one; setDirector_list
    // follows the same rule.
    actor_list_ = expectList(list, "video information \"actor_list\"")
        ? Conv<QList<ActorObjectPtr>>::from(list)
        : QList<ActorObjectPtr>();
}

void VideoInfoObject::setDirector_list(const QVariant& list)
{
    director_list_ = expectList(list, "video information \"director_list\"")
        ? Conv<QList<ActorObjectPtr>>::from(list)
        : QList<ActorObjectPtr>();
}
