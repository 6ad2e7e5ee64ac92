/*
 * Turns a parsed CMS JSON reply into the value the caller gets, chosen by request type, and hands
 * learnt URLs, favourites, the user and the start-up ad position to the ReplySession. parse wraps
 * parseByType, which dispatches on the type to per-shape helpers, and turns any exception into nil
 * while keeping session updates made before it. Guarded lookups (get and the is* checks) treat a
 * missing or wrong-kind value as nil, whereas plainLookup and plainEqualsString throw ParseError
 * on a wrong kind and so end the whole parse.
 */
#include "net/ReplyParser.h"

#include "model/Records.h"
#include "platform/JsonValue.h"
#include "platform/LogCategories.h"
#include "platform/Safe.h"

#include <QDebug>
#include <exception>

namespace {

// A value that may be missing (nil).
using Value = std::optional<JsonValue>;

// Guarded lookup: nil unless v is a dictionary holding key.
Value get(const Value& v, std::string_view key) { return Json::member(v, key); }

// Each check is false for nil, so it can be applied straight to a get result.
bool isList(const Value& v) { return v && Json::isArray(*v); }
bool isDictionary(const Value& v) { return v && Json::isObject(*v); }
bool isString(const Value& v) { return v && Json::isString(*v); }
bool isNumber(const Value& v) { return v && Json::isNumber(*v); }
bool isNullObject(const Value& v) { return v && Json::isNull(*v); }

// Plain lookup: nil for nil, the value for a dictionary, ParseError for any other kind.
Value plainLookup(const Value& v, std::string_view key)
{
    // A missing value passes through as nil rather than failing, so only a present non-dictionary
    // ends the parse.
    if (!v)
        return std::nullopt;
    if (!Json::isObject(*v))
        throw ParseError("lookup of \"" + std::string(key) + "\" on a value that is not a dictionary");
    return Json::member(*v, key);
}

// Plain string comparison: nil compares unequal; a value that is not a string throws ParseError.
bool plainEqualsString(const Value& v, std::string_view text)
{
    if (!v)
        return false;
    // Only a present non-string throws; a numeric group id compared with "pad_index_recom" ends
    // the home-page parse.
    if (!Json::isString(*v))
        throw ParseError("string comparison with a value that is not a string");
    return Json::stringView(*v) == text;
}

template <class T>
QVariant recordList(const Value& list)
{
    // A nil list maps to an empty RecordList, not to nil; callers that want nil for a missing list
    // check isList first, as listUnder does.
    return QVariant::fromValue(list ? RecordMapper::map(T::staticMeta(), *list) : RecordList());
}

// A one-element list of the record made from a dictionary.
template <class T>
QVariant oneRecordList(const JsonValue& dict)
{
    return recordListVariant(QList<std::shared_ptr<T>>{RecordMapper::make<T>(dict)});
}

// The list under key when it is a list; nil otherwise.
template <class T>
QVariant listUnder(const JsonValue& reply, std::string_view key)
{
    const Value v = get(reply, key);
    return isList(v) ? recordList<T>(v) : QVariant();
}

// A missing or non-string value is dropped, leaving the session's URL as it was.
void learnUrl(ReplySession& session, ReplySession::Url which, const Value& value)
{
    if (isString(value))
        session.setLearntUrl(which, Json::string(*value));
}

void parseEntranceList(const JsonValue& reply, ReplySession& session)
{
    using Url = ReplySession::Url;
    // One reply key and every session URL its entry fills; "n3_a_3" feeds two URLs from the same
    // text.
    struct Target {
        std::string_view key;
        QList<Url> urls;
    };
    const Target targets[] = {
        {"n3_a_3", {Url::homePageOrCategoryUrl, Url::EPGEntranceUrl}},
        {"n50", {Url::n50}},
        {"n3_a_a", {Url::collectAndHistroyUrl}},
        {"n40_c", {Url::zanVideoUrl}},
        {"n21_a", {Url::hotWordUrl}},
        {"n22_a", {Url::checkUpdateUrl}},
        {"n301_a", {Url::checkValidUrl}},
        {"n7_a", {Url::adValidUrl}},
    };
    for (const Target& t : targets) {
        const Value entry = get(reply, t.key);
        if (!entry)
            continue;
        // An empty or non-string url falls back to url_backup; if that is unusable too, learnUrl
        // ignores it.
        Value text = get(entry, "url");
        if (!isString(text) || Json::stringView(*text).empty())
            text = get(entry, "url_backup");
        for (Url url : t.urls)
            learnUrl(session, url, text);
    }

    // Only the first element whose pad_app_start_ad is a string counts; non-dictionary elements
    // and later matches are skipped.
    const Value parameters = get(reply, "parameter_list");
    if (!isList(parameters))
        return;
    for (const JsonValue element : simdjson::dom::array(*parameters)) {
        if (!Json::isObject(element))
            continue;
        const Value ad = get(element, "pad_app_start_ad");
        if (isString(ad)) {
            session.setPadAppStartAdString(Json::string(*ad));
            break;
        }
    }
}

QVariant parseHomePage(const JsonValue& reply, ReplySession& session)
{
    using Url = ReplySession::Url;
    // These URLs are learnt before the groups are read, so they stay learnt even when a later
    // plain lookup throws.
    const Value n3a = get(reply, "n3_a");
    learnUrl(session, Url::n3_a_a, get(get(n3a, "n3_a_a"), "url"));
    learnUrl(session, Url::n3_a_d, get(get(n3a, "n3_a_d"), "url"));
    learnUrl(session, Url::n3_a_g, get(get(n3a, "n3_a_g"), "url"));

    QVariantMap result;
    const Value groups = get(get(get(reply, "metadata"), "data"), "group");
    if (!isList(groups))
        return result;
    try {
        for (const JsonValue group : simdjson::dom::array(*groups)) {
            // Plain lookup: a group that is not a dictionary throws, which parse turns into nil.
            Value page = plainLookup(group, "page");
            // A page list contributes only its first element; an empty list skips the group.
            if (isList(page)) {
                JsonValue first;
                if (simdjson::dom::array(*page).at(0).get(first) != simdjson::SUCCESS)
                    continue; // an empty list
                page = first;
            } else if (!isDictionary(page)) {
                continue;
            }
            const Value id = plainLookup(group, "id");
            // A JSON null id skips the group; any other non-string id throws in plainEqualsString.
            if (isNullObject(id))
                continue;
            // Each recognised id stores its item list under the id's own name; a later group with
            // the same id replaces the earlier entry.
            for (const char* name : {"pad_index_recom", "pad_index_menu"}) {
                if (!plainEqualsString(id, name))
                    continue;
                const Value items = plainLookup(page, "item");
                if (isList(items))
                    result.insert(QString::fromLatin1(name), recordList<FancyItemObject>(items));
            }
        }
    } catch (const std::exception& e) {
        qCWarning(lcNet).noquote() << "=====" << e.what();
        throw;
    }
    return result;
}

QVariant parseCollectList(const JsonValue& reply, ReplySession& session)
{
    // A reply whose collect_list is missing or not a list clears the stored favourites.
    const Value list = get(reply, "collect_list");
    if (!isList(list)) {
        session.setCollectsArray(nullptr);
        return {};
    }
    QList<ItemObjectPtr> items = RecordMapper::map<ItemObject>(*list);
    // The session may drop items from this local list before storing it; the result is read back
    // from the session so it shows what was kept.
    session.setCollectsArray(&items);
    return recordListVariant(session.collectsArray());
}

QVariant parseUser(const JsonValue& reply, ReplySession& session, const std::function<QVariant()>& replyItself)
{
    const Value state = get(reply, "state");
    // Only a reply that accepted the user in this very exchange yields the stored user;
    // a refusal comes back as the reply itself, whatever was stored before.
    if (isNumber(state) && Safe::integerValue(Json::toVariant(*state)) == 0 && Json::isObject(reply)) {
        // The record is stored before its id is checked, so a user with an empty id still replaces
        // the stored one while the reply itself is returned.
        session.setUserObject(RecordMapper::make<UserObect>(reply));
        const UserObectPtr stored = session.userObject();
        if (stored && !stored->id.isEmpty())
            return recordVariant(stored);
    }
    return replyItself();
}

QVariant parseCollectOrHistory(const JsonValue& reply)
{
    const Value result = get(reply, "result");
    if (!isDictionary(result))
        return {};
    const auto resultRecord = RecordMapper::make<resultObject>(*result);
    QVariantMap out;
    out.insert(QStringLiteral("result"), recordVariant(resultRecord));
    // A missing result record counts as state -1; states 0 and 10001 take the list at l.il, e.g.
    // 10001 with three entries there gives three records, any other state an empty list.
    const qint64 state = resultRecord ? Safe::integerValue(resultRecord->state) : -1;
    if (state == 0 || state == 10001)
        out.insert(QStringLiteral("data"), recordList<CollectOrHistoryObject>(get(get(reply, "l"), "il")));
    else
        out.insert(QStringLiteral("data"), QVariant::fromValue(RecordList()));
    return out;
}

// "item" when it is a list, else "day" when it is a list; nil otherwise.
QVariant parsePlaybillList(const JsonValue& reply)
{
    const Value item = get(reply, "item");
    if (isList(item))
        return recordList<ProgramObject>(item);
    const Value day = get(reply, "day");
    if (isList(day))
        return recordList<DayProgramsObject>(day);
    return {};
}

QVariant parseByType(RequestAPIType type, const JsonValue& reply, ReplySession& session,
                     const std::function<QVariant()>& replyItself)
{
    // Type numbers follow RequestAPIType; 24 to 26 give nil without reading the reply, and any
    // unlisted type passes the reply itself through.
    switch (type) {
    case 2:
        parseEntranceList(reply, session);
        return {};
    case 3:
    case 4:
        return parseHomePage(reply, session);
    case 5: {
        // Without an il list the whole result is nil, even when result carries a reason or state.
        const Value il = get(reply, "il");
        if (!isList(il))
            return {};
        QVariantMap out;
        out.insert(QStringLiteral("QRImageArray"), recordList<QRCodeImageObject>(il));
        const Value result = get(reply, "result");
        for (const char* key : {"reason", "state"})
            if (const Value v = get(result, key))
                out.insert(QString::fromLatin1(key), Json::toVariant(*v));
        return out;
    }
    case 6:
        return Json::isArray(reply) ? recordList<ChannelShotInfo>(reply) : QVariant();
    case 7:
        return Json::isObject(reply) ? oneRecordList<VideoInfoObject>(reply) : QVariant();
    case 8:
        return parsePlaybillList(reply);
    case 9: {
        const QVariant list = parsePlaybillList(reply);
        // Without an item or day list the search gives nil rather than a map with empty data.
        if (!list.isValid())
            return {};
        QVariantMap out;
        out.insert(QStringLiteral("data"), list);
        // The total comes as text or as a number; either way the result holds its text.
        const Value count = get(reply, "count_num");
        if (isString(count))
            out.insert(QStringLiteral("count_num"), Json::string(*count));
        else if (isNumber(count))
            out.insert(QStringLiteral("count_num"), Json::numberText(*count));
        return out;
    }
    case 10:
        return Json::isObject(reply) ? recordVariant(RecordMapper::make<PSMediaObject>(reply)) : QVariant();
    case 11:
        return listUnder<LiveCategoryObject>(reply, "category");
    case 12:
    case 14:
        return listUnder<ItemObject>(reply, "item");
    case 18: {
        // Data may be one dictionary or a list; either way the caller gets a record list.
        const Value d = get(reply, "data");
        if (isDictionary(d))
            return oneRecordList<ItemObject>(*d);
        if (isList(d))
            return recordList<ItemObject>(d);
        return {};
    }
    case 20:
        return parseCollectList(reply, session);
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
        return listUnder<HotWordObject>(reply, "hot_word_list");
    case 29: {
        const Value v = get(reply, "version");
        return isDictionary(v) ? recordVariant(RecordMapper::make<VersionObject>(*v)) : QVariant();
    }
    case 30:
    case 32:
        return parseUser(reply, session, replyItself);
    case 40: {
        const Value v = get(reply, "ad_info");
        return isDictionary(v) ? oneRecordList<AdObject>(*v) : QVariant();
    }
    default:
        return replyItself();
    }
}

} // namespace

namespace ReplyParser {

QVariant parse(RequestAPIType type, const JsonValue& reply, ReplySession& session,
               const std::function<QVariant()>& replyItself)
{
    // Both handlers return nil, so ParseError, other standard exceptions and non-standard throws
    // end the parse alike; session changes already made are not undone.
    try {
        return parseByType(type, reply, session, replyItself);
    } catch (const std::exception&) {
        return {};
    } catch (...) {
        return {};
    }
}

} // namespace ReplyParser
