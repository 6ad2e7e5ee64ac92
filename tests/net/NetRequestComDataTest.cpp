/*
 * Tests NetRequestComData, the session that keeps the device identifier, the user record,
 * favourites and the start-up advertisement. Most of this lives in UserDefaults; the token is kept
 * in a SecureStore. reopened() opens a second session over the same defaults file and secure
 * store, which stands for a restart. The advertisement tests serve a JSON reply that names a
 * picture. They then wait until the picture has been downloaded, re-encoded as JPEG and stored
 * under the two advertisement keys. adImageForStore is tested on its own to check the size limits
 * and the byte bound on what is stored.
 */
#include "NetTestSupport.h"

#include "model/Records.h"
#include "support/EncodedImage.h"

#include <QJsonArray>

#include <QBuffer>
#include <QHash>
#include <QTemporaryDir>
#include <QImage>
#include <QRegularExpression>

namespace {

using Response = TestHttpServer::Response;

// Fills an image with xorshift noise from a fixed seed. The same size always gives the same
// pixels, and such pixels compress poorly, which pushes the encoded size toward the byte bound.
QImage noise(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // The seed must be non-zero: under xor-shifts, zero stays zero and every pixel would come out
    // black.
    quint32 x = 2463534242u;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int i = 0; i < size.width(); ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // The low 24 bits give the colour, and the alpha byte is forced to 0xff so that every
            // pixel is opaque.
            line[i] = 0xff000000u | (x & 0xffffffu);
        }
    }
    return image;
}

class NetRequestComDataTest : public CmsFixture {
protected:
    // A second session over the same files and secure store, as after a restart.
    std::unique_ptr<NetRequestComData> reopened()
    {
        // The new UserDefaults is kept in the fixture so it lives as long as the session built
        // over it.
        reopenedDefaults.push_back(std::make_unique<UserDefaults>(dir.filePath("defaults")));
        return std::make_unique<NetRequestComData>(*reopenedDefaults.back(), *secure);
    }

    std::vector<std::unique_ptr<UserDefaults>> reopenedDefaults;

    // The advertisement reply names the picture at path, which is served with the given type and bytes.
    QString serveAdvertisement(const QString& path, const QByteArray& contentType, const QByteArray& body)
    {
        const QString imageUrl = server.baseUrl() + path;
        // The advertisement request goes to /ad.php, whose JSON lists one image at imageUrl.
        session->adValidUrl = server.baseUrl() + "/ad.php";
        server.route("/ad.php", Response::json(QString(R"({"ad_info": {"image_list": {"images": [{"url": "%1"}]}}})")
                                                   .arg(imageUrl).toUtf8()));
        Response image;
        image.contentType = contentType;
        image.body = body;
        server.route(path, image);
        // The URL is returned so tests can compare it with what is stored under AdImageFileKey.
        return imageUrl;
    }

    static ItemObjectPtr item(const char* id, const char* type)
    {
        auto i = std::make_shared<ItemObject>();
        i->video_id = id;
        i->video_type = type;
        // The name is "频道" followed by the id, so items can be told apart after they are read
        // back.
        i->setVideo_name(QString("频道") + id);
        return i;
    }
};

TEST_F(NetRequestComDataTest, IdentifierIsMadeOnceAndKept)
{
    const QString id = session->identifier();
    // "IPAD" followed by 28 upper-case hex digits. The identifier stays the same on later calls
    // and after a restart.
    EXPECT_TRUE(QRegularExpression("^IPAD[0-9A-F]{28}$").match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(session->identifier(), id);
    EXPECT_EQ(reopened()->identifier(), id);
}

TEST_F(NetRequestComDataTest, UuidIsTheUserIdOnlyWithAToken)
{
    auto user = std::make_shared<UserObect>();
    user->id = "13800000000";
    session->setUserObject(user);
    // A user without a token still uses the device identifier as the uuid.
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

    const UserObectPtr stored = RecordArchive::unarchiveUser(defaults->dataForKey(NetRequestComData::UserKey));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->id, "13800000000");
    // The record in the defaults file is written without its token; the token goes to the secure
    // store.
    EXPECT_TRUE(stored->token.isEmpty()) << "the stored record carries no token";
    EXPECT_EQ(secure->secretForAccount(NetRequestComData::TokenAccount).value_or(""), "secret-token");

    auto again = reopened();
    const UserObectPtr read = again->userObject();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->id, "13800000000");
    EXPECT_EQ(read->name, "小明");
    EXPECT_EQ(read->token, "secret-token");
    // Each read builds a new record, so the pointers differ even when the fields are the same.
    EXPECT_NE(again->userObject(), read); // a new record on every read

    // Storing null logs the user out and also removes the token from the secure store.
    again->setUserObject(nullptr);
    EXPECT_EQ(again->userObject(), nullptr);
    EXPECT_FALSE(secure->secretForAccount(NetRequestComData::TokenAccount).has_value());
    EXPECT_FALSE(again->isLoggedIn());
}

// A secure store that keeps its secrets across restarts, or refuses to store them.
class PersistentStore final : public SecureStore {
public:
    explicit PersistentStore(bool refuseWrites = false) : m_refuse(refuseWrites) {}
    std::optional<QString> secretForAccount(const QString& account) override
    {
        // A missing account gives nullopt, so it can be told apart from a stored empty secret.
        return m_secrets.contains(account) ? std::optional(m_secrets.value(account)) : std::nullopt;
    }
    bool setSecret(const QString& secret, const QString& account) override
    {
        if (m_refuse)
            return false;
        m_secrets.insert(account, secret);
        return true;
    }
    void removeSecretForAccount(const QString& account) override { m_secrets.remove(account); }
    bool isPersistent() const override { return true; }

private:
    bool m_refuse;
    QHash<QString, QString> m_secrets;
};

TEST(TokenMigration, OlderRecordLosesItsTokenOnlyOnceAPersistentStoreHoldsIt)
{
    enum class Store { Persistent, PersistentRefusing, MemoryOnly };
    // A record written in the older form still holds its token. Only a persistent store that
    // accepts the write lets the record be rewritten without the token.
    const struct {
        const char* name;
        Store store;
        bool rewritten;
    } cases[] = {
        {"persistent store", Store::Persistent, true},
        {"persistent store that refuses the write", Store::PersistentRefusing, false},
        {"memory only", Store::MemoryOnly, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath("defaults");
        auto makeStore = [&]() -> std::unique_ptr<SecureStore> {
            if (c.store == Store::MemoryOnly)
                return makeMemorySecureStore();
            return std::make_unique<PersistentStore>(c.store == Store::PersistentRefusing);
        };
        {
            // The older record is written with a token field and synced. The block then closes the
            // defaults before the session opens the same file.
            UserDefaults earlier(file);
            UserObect legacy;
            legacy.id = "13900000000";
            legacy.token = "old-token";
            earlier.setObject(RecordArchive::archiveRecord(legacy, {"id", "reason", "state", "token", "name"}),
                              NetRequestComData::UserKey);
            earlier.synchronize();
        }

        // Created outside the session's block, so a persistent store keeps the token for the
        // restart below.
        std::unique_ptr<SecureStore> store = makeStore();
        {
            UserDefaults defaults(file);
            NetRequestComData session(defaults, *store);
            const UserObectPtr read = session.userObject();
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->token, "old-token");
        }

        // What the file holds now.
        const UserObectPtr stored = RecordArchive::unarchiveUser(UserDefaults(file).dataForKey(NetRequestComData::UserKey));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->id, "13900000000");
        // The token is gone from the file only in the case where the write to the store succeeded.
        EXPECT_EQ(stored->token.isEmpty(), c.rewritten) << qPrintable(stored->token);

        // After a restart (a memory store starts empty again) the user still has the token.
        if (c.store == Store::MemoryOnly)
            store = makeStore();
        UserDefaults defaults(file);
        NetRequestComData restarted(defaults, *store);
        const UserObectPtr again = restarted.userObject();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->token, "old-token");
        EXPECT_EQ(restarted.uuid(), "13900000000");
    }
}

TEST_F(NetRequestComDataTest, FavouritesKeepOnlyVideoTypeOne)
{
    ItemList items{item("a", "1"), item("b", "2"), item("c", "")};
    // The list is filtered in place: items "b" and "c" are dropped because their video types are
    // not "1".
    session->setCollectsArray(&items);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->video_id, "a");

    const ItemList read = reopened()->collectsArray();
    ASSERT_EQ(read.size(), 1);
    EXPECT_NE(read[0], items[0]);
    EXPECT_EQ(read[0]->video_id, "a");
    EXPECT_EQ(read[0]->name(), "频道a");
    // The first letter read back matches the one in the kept item.
    EXPECT_EQ(read[0]->firstLetter, items[0]->firstLetter);

    session->setCollectsArray(nullptr);
    EXPECT_TRUE(session->collectsArray().isEmpty());
}

TEST_F(NetRequestComDataTest, UnreadableArchivesReadAsLoggedOutAndNoFavourites)
{
    // Bytes under both keys that cannot be unarchived.
    defaults->setObject(QByteArray("\x01\x02garbage"), NetRequestComData::UserKey);
    defaults->setObject(QByteArray("garbage"), NetRequestComData::CollectsKey);
    EXPECT_EQ(session->userObject(), nullptr);
    EXPECT_TRUE(session->collectsArray().isEmpty());
}

TEST_F(NetRequestComDataTest, StartUpAdvertisementIsDownloadedOnceAndStored)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString imageUrl = serveAdvertisement("/ad.png", "image/png", encoded(picture, "PNG"));

    // Handing the client a type 2 result whose parameter list names the start-up advertisement
    // position starts the advertisement request.
    client->getObjectsResultByRequestAPIType(2, json(R"({"parameter_list": [{"pad_app_start_ad": "start"}]})"));
    ASSERT_TRUE(waitUntil([&] { return !defaults->stringForKey(NetRequestComData::AdImageFileKey).isEmpty(); }));
    EXPECT_EQ(defaults->stringForKey(NetRequestComData::AdImageFileKey), imageUrl);
    QImage stored;
    // The picture was served as PNG but is stored as JPEG.
    ASSERT_TRUE(stored.loadFromData(defaults->dataForKey(NetRequestComData::AdImageDataKey), "JPEG"));
    EXPECT_EQ(stored.size(), QSize(8, 8));
    const auto adRequests = server.requestsForPath("/ad.php");
    ASSERT_EQ(adRequests.size(), 1);
    EXPECT_EQ(adRequests[0].queryValue("qvs_ad_pos_id"), "start");
    EXPECT_EQ(adRequests[0].queryValue("qvs_func"), "get_ad_info_by_ad_pos");

    client->getObjectsResultByRequestAPIType(2, json(R"({"parameter_list": [{"pad_app_start_ad": "start"}]})"));
    ASSERT_TRUE(waitUntil([&] { return server.requestsForPath("/ad.php").size() == 2; }));
    settle(200);
    // The second round asks /ad.php again. The picture URL matches the stored one, so the picture
    // itself is not downloaded again.
    EXPECT_EQ(server.requestsForPath("/ad.png").size(), 1);
}

TEST_F(NetRequestComDataTest, AdvertisementThatIsNotAnImageChangesNothing)
{
    serveAdvertisement("/x", "image/png", "not a picture");
    session->setPadAppStartAdString("start");
    ASSERT_TRUE(waitUntil([&] { return server.requestsForPath("/x").size() == 1; }));
    settle(200);
    // The bytes are downloaded but cannot be decoded, so no picture URL is stored.
    EXPECT_TRUE(defaults->stringForKey(NetRequestComData::AdImageFileKey).isEmpty());
}

TEST_F(NetRequestComDataTest, AdvertisementWithoutAUsableUrlIsNotRequestedAndLoopsNothing)
{
    // No n7_a at all, a relative URL, an ftp URL and a javascript URL: none of them is used for
    // the advertisement.
    const char* const n7a[] = {nullptr, "/relative/ad.php", "ftp://cms/ad.php", "javascript:ad()"};
    server.route("/home.php", Response::json("{}"));
    for (const char* adUrl : n7a) {
        SCOPED_TRACE(adUrl ? adUrl : "no n7_a");
        QJsonObject entry{{"n3_a_3", QJsonObject{{"url", server.baseUrl() + "/home.php"}}},
                          {"parameter_list", QJsonArray{QJsonObject{{"pad_app_start_ad", "pad_start"}}}}};
        if (adUrl)
            entry.insert("n7_a", QJsonObject{{"url", adUrl}});
        // Each pass serves an entry list that points the home page at this server and names a
        // start-up advertisement position.
        server.routeHandler(InEntryPath, [entry](const TestHttpServer::Request& r) {
            return r.rawQuery.isEmpty() ? Response::xml("<qv_cms_app/>") : Response::json(jsonBytes(entry));
        });
        // Clearing the home page URL makes each pass learn again through the probe and the entry
        // list.
        session->homePageOrCategoryUrl.clear();
        server.clearRequests();

        EXPECT_TRUE(request(RequestAPITypeHomePage).succeeded);
        settle(300);
        EXPECT_EQ(session->padAppStartAdString(), "pad_start");
        EXPECT_TRUE(session->adValidUrl.isEmpty());
        // One probe and one entry list for the home page, and nothing for the advertisement.
        EXPECT_EQ(server.requestsForPath(InEntryPath).size(), 2);
        // The probe, the entry list and the home page. Any repeated advertisement attempt would
        // raise this count.
        EXPECT_EQ(server.requestCount(), 3);
    }
}

TEST_F(NetRequestComDataTest, ASecondClientDoesNotTakeOverTheSessionsRequests)
{
    const QString imageUrl = serveAdvertisement("/ad.png", "image/png", encoded(noise(QSize(16, 16)), "PNG"));

    // As the live screen does for its push to a box: a private client with a raw decoder.
    NetRequestClient pushClient(*session);
    // The raw decoder is set only on the private client's HTTP client.
    pushClient.httpClient().setDecoder(ResponseDecoder::Raw);
    // Building a client over the session does not replace the session's own client.
    EXPECT_EQ(session->requestClient(), client.get());

    session->setPadAppStartAdString("start");
    // The download goes through the session's own client and succeeds, so the raw decoder did not
    // affect it.
    ASSERT_TRUE(waitUntil([&] { return !defaults->stringForKey(NetRequestComData::AdImageFileKey).isEmpty(); }));
    EXPECT_EQ(defaults->stringForKey(NetRequestComData::AdImageFileKey), imageUrl);

    // The shared session keeps the shared client, whatever other clients are made over it.
    NetRequestClient another(NetRequestComData::shareComData(), ResponseDecoder::Raw);
    // The same holds for the shared session and the shared client.
    EXPECT_EQ(NetRequestComData::shareComData().requestClient(), &NetRequestClient::sharedClient());
}

TEST(AdImageForStore, ScaledDownToTheWindowAndCompressedUnderTheBound)
{
    // Each side is capped on its own, width at 1024 and height at 768, so 300x2000 becomes 300x768
    // and 3000x100 becomes 1024x100.
    const struct {
        const char* name;
        QImage image;
        const char* format;
        QSize stored;
    } cases[] = {
        {"huge noise", noise(QSize(4000, 3000)), "JPEG", QSize(1024, 768)},
        {"tall noise", noise(QSize(300, 2000)), "PNG", QSize(300, 768)},
        {"wide banner", noise(QSize(3000, 100)), "PNG", QSize(1024, 100)},
        {"small picture", noise(QSize(8, 8)), "PNG", QSize(8, 8)},
    };
    for (const auto& c : cases) {
        const auto stored = NetRequestComData::adImageForStore(encoded(c.image, c.format));
        ASSERT_TRUE(stored.has_value()) << c.name;
        // Large noise must still fit under AdImageMaxBytes once it is stored as JPEG.
        EXPECT_LE(stored->size(), NetRequestComData::AdImageMaxBytes) << c.name;
        QImage back;
        ASSERT_TRUE(back.loadFromData(*stored, "JPEG")) << c.name;
        EXPECT_EQ(back.size(), c.stored) << c.name;
    }
    // Bytes that are not a picture, and empty bytes, give nothing.
    EXPECT_FALSE(NetRequestComData::adImageForStore("not a picture").has_value());
    EXPECT_FALSE(NetRequestComData::adImageForStore(QByteArray()).has_value());
    // Only PNG, JPEG, GIF and WebP, and none that must be decoded whole past the bound.
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)"
                           R"(<rect width="8" height="8"/></svg>)";
    // An 8000x4000 picture compresses into a small PNG, but it is still refused.
    QImage huge(8000, 4000, QImage::Format_RGB32);
    huge.fill(Qt::darkCyan);
    for (const QByteArray& refused : {encoded(noise(QSize(8, 8)), "BMP"), svg, encoded(huge, "PNG")})
        EXPECT_FALSE(NetRequestComData::adImageForStore(refused).has_value()) << refused.left(4).toStdString();
}

TEST_F(NetRequestComDataTest, AdvertisementStoredAtFullSizeEarlierIsFetchedAgain)
{
    const QString imageUrl = serveAdvertisement("/ad.jpg", "image/jpeg", encoded(noise(QSize(2048, 1536)), "JPEG"));
    // The stored URL matches the served one, but the stored data is one byte over the bound.
    defaults->setObject(imageUrl, NetRequestComData::AdImageFileKey);
    defaults->setObject(QByteArray(NetRequestComData::AdImageMaxBytes + 1, 'x'), NetRequestComData::AdImageDataKey);

    session->setPadAppStartAdString("start");
    ASSERT_TRUE(waitUntil([&] {
        return defaults->dataForKey(NetRequestComData::AdImageDataKey).size() <= NetRequestComData::AdImageMaxBytes;
    }));
    QImage stored;
    ASSERT_TRUE(stored.loadFromData(defaults->dataForKey(NetRequestComData::AdImageDataKey), "JPEG"));
    // The 2048x1536 picture is scaled down to 1024x768, and it is downloaded exactly once.
    EXPECT_EQ(stored.size(), QSize(1024, 768));
    EXPECT_EQ(server.requestsForPath("/ad.jpg").size(), 1);
}

} // namespace
