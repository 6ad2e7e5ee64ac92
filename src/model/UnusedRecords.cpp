/*
 * Builds the field tables of several record classes and the setters that turn raw reply values
 * into derived members. Each staticMeta builds its RecordMeta once in a function-local static, so
 * every call returns the same object; a VEXO_FIELD_SET entry sends its key through the named
 * setter instead of plain assignment. The setters chain records: PlayStreamObject makes a
 * PSVideoObject from "video", that makes a PSIndexObject from "index", and that a PSMediaObject
 * from "media". Other setters reshape their input first: ScoreObject unwraps "content", and
 * HomePageOrCategoryObject turns k/v pairs into an ArgList.
 */
#include "model/UnusedRecords.h"

#include "model/RecordFields.h"

#include <QRegularExpression>

using namespace fieldvalue;

const RecordMeta& ZanVideoObject::staticMeta()
{
    using Self = ZanVideoObject;
    static const RecordMeta meta = recordMeta<Self>(
        "ZanVideoObject", {VEXO_FIELD(id), VEXO_FIELD(type), VEXO_FIELD(video_zan),
                           VEXO_FIELD(add_time), VEXO_FIELD_SET(arg_list, setArg_list)},
        {}, {QStringLiteral("arg_list")});
    return meta;
}

// Only the two named keys are read, and a missing key leaves its member as it was. arg_list_ is
// never assigned, so arg_list() stays empty.
void ZanVideoObject::setArg_list(const QVariantMap& dictionary)
{
    for (const char* name : {"video_zan", "add_time"}) {
        const QString key = QString::fromLatin1(name);
        const auto it = dictionary.constFind(key);
        if (it != dictionary.cend())
            setValue(it.value(), key);
    }
}

const RecordMeta& ScoreArgsObject::staticMeta()
{
    using Self = ScoreArgsObject;
    static const RecordMeta meta = recordMeta<Self>(
        "ScoreArgsObject",
        {VEXO_FIELD(good), VEXO_FIELD(bad), VEXO_FIELD(zan_percent), VEXO_FIELD_SET(score, setScore),
         VEXO_FIELD(total_click), VEXO_FIELD(month_click), VEXO_FIELD(week_click),
         VEXO_FIELD(day_click)});
    return meta;
}

void ScoreArgsObject::setScore(const QString& score)
{
    // The leading decimal number of the text, 0 when there is none.
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?))"));
    // " 7.96 pts" matches "7.96" and is stored as "8.0", while "abc" has no leading number and
    // stores "0.0". When Safe::integerValue gives -1 the regex is not tried, and the result is
    // "0.0" too.
    double value = 0;
    if (Safe::integerValue(score) != -1) {
        const QRegularExpressionMatch m = number.match(score);
        if (m.hasMatch())
            value = m.captured(1).toDouble();
    }
    // The stored text always has exactly one decimal, whatever precision the input had.
    score_ = QString::asprintf("%.1f", value);
}

const RecordMeta& ScoreObject::staticMeta()
{
    using Self = ScoreObject;
    static const RecordMeta meta = recordMeta<Self>(
        "ScoreObject", {VEXO_FIELD(type), VEXO_FIELD(id), VEXO_FIELD_SET(arg_list, setArg_list),
                        VEXO_FIELD(argObject)});
    return meta;
}

void ScoreObject::setField(const FieldInfo& field, const QVariant& value)
{
    // The "arg_list" key passes through unchanged to reach setArg_list. Every other field first
    // takes the "content" of its value and runs it through keyValueRule, so {"content": "12"} for
    // id sets id from "12".
    if (field.name == u"arg_list")
        BaseObject::setField(field, value);
    else
        BaseObject::setField(field, keyValueRule(Safe::objectForKeyInSafe(value, QStringLiteral("content"))));
}

void ScoreObject::setArg_list(const QVariantMap& dictionary)
{
    arg_list_ = dictionary;
    // A fresh argObject replaces the old one on each call, so values from an earlier arg_list
    // never carry over.
    argObject = std::make_shared<ScoreArgsObject>();
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        const QVariant content = Safe::objectForKeyInSafe(it.value(), QStringLiteral("content"));
        // Entries whose content is empty text are skipped, leaving that argObject field at its
        // default. Each kept entry's key names the ScoreArgsObject field it sets, so "good" sets
        // good.
        if (!text(content).isEmpty())
            argObject->setValue(content, it.key());
    }
}

const RecordMeta& ArgList::staticMeta()
{
    using Self = ArgList;
    static const RecordMeta meta = recordMeta<Self>(
        "ArgList",
        {VEXO_FIELD(action), VEXO_FIELD(ad_pos_id), VEXO_FIELD(app_id), VEXO_FIELD(app_list_id),
         VEXO_FIELD(auto_play), VEXO_FIELD(begin_time), VEXO_FIELD(category_id), VEXO_FIELD(data),
         VEXO_FIELD(ex_url), VEXO_FIELD(info), VEXO_FIELD(media_asset_id), VEXO_FIELD(name),
         VEXO_FIELD(special_id), VEXO_FIELD(time_len), VEXO_FIELD(ui_style), VEXO_FIELD(video_id),
         VEXO_FIELD(video_index), VEXO_FIELD(video_type), VEXO_FIELD(version_id),
         VEXO_FIELD(app_package_name), VEXO_FIELD(app_version)});
    return meta;
}

const RecordMeta& HomePageOrCategoryObject::staticMeta()
{
    using Self = HomePageOrCategoryObject;
    static const RecordMeta meta = recordMeta<Self>(
        "HomePageOrCategoryObject",
        {VEXO_FIELD(img_default), VEXO_FIELD(img_focus), VEXO_FIELD(img_select), VEXO_FIELD(info),
         VEXO_FIELD(name), VEXO_FIELD(index), VEXO_FIELD(arglist), VEXO_FIELD_SET(data, setData),
         VEXO_FIELD(isShow)},
        {}, {QStringLiteral("data")},
        {"data", "arglist", "img_default", "img_focus", "img_select", "info", "name", "index", "isShow"});
    return meta;
}

void HomePageOrCategoryObject::setData(const QVariantMap& dictionary)
{
    // Builds a flat dictionary for the mapper from the top-level "action" plus one key per
    // arg_list entry. {"action": "play", "arg_list": [{"k": "video_id", "v": "42"}]} gives the
    // ArgList an action and a video_id.
    QVariantMap args;
    Safe::setObjectInSafe(args, dictionary.value(QStringLiteral("action")), QStringLiteral("action"));
    const QVariant entries = dictionary.value(QStringLiteral("arg_list"));
    // A non-list arg_list is ignored, and entries whose "k" is not a string are skipped; in the
    // first case only the action reaches the ArgList.
    if (Safe::isList(entries)) {
        for (const QVariant& entry : entries.toList()) {
            const QVariant k = Safe::objectForKeyInSafe(entry, QStringLiteral("k"));
            if (Safe::isString(k))
                Safe::setObjectInSafe(args, Safe::objectForKeyInSafe(entry, QStringLiteral("v")), k.toString());
        }
    }
    // arglist is replaced on every call, and data_ is never assigned, so data() stays empty.
    arglist = RecordMapper::make<ArgList>(args);
}

const RecordMeta& PlayVideoObject::staticMeta()
{
    using Self = PlayVideoObject;
    static const RecordMeta meta = recordMeta<Self>(
        "PlayVideoObject",
        {VEXO_FIELD(IsOtherCdn), VEXO_FIELD(dimensions), VEXO_FIELD(fileId), VEXO_FIELD(media_proto),
         VEXO_FIELD(media_service), VEXO_FIELD(quality), VEXO_FIELD(reason), VEXO_FIELD(state),
         VEXO_FIELD(ts_default_pos), VEXO_FIELD(ts_limit_min), VEXO_FIELD(ts_limit_max),
         VEXO_FIELD(type), VEXO_FIELD(url), VEXO_FIELD(metadata), VEXO_FIELD(begin_time),
         VEXO_FIELD(time_len)});
    return meta;
}

const RecordMeta& LiveObject::staticMeta()
{
    using Self = LiveObject;
    static const RecordMeta meta = recordMeta<Self>(
        "LiveObject", {VEXO_FIELD_SET(categorysArray, setCategorysArray), VEXO_FIELD(id),
                       VEXO_FIELD(name), VEXO_FIELD(categorysObjectArray)},
        {}, {QStringLiteral("categorysArray")});
    return meta;
}

void LiveObject::setCategorysArray(const QVariant& list)
{
    // A single dictionary is wrapped as a one-element list, so one category still maps to one
    // LiveCategoryObject.
    if (Safe::isDictionary(list))
        categorysArray_ = QVariantList{list};
    else
        categorysArray_ = Conv<QVariantList>::from(list);
    // Mapped from the stored list rather than the raw argument, so categorysObjectArray always
    // matches categorysArray().
    categorysObjectArray = RecordMapper::map<LiveCategoryObject>(categorysArray_);
}

const RecordMeta& VideoLabelTypeObject::staticMeta()
{
    using Self = VideoLabelTypeObject;
    static const RecordMeta meta = recordMeta<Self>(
        "VideoLabelTypeObject", {VEXO_FIELD(type_id), VEXO_FIELD(type_name), VEXO_FIELD(video_label_count)});
    return meta;
}

const RecordMeta& VideoLabelObject::staticMeta()
{
    using Self = VideoLabelObject;
    static const RecordMeta meta = recordMeta<Self>(
        "VideoLabelObject", {VEXO_FIELD(click), VEXO_FIELD(id), VEXO_FIELD(name), VEXO_FIELD(source)});
    return meta;
}

const RecordMeta& PSIndexObject::staticMeta()
{
    using Self = PSIndexObject;
    static const RecordMeta meta = recordMeta<Self>(
        "PSIndexObject", {VEXO_FIELD(id), VEXO_FIELD(index_num), VEXO_FIELD_SET(media, setMedia),
                          VEXO_FIELD(mediaObj)},
        {}, {QStringLiteral("media")});
    return meta;
}

void PSIndexObject::setMedia(const QVariantMap& dictionary)
{
    // Keeps the raw dictionary and rebuilds mediaObj from it on each call; setIndex and setVideo
    // below follow the same pattern one level up.
    media_ = dictionary;
    mediaObj = RecordMapper::make<PSMediaObject>(dictionary);
}

const RecordMeta& PSVideoObject::staticMeta()
{
    using Self = PSVideoObject;
    static const RecordMeta meta = recordMeta<Self>(
        "PSVideoObject", {VEXO_FIELD(id), VEXO_FIELD_SET(index, setIndex), VEXO_FIELD(indexObj)}, {},
        {QStringLiteral("index")});
    return meta;
}

void PSVideoObject::setIndex(const QVariantMap& dictionary)
{
    index_ = dictionary;
    indexObj = RecordMapper::make<PSIndexObject>(dictionary);
}

const RecordMeta& PlayStreamObject::staticMeta()
{
    using Self = PlayStreamObject;
    static const RecordMeta meta = recordMeta<Self>(
        "PlayStreamObject", {VEXO_FIELD(state), VEXO_FIELD(reason), VEXO_FIELD(order_url),
                             VEXO_FIELD_SET(video, setVideo), VEXO_FIELD(videoObj)},
        {}, {QStringLiteral("video")});
    return meta;
}

void PlayStreamObject::setVideo(const QVariantMap& dictionary)
{
    video_ = dictionary;
    videoObj = RecordMapper::make<PSVideoObject>(dictionary);
}
