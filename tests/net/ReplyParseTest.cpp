/*
 * Checks how the client turns JSON replies into results, keyed by request type number, and what
 * each reply leaves in the session: learnt URLs, the stored favourites list and the logged-in
 * user. Most tests call the reply parser directly through `parse`, with no network involved. The
 * last test sends real requests through the fixture's `request` to the loopback server, so the
 * reply bytes are also read from HTTP. A result of -1 or an invalid `QVariant` marks a reply of
 * the wrong shape.
 */
#include "NetTestSupport.h"

#include "platform/Safe.h"
#include "model/Records.h"

namespace {

class ReplyParseTest : public CmsFixture {
protected:
    // Feeds a reply, given as JSON text, straight to the client's parser for one request type, so
    // the HTTP layer is skipped.
    QVariant parse(RequestAPIType type, const char* reply)
    {
        return client->getObjectsResultByRequestAPIType(type, json(reply));
    }
};

// Type 2 is the entry list: each known key's `url` is copied into its session field. The `n3_a_3`
// key fills both the home page URL and the EPG entrance URL. When `url` is empty, as in `n21_a`
// here, `url_backup` is used instead.
TEST_F(ReplyParseTest, EntryListTeachesUrls)
{
    const QVariant result = parse(2, R"({
        "n3_a_3": {"url": "http://cms/home"},
        "n50": {"url": "http://cms/n50"},
        "n3_a_a": {"url": "http://cms/collect"},
        "n40_c": {"url": "http://cms/zan"},
        "n21_a": {"url": "", "url_backup": "http://cms/hot-backup"},
        "n22_a": {"url": "http://cms/update"},
        "n301_a": {"url": "http://cms/valid"},
        "n7_a": {"url": "https://cms/ad"}
    })");
    // The entry list gives no result value, so the checks below read what it left in the session.
    EXPECT_FALSE(result.isValid());
    EXPECT_EQ(session->homePageOrCategoryUrl, "http://cms/home");
    EXPECT_EQ(session->EPGEntranceUrl, "http://cms/home");
    EXPECT_EQ(session->n50, "http://cms/n50");
    EXPECT_EQ(session->collectAndHistroyUrl, "http://cms/collect");
    EXPECT_EQ(session->zanVideoUrl, "http://cms/zan");
    EXPECT_EQ(session->hotWordUrl, "http://cms/hot-backup");
    EXPECT_EQ(session->checkUpdateUrl, "http://cms/update");
    EXPECT_EQ(session->checkValidUrl, "http://cms/valid");
    EXPECT_EQ(session->adValidUrl, "https://cms/ad");
    // No key in the reply names the devices list, so that field stays untouched.
    EXPECT_TRUE(session->devicesListUrl.isEmpty());
}

// A key whose value is not an object, a `url` that is not text, or a scheme other than http(s)
// leaves the previous session value in place. A field with no previous value, such as
// `checkUpdateUrl`, stays empty.
TEST_F(ReplyParseTest, EntryListKeepsUrlsOnWrongShapesAndForeignSchemes)
{
    session->homePageOrCategoryUrl = "http://cms/old";
    session->hotWordUrl = "http://cms/hot";
    session->checkValidUrl = "http://cms/valid";
    parse(2, R"J({"n3_a_3": 5, "n21_a": {"url": "file:///etc/passwd"},
                  "n301_a": {"url": "javascript:alert(1)"}, "n22_a": {"url": 7}})J");
    EXPECT_EQ(session->homePageOrCategoryUrl, "http://cms/old");
    // Because `n3_a_3` was rejected, the EPG entrance, which is filled only alongside the home
    // URL, is not set at all.
    EXPECT_EQ(session->EPGEntranceUrl, "");
    EXPECT_EQ(session->hotWordUrl, "http://cms/hot");
    EXPECT_EQ(session->checkValidUrl, "http://cms/valid");
    EXPECT_EQ(session->checkUpdateUrl, "");
    // A top-level list is not an entry list and gives an invalid result.
    EXPECT_FALSE(parse(2, "[1, 2]").isValid());
}

// Whether the entry list learns a URL must agree with whether `HttpClient::sendableUrl` accepts
// it. Any http or https URL with a host is kept, even with characters such as `|`, braces or stray
// `%`. Relative URLs, other schemes and URLs with no host are dropped.
TEST_F(ReplyParseTest, EntryListLearnsEveryUrlTheHttpClientSends)
{
    const struct {
        const char* url;
        bool learnt;
    } cases[] = {
        {"http://cms/a|b.php", true},
        {"http://cms/{ }.php", true},
        {"http://cms/100%.php", true},
        {"http://cms/%zz/a.php", true},
        {"https://cms:8443/a.php?x=[1]", true},
        {"/relative/a.php", false},
        {"ftp://cms/a.php", false},
        {"http:///no-host.php", false},
        {"mailto:someone@cms", false},
    };
    for (const auto& c : cases) {
        // Cleared each round, so a URL learnt in an earlier case cannot pass for this one.
        session->hotWordUrl.clear();
        const QString reply = QString(R"({"n21_a": {"url": "%1"}})").arg(c.url);
        client->getObjectsResultByRequestAPIType(2, json(reply.toUtf8().constData()));
        EXPECT_EQ(session->hotWordUrl, c.learnt ? QString(c.url) : QString()) << c.url;
        // The sender is given the URL with its space removed, so "{ }" reaches it as "{}". The
        // session keeps the URL as it was written.
        EXPECT_EQ(HttpClient::sendableUrl(QString(c.url).remove(u' ')).has_value(), c.learnt) << c.url;
    }

    // And the request goes out to it.
    session->hotWordUrl = server.baseUrl() + "/hot|word.php";
    server.setHandler([](const TestHttpServer::Request&) { return TestHttpServer::Response::json(R"({"hot_word_list": []})"); });
    EXPECT_TRUE(request(RequestAPITypeHotWordList).succeeded);
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests()[0].path, "/hot|word.php");
}

// Non-object entries in `parameter_list`, and objects without `pad_app_start_ad`, are skipped.
// Only the first matching entry ("pos1") is stored, and one ad request goes to `adValidUrl` with
// it as `qvs_ad_pos_id`.
TEST_F(ReplyParseTest, EntryListStartsTheFirstAdvertisementOnly)
{
    session->adValidUrl = server.baseUrl() + "/ad.php";
    server.route("/ad.php", TestHttpServer::Response::json(R"({"ad_info": {}})"));
    parse(2, R"({"parameter_list": ["x", {"other": 1}, {"pad_app_start_ad": "pos1"}, {"pad_app_start_ad": "pos2"}]})");
    EXPECT_EQ(session->padAppStartAdString(), "pos1");
    ASSERT_TRUE(waitUntil([&] { return server.requestsForPath("/ad.php").size() == 1; }));
    // Waits a little longer after the first ad request, so that a second request for "pos2" would
    // have time to arrive and be counted.
    settle(100);
    const auto sent = server.requestsForPath("/ad.php");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].queryValue("qvs_ad_pos_id"), "pos1");
}

// Type 4 is the home page. `n3_a` URLs are learnt where they are text, and each group becomes a
// map entry keyed by its `id`. A group's `page` may be a list of pages or a single object, and
// non-object items such as the bare 4 are dropped, which leaves two menu records.
TEST_F(ReplyParseTest, HomePageGroups)
{
    const QVariant result = parse(4, R"({
        "n3_a": {"n3_a_a": {"url": "http://cms/a"}, "n3_a_d": {"url": "http://cms/d"}, "n3_a_g": {"url": 3}},
        "metadata": {"data": {"group": [
            {"id": "pad_index_recom", "page": [{"item": [{"name": "card", "action": "play_playbill"}]}]},
            {"id": "pad_index_menu", "page": {"item": [{"name": "直播", "action": "show_live_list"}, 4,
                                                      {"name": "网页", "action": "go_std_web", "category_id": null}]}},
            {"id": "skipped", "page": []},
            {"id": null, "page": {"item": []}}
        ]}}})");
    EXPECT_EQ(session->n3_a_a, "http://cms/a");
    EXPECT_EQ(session->n3_a_d, "http://cms/d");
    EXPECT_EQ(session->n3_a_g, "");
    const QVariantMap map = result.toMap();
    const auto recom = recordsOf<FancyItemObject>(map.value("pad_index_recom"));
    const auto menu = recordsOf<FancyItemObject>(map.value("pad_index_menu"));
    ASSERT_EQ(recom.size(), 1);
    ASSERT_EQ(menu.size(), 2);
    EXPECT_EQ(menu[0]->name, "直播");
    // The live-list item gives no `category_id` but reads "1000", while an explicit null reads "".
    EXPECT_EQ(menu[0]->category_id, "1000");
    EXPECT_EQ(menu[1]->action, "go_std_web");
    EXPECT_EQ(menu[1]->category_id, "");
}

// A group entry that is not an object, an `id` that is not text, or a known group whose page list
// holds a non-object fails the whole result. Unknown ids, a `group` object in place of a list, and
// a top-level list give an empty map instead.
TEST_F(ReplyParseTest, HomePageWithBadGroupsYieldsNothingButKeepsUrls)
{
    const struct { const char* reply; bool valid; } cases[] = {
        {R"({"n3_a": {"n3_a_a": {"url": "http://cms/a"}}, "metadata": {"data": {"group": ["x"]}}})", false},
        {R"({"metadata": {"data": {"group": [{"id": 5, "page": {"item": []}}]}}})", false},
        {R"({"metadata": {"data": {"group": [{"id": "pad_index_menu", "page": ["x"]}]}}})", false},
        {R"({"metadata": {"data": {"group": [{"id": "other", "page": {}}]}}})", true},
        {R"({"metadata": {"data": {"group": {}}}})", true},
        {R"([])", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const QVariant result = parse(4, c.reply);
        EXPECT_EQ(result.isValid(), c.valid);
        if (c.valid) {
            EXPECT_TRUE(result.toMap().isEmpty());
        }
    }
    // The URL from the first case stays in the session even though that reply failed, and the
    // later replies, which have no `n3_a`, do not clear it.
    EXPECT_EQ(session->n3_a_a, "http://cms/a");
}

// Record count per reply shape for each type, where -1 expects an invalid result. For type 8, a
// top-level `item` list wins over `day`: the reply with two items and one day gives 2. With no
// `item`, there is one record per day. Type 18 gives one record for a `data` object and one per
// element for a list.
TEST_F(ReplyParseTest, RecordListsPerType)
{
    const struct { RequestAPIType type; const char* reply; int count; } cases[] = {
        {7, R"({"name": "CCTV", "index_list": {"count_num": "1", "index": [{"media_list": [{"type": "hd"}]}]}})", 1},
        {7, R"([{"name": "x"}])", -1},
        {8, R"({"item": [{"text": "a"}, {"text": "b"}], "day": [{"day": "20261214"}]})", 2},
        {8, R"({"day": [{"day": "20261214", "item": [{"text": "a"}]}]})", 1},
        {8, R"({"item": "none"})", -1},
        {11, R"({"category": [{"id": "1", "name": "央视"}, "junk"]})", 1},
        {12, R"({"item": [{"name": "湖南卫视", "video_id": "v1"}]})", 1},
        {12, R"({"item": {"name": "x"}})", -1},
        {18, R"({"data": {"video_id": "v1"}})", 1},
        {18, R"({"data": [{"video_id": "v1"}, {"video_id": "v2"}]})", 2},
        {18, R"({"data": "x"})", -1},
        {27, R"({"hot_word_list": [{"name": "新闻"}]})", 1},
        {40, R"({"ad_info": {"id": "ad1", "image_list": {"images": []}}})", 1},
        {40, R"({"ad_info": []})", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const QVariant result = parse(c.type, c.reply);
        if (c.count < 0) {
            EXPECT_FALSE(result.isValid());
            continue;
        }
        ASSERT_TRUE(result.canConvert<RecordList>());
        EXPECT_EQ(result.value<RecordList>().size(), c.count);
    }
}

// Program items inside a day take that day's `day` value, and the text "30" becomes the number 30.
// Type 10 rewrites a `.ts` media URL to `.m3u8`, and a list reply for it is invalid.
TEST_F(ReplyParseTest, RecordFieldsAfterParse)
{
    const auto programs = recordsOf<DayProgramsObject>(
        parse(8, R"({"day": [{"item": [{"text": "早间新闻", "begin": "070000", "started_time_len": "30"}], "day": "20261214"}]})"));
    ASSERT_EQ(programs.size(), 1);
    ASSERT_EQ(programs[0]->item().size(), 1);
    EXPECT_EQ(programs[0]->item()[0]->day, "20261214");
    EXPECT_EQ(programs[0]->item()[0]->started_time_len, 30);

    const auto media = recordOf<PSMediaObject>(parse(10, R"({"url": "http://hls.tstv.example/live/1.ts", "quality": "hd"})"));
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->url(), "http://hls.tstv.example/live/1.m3u8");
    EXPECT_FALSE(parse(10, "[]").isValid());
}

// Type 9 returns a map with the records under `data` and, when usable, the count as text under
// `count_num`. A reply without `item` is invalid even when it has a count.
TEST_F(ReplyParseTest, SearchResultCarriesItsCountAsText)
{
    QVariantMap withText = parse(9, R"({"item": [{"text": "a"}], "count_num": "12"})").toMap();
    EXPECT_EQ(withText.value("count_num").toString(), "12");
    EXPECT_EQ(withText.value("data").value<RecordList>().size(), 1);
    // A number reads like its text; other kinds leave the count out.
    QVariantMap withNumber = parse(9, R"({"item": [], "count_num": 12})").toMap();
    EXPECT_TRUE(withNumber.contains("data"));
    EXPECT_EQ(withNumber.value("count_num"), QVariant(QStringLiteral("12")));
    EXPECT_FALSE(parse(9, R"({"item": [], "count_num": {"n": 1}})").toMap().contains("count_num"));
    EXPECT_FALSE(parse(9, R"({"item": [], "count_num": null})").toMap().contains("count_num"));
    EXPECT_FALSE(parse(9, R"({"count_num": "3"})").isValid());
}

// Type 20 keeps two of the three entries, v1 first, and its `video_name` is read through `name()`.
// The stored favourites are replaced by what was kept. A reply without `collect_list` is invalid
// and empties the stored list.
TEST_F(ReplyParseTest, FavouritesReplyReplacesTheStoredList)
{
    const auto kept = recordsOf<ItemObject>(parse(20, R"({"collect_list": [
        {"video_id": "v1", "video_type": "1", "video_name": "湖南卫视"},
        {"video_id": "v2", "video_type": "2"},
        {"video_id": "v3", "video_type": 1}]})"));
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0]->video_id, "v1");
    EXPECT_EQ(kept[0]->name(), "湖南卫视");
    EXPECT_EQ(session->collectsArray().size(), 2);

    EXPECT_FALSE(parse(20, R"({"state": 0})").isValid());
    EXPECT_TRUE(session->collectsArray().isEmpty());
}

TEST_F(ReplyParseTest, LoginStoresTheUserOnlyWhenAccepted)
{
    const QVariant accepted = parse(30, R"({"state": 0, "id": "13800000000", "token": "tk", "name": "小明"})");
    const auto user = recordOf<UserObect>(accepted);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->id, "13800000000");
    EXPECT_EQ(user->token, "tk");
    // Only a numeric `state` of 0 yields a user record, and that record becomes the session's
    // user.
    EXPECT_TRUE(session->isLoggedIn());

    // With a user already stored, a refusal still comes back as the reply itself.
    for (const char* refused : {R"({"state": "0", "id": "1"})", R"({"state": 1, "reasion": "密码错误"})"}) {
        SCOPED_TRACE(refused);
        const QVariant result = parse(32, refused);
        EXPECT_EQ(recordOf<UserObect>(result), nullptr);
        EXPECT_TRUE(Safe::isDictionary(result));
        EXPECT_EQ(session->userObject()->id, "13800000000");
    }
    // A type 30 refusal also returns the reply map, so its `reasion` text reaches the caller.
    EXPECT_EQ(parse(30, R"({"state": 1, "reasion": "密码错误"})").toMap().value("reasion").toString(), "密码错误");
}

// These types hand the reply map back unchanged. Types 24 to 26 give an invalid result for the
// same reply.
TEST_F(ReplyParseTest, OtherTypesPassTheReplyThrough)
{
    for (RequestAPIType type : {0, 1, 19, 31, 34, 35, 41, 99}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(parse(type, R"({"state": 0, "reasion": "ok"})").toMap().value("reasion").toString(), "ok");
    }
    for (RequestAPIType type : {24, 25, 26})
        EXPECT_FALSE(parse(type, R"({"state": 0})").isValid());
}

TEST_F(ReplyParseTest, UnsentTypesFollowTheirShapes)
{
    // Type 5 lifts `reason` out of `result` and lists the `il` entries under `QRImageArray`.
    const QVariantMap qr = parse(5, R"({"il": [{"id": "q", "l": {"il": []}}], "result": {"reason": "r", "state": "0"}})").toMap();
    EXPECT_EQ(qr.value("reason").toString(), "r");
    EXPECT_EQ(qr.value("QRImageArray").value<RecordList>().size(), 1);

    // With state "10001" the history entries become records. With state "3" the `data` list is
    // empty.
    const QVariantMap history = parse(21, R"({"result": {"state": "10001"}, "l": {"il": [{"id": "h", "arg_list": {"video_id": "v"}}]}})").toMap();
    EXPECT_EQ(history.value("data").value<RecordList>().size(), 1);
    const QVariantMap refused = parse(22, R"({"result": {"state": "3"}, "l": {"il": [{"id": "h"}]}})").toMap();
    EXPECT_TRUE(refused.value("data").value<RecordList>().isEmpty());

    EXPECT_NE(recordOf<VersionObject>(parse(29, R"({"version": {"ver": "3.2"}})")), nullptr);
    // Type 6 accepts a top-level list and gives one record per element.
    EXPECT_EQ(parse(6, R"([{"pid": "p", "item": []}])").value<RecordList>().size(), 1);
}

// Replies as they arrive: bytes read into a document (off the main thread when
// large), keys in the server's order, a byte-order mark, repeated keys.
TEST_F(ReplyParseTest, RepliesOverHttpAreReadFromTheirBytes)
{
    // Points the URLs used by the item list (`d.php`), the playbill (`a.php`) and the login
    // (`valid.php`) at the loopback server.
    session->n3_a_d = server.baseUrl() + "/d.php";
    session->n3_a_a = server.baseUrl() + "/a.php";
    session->checkValidUrl = server.baseUrl() + "/valid.php";

    // Over the threshold of decoding off the main thread; the repeated key's last value wins.
    QByteArray channels = "\xEF\xBB\xBF{\"item\": [{\"video_id\": \"first\"}], \"item\": [";
    for (int i = 0; i < 800; ++i)
        channels += (i ? "," : "") + QByteArray(R"({"video_id": "v)") + QByteArray::number(i)
            + R"(", "name": "重庆卫视", "channel_mode_value": )" + (i % 2 ? "2" : "0") + R"(, "new_index": )"
            + QByteArray::number(i) + "}";
    channels += "]}";
    server.route("/d.php", TestHttpServer::Response::json(channels));
    auto out = request(RequestAPITypeMediaAssetsItemList);
    ASSERT_TRUE(out.succeeded);
    const auto items = recordsOf<ItemObject>(out.result);
    ASSERT_EQ(items.size(), 800);
    EXPECT_EQ(items[799]->video_id, "v799");
    // Numeric `channel_mode_value` and `new_index` come out as text: odd i gives "2", even gives
    // "0", and entry 799 has index "799".
    EXPECT_EQ(items[799]->channel_mode_value, "2");
    EXPECT_EQ(items[798]->channel_mode_value, "0");
    EXPECT_EQ(items[799]->the_new_index, "799");
    EXPECT_EQ(items[0]->firstLetter, "C");

    // With `day` repeated, only the second list survives: one day, "20261215", with the first
    // list's items gone.
    server.route("/a.php", TestHttpServer::Response::json(R"({"day": [{"item": [{"text": "a"}, {"text": "b"}], "day": "20261214"}], "day": [{"day": "20261215"}]})"));
    out = request(RequestAPITypePlaybill);
    ASSERT_TRUE(out.succeeded);
    const auto days = recordsOf<DayProgramsObject>(out.result);
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days[0]->day, "20261215");

    // A top-level `item` list with an empty `day` list gives program records rather than days.
    server.route("/a.php", TestHttpServer::Response::json(R"({"item": [{"text": "a", "begin": "070000"}], "day": []})"));
    out = request(RequestAPITypePlaybill);
    const auto programs = recordsOf<ProgramObject>(out.result);
    ASSERT_EQ(programs.size(), 1);
    EXPECT_EQ(programs[0]->begin, "070000");

    // A refusal is the reply itself, as a dictionary.
    server.route("/valid.php", TestHttpServer::Response::json(R"({"state": 1, "reasion": "密码错误", "list": [1, null]})"));
    out = request(RequestAPITypeLogin);
    ASSERT_TRUE(out.succeeded);
    const QVariantMap refused = out.result.toMap();
    EXPECT_EQ(refused.value("reasion").toString(), "密码错误");
    // The null inside `list` still counts, so the list keeps both elements.
    EXPECT_EQ(refused.value("list").toList().size(), 2);
    EXPECT_FALSE(session->isLoggedIn());

    // A body that is no JSON object or list fails.
    for (const char* body : {"42", "{\"item\": [1,]}", "[\"\xff\"]"}) {
        SCOPED_TRACE(body);
        server.route("/d.php", TestHttpServer::Response::json(body));
        out = request(RequestAPITypeMediaAssetsItemList);
        EXPECT_FALSE(out.succeeded);
        EXPECT_EQ(out.error.code, NetError::BadBody);
    }
}

} // namespace
