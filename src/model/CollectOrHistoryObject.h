// A favourites or history entry of the collect-and-history service, and its details.
#pragma once

#include "model/BaseObject.h"

class CollectOrHistoryDetailObject : public BaseObject {
    VEXO_RECORD(CollectOrHistoryDetailObject)
public:
    QString add_time, category, media_assets_id, tstv_begin_time, tstv_time_len, version,
        video_actor, video_all_index, video_director, video_id, video_index, video_kind,
        video_new_index, video_type, played_time_len, quality, view_len;
};

using CollectOrHistoryDetailObjectPtr = std::shared_ptr<CollectOrHistoryDetailObject>;

class CollectOrHistoryObject : public BaseObject {
    VEXO_RECORD(CollectOrHistoryObject)
public:
    // Setting it keeps the dictionary and fills detailObj from it.
    const QVariantMap& arg_list() const { return arg_list_; }
    void setArg_list(const QVariant& dictionary);

    QString id, img_v, name, type, img_h, img_s;
    CollectOrHistoryDetailObjectPtr detailObj;

private:
    QVariantMap arg_list_;
};

using CollectOrHistoryObjectPtr = std::shared_ptr<CollectOrHistoryObject>;
