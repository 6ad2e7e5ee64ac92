/*
 * Describes the advertisement record's fields for the key-value mapper and implements its derived
 * setters. The image, video and animation list setters each add their list's "interval" to
 * adTotalDuration. The image list setter also takes the image URL. Each count setter also appends
 * its count to listNums_.
 */
#include "model/AdObject.h"

#include "model/RecordFields.h"

const RecordMeta& AdObject::staticMeta()
{
    using Self = AdObject;
    static const RecordMeta meta = recordMeta<Self>(
        "AdObject",
        {VEXO_FIELD_SET(video_list, setVideo_list), VEXO_FIELD_SET(image_list, setImage_list),
         VEXO_FIELD_SET(text_list, setText_list), VEXO_FIELD_SET(animate_list, setAnimate_list),
         VEXO_FIELD(imageUrl), VEXO_FIELD(playFiles), VEXO_FIELD(adTotalDuration), VEXO_FIELD(keys),
         VEXO_FIELD_SET(animate_list_num, setAnimate_list_num),
         VEXO_FIELD_SET(image_list_num, setImage_list_num),
         VEXO_FIELD_SET(video_list_num, setVideo_list_num),
         VEXO_FIELD_SET(text_list_num, setText_list_num), VEXO_FIELD(id), VEXO_FIELD(name)});
    return meta;
}

namespace {
// The list's "interval", read as a whole number by Safe::integerValue.
qint64 intervalOf(const QVariantMap& list)
{
    return Safe::integerValue(list.value(QStringLiteral("interval")));
}
} // namespace

void AdObject::setVideo_list(const QVariantMap& list)
{
    video_list_ = list;
    // The setter adds rather than assigns, so the total is the sum over the media lists set. For
    // example, intervals 5 and 10 give 15. Setting the same list twice counts its interval twice.
    adTotalDuration += intervalOf(list);
}

void AdObject::setImage_list(const QVariantMap& list)
{
    image_list_ = list;
    // The URL is list["image"]["url"], reached through Safe::objectForKeyInSafe and then taken as
    // text.
    imageUrl = fieldvalue::text(Safe::objectForKeyInSafe(list.value(QStringLiteral("image")), QStringLiteral("url")));
    adTotalDuration += intervalOf(list);
}

void AdObject::setText_list(const QVariantMap& list) { text_list_ = list; }

void AdObject::setAnimate_list(const QVariantMap& list)
{
    animate_list_ = list;
    adTotalDuration += intervalOf(list);
}

void AdObject::setAnimate_list_num(const QString& num)
{
    animate_list_num_ = num;
    // listNums_ keeps the order the setters ran in. A repeated call appends again rather than
    // replacing the earlier count.
    listNums_.append(num);
}

void AdObject::setImage_list_num(const QString& num)
{
    image_list_num_ = num;
    listNums_.append(num);
}

void AdObject::setVideo_list_num(const QString& num)
{
    video_list_num_ = num;
    listNums_.append(num);
}

void AdObject::setText_list_num(const QString& num)
{
    text_list_num_ = num;
    listNums_.append(num);
}
