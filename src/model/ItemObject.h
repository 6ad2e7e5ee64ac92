// A live channel, a favourite, or the channel another screen opens the live screen with.
#pragma once

#include "model/BaseObject.h"

class ItemObject : public BaseObject {
    VEXO_RECORD(ItemObject)
public:
    QString all_index, billing;
    QString category_id; // category of the channel
    QString channel_index, corner_mark, corner_mark_img, desc, id, img_big, img_normal, img_small;
    QString media_assets_id; // sent back as "qvs_media_assets_id"

    // The name shown on the tile; setting it derives firstLetter.
    const QString& name() const { return name_; }
    void setName(const QString& name);

    QString the_new_index; // the reply's "new_index"
    QString play_count, point, ui_style, user_score, video_ex_type;
    QString video_id;   // key of guide, video-information, play and favourite requests
    QString video_type; // the stored favourites keep "1" only
    QString img_h;      // tile image (video_img_h when empty)
    QString img_v, img_s, online_time, category_name;
    QString firstLetter;        // "A" to "Z" or "#"; "" for an empty name
    QString channel_mode_value; // "0" TV, "2" radio

    // The name as favourites carry it; setting it sets name too.
    const QString& video_name() const { return video_name_; }
    void setVideo_name(const QString& videoName);

    QString video_img_h, video_img_s, video_img_v;

private:
    QString name_, video_name_;
};

using ItemObjectPtr = std::shared_ptr<ItemObject>;
