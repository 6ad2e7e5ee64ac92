// The video information of a channel, its indexes (episodes) and their media (quality levels).
#pragma once

#include "model/BaseObject.h"

class ActorObject : public BaseObject {
    VEXO_RECORD(ActorObject)
public:
    QString id, name, label;
};

using ActorObjectPtr = std::shared_ptr<ActorObject>;

class IndexMediaObject : public BaseObject {
    VEXO_RECORD(IndexMediaObject)
public:
    QString caps, id, online_time, state, tag;

    // The quality key ("4k", "sd", "hd", "std", "low"); setting it derives title.
    const QString& type() const { return type_; }
    void setType(const QString& type);

    QString url, user_score;
    QString title; // "超清", "高清", "标清", "流畅"; unchanged for other keys

private:
    QString type_;
};

using IndexMediaObjectPtr = std::shared_ptr<IndexMediaObject>;

class VideoIndexObject : public BaseObject {
    VEXO_RECORD(VideoIndexObject)
public:
    QString desc, dimensions, img, index;

    // Setting it keeps the list and maps it into mediaObjectsArray; a single
    // dictionary gives none; a string throws ParseError.
    const QVariantList& media_list() const { return media_list_; }
    void setMedia_list(const QVariant& list);

    QString name, online_time, time_len, user_score, watch_focus;
    QList<IndexMediaObjectPtr> mediaObjectsArray;

private:
    QVariantList media_list_;
};

using VideoIndexObjectPtr = std::shared_ptr<VideoIndexObject>;

class VideoInfoObject : public BaseObject {
    VEXO_RECORD(VideoInfoObject)
public:
    QString actor, area, billing, corner_mark, corner_mark_img, desc, director, dvb, id, img_big,
        img_normal, img_small, index_count, index_current;

    // Setting it keeps the dictionary and derives count_num and indexObjectsArray
    // (from its "index" list); anything but a dictionary throws ParseError.
    const QVariantMap& index_list() const { return index_list_; }
    void setIndex_list(const QVariant& dictionary);

    QString kind, name, online_time, pid, play_count, point, score_times, show_time, time_len,
        ts_default_pos, ts_limit_max, ts_limit_min, ui_style, user_score, img_v, img_s, img_h,
        live_type, index_ui_type;
    QString service_id; // pushed to a set-top box
    QList<VideoIndexObjectPtr> indexObjectsArray;
    QString count_num;
    QString video_type;

    // Setting either maps a list of dictionaries into actors; a single dictionary
    // gives none; a string throws ParseError.
    const QList<ActorObjectPtr>& actor_list() const { return actor_list_; }
    void setActor_list(const QVariant& list);
    const QList<ActorObjectPtr>& director_list() const { return director_list_; }
    void setDirector_list(const QVariant& list);

    QString view_type;

private:
    QVariantMap index_list_;
    QList<ActorObjectPtr> actor_list_, director_list_;
};

using VideoInfoObjectPtr = std::shared_ptr<VideoInfoObject>;
