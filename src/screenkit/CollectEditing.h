// The favourites of a logged-in user as the account tab and the live screen
// handle them: deleting one or all of them (one request whose "qvs_collect_id"
// is the ids joined with "|"). Both grids group them with
// LiveLogic::groupByFirstLetter; the list request's arguments are
// net/CollectListParameters.h.
#pragma once

#include "net/NetRequestClient.h"
#include "platform/HttpClient.h"
#include "screenkit/LiveLogic.h"

#include <QObject>
#include <QString>
#include <functional>

class LiveCell;
class NetRequestComData;

namespace CollectEditing {

inline const QString DeleteOneTitle = QStringLiteral("删除收藏");
inline const QString DeleteOneMessage = QStringLiteral("您确定要删除此频道吗？");
inline const QString DeleteOneDone = QStringLiteral("取消收藏成功");
inline const QString DeleteOneFailed = QStringLiteral("取消收藏失败，请重试");
inline const QString ClearAllTitle = QStringLiteral("清空");
inline const QString ClearAllMessage = QStringLiteral("你确定清空收藏记录吗？");
inline const QString ClearAllDone = QStringLiteral("清空收藏成功");
inline const QString ClearAllFailed = QStringLiteral("清空收藏失败，请重试");

// The ids of the favourites in list order, joined with "|".
QString joinedCollectIds(const ItemList& favourites);
// Removes the first favourite with the id; whether one was there.
bool removeFirstCollect(ItemList& favourites, const QString& id);

// After the CMS deleted the favourite with id: removes it from the stored
// list and tells every screen (ReloadCollectDataNotification).
void forgetDeletedCollect(NetRequestComData& data, const QString& id);

// A favourite's tile in a favourites grid: its channel, the edit mode, and the
// delete badge's tap reported to onDelete while owner lives.
void setUpCollectCell(LiveCell* cell, const ItemObjectPtr& favourite, bool editing, QObject* owner,
                      std::function<void(const ItemObjectPtr&)> onDelete);

// Sends the deletion of collectIds (one id, or several joined with "|").
// done(true) when the reply's "code" reads as 200 (a number or a text);
// done(false) for any other reply and for a failed request. done is not called
// once context is gone.
RequestHandlePtr deleteCollects(NetRequestClient& client, const QString& collectIds, QObject* context,
                                std::function<void(bool accepted)> done);

} // namespace CollectEditing
