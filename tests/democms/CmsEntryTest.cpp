// Entry probe, entry list, home page, pictures and the web page.
#include "CmsTestSupport.h"

#include <QImage>
#include <QJsonArray>
#include <QXmlStreamReader>

using namespace democms;
using namespace democms::test;

namespace {

const char* const EntryKeys[] = {"n3_a_3", "n50", "n3_a_a", "n40_c", "n21_a", "n22_a", "n301_a", "n7_a"};

const char* const FancyKeys[] = {"name", "action", "default_img", "selected_img", "focus_img", "asset_id",
                                 "category_id", "video_id", "video_type", "video_index", "qvs_day",
                                 "playbill_search_type", "playbill_name", "data_name", "ad_pos_id", "search_key",
                                 "special_id", "begin_time", "time_len", "url", "cp_id", "order",
                                 "ext_playbill_weeks", "qvs_playbill_type", "qvs_day_begin", "qvs_day_end",
                                 "qvs_time_zone", "started_time_len"};

class CmsEntry : public CmsFixture {};

QJsonObject groupNamed(const QJsonObject& home, const QString& id)
{
    for (const QJsonValue& group : home["metadata"]["data"]["group"].toArray()) {
        if (group["id"].toString() == id)
            return group.toObject();
    }
    return {};
}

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
        const QJsonArray parameters = entry["parameter_list"].toArray();
        ASSERT_FALSE(parameters.isEmpty());
        EXPECT_EQ(parameters.first()["pad_app_start_ad"].toString(), AdPositionId);
    }
}

TEST_F(CmsEntry, AdvertisementOfTheAnnouncedPositionIsAnImage)
{
    const QJsonObject entry = get(InEntryPath, {{"qvs_output_type", "json"}}).json();
    const QString position = entry["parameter_list"][0]["pad_app_start_ad"].toString();
    const QJsonObject reply = call("get_ad_info_by_ad_pos", {{"qvs_ad_pos_id", position}}, "n7_a");
    ASSERT_EQ(reply["state"].toInt(-1), 0);
    const QString url = reply["ad_info"]["image_list"]["images"][0]["url"].toString();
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
    int programmes = 0;
    for (const QJsonValue& card : cards) {
        for (const char* key : FancyKeys)
            EXPECT_TRUE(card[key].isString()) << key;
        if (card["action"].toString() != "play_playbill")
            continue;
        ++programmes;
        // A card's programme is a finished one of today or yesterday in its channel's guide.
        const QString day = card["qvs_day"].toString();
        EXPECT_TRUE(day == clockNow.date().toString("yyyyMMdd")
                    || day == clockNow.date().addDays(-1).toString("yyyyMMdd")) << day.toStdString();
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
        EXPECT_TRUE(found) << card["name"].toString().toStdString();
        const Reply image = get(card["default_img"].toString());
        EXPECT_FALSE(QImage::fromData(image.body).isNull());
    }
    EXPECT_GE(programmes, 3);
}

TEST_F(CmsEntry, HomeCardsStayPlayableEarlyInTheDay)
{
    clockNow = QDateTime(QDate(2024, 3, 15), QTime(0, 5, 0));
    const QJsonArray cards = itemsOf(groupNamed(get(script("n3_a_3")).json(), "pad_index_recom"));
    for (const QJsonValue& card : cards) {
        if (card["action"].toString() != "play_playbill")
            continue;
        const QJsonObject play = call("apply_play_video", {{"qvs_video_id", card["video_id"].toString()},
                                                           {"qvs_quality", "std"},
                                                           {"qvs_day", card["qvs_day"].toString()},
                                                           {"qvs_begin", card["begin_time"].toString()},
                                                           {"qvs_time_len", card["time_len"].toString()}});
        EXPECT_EQ(play["state"].toInt(-1), 0) << play["reasion"].toString().toStdString();
    }
}

TEST_F(CmsEntry, UnknownPathsAndPicturesAreNotFound)
{
    for (const char* path : {"/nothing", "/img/channel/tv999.png", "/img/../DemoCms.cpp",
                             "/qv_cms_app_in/qv_cms_view/tolven20/n99.php", "/hls/live/tv001/xx/index.m3u8"}) {
        EXPECT_EQ(get(path).status, 404) << path;
    }
}
