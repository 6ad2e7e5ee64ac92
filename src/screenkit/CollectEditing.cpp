/*
 * Helpers for deleting a user's favourites. They join ids for the delete request, remove one
 * favourite from a list, and update the stored list and notify every screen after a deletion. They
 * also wire a tile's delete badge to a callback and send the deletion request, turning its reply
 * into a yes or no.
 */
#include "screenkit/CollectEditing.h"

#include "net/NetRequestClient.h"
#include "net/NetRequestComData.h"
#include "platform/NotificationCenter.h"
#include "platform/Safe.h"
#include "screenkit/LiveCell.h"

#include <QPointer>

namespace CollectEditing {

QString joinedCollectIds(const ItemList& favourites)
{
    QStringList ids;
    // A null favourite gives an empty id, so positions are kept: ids a, null, b give "a||b".
    for (const ItemObjectPtr& item : favourites)
        ids.append(item ? item->id : QString());
    return ids.join(QLatin1Char('|'));
}

bool removeFirstCollect(ItemList& favourites, const QString& id)
{
    // Only the first match goes; duplicates stay, and a list without the id is left unchanged.
    for (qsizetype i = 0; i < favourites.size(); ++i) {
        if (favourites[i] && favourites[i]->id == id) {
            favourites.removeAt(i);
            return true;
        }
    }
    return false;
}

void forgetDeletedCollect(NetRequestComData& data, const QString& id)
{
    // Works on a copy that is written back, and the notification is posted even when the id was
    // not in the stored list.
    ItemList stored = data.collectsArray();
    removeFirstCollect(stored, id);
    data.setCollectsArray(&stored);
    NotificationCenter::defaultCenter().postNotificationName(ReloadCollectDataNotification);
}

void setUpCollectCell(LiveCell* cell, const ItemObjectPtr& favourite, bool editing, QObject* owner,
                      std::function<void(const ItemObjectPtr&)> onDelete)
{
    cell->setIsEdit(editing);
    cell->setItemObj(favourite);
    cell->setDelCellBlock(
        [owner = QPointer<QObject>(owner), onDelete = std::move(onDelete)](const ItemObjectPtr& tapped) {
            if (owner)
                onDelete(tapped);
        });
}

RequestHandlePtr deleteCollects(NetRequestClient& client, const QString& collectIds, QObject* context,
                                std::function<void(bool accepted)> done)
{
    const QVariantMap parameters{
        {QStringLiteral("qvs_func"), QStringLiteral("delete_collect")},
        {QStringLiteral("qvs_collect_id"), collectIds},
    };
    return client.requestAPIType(
        RequestAPITypeDeleteCollect, parameters, context,
        [done](const HttpOperationPtr&, const QVariant& result) {
            // A missing "code" fails the comparison, so the result is done(false).
            done(Safe::integerValue(Safe::objectForKeyInSafe(result, QStringLiteral("code"))) == 200);
        },
        [done](const HttpOperationPtr&, const NetError&) { done(false); });
}

} // namespace CollectEditing
