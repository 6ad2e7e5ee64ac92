// Entry probe, entry list, home page, pictures and the web page.
#include "CmsTestSupport.h"

#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

using namespace democms;
using namespace democms::test;

namespace {

// Keys the JSON entry list must carry. Each key is also the name of a script, and the entry-list
// test requires the key's "url" to be the path that script(key, network) builds for that name.
const char* const EntryKeys[] = {"n3_a_3", "n50", "n3_a_a", "n40_c", "n21_a", "n22_a", "n301_a", "n7_a"};

// Fields every recommendation card must hold as JSON strings, even when empty. The home-page test
// checks each one with isString, so a card that lacks a key, or gives a number or null, fails.
const char* const FancyKeys[] = {"name", "action", "default_img", "selected_img", "focus_img", "asset_id",
                                 "category_id", "video_id", "video_type", "video_index", "qvs_day",
                                 "playbill_search_type", "playbill_name", "data_name", "ad_pos_id", "search_key",
                                 "special_id", "begin_time", "time_len", "url", "cp_id", "order",
                                 "ext_playbill_weeks", "qvs_playbill_type", "qvs_day_begin", "qvs_day_end",
                                 "qvs_time_zone", "started_time_len"};

// Empty subclass of CmsFixture, so these tests share its request helpers, base address and
// clockNow under their own suite name.
class CmsEntry : public CmsFixture {};

// Walks metadata/data/group of a home-page reply and returns the first group whose "id" matches.
// When no group matches it returns an empty object, and lookups on that object give empty results
// instead of crashing.
QJsonObject groupNamed(const QJsonObject& home, const QString& id)
{
    for (const QJsonValue& group : home["metadata"]["data"]["group"].toArray()) {
        if (group["id"].toString() == id)
            return group.toObject();
    }
    return {};
}

// Accepts both shapes of "page": an array, of which only the first page's "item" is used, or a
// single object that holds "item" directly.
QJsonArray itemsOf(const QJsonObject& group)
{
    const QJsonValue page = group["page"];
    return (page.isArray() ? page.toArray().first()["item"] : page["item"]).toArray();
}

} // namespace

TEST_F(CmsEntry, ProbeWithoutArgumentsAnswersXml)
{
    const Reply probe = get(InEntryPath);
    EXPECT_EQ(probe.status, 200);
    EXPECT_EQ(probe.contentType, "text/xml");
    // Reading every token before asking hasError proves the whole body is well-formed XML, not
    // just its opening.
    QXmlStreamReader xml(probe.body);
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();

    // With the client's arguments the same script answers the JSON entry list.
    const Reply entry = get(InEntryPath, {{"qvs_output_type", "json"}, {"qvs_user_id", "test"}});
    EXPECT_EQ(entry.contentType, "application/json");
    EXPECT_TRUE(entry.json().contains("n3_a_3"));
}

TEST_F(CmsEntry, EntryListPointsBackAtTheServerForBothNetworks)
{
    // Both networks are checked. For each one, every listed url and url_backup must equal the
    // script path built for that same network.
    for (const QString network : {"in", "out"}) {
        SCOPED_TRACE(network.toStdString());
        const QJsonObject entry = get(script("n1_a", network), {{"qvs_output_type", "json"}}).json();
        for (const char* key : EntryKeys) {
            SCOPED_TRACE(key);
            const QString url = entry[key]["url"].toString();
            EXPECT_EQ(url, script(QLatin1String(key), network));
            EXPECT_EQ(entry[key]["url_backup"].toString(), url);
            // Every learnt script answers, with JSON.
            const Reply reply = get(url, {{"qvs_func", "hot_word_list"}});
            EXPECT_EQ(reply.status, 200);
            EXPECT_EQ(reply.json()["state"].toInt(-1), 0);
        }
        // The list must be non-empty before first() is used. Its pad_app_start_ad must be
        // AdPositionId, which the advertisement test then follows.
        const QJsonArray parameters = entry["parameter_list"].toArray();
        ASSERT_FALSE(parameters.isEmpty());
        EXPECT_EQ(parameters.first()["pad_app_start_ad"].toString(), AdPositionId);
    }
}

TEST_F(CmsEntry, AdvertisementOfTheAnnouncedPositionIsAnImage)
{
    const QJsonObject entry = get(InEntryPath, {{"qvs_output_type", "json"}}).json();
    // The position is read from the entry list rather than taken from AdPositionId, so the test
    // follows the same steps as the client: entry list first, then the ad function on script n7_a.
    const QString position = entry["parameter_list"][0]["pad_app_start_ad"].toString();
    const QJsonObject reply = call("get_ad_info_by_ad_pos", {{"qvs_ad_pos_id", position}}, "n7_a");
    ASSERT_EQ(reply["state"].toInt(-1), 0);
    const QString url = reply["ad_info"]["image_list"]["images"][0]["url"].toString();
    // The image URL must start with the fixture's base address, so the following get reaches this
    // server. The body must decode as an image, not merely be labelled JPEG.
    ASSERT_TRUE(url.startsWith(base()));
    const Reply image = get(url);
    EXPECT_EQ(image.contentType, "image/jpeg");
    EXPECT_FALSE(QImage::fromData(image.body).isNull());
}

TEST_F(CmsEntry, HomePageHasRecommendationsAndMenu)
{
    const QJsonObject home = get(script("n3_a_3"), {{"qvs_output_type", "json"}}).json();
    for (const char* key : {"n3_a_a", "n3_a_d", "n3_a_g"})
        EXPECT_EQ(home["n3_a"][key]["url"].toString(), script(QLatin1String(key))) << key;

    // The size assertion guards the index lookups below. Item 0 opens the live list, and item 1 is
    // a web link whose page must be served as HTML.
    const QJsonArray menu = itemsOf(groupNamed(home, "pad_index_menu"));
    ASSERT_EQ(menu.size(), 2);
    EXPECT_EQ(menu[0]["action"].toString(), "show_live_list");
    EXPECT_EQ(menu[0]["name"].toString(), "直播");
    EXPECT_EQ(menu[1]["action"].toString(), "go_std_web");
    const Reply web = get(menu[1]["url"].toString());
    EXPECT_EQ(web.status, 200);
    EXPECT_TRUE(web.contentType.startsWith("text/html"));
    for (const QJsonValue& item : menu) {
        const Reply icon = get(item["default_img"].toString());
        EXPECT_EQ(icon.contentType, "image/png");
        EXPECT_FALSE(QImage::fromData(icon.body).isNull());
    }

    const QJsonArray cards = itemsOf(groupNamed(home, "pad_index_recom"));
    // Collects every card action, so that after the loop the test can require each of the six
    // actions at least once.
    QSet<QString> actions;
    int programmes = 0;
    for (const QJsonValue& card : cards) {
        SCOPED_TRACE(card["name"].toString().toStdString());
        for (const char* key : FancyKeys)
            EXPECT_TRUE(card[key].isString()) << key;
        const QString action = card["action"].toString();
        actions.insert(action);
        // Every card has a picture of its own size.
        const Reply image = get(card["default_img"].toString());
        // Decoding the served bytes and comparing the size checks the picture itself, not only
        // that a URL answers.
        EXPECT_EQ(QImage::fromData(image.body).size(), QSize(497, 245));
        // A search card must carry a key. Searching for that key, form-escaped, over the last
        // seven days (today minus 6 through today) must find at least one programme.
        if (action == "show_playbill_search_list") {
            EXPECT_FALSE(card["search_key"].toString().isEmpty());
            const QJsonObject found =
                call("search_playbill", {{"qvs_search_key", formEscaped(card["search_key"].toString())},
                                         {"qvs_video_id", card["video_id"].toString()},
                                         {"qvs_day_begin", clockNow.date().addDays(-6).toString("yyyyMMdd")},
                                         {"qvs_day_end", clockNow.date().toString("yyyyMMdd")}});
            EXPECT_FALSE(found["item"].toArray().isEmpty()) << "the search finds programmes";
        }
        // A card without begin_time is not a programme and skips the guide checks. At least five
        // cards must be programmes.
        if (card["begin_time"].toString().isEmpty())
            continue;
        ++programmes;
        // A card's programme is a finished one of the last three days in its channel's guide.
        const QString day = card["qvs_day"].toString();
        // daysTo from the card's day to today must be 0 to 2. For example, day 20240313 with the
        // clock on 20240315 gives 2 and passes.
        EXPECT_GE(QDate::fromString(day, "yyyyMMdd").daysTo(clockNow.date()), 0);
        EXPECT_LE(QDate::fromString(day, "yyyyMMdd").daysTo(clockNow.date()), 2);
        EXPECT_LT(card["started_time_len"].toString().toInt(), card["time_len"].toString().toInt());
        // The programme must appear in the channel's guide on the card's day with the same begin.
        // found becomes true on that match, and the guide entry must be playable and agree with
        // the card on title and length.
        const QJsonObject guide = call("get_playbill", {{"qvs_video_id", card["video_id"].toString()}});
        bool found = false;
        for (const QJsonValue& guideDay : guide["day"].toArray()) {
            if (guideDay["day"].toString() != day)
                continue;
            for (const QJsonValue& programme : guideDay["item"].toArray()) {
                if (programme["begin"].toString() == card["begin_time"].toString()) {
                    found = true;
                    EXPECT_EQ(programme["can_play"].toString(), "1");
                    EXPECT_EQ(programme["text"].toString(), card["playbill_name"].toString());
                    EXPECT_EQ(programme["time_len"].toString(), card["time_len"].toString());
                }
            }
        }
        EXPECT_TRUE(found);
    }
    EXPECT_GE(programmes, 5);
    for (const char* action : {"play_playbill", "show_live_list", "show_back_list", "show_shift_list",
                               "show_playbill_search_list", "show_asset_search_list"})
        EXPECT_TRUE(actions.contains(action)) << action;
}

TEST_F(CmsEntry, OperatorSiteLinksResolveAndGreetOnlyASignedInUser)
{
    const QJsonObject home = get(script("n3_a_3"), {{"qvs_output_type", "json"}}).json();
    // Menu item 1 is the web start page. at(1) relies on the menu having two items, which the
    // home-page test asserts.
    const QString start = itemsOf(groupNamed(home, "pad_index_menu")).at(1)["url"].toString();
    ASSERT_TRUE(start.startsWith(base()));

    // Every link and picture of every page answers; every linked page links back.
    static const QRegularExpression reference(R"re((href|src)="([^"]+)")re");
    // pages holds every URL ever queued, so each href is fetched only once. Links back to
    // index.html therefore do not loop the crawl.
    QSet<QString> pages{start};
    QList<QString> queue{start};
    while (!queue.isEmpty()) {
        const QString url = queue.takeFirst();
        SCOPED_TRACE(url.toStdString());
        const Reply page = get(url);
        ASSERT_EQ(page.status, 200);
        ASSERT_TRUE(page.contentType.startsWith("text/html"));
        const QString html = QString::fromUtf8(page.body);
        if (url != start) {
            EXPECT_TRUE(html.contains("href=\"index.html\"")) << "a way back";
        }
        auto it = reference.globalMatch(html);
        while (it.hasNext()) {
            const auto m = it.next();
            // Links are resolved against the page that holds them. For example, "index.html" on
            // .../web/a.html resolves to .../web/index.html.
            const QString target = QUrl(url).resolved(QUrl(m.captured(2))).toString();
            // src targets are pictures: they are fetched and decoded but never crawled. An href
            // target joins the queue the first time it is seen.
            if (m.captured(1) == "src") {
                const Reply image = get(target);
                EXPECT_EQ(image.contentType, "image/png") << target.toStdString();
                EXPECT_FALSE(QImage::fromData(image.body).isNull()) << target.toStdString();
            } else if (!pages.contains(target)) {
                pages.insert(target);
                queue.append(target);
            }
        }
    }
    EXPECT_EQ(pages.size(), 4) << "the start page and three linked pages";

    // The start page greets the user its id and token name, with the name escaped.
    QString codeId, code, token;
    // Registers a real user so a valid token exists. requestSmsCode fills codeId and code,
    // registerUser needs both, and it fills token.
    ASSERT_TRUE(cms->accounts().requestSmsCode("13800138000", "user_registe", &codeId, &code).ok());
    ASSERT_TRUE(cms->accounts().registerUser("<b>观众</b>", "13800138000", "secret123", code, codeId, &token).ok());
    struct Case {
        const char* name;
        Args args;
        const char* expected;
    } const cases[] = {
        {"nobody", {{"qvs_user_id", ""}, {"qvs_token", ""}}, "您还没有登录"},
        {"signed in", {{"qvs_user_id", "13800138000"}, {"qvs_token", token}}, "您好，&lt;b&gt;观众&lt;/b&gt;（138****8000）"},
        {"a wrong token", {{"qvs_user_id", "13800138000"}, {"qvs_token", token + "x"}}, "您还没有登录"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString html = QString::fromUtf8(get(start, c.args).body);
        EXPECT_TRUE(html.contains(QString::fromUtf8(c.expected))) << html.toStdString();
        // The absence of any raw "<b>" shows the user name was escaped rather than passed through
        // as markup.
        EXPECT_FALSE(html.contains("<b>"));
    }
    // Missing pages and pictures under /web answer 404.
    EXPECT_EQ(get("/web/nothing.html").status, 404);
    EXPECT_EQ(get("/web/img/none.png").status, 404);
}

TEST_F(CmsEntry, HomeCardsStayPlayableEarlyInTheDay)
{
    // Sets the fixture's clock to five minutes past midnight, when little of today has ended.
    // Every programme card must still be accepted by apply_play_video with state 0.
    clockNow = QDateTime(QDate(2024, 3, 15), QTime(0, 5, 0));
    const QJsonArray cards = itemsOf(groupNamed(get(script("n3_a_3")).json(), "pad_index_recom"));
    for (const QJsonValue& card : cards) {
        if (card["begin_time"].toString().isEmpty())
            continue;
        const QJsonObject play = call("apply_play_video", {{"qvs_video_id", card["video_id"].toString()},
                                                           {"qvs_quality", "std"},
                                                           {"qvs_day", card["qvs_day"].toString()},
                                                           {"qvs_begin", card["begin_time"].toString()},
                                                           {"qvs_time_len", card["time_len"].toString()}});
        // On a refusal, the reply's "reasion" text is printed to show why.
        EXPECT_EQ(play["state"].toInt(-1), 0) << play["reasion"].toString().toStdString();
    }
}

TEST_F(CmsEntry, UnknownPathsAndPicturesAreNotFound)
{
    // Covers an unknown path, a missing channel picture, a path using ".." to leave the image
    // folder, an unknown script and an unknown live stream. Each one must answer 404.
    for (const char* path : {"/nothing", "/img/channel/tv999.png", "/img/../DemoCms.cpp",
                             "/qv_cms_app_in/qv_cms_view/tolven20/n99.php", "/hls/live/tv001/xx/index.m3u8"}) {
        EXPECT_EQ(get(path).status, 404) << path;
    }
}
