// The rules behind the live screen's actions (favourite, push to a box,
// share), apart from the screen so that they can be checked as they are.
#pragma once

#include "model/ItemObject.h"
#include "model/ProgramObject.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace LiveActions {

inline const QString CollectAddedToast = QStringLiteral("收藏成功");
inline const QString CollectAddFailedToast = QStringLiteral("收藏失败，请重试");
inline const QString PushTooOldToast = QStringLiteral("只能推送三天以内的片源哟！");
inline const QString PushInvalidToast = QStringLiteral("无效设备或视频不能推送");
inline const QString PushFailedToast = QStringLiteral("推送失败，请重试");

// Whether a chosen programme's day stands at position 0 to 3 of the guide
// (oldest first; days compared by identity). Live (no day or no programme)
// and a day not in the guide are not too old.
bool isThreeDayBefore(const QList<DayProgramsObjectPtr>& guide, const DayProgramsObjectPtr& day,
                      const ProgramObjectPtr& programme);

// The player's position in whole seconds, cut toward zero; 0 when it is not
// a finite number or is negative.
qint64 pushStartPosition(double seconds);

// The arguments of the add request for a channel (missing values are "").
// (Deleting, its texts and its reply are shared with the account tab: CollectEditing.)
QVariantMap addCollectParameters(const ItemObjectPtr& channel);

// The share text: the channel's name, "（text节目）" when the programme has a
// text, and the share link at the end.
QString shareText(const QString& channelName, const ProgramObjectPtr& programme, const QString& link);
// The share platforms in sheet order; "qzone" only with QQ installed.
QStringList sharePlatforms(bool qqInstalled);

} // namespace LiveActions
