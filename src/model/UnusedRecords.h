// Record classes that the client declares but does not make at present.
#pragma once

#include "model/BaseObject.h"
#include "model/LiveCategoryObject.h"
#include "model/PSMediaObject.h"

class ZanVideoObject : public BaseObject {
    VEXO_RECORD(ZanVideoObject)
public:
    QString id, type, video_zan, add_time;

    // Not kept: setting it sets video_zan and add_time from its keys of those names.
    const QVariantMap& arg_list() const { return arg_list_; }
    void setArg_list(const QVariantMap& dictionary);

private:
    QVariantMap arg_list_;
};

class ScoreArgsObject : public BaseObject {
    VEXO_RECORD(ScoreArgsObject)
public:
    QString good, bad, zan_percent;

    // Stored with one decimal ("%.1f"); a value whose integer value is -1 counts as 0.
    const QString& score() const { return score_; }
    void setScore(const QString& score);

    QString total_click, month_click, week_click, day_click;

private:
    QString score_;
};

using ScoreArgsObjectPtr = std::shared_ptr<ScoreArgsObject>;

// Every key but "arg_list" takes the "content" of the dictionary it is given.
class ScoreObject : public BaseObject {
    VEXO_RECORD(ScoreObject)
public:
    QString type, id;

    // Setting it makes a new argObject of the entries whose "content" is not empty.
    const QVariantMap& arg_list() const { return arg_list_; }
    void setArg_list(const QVariantMap& dictionary);

    ScoreArgsObjectPtr argObject;

    bool takesDocumentValues() const override { return false; }

protected:
    void setField(const FieldInfo& field, const QVariant& value) override;

private:
    QVariantMap arg_list_;
};

class ArgList : public BaseObject {
    VEXO_RECORD(ArgList)
public:
    QString action, ad_pos_id, app_id, app_list_id, auto_play, begin_time, category_id, data,
        ex_url, info, media_asset_id, name, special_id, time_len, ui_style, video_id, video_index,
        video_type, version_id, app_package_name, app_version;
};

using ArgListPtr = std::shared_ptr<ArgList>;

class HomePageOrCategoryObject : public BaseObject {
    VEXO_RECORD(HomePageOrCategoryObject)
public:
    QString img_default, img_focus, img_select, info, name, index;
    ArgListPtr arglist;

    // Not kept: setting it fills arglist from its "action" and its "arg_list"
    // entries ("v" under "k").
    const QVariantMap& data() const { return data_; }
    void setData(const QVariantMap& dictionary);

    bool isShow = false;

private:
    QVariantMap data_;
};

class PlayVideoObject : public BaseObject {
    VEXO_RECORD(PlayVideoObject)
public:
    QString IsOtherCdn, dimensions, fileId, media_proto, media_service, quality, reason, state,
        ts_default_pos, ts_limit_min, ts_limit_max, type, url;
    QVariantMap metadata;
    QString begin_time, time_len;
};

class LiveObject : public BaseObject {
    VEXO_RECORD(LiveObject)
public:
    // Setting it keeps the list (a single dictionary becomes a one-element list)
    // and maps it into categorysObjectArray.
    const QVariantList& categorysArray() const { return categorysArray_; }
    void setCategorysArray(const QVariant& list);

    QString id, name;
    QList<LiveCategoryObjectPtr> categorysObjectArray;

private:
    QVariantList categorysArray_;
};

class VideoLabelTypeObject : public BaseObject {
    VEXO_RECORD(VideoLabelTypeObject)
public:
    QString type_id, type_name, video_label_count;
};

class VideoLabelObject : public BaseObject {
    VEXO_RECORD(VideoLabelObject)
public:
    QString click, id, name, source;
};

class PSIndexObject : public BaseObject {
    VEXO_RECORD(PSIndexObject)
public:
    QString id, index_num;

    // Setting it keeps the dictionary and fills mediaObj from it.
    const QVariantMap& media() const { return media_; }
    void setMedia(const QVariantMap& dictionary);

    PSMediaObjectPtr mediaObj;

private:
    QVariantMap media_;
};

using PSIndexObjectPtr = std::shared_ptr<PSIndexObject>;

class PSVideoObject : public BaseObject {
    VEXO_RECORD(PSVideoObject)
public:
    QString id;

    // Setting it keeps the dictionary and fills indexObj from it.
    const QVariantMap& index() const { return index_; }
    void setIndex(const QVariantMap& dictionary);

    PSIndexObjectPtr indexObj;

private:
    QVariantMap index_;
};

using PSVideoObjectPtr = std::shared_ptr<PSVideoObject>;

class PlayStreamObject : public BaseObject {
    VEXO_RECORD(PlayStreamObject)
public:
    QString state, reason, order_url;

    // Setting it keeps the dictionary and fills videoObj from it.
    const QVariantMap& video() const { return video_; }
    void setVideo(const QVariantMap& dictionary);

    PSVideoObjectPtr videoObj;

private:
    QVariantMap video_;
};

using ZanVideoObjectPtr = std::shared_ptr<ZanVideoObject>;
using ScoreObjectPtr = std::shared_ptr<ScoreObject>;
using HomePageOrCategoryObjectPtr = std::shared_ptr<HomePageOrCategoryObject>;
using PlayVideoObjectPtr = std::shared_ptr<PlayVideoObject>;
using LiveObjectPtr = std::shared_ptr<LiveObject>;
using VideoLabelTypeObjectPtr = std::shared_ptr<VideoLabelTypeObject>;
using VideoLabelObjectPtr = std::shared_ptr<VideoLabelObject>;
using PlayStreamObjectPtr = std::shared_ptr<PlayStreamObject>;
