// What each CMS reply becomes, and what it teaches the session on the way.

#include "Common/Safe.h"
#include "model/Records.h"
#include "net/NetRequestClient.h"
#include "net/NetRequestComData.h"

#include <QDebug>
#include <QUrl>
#include <exception>

using Safe::objectForKeyInSafe;

namespace {

template <class T>
QList<std::shared_ptr<T>> mapList(const QVariant& list)
{
    return RecordMapper::map<T>(list);
}

template <class T>
std::shared_ptr<T> mapOne(const QVariant& dict)
{
    const auto list = RecordMapper::map<T>(QVariantList{dict});
    return list.isEmpty() ? nullptr : list.first();
}

// A learnt URL is kept when the HTTP client would send it (spaces are dropped when it is sent).
bool isWebUrl(QString text)
{
    text.remove(u' ');
    return HttpClient::sendableUrl(text).has_value();
}

void learnUrl(QString& target, const QVariant& value)
{
    if (Safe::isString(value) && isWebUrl(value.toString()))
        target = value.toString();
}

void parseEntranceList(const QVariant& reply, NetRequestComData& data)
{
    struct Target {
        const char* key;
        QList<QString NetRequestComData::*> fields;
    };
    const Target targets[] = {
        {"n3_a_3", {&NetRequestComData::homePageOrCategoryUrl, &NetRequestComData::EPGEntranceUrl}},
        {"n50", {&NetRequestComData::n50}},
        {"n3_a_a", {&NetRequestComData::collectAndHistroyUrl}},
        {"n40_c", {&NetRequestComData::zanVideoUrl}},
        {"n21_a", {&NetRequestComData::hotWordUrl}},
        {"n22_a", {&NetRequestComData::checkUpdateUrl}},
        {"n301_a", {&NetRequestComData::checkValidUrl}},
        {"n7_a", {&NetRequestComData::adValidUrl}},
    };
    for (const Target& t : targets) {
        const QVariant entry = objectForKeyInSafe(reply, QString::fromLatin1(t.key));
        if (!entry.isValid())
            continue;
        QVariant text = objectForKeyInSafe(entry, QStringLiteral("url"));
        if (!Safe::isString(text) || text.toString().isEmpty())
            text = objectForKeyInSafe(entry, QStringLiteral("url_backup"));
        for (auto field : t.fields)
            learnUrl(data.*field, text);
    }

    const QVariant parameters = objectForKeyInSafe(reply, QStringLiteral("parameter_list"));
    if (!Safe::isList(parameters))
        return;
    for (const QVariant& element : parameters.toList()) {
        if (!Safe::isDictionary(element))
            continue;
        const QVariant ad = objectForKeyInSafe(element, QStringLiteral("pad_app_start_ad"));
        if (Safe::isString(ad)) {
            data.setPadAppStartAdString(ad.toString());
            break;
        }
    }
}

QVariant parseHomePage(const QVariant& reply, NetRequestComData& data)
{
    const QVariant n3a = objectForKeyInSafe(reply, QStringLiteral("n3_a"));
    learnUrl(data.n3_a_a, objectForKeyInSafe(objectForKeyInSafe(n3a, QStringLiteral("n3_a_a")), QStringLiteral("url")));
    learnUrl(data.n3_a_d, objectForKeyInSafe(objectForKeyInSafe(n3a, QStringLiteral("n3_a_d")), QStringLiteral("url")));
    learnUrl(data.n3_a_g, objectForKeyInSafe(objectForKeyInSafe(n3a, QStringLiteral("n3_a_g")), QStringLiteral("url")));

    QVariantMap result;
    const QVariant groups = objectForKeyInSafe(
        objectForKeyInSafe(objectForKeyInSafe(reply, QStringLiteral("metadata")), QStringLiteral("data")),
        QStringLiteral("group"));
    if (!Safe::isList(groups))
        return result;
    try {
        for (const QVariant& group : groups.toList()) {
            QVariant page = Safe::plainLookup(group, QStringLiteral("page"));
            if (Safe::isList(page) && !page.toList().isEmpty())
                page = page.toList().first();
            else if (!Safe::isDictionary(page))
                continue;
            const QVariant id = Safe::plainLookup(group, QStringLiteral("id"));
            if (Safe::isNullObject(id))
                continue;
            for (const QString& name : {QStringLiteral("pad_index_recom"), QStringLiteral("pad_index_menu")}) {
                if (!Safe::plainEqualsString(id, name))
                    continue;
                const QVariant items = Safe::plainLookup(page, QStringLiteral("item"));
                if (Safe::isList(items))
                    result.insert(name, recordListVariant(mapList<FancyItemObject>(items)));
            }
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "=====" << e.what();
        throw;
    }
    return result;
}

QVariant parseCollectList(const QVariant& reply, NetRequestComData& data)
{
    const QVariant list = objectForKeyInSafe(reply, QStringLiteral("collect_list"));
    if (!Safe::isList(list)) {
        data.setCollectsArray(nullptr);
        return {};
    }
    ItemList items = mapList<ItemObject>(list);
    data.setCollectsArray(&items);
    return recordListVariant(data.collectsArray());
}

QVariant parseUser(const QVariant& reply, NetRequestComData& data)
{
    const QVariant state = objectForKeyInSafe(reply, QStringLiteral("state"));
    // Only a reply that accepted the user in this very exchange yields the stored user;
    // a refusal comes back as the reply itself, whatever was stored before.
    if (Safe::isNumber(state) && Safe::integerValue(state) == 0 && Safe::isDictionary(reply)) {
        data.setUserObject(mapOne<UserObect>(reply));
        const UserObectPtr stored = data.userObject();
        if (stored && !stored->id.isEmpty())
            return recordVariant(stored);
    }
    return reply;
}

QVariant parseCollectOrHistory(const QVariant& reply)
{
    const QVariant result = objectForKeyInSafe(reply, QStringLiteral("result"));
    if (!Safe::isDictionary(result))
        return {};
    const auto resultRecord = mapOne<resultObject>(result);
    QVariantMap out;
    out.insert(QStringLiteral("result"), recordVariant(resultRecord));
    const qint64 state = resultRecord ? Safe::integerValue(resultRecord->state) : -1;
    if (state == 0 || state == 10001) {
        const QVariant il = objectForKeyInSafe(objectForKeyInSafe(reply, QStringLiteral("l")), QStringLiteral("il"));
        out.insert(QStringLiteral("data"), recordListVariant(mapList<CollectOrHistoryObject>(il)));
    } else {
        out.insert(QStringLiteral("data"), QVariant::fromValue(RecordList()));
    }
    return out;
}

// "item" when it is a list, else "day" when it is a list; nil otherwise.
QVariant parsePlaybillList(const QVariant& reply)
{
    const QVariant item = objectForKeyInSafe(reply, QStringLiteral("item"));
    if (Safe::isList(item))
        return recordListVariant(mapList<ProgramObject>(item));
    const QVariant day = objectForKeyInSafe(reply, QStringLiteral("day"));
    if (Safe::isList(day))
        return recordListVariant(mapList<DayProgramsObject>(day));
    return {};
}

QVariant listUnder(const QVariant& reply, const char* key, auto mapper)
{
    const QVariant v = objectForKeyInSafe(reply, QString::fromLatin1(key));
    return Safe::isList(v) ? mapper(v) : QVariant();
}

} // namespace

QVariant NetRequestClient::getObjectsResultByRequestAPIType(RequestAPIType type, const QVariant& reply)
{
    try {
        return parse(type, reply);
    } catch (const std::exception&) {
        return {};
    } catch (...) {
        return {};
    }
}

QVariant NetRequestClient::parse(RequestAPIType type, const QVariant& reply)
{
    NetRequestComData& data = m_comData;
    switch (type) {
    case 2:
        parseEntranceList(reply, data);
        return {};
    case 3:
    case 4:
        return parseHomePage(reply, data);
    case 5: {
        const QVariant il = objectForKeyInSafe(reply, QStringLiteral("il"));
        if (!Safe::isList(il))
            return {};
        QVariantMap out;
        out.insert(QStringLiteral("QRImageArray"), recordListVariant(mapList<QRCodeImageObject>(il)));
        const QVariant result = objectForKeyInSafe(reply, QStringLiteral("result"));
        Safe::setObjectInSafe(out, objectForKeyInSafe(result, QStringLiteral("reason")), QStringLiteral("reason"));
        Safe::setObjectInSafe(out, objectForKeyInSafe(result, QStringLiteral("state")), QStringLiteral("state"));
        return out;
    }
    case 6:
        return Safe::isList(reply) ? recordListVariant(mapList<ChannelShotInfo>(reply)) : QVariant();
    case 7:
        return Safe::isDictionary(reply) ? recordListVariant(mapList<VideoInfoObject>(QVariantList{reply})) : QVariant();
    case 8:
        return parsePlaybillList(reply);
    case 9: {
        const QVariant list = parsePlaybillList(reply);
        if (!list.isValid())
            return {};
        QVariantMap out;
        out.insert(QStringLiteral("data"), list);
        // The total comes as text or as a number; either way the result holds its text.
        const QVariant count = objectForKeyInSafe(reply, QStringLiteral("count_num"));
        if (Safe::isString(count))
            out.insert(QStringLiteral("count_num"), count);
        else if (Safe::isNumber(count))
            out.insert(QStringLiteral("count_num"), Safe::numberText(count));
        return out;
    }
    case 10:
        return Safe::isDictionary(reply) ? recordVariant(mapOne<PSMediaObject>(reply)) : QVariant();
    case 11:
        return listUnder(reply, "category", [](const QVariant& v) { return recordListVariant(mapList<LiveCategoryObject>(v)); });
    case 12:
    case 14:
        return listUnder(reply, "item", [](const QVariant& v) { return recordListVariant(mapList<ItemObject>(v)); });
    case 18: {
        const QVariant d = objectForKeyInSafe(reply, QStringLiteral("data"));
        if (Safe::isDictionary(d))
            return recordListVariant(mapList<ItemObject>(QVariantList{d}));
        if (Safe::isList(d))
            return recordListVariant(mapList<ItemObject>(d));
        return {};
    }
    case 20:
        return parseCollectList(reply, data);
    case 21:
    case 22:
    case 23:
        return parseCollectOrHistory(reply);
    case 24:
    case 25:
    case 26:
        return {};
    case 27:
    case 28:
        return listUnder(reply, "hot_word_list", [](const QVariant& v) { return recordListVariant(mapList<HotWordObject>(v)); });
    case 29: {
        const QVariant v = objectForKeyInSafe(reply, QStringLiteral("version"));
        return Safe::isDictionary(v) ? recordVariant(mapOne<VersionObject>(v)) : QVariant();
    }
    case 30:
    case 32:
        return parseUser(reply, data);
    case 40: {
        const QVariant v = objectForKeyInSafe(reply, QStringLiteral("ad_info"));
        return Safe::isDictionary(v) ? recordListVariant(mapList<AdObject>(QVariantList{v})) : QVariant();
    }
    default:
        return reply;
    }
}
