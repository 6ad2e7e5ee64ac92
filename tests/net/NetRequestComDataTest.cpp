#include "NetTestSupport.h"

#include "model/Records.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

namespace {

using Response = TestHttpServer::Response;

class NetRequestComDataTest : public CmsFixture {
protected:
    // A second session over the same files and secure store, as after a restart.
    std::unique_ptr<NetRequestComData> reopened()
    {
        reopenedDefaults.push_back(std::make_unique<UserDefaults>(dir.filePath("defaults")));
        return std::make_unique<NetRequestComData>(*reopenedDefaults.back(), *secure);
    }

    std::vector<std::unique_ptr<UserDefaults>> reopenedDefaults;

    static ItemObjectPtr item(const char* id, const char* type)
    {
        auto i = std::make_shared<ItemObject>();
        i->video_id = id;
        i->video_type = type;
        i->setVideo_name(QString("频道") + id);
        return i;
    }
};

TEST_F(NetRequestComDataTest, IdentifierIsMadeOnceAndKept)
{
    const QString id = session->identifier();
    EXPECT_TRUE(QRegularExpression("^IPAD[0-9A-F]{28}$").match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(session->identifier(), id);
    EXPECT_EQ(reopened()->identifier(), id);
}

TEST_F(NetRequestComDataTest, UuidIsTheUserIdOnlyWithAToken)
{
    auto user = std::make_shared<UserObect>();
    user->id = "13800000000";
    session->setUserObject(user);
    EXPECT_EQ(session->uuid(), session->identifier());
    user->token = "tk";
    session->setUserObject(user);
    EXPECT_EQ(session->uuid(), "13800000000");
}

TEST_F(NetRequestComDataTest, UserSurvivesARestartWithItsTokenInTheSecureStore)
{
    auto user = std::make_shared<UserObect>();
    user->id = "13800000000";
    user->name = "小明";
    user->token = "secret-token";
    session->setUserObject(user);

    EXPECT_FALSE(defaults->dataForKey(NetRequestComData::UserKey).contains("secret-token"));
    EXPECT_EQ(secure->secretForAccount(NetRequestComData::TokenAccount).value_or(""), "secret-token");

    auto again = reopened();
    const UserObectPtr read = again->userObject();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->id, "13800000000");
    EXPECT_EQ(read->name, "小明");
    EXPECT_EQ(read->token, "secret-token");
    EXPECT_NE(again->userObject(), read); // a new record on every read

    again->setUserObject(nullptr);
    EXPECT_EQ(again->userObject(), nullptr);
    EXPECT_FALSE(secure->secretForAccount(NetRequestComData::TokenAccount).has_value());
    EXPECT_FALSE(again->isLoggedIn());
}

TEST_F(NetRequestComDataTest, TokenOfAnOlderRecordMovesToTheSecureStore)
{
    UserObect legacy;
    legacy.id = "13900000000";
    legacy.token = "old-token";
    defaults->setObject(RecordArchive::archiveRecord(legacy, {"id", "reason", "state", "token", "name"}), NetRequestComData::UserKey);
    defaults->synchronize();

    const UserObectPtr read = session->userObject();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->token, "old-token");
    EXPECT_EQ(secure->secretForAccount(NetRequestComData::TokenAccount).value_or(""), "old-token");
    EXPECT_FALSE(reopened()->userObject() == nullptr);
    EXPECT_FALSE(defaults->dataForKey(NetRequestComData::UserKey).contains("old-token"));
}

TEST_F(NetRequestComDataTest, FavouritesKeepOnlyVideoTypeOne)
{
    ItemList items{item("a", "1"), item("b", "2"), item("c", "")};
    session->setCollectsArray(&items);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->video_id, "a");

    const ItemList read = reopened()->collectsArray();
    ASSERT_EQ(read.size(), 1);
    EXPECT_NE(read[0], items[0]);
    EXPECT_EQ(read[0]->video_id, "a");
    EXPECT_EQ(read[0]->name(), "频道a");
    EXPECT_EQ(read[0]->firstLetter, items[0]->firstLetter);

    session->setCollectsArray(nullptr);
    EXPECT_TRUE(session->collectsArray().isEmpty());
}

TEST_F(NetRequestComDataTest, UnreadableArchivesReadAsLoggedOutAndNoFavourites)
{
    defaults->setObject(QByteArray("\x01\x02garbage"), NetRequestComData::UserKey);
    defaults->setObject(QByteArray("garbage"), NetRequestComData::CollectsKey);
    EXPECT_EQ(session->userObject(), nullptr);
    EXPECT_TRUE(session->collectsArray().isEmpty());
}

TEST_F(NetRequestComDataTest, StartUpAdvertisementIsDownloadedOnceAndStored)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    const QString imageUrl = server.baseUrl() + "/ad.png";
    session->adValidUrl = server.baseUrl() + "/ad.php";
    server.route("/ad.php", Response::json(QString(R"({"ad_info": {"image_list": {"images": [{"url": "%1"}]}}})")
                                               .arg(imageUrl).toUtf8()));
    Response image;
    image.contentType = "image/png";
    image.body = png;
    server.route("/ad.png", image);

    client->getObjectsResultByRequestAPIType(2, json(R"({"parameter_list": [{"pad_app_start_ad": "start"}]})"));
    ASSERT_TRUE(waitUntil([&] { return !defaults->stringForKey(NetRequestComData::AdImageFileKey).isEmpty(); }));
    EXPECT_EQ(defaults->stringForKey(NetRequestComData::AdImageFileKey), imageUrl);
    QImage stored;
    ASSERT_TRUE(stored.loadFromData(defaults->dataForKey(NetRequestComData::AdImageDataKey), "JPEG"));
    EXPECT_EQ(stored.size(), QSize(8, 8));
    const auto adRequests = server.requestsForPath("/ad.php");
    ASSERT_EQ(adRequests.size(), 1);
    EXPECT_EQ(adRequests[0].queryValue("qvs_ad_pos_id"), "start");
    EXPECT_EQ(adRequests[0].queryValue("qvs_func"), "get_ad_info_by_ad_pos");

    client->getObjectsResultByRequestAPIType(2, json(R"({"parameter_list": [{"pad_app_start_ad": "start"}]})"));
    ASSERT_TRUE(waitUntil([&] { return server.requestsForPath("/ad.php").size() == 2; }));
    settle(200);
    EXPECT_EQ(server.requestsForPath("/ad.png").size(), 1);
}

TEST_F(NetRequestComDataTest, AdvertisementThatIsNotAnImageChangesNothing)
{
    session->adValidUrl = server.baseUrl() + "/ad.php";
    server.route("/ad.php", Response::json(QString(R"({"ad_info": {"image_list": {"images": [{"url": "%1/x"}]}}})")
                                               .arg(server.baseUrl()).toUtf8()));
    Response junk;
    junk.contentType = "image/png";
    junk.body = "not a picture";
    server.route("/x", junk);
    session->setPadAppStartAdString("start");
    ASSERT_TRUE(waitUntil([&] { return server.requestsForPath("/x").size() == 1; }));
    settle(200);
    EXPECT_TRUE(defaults->stringForKey(NetRequestComData::AdImageFileKey).isEmpty());
}

} // namespace
