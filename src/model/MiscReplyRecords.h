// Records of replies that the client does not request at present.
#pragma once

#include "model/BaseObject.h"

#include <optional>

// Version reply. Every field is kept as text.
class VersionObject : public BaseObject {
    VEXO_RECORD(VersionObject)
public:
    QString desc, state, type, update_time, url, url_backup, ver;
};

class resultObject : public BaseObject {
    VEXO_RECORD(resultObject)
public:
    QString state, reason;
};

// QR code reply. imageUrl is derived state: each setL overwrites it from l.
class QRCodeImageObject : public BaseObject {
    VEXO_RECORD(QRCodeImageObject)
public:
    QString id, name;
    QString imageUrl; // the first element of l's "il" list, or ""

    const QVariantMap& l() const { return l_; }
    void setL(const QVariantMap& l);

private:
    // The dictionary as received. imageUrl is computed from its "il" list.
    QVariantMap l_;
};

class ChannelShotItem : public BaseObject {
    VEXO_RECORD(ChannelShotItem)
public:
    QString can_play, day, id, text, time_len, begin;
};

using ChannelShotItemPtr = std::shared_ptr<ChannelShotItem>;

// Channel shot info. Its item list is optional, so a missing list and an empty list both read as
// nullopt.
class ChannelShotInfo : public BaseObject {
    VEXO_RECORD(ChannelShotInfo)
public:
    QString pid, video_id, video_type, timezone, video_name;

    // Nil for an empty or absent list.
    const std::optional<QList<ChannelShotItemPtr>>& item() const { return item_; }
    void setItem(const QVariant& list);

private:
    // nullopt when the last value set was missing, not a list, or empty. Otherwise it holds the
    // mapped shot items.
    std::optional<QList<ChannelShotItemPtr>> item_;
};

using VersionObjectPtr = std::shared_ptr<VersionObject>;
using resultObjectPtr = std::shared_ptr<resultObject>;
using QRCodeImageObjectPtr = std::shared_ptr<QRCodeImageObject>;
using ChannelShotInfoPtr = std::shared_ptr<ChannelShotInfo>;
