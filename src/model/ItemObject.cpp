/*
 * Describes the general content and channel record. The server's "new_index" fills the_new_index
 * through an alias, and the archive keys cover every declared field. Setting name also derives
 * firstLetter through Pinyin. Setting video_name also sets name, and so firstLetter.
 */
#include "model/ItemObject.h"

#include "model/Pinyin.h"
#include "model/RecordFields.h"

const RecordMeta& ItemObject::staticMeta()
{
    using Self = ItemObject;
    static const RecordMeta meta = [] {
        QList<FieldInfo> fields{
            VEXO_FIELD(all_index), VEXO_FIELD(billing), VEXO_FIELD(category_id),
            VEXO_FIELD(channel_index), VEXO_FIELD(corner_mark), VEXO_FIELD(corner_mark_img),
            VEXO_FIELD(desc), VEXO_FIELD(id), VEXO_FIELD(img_big), VEXO_FIELD(img_normal),
            VEXO_FIELD(img_small), VEXO_FIELD(media_assets_id), VEXO_FIELD_SET(name, setName),
            VEXO_FIELD(the_new_index), VEXO_FIELD(play_count), VEXO_FIELD(point),
            VEXO_FIELD(ui_style), VEXO_FIELD(user_score), VEXO_FIELD(video_ex_type),
            VEXO_FIELD(video_id), VEXO_FIELD(video_type), VEXO_FIELD(img_h), VEXO_FIELD(img_v),
            VEXO_FIELD(img_s), VEXO_FIELD(online_time), VEXO_FIELD(category_name),
            VEXO_FIELD(firstLetter), VEXO_FIELD(channel_mode_value),
            VEXO_FIELD_SET(video_name, setVideo_name), VEXO_FIELD(video_img_h),
            VEXO_FIELD(video_img_s), VEXO_FIELD(video_img_v),
        };
        // The names are taken before fields is moved. firstLetter and video_name are archived
        // along with the rest.
        const QStringList archived = fieldNames(fields);
        return recordMeta<Self>("ItemObject", std::move(fields),
                                {{QStringLiteral("new_index"), QStringLiteral("the_new_index")}}, {},
                                archived);
    }();
    return meta;
}

void ItemObject::setName(const QString& name)
{
    name_ = name;
    // firstLetter is recomputed on each call, so it follows the name set last.
    firstLetter = Pinyin::firstLetter(name);
}

void ItemObject::setVideo_name(const QString& videoName)
{
    video_name_ = videoName;
    // A record filled from video_name gets name and firstLetter as well. Whichever of name and
    // video_name is set last decides both.
    setName(videoName);
}
