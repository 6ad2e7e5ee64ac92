/*
 * Lists the home-page entry's fields for the key-value mapper. Every field is a plain member, and
 * none has a derived setter, alias or late key.
 */
#include "model/FancyItemObject.h"

#include "model/RecordFields.h"

const RecordMeta& FancyItemObject::staticMeta()
{
    using Self = FancyItemObject;
    // setValue ignores any key this list does not name. Fields the server leaves out keep the
    // defaults the members start with.
    static const RecordMeta meta = recordMeta<Self>(
        "FancyItemObject",
        {VEXO_FIELD(name), VEXO_FIELD(action), VEXO_FIELD(default_img), VEXO_FIELD(selected_img),
         VEXO_FIELD(focus_img), VEXO_FIELD(asset_id), VEXO_FIELD(category_id), VEXO_FIELD(video_id),
         VEXO_FIELD(video_type), VEXO_FIELD(video_index), VEXO_FIELD(qvs_day),
         VEXO_FIELD(playbill_search_type), VEXO_FIELD(playbill_name), VEXO_FIELD(data_name),
         VEXO_FIELD(ad_pos_id), VEXO_FIELD(search_key), VEXO_FIELD(special_id),
         VEXO_FIELD(begin_time), VEXO_FIELD(time_len), VEXO_FIELD(url), VEXO_FIELD(cp_id),
         VEXO_FIELD(order), VEXO_FIELD(ext_playbill_weeks), VEXO_FIELD(qvs_playbill_type),
         VEXO_FIELD(qvs_day_begin), VEXO_FIELD(qvs_day_end), VEXO_FIELD(qvs_time_zone),
         VEXO_FIELD(started_time_len)});
    return meta;
}
