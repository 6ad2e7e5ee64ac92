#include "screenkit/CollectEditing.h"

#include "platform/Safe.h"
#include "net/NetRequestClient.h"

#include <QPointer>

namespace CollectEditing {

QString joinedCollectIds(const ItemList& favourites)
{
    QStringList ids;
    for (const ItemObjectPtr& item : favourites)
        ids.append(item ? item->id : QString());
    return ids.join(QLatin1Char('|'));
}

bool removeFirstCollect(ItemList& favourites, const QString& id)
{
    for (qsizetype i = 0; i < favourites.size(); ++i) {
        if (favourites[i] && favourites[i]->id == id) {
            favourites.removeAt(i);
            return true;
        }
    }
    return false;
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
            done(Safe::integerValue(Safe::objectForKeyInSafe(result, QStringLiteral("code"))) == 200);
        },
        [done](const HttpOperationPtr&, const NetError&) { done(false); });
}

} // namespace CollectEditing
