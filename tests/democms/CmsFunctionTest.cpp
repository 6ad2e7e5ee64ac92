// The CMS functions: reply shapes, guides, play URLs, search and refusals.
#include "CmsTestSupport.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace democms;
using namespace democms::test;

namespace {

// Empty subclass of CmsFixture, so these tests share its call helper and clockNow under their own
// suite name.
class CmsFunctions : public CmsFixture {};

// Kinds a reply value is checked against. Array means a non-empty array, so paths under index 0
// have something to reach.
enum class Kind { String, Array, Object, Number };

// One value a successful reply must hold: where it lies, and what kind of JSON value it must be.
struct Expect {
    const char* path; // keys joined by "/", array index as a number
    Kind kind;
};

// One function to call, the arguments the client would send with it, and every value its reply
// must hold.
struct ShapeCase {
    const char* function;
    Args args;
    std::vector<Expect> expects;
};

// Walks the path one part at a time from root. A part that parses as an integer indexes an array,
// and any other part names an object key. For example, "day/0/item/0/begin" takes day, its first
// element, that element's item, its first element, then begin. A missing step yields an undefined
// value, which fails every kind check.
QJsonValue at(const QJsonObject& root, const QString& path)
{
    QJsonValue value = root;
    for (const QString& part : path.split('/')) {
        bool isIndex = false;
        const int index = part.toInt(&isIndex);
        value = isIndex ? value.toArray().at(index) : value.toObject().value(part);
    }
    return value;
}

// Number accepts only JSON numbers (Qt holds them as doubles), so a string holding digits fails.
// Object accepts any object, empty or not, while Array requires at least one element.
bool hasKind(const QJsonValue& value, Kind kind)
{
    switch (kind) {
    case Kind::String: return value.isString();
    case Kind::Array: return value.isArray() && !value.toArray().isEmpty();
    case Kind::Object: return value.isObject();
    case Kind::Number: return value.isDouble();
    }
    // Reached only for a value outside the enum, which then counts as a mismatch.
    return false;
}

} // namespace

TEST_F(CmsFunctions, RepliesHaveTheShapesTheClientParses)
{
    // Each case mirrors a request the client sends, with its parameter names and values, and lists
    // the fields the client reads from the reply.
    const std::vector<ShapeCase> cases = {
        {"get_media_assets_info", {{"qvs_media_assets_id", "mobile_live_v2"}},
         {{"state", Kind::Number}, {"category", Kind::Array}, {"category/0/id", Kind::String},
          {"category/0/name", Kind::String}}},
        {"get_media_assets_item_list",
         {{"qvs_media_assets_id", "mobile_live_v2"}, {"qvs_category_id", "1001"}, {"qvs_page_index", "0"},
          {"qvs_page_size", "1000"}},
         {{"item", Kind::Array}, {"item/0/video_id", Kind::String}, {"item/0/name", Kind::String},
          {"item/0/img_h", Kind::String}, {"item/0/channel_mode_value", Kind::String},
          {"item/0/media_assets_id", Kind::String}, {"item/0/category_id", Kind::String},
          {"item/0/video_type", Kind::String}, {"count_num", Kind::String}}},
        {"get_playbill",
         {{"qvs_video_id", "tv001"}, {"qvs_video_type", "1"}, {"qvs_time_zone", "8"}, {"qvs_mode", "relative"},
          {"qvs_after_day", "0"}, {"qvs_before_day", "6"}},
         {{"day", Kind::Array}, {"day/0/day", Kind::String}, {"day/0/item", Kind::Array},
          {"day/0/item/0/begin", Kind::String}, {"day/0/item/0/time_len", Kind::String},
          {"day/0/item/0/text", Kind::String}, {"day/0/item/0/can_play", Kind::String},
          {"day/0/item/0/started_time_len", Kind::String}}},
        {"get_video_info", {{"qvs_video_id", "tv001"}, {"qvs_video_type", "1"}},
         {{"id", Kind::String}, {"service_id", Kind::String}, {"index_list", Kind::Object},
          {"index_list/count_num", Kind::String}, {"index_list/index", Kind::Array},
          {"index_list/index/0/media_list", Kind::Array}, {"index_list/index/0/media_list/0/type", Kind::String},
          {"actor_list", Kind::Object}}},
        {"apply_play_video",
         {{"qvs_video_id", "tv001"}, {"qvs_video_type", "1"}, {"qvs_video_index", "0"},
          {"qvs_media_assets_id", "mobile_live_v2"}, {"qvs_category_id", "1001"}, {"qvs_quality", "hd"},
          {"qvs_user_id", "IPAD0123456789ABCDEF0123456789"}},
         {{"url", Kind::String}, {"url_backup", Kind::String}, {"quality", Kind::String},
          {"ts_limit_min", Kind::String}, {"ts_default_pos", Kind::String}, {"play_time_len", Kind::String}}},
        {"search_playbill",
         {{"qvs_media_assets_id", "mobile_live_v2"}, {"qvs_category_id", "1000"}, {"qvs_day_begin", "20240309"},
          {"qvs_day_end", "20240315"}, {"qvs_video_type", "1"}, {"qvs_time_zone", "8"}, {"qvs_video_id", ""},
          {"qvs_search_key", formEscaped("新闻")}, {"qvs_search_type", "name_likechar"}, {"qvs_page_index", "0"},
          {"qvs_page_size", "20"}},
         {{"count_num", Kind::String}, {"item", Kind::Array}, {"item/0/text", Kind::String},
          {"item/0/video_id", Kind::String}, {"item/0/video_name", Kind::String}, {"item/0/day", Kind::String},
          {"item/0/begin", Kind::String}}},
        {"hot_word_list", {{"qvs_page_index", "0"}, {"qvs_page_size", "8"}},
         {{"hot_word_list", Kind::Array}, {"hot_word_list/7/name", Kind::String}}},
        {"get_ad_info_by_ad_pos", {{"qvs_ad_pos_id", AdPositionId}},
         {{"ad_info", Kind::Object}, {"ad_info/image_list", Kind::Object},
          {"ad_info/image_list/images/0/url", Kind::String}, {"ad_info/video_list", Kind::Object},
          {"ad_info/text_list", Kind::Object}, {"ad_info/animate_list", Kind::Object}}},
    };
    for (const ShapeCase& shape : cases) {
        SCOPED_TRACE(shape.function);
        const QJsonObject reply = call(shape.function, shape.args);
        // Every call must succeed with state 0. toInt(-1) makes a missing state fail, and the
        // reply's reason is printed on failure.
        EXPECT_EQ(reply["state"].toInt(-1), 0) << reply["reasion"].toString().toStdString();
        for (const Expect& expect : shape.expects) {
            // actor_list is listed as Object but is checked as an array, which may be empty. Every
            // other path goes through hasKind.
            const bool ok = expect.kind == Kind::Object && QString(expect.path) == "actor_list"
                ? at(reply, expect.path).isArray() // a list, even when empty
                : hasKind(at(reply, expect.path), expect.kind);
            EXPECT_TRUE(ok) << expect.path;
        }
    }
}

TEST_F(CmsFunctions, CategoriesListEveryChannelOnceWithRadioApart)
{
    const QJsonArray categories = call("get_media_assets_info", {{"qvs_media_assets_id", "mobile_live_v2"}})["category"].toArray();
    ASSERT_GE(categories.size(), 4);
    QStringList seen;
    for (const QJsonValue& category : categories) {
        const QJsonArray items = call("get_media_assets_item_list", {{"qvs_media_assets_id", "mobile_live_v2"},
                                                                    {"qvs_category_id", category["id"].toString()},
                                                                    {"qvs_page_index", "0"},
                                                                    {"qvs_page_size", "1000"}})["item"].toArray();
        EXPECT_FALSE(items.isEmpty());
        for (const QJsonValue& item : items) {
            // Every channel of a TV category has mode "0" and names the category it was listed
            // under.
            EXPECT_EQ(item["channel_mode_value"].toString(), "0");
            EXPECT_EQ(item["category_id"].toString(), category["id"].toString());
            seen << item["video_id"].toString();
        }
    }
    // seen keeps duplicates, so comparing its size with the size of a set built from it proves
    // that no channel is listed under two categories.
    EXPECT_GE(seen.size(), 40);
    EXPECT_EQ(seen.size(), QSet<QString>(seen.begin(), seen.end()).size());
    // The all-channels category gives the same channels.
    const QJsonObject all = call("get_media_assets_item_list", {{"qvs_media_assets_id", "mobile_live_v2"},
                                                                {"qvs_category_id", "1000"},
                                                                {"qvs_page_index", "0"},
                                                                {"qvs_page_size", "1000"}});
    // Category 1000 must return exactly as many items as the other categories give together.
    EXPECT_EQ(all["item"].toArray().size(), seen.size());

    // Radio lives under radio_live. Its channels have mode "2" and name their own assets, and none
    // of them may appear among the TV channels.
    const QJsonArray radio = call("get_media_assets_item_list", {{"qvs_media_assets_id", "radio_live"},
                                                                {"qvs_category_id", "1000"},
                                                                {"qvs_page_index", "0"},
                                                                {"qvs_page_size", "1000"}})["item"].toArray();
    EXPECT_GE(radio.size(), 4);
    for (const QJsonValue& item : radio) {
        EXPECT_EQ(item["channel_mode_value"].toString(), "2");
        EXPECT_EQ(item["media_assets_id"].toString(), "radio_live");
        EXPECT_FALSE(seen.contains(item["video_id"].toString()));
    }

    // Paging: two pages of 20 are the first 40 channels.
    const QJsonArray second = call("get_media_assets_item_list", {{"qvs_media_assets_id", "mobile_live_v2"},
                                                                 {"qvs_category_id", "1000"},
                                                                 {"qvs_page_index", "1"},
                                                                 {"qvs_page_size", "20"}})["item"].toArray();
    // Page index 1 with size 20 holds items 20 to 39 of the full list, so its first item must
    // equal the full list's item 20.
    ASSERT_EQ(second.size(), 20);
    EXPECT_EQ(second[0]["video_id"], all["item"][20]["video_id"]);
}

TEST_F(CmsFunctions, GuideCoversSevenDaysOldestFirstAndMarksPlayableProgrammes)
{
    // Two TV channels and one radio channel go through the same guide checks.
    for (const QString& videoId : {QStringLiteral("tv001"), QStringLiteral("tv030"), QStringLiteral("fm001")}) {
        SCOPED_TRACE(videoId.toStdString());
        const QJsonObject reply = call("get_playbill", {{"qvs_video_id", videoId}, {"qvs_video_type", "1"},
                                                        {"qvs_mode", "relative"}, {"qvs_after_day", "0"},
                                                        {"qvs_before_day", "6"}});
        EXPECT_FALSE(reply.contains("item")); // the client would take a top-level "item" instead of the days
        const QJsonArray days = reply["day"].toArray();
        // Relative mode with 0 days after and 6 before gives seven days, oldest first. Index d is
        // today minus (6 − d), so d = 0 is six days ago and d = 6 is today.
        ASSERT_EQ(days.size(), 7);
        int running = 0;
        for (int d = 0; d < days.size(); ++d) {
            const QDate day = clockNow.date().addDays(d - 6);
            EXPECT_EQ(days[d]["day"].toString(), day.toString("yyyyMMdd"));
            // expectedBegin tracks where the next programme must begin. It starts at 0 seconds,
            // each length is added to it, and after the last programme it must reach 86400, so the
            // day is covered with no gap or overlap.
            int expectedBegin = 0;
            for (const QJsonValue& programme : days[d]["item"].toArray()) {
                const QTime begin = QTime::fromString(programme["begin"].toString(), "HHmmss");
                ASSERT_TRUE(begin.isValid());
                EXPECT_EQ(QTime(0, 0).secsTo(begin), expectedBegin); // back to back, midnight to midnight
                const int length = programme["time_len"].toString().toInt();
                ASSERT_GT(length, 0);
                expectedBegin += length;
                const QDateTime start(day, begin);
                // can_play is "1" only when the programme ends at or before the clock.
                // started_time_len is the seconds since the start for the running programme and 0
                // otherwise. For example, a programme begun at 20:00 with the clock at 20:30 gives
                // 1800.
                const bool ended = start.addSecs(length) <= clockNow;
                EXPECT_EQ(programme["can_play"].toString(), ended ? "1" : "0");
                const int started = programme["started_time_len"].toString().toInt();
                if (!ended && start <= clockNow) {
                    ++running;
                    EXPECT_EQ(started, start.secsTo(clockNow));
                } else {
                    EXPECT_EQ(started, 0);
                }
            }
            EXPECT_EQ(expectedBegin, 24 * 3600);
        }
        // Exactly one programme across all seven days is running at the clock.
        EXPECT_EQ(running, 1);
    }
    // The same channel and day give the same guide on every call.
    EXPECT_EQ(call("get_playbill", {{"qvs_video_id", "tv005"}}), call("get_playbill", {{"qvs_video_id", "tv005"}}));
}

TEST_F(CmsFunctions, VideoInformationOffersTheChannelsQualities)
{
    const QJsonObject tv = call("get_video_info", {{"qvs_video_id", "tv001"}, {"qvs_video_type", "1"}});
    QStringList types;
    for (const QJsonValue& media : tv["index_list"]["index"][0]["media_list"].toArray())
        types << media["type"].toString();
    // A TV channel offers its qualities in the order low, std, hd. A radio channel has a single
    // medium.
    EXPECT_EQ(types, QStringList({"low", "std", "hd"}));
    const QJsonObject radio = call("get_video_info", {{"qvs_video_id", "fm001"}, {"qvs_video_type", "1"}});
    EXPECT_EQ(radio["index_list"]["index"][0]["media_list"].toArray().size(), 1);
}

TEST_F(CmsFunctions, PlayUrlsForLiveAndPastProgrammes)
{
    const QJsonObject live = call("apply_play_video", {{"qvs_video_id", "tv002"}, {"qvs_quality", "low"}});
    // A live URL is base/hls/live/<id>/<quality>/index.m3u8.
    EXPECT_EQ(live["url"].toString(), base() + "/hls/live/tv002/low/index.m3u8");
    EXPECT_FALSE(live["url"].toString().contains(".ts")); // the client would rewrite it to ".m3u8"

    const QJsonObject guide = call("get_playbill", {{"qvs_video_id", "tv002"}});
    // Day 5 is yesterday, so its item 3 has ended. Its recording URL is
    // base/hls/vod/<id>/<quality>/<day>/<begin>/<len>/index.m3u8, and play_time_len equals the
    // programme's length.
    const QJsonObject yesterday = guide["day"][5].toObject();
    const QJsonObject programme = yesterday["item"][3].toObject();
    const QJsonObject past = call("apply_play_video", {{"qvs_video_id", "tv002"},
                                                       {"qvs_quality", "std"},
                                                       {"qvs_day", yesterday["day"].toString()},
                                                       {"qvs_begin", programme["begin"].toString()},
                                                       {"qvs_time_len", programme["time_len"].toString()}});
    ASSERT_EQ(past["state"].toInt(-1), 0);
    EXPECT_EQ(past["url"].toString(), QStringLiteral("%1/hls/vod/tv002/std/%2/%3/%4/index.m3u8")
                                          .arg(base(), yesterday["day"].toString(), programme["begin"].toString(),
                                               programme["time_len"].toString()));
    EXPECT_EQ(past["play_time_len"].toString(), programme["time_len"].toString());

    // The running programme has not ended: it plays live, not from a recording.
    const QJsonObject today = guide["day"][6].toObject();
    // started_time_len is nonzero only for the programme running at the clock, so the body runs
    // for that programme alone. Its recording request must be refused, without a url.
    for (const QJsonValue& item : today["item"].toArray()) {
        if (item["started_time_len"].toString() == "0")
            continue;
        const QJsonObject running = call("apply_play_video", {{"qvs_video_id", "tv002"},
                                                              {"qvs_quality", "std"},
                                                              {"qvs_day", today["day"].toString()},
                                                              {"qvs_begin", item["begin"].toString()},
                                                              {"qvs_time_len", item["time_len"].toString()}});
        // The default of 0 makes a missing state count as success, so a reply without a state
        // fails here.
        EXPECT_NE(running["state"].toInt(0), 0);
        EXPECT_FALSE(running.contains("url"));
    }

    // Radio plays its single medium.
    EXPECT_EQ(call("apply_play_video", {{"qvs_video_id", "fm002"}, {"qvs_quality", "std"}})["state"].toInt(-1), 0);
}

TEST_F(CmsFunctions, SearchDecodesTheTwiceEscapedKeyAndPages)
{
    // Searches with a form-escaped key across the last seven days, 20 results per page, and
    // optionally limits the search to one channel.
    auto search = [&](const QString& key, const QString& videoId, int page) {
        return call("search_playbill", {{"qvs_search_key", formEscaped(key)},
                                        {"qvs_search_type", "name_likechar"},
                                        {"qvs_video_id", videoId},
                                        {"qvs_day_begin", clockNow.date().addDays(-6).toString("yyyyMMdd")},
                                        {"qvs_day_end", clockNow.date().toString("yyyyMMdd")},
                                        {"qvs_page_index", QString::number(page)},
                                        {"qvs_page_size", "20"}});
    };
    // "新闻联播" runs at 19:00 on two channels: seven days each, today's already over at 20:30.
    const QJsonObject news = search("新闻联播", "", 0);
    EXPECT_EQ(news["count_num"].toString(), "14");
    for (const QJsonValue& item : news["item"].toArray()) {
        EXPECT_EQ(item["text"].toString(), "新闻联播");
        EXPECT_EQ(item["begin"].toString(), "190000");
        EXPECT_EQ(item["can_play"].toString(), "1");
    }
    // Results come newest first, so the first hit is today's. Naming tv001 alone halves the count
    // to 7.
    EXPECT_EQ(news["item"][0]["day"].toString(), clockNow.date().toString("yyyyMMdd")); // newest first
    EXPECT_EQ(search("新闻联播", "tv001", 0)["count_num"].toString(), "7");

    // Many hits: the count is the total, pages hold 20.
    const QJsonObject cctv = search("CCTV", "", 0);
    // count_num is the total across all pages. The last page is (total − 1) / 20 and holds (total
    // − 1) % 20 + 1 items. For example, a total of 47 gives page 2 with 7 items.
    const int total = cctv["count_num"].toString().toInt();
    EXPECT_GT(total, 40);
    EXPECT_EQ(cctv["item"].toArray().size(), 20);
    EXPECT_EQ(search("CCTV", "", (total - 1) / 20)["item"].toArray().size(), (total - 1) % 20 + 1);
    // Characters that the form escapes reach the search intact.
    EXPECT_EQ(search("a&b=c/%", "", 0)["count_num"].toString(), "0");
    // A key holding a full-width colon must match the title exactly.
    EXPECT_EQ(search("足球：联赛精选", "", 0)["item"][0]["text"].toString(), "足球：联赛精选");

    // The media assets and category the client names bound the channels searched.
    auto scoped = [&](const QString& assetsId) {
        return call("search_playbill", {{"qvs_search_key", formEscaped("早间新闻")},
                                        {"qvs_media_assets_id", assetsId},
                                        {"qvs_category_id", "1000"},
                                        {"qvs_page_size", "100"}});
    };
    for (const auto& [assetsId, prefix] : {std::pair{"mobile_live_v2", "tv"}, std::pair{"radio_live", "fm"}}) {
        const QJsonArray items = scoped(assetsId)["item"].toArray();
        EXPECT_FALSE(items.isEmpty()) << assetsId;
        for (const QJsonValue& item : items)
            EXPECT_TRUE(item["video_id"].toString().startsWith(prefix)) << assetsId;
    }
}

TEST_F(CmsFunctions, BadRequestsAreRefusedWithStateAndReason)
{
    const QString today = clockNow.date().toString("yyyyMMdd");
    // Every case must be refused. They cover an unknown function, a missing or unknown channel,
    // non-numeric or unsupported arguments, unknown assets or categories, an oversized or negative
    // page size, a quality the channel lacks, play requests for the running, an impossible, a
    // missing or a too-old programme, a malformed day, an unknown ad position, and account
    // functions given missing or malformed fields.
    const std::vector<std::pair<const char*, Args>> cases = {
        {"no_such_function", {}},
        {"get_playbill", {}},
        {"get_playbill", {{"qvs_video_id", "tv999"}}},
        {"get_playbill", {{"qvs_video_id", "tv001"}, {"qvs_before_day", "x"}}},
        {"get_playbill", {{"qvs_video_id", "tv001"}, {"qvs_mode", "absolute"}}},
        {"get_video_info", {{"qvs_video_id", ""}}},
        {"get_media_assets_info", {{"qvs_media_assets_id", "vod"}}},
        {"get_media_assets_item_list", {{"qvs_media_assets_id", "mobile_live_v2"}, {"qvs_category_id", "77"}}},
        {"get_media_assets_item_list",
         {{"qvs_media_assets_id", "mobile_live_v2"}, {"qvs_category_id", "1001"}, {"qvs_page_size", "100000"}}},
        {"apply_play_video", {{"qvs_video_id", "tv001"}, {"qvs_quality", "4k"}}},
        {"apply_play_video", {{"qvs_video_id", "tv030"}, {"qvs_quality", "low"}}}, // not offered there
        {"apply_play_video", {{"qvs_video_id", "tv001"}, {"qvs_day", today}, {"qvs_begin", "230000"}}},
        {"apply_play_video",
         {{"qvs_video_id", "tv001"}, {"qvs_day", today}, {"qvs_begin", "250000"}, {"qvs_time_len", "1800"}}},
        {"apply_play_video", // no programme begins then
         {{"qvs_video_id", "tv001"}, {"qvs_day", today}, {"qvs_begin", "235900"}, {"qvs_time_len", "60"}}},
        {"apply_play_video",
         {{"qvs_video_id", "tv001"}, {"qvs_day", clockNow.date().addDays(-7).toString("yyyyMMdd")},
          {"qvs_begin", "000000"}, {"qvs_time_len", "1800"}}},
        {"search_playbill", {{"qvs_search_key", "x"}, {"qvs_day_begin", "2024-03-01"}}},
        {"search_playbill", {{"qvs_search_key", "x"}, {"qvs_video_id", "nope"}}},
        {"search_playbill", {{"qvs_search_key", "x"}, {"qvs_media_assets_id", "vod"}, {"qvs_category_id", "1000"}}},
        {"hot_word_list", {{"qvs_page_size", "-1"}}},
        {"get_ad_info_by_ad_pos", {{"qvs_ad_pos_id", "elsewhere"}}},
        {"add_collect", {{"qvs_video_id", "tv001"}}},
        {"get_collect_list", {}},
        {"check_mobile_user_v2", {{"qvs_phone_number", "13800000000"}, {"qvs_password", ""}}},
        {"get_sms_code", {{"qvs_phone_number", "13800000000"}, {"qvs_module_name", "other"}}},
        {"get_sms_code", {{"qvs_phone_number", "12ab"}, {"qvs_module_name", "user_registe"}}},
        {"reset_user_passwd", {{"qvs_phone_number", "13800000000"}, {"qvs_password_new", "secret1"}}},
        {"modify_user_info", {{"qvs_phone_number", "13800000000"}, {"qvs_user_name", "x"}}},
    };
    for (const auto& [function, args] : cases) {
        // The trace shows the function together with its encoded query, so a failing case can be
        // identified.
        SCOPED_TRACE(std::string(function) + " " + encodedQuery(args).toStdString());
        const QJsonObject reply = call(function, args);
        // The default of 0 means a reply with no state fails, just like one reporting success.
        EXPECT_NE(reply["state"].toInt(0), 0);
        EXPECT_FALSE(reply["reasion"].toString().isEmpty());
        // No shape that the client would take for a success.
        for (const char* key : {"url", "data", "collect_list", "token", "sms_code_id", "ad_info"})
            EXPECT_FALSE(reply.contains(key)) << key;
    }
    // A function script without a function.
    EXPECT_NE(get(script("n3_a_a")).json()["state"].toInt(0), 0);
}
