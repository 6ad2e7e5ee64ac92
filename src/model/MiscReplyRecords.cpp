/*
 * Builds the field tables of the version, result, QR code and channel-shot records, each once, in
 * a function-local static. Two fields go through setters. The QR code's l derives imageUrl. The
 * shot info's item maps a list of dictionaries into ChannelShotItem records, or leaves none.
 */
#include "model/MiscReplyRecords.h"

#include "model/RecordFields.h"

const RecordMeta& VersionObject::staticMeta()
{
    using Self = VersionObject;
    static const RecordMeta meta = recordMeta<Self>(
        "VersionObject", {VEXO_FIELD(desc), VEXO_FIELD(state), VEXO_FIELD(type), VEXO_FIELD(update_time),
                          VEXO_FIELD(url), VEXO_FIELD(url_backup), VEXO_FIELD(ver)});
    return meta;
}

const RecordMeta& resultObject::staticMeta()
{
    using Self = resultObject;
    static const RecordMeta meta = recordMeta<Self>("resultObject", {VEXO_FIELD(state), VEXO_FIELD(reason)});
    return meta;
}

const RecordMeta& QRCodeImageObject::staticMeta()
{
    using Self = QRCodeImageObject;
    // l is stored through setL, so imageUrl is worked out again each time l is set.
    static const RecordMeta meta = recordMeta<Self>(
        "QRCodeImageObject",
        {VEXO_FIELD(id), VEXO_FIELD(name), VEXO_FIELD(imageUrl), VEXO_FIELD_SET(l, setL)}, {},
        {QStringLiteral("l")});
    return meta;
}

void QRCodeImageObject::setL(const QVariantMap& l)
{
    l_ = l;
    // When this lookup gives no valid value, imageUrl is reset to the empty string and does not
    // keep an earlier URL.
    const QVariant first = Safe::objectAtIndexInSafe(l.value(QStringLiteral("il")), 0);
    imageUrl = first.isValid() ? fieldvalue::text(first) : QStringLiteral("");
}

const RecordMeta& ChannelShotItem::staticMeta()
{
    using Self = ChannelShotItem;
    static const RecordMeta meta = recordMeta<Self>(
        "ChannelShotItem", {VEXO_FIELD(can_play), VEXO_FIELD(day), VEXO_FIELD(id), VEXO_FIELD(text),
                            VEXO_FIELD(time_len), VEXO_FIELD(begin)});
    return meta;
}

const RecordMeta& ChannelShotInfo::staticMeta()
{
    using Self = ChannelShotInfo;
    static const RecordMeta meta = recordMeta<Self>(
        "ChannelShotInfo", {VEXO_FIELD(pid), VEXO_FIELD(video_id), VEXO_FIELD(video_type),
                            VEXO_FIELD(timezone), VEXO_FIELD(video_name), VEXO_FIELD_SET(item, setItem)});
    return meta;
}

void ChannelShotInfo::setItem(const QVariant& list)
{
    // A non-list or an empty list resets item_ to nullopt, not to an empty list, so callers test
    // item() for presence rather than for emptiness.
    if (Safe::isList(list) && !list.toList().isEmpty())
        item_ = RecordMapper::map<ChannelShotItem>(list);
    else
        item_.reset();
}
