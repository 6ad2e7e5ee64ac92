#include "NetTestSupport.h"

#include "model/Records.h"
#include "net/NetRequestUrlRequestAPITypeMap.h"
#include "support/HostilePeer.h"
#include "support/LogCapture.h"


namespace {

using Response = TestHttpServer::Response;

class NetRequestClientTest : public CmsFixture {
protected:
    // An entry script that answers the probe with XML and the entry list with JSON that
    // points the home page at this server.
    void serveEntry(const QString& path)
    {
        const QString home = server.baseUrl() + "/home.php";
        server.routeHandler(path, [home](const TestHttpServer::Request& r) {
            if (r.rawQuery.isEmpty())
                return Response::xml("<qv_cms_app/>");
            return Response::json(QString(R"({"n3_a_3": {"url": "%1"}})").arg(home).toUtf8());
        });
    }
};

TEST_F(NetRequestClientTest, CommonAndVersionArgumentsFollowTheStoredUser)
{
    session->n3_a_a = server.baseUrl() + "/a.php";
    server.route("/a.php", Response::json("{}"));

    request(RequestAPITypeDeleteCollect, {{"qvs_func", "delete_collect"}});
    auto user = std::make_shared<UserObect>();
    user->id = "13800000000";
    session->setUserObject(user);
    request(RequestAPITypeDeleteCollect);
    user->token = "t0k";
    session->setUserObject(user);
    request(RequestAPITypeAddCollect);
    request(RequestAPITypeApplyPlayVideo, {{"qvs_user_id", "IPADOVERRIDE"}, {"qvs_page_size", 1000}});

    const auto sent = server.requestsForPath("/a.php");
    ASSERT_EQ(sent.size(), 4);
    const struct { const char* id; const char* token; const char* tag; } expected[] = {
        {"test", "", "27"},
        {"13800000000", "", "27"},
        {"13800000000", "t0k", "27,28,29,30"},
        {"IPADOVERRIDE", "t0k", "27"},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].queryValue("qvs_user_id"), expected[i].id);
        EXPECT_EQ(sent[i].queryValue("qvs_token"), expected[i].token);
        EXPECT_TRUE(sent[i].hasQueryKey("qvs_token"));
        EXPECT_EQ(sent[i].queryValue("qvs_tag"), expected[i].tag);
        EXPECT_EQ(sent[i].queryValue("qvs_version"), "3.1.0.PAD.TOLVEN.QX02.RELEASE");
        EXPECT_EQ(sent[i].queryValue("qvs_output_type"), "json");
        EXPECT_EQ(sent[i].queryValue("qvs_user_agent"), "qv_pad/ipad/1.0.0");
    }
    EXPECT_EQ(sent[0].queryValue("qvs_func"), "delete_collect");
    EXPECT_EQ(sent[3].queryValue("qvs_page_size"), "1000");
    // Keys go out in ascending order.
    QStringList keys;
    for (const auto& [k, v] : sent[3].query)
        keys << k;
    QStringList sorted = keys;
    sorted.sort();
    EXPECT_EQ(keys, sorted);
}

TEST_F(NetRequestClientTest, SpacesAreRemovedFromALearntUrl)
{
    session->hotWordUrl = " " + server.baseUrl() + "/hot word.php ";
    server.route("/hotword.php", Response::json(R"({"hot_word_list": []})"));
    const auto out = request(RequestAPITypeHotWordList);
    EXPECT_TRUE(out.succeeded);
    EXPECT_EQ(server.requestsForPath("/hotword.php").size(), 1);
}

TEST_F(NetRequestClientTest, ColdStartProbesLearnsTheEntryListThenSends)
{
    serveEntry(InEntryPath);
    server.route("/home.php", Response::json(R"({"metadata": {"data": {"group": []}}})"));

    HttpOperationPtr first;
    const auto out = request(RequestAPITypeHomePage, {}, &first);
    EXPECT_EQ(first, nullptr);
    ASSERT_TRUE(out.succeeded);
    EXPECT_TRUE(out.result.toMap().isEmpty());

    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].path, InEntryPath);
    EXPECT_TRUE(sent[0].rawQuery.isEmpty());
    EXPECT_EQ(sent[1].path, InEntryPath);
    EXPECT_EQ(sent[1].queryValue("qvs_user_id"), "test");
    EXPECT_EQ(sent[2].path, "/home.php");
    EXPECT_EQ(CMSEntranceUrl(), Settings::CMSInNetworkEntranceUrl());

    // Learnt: the next request goes straight out.
    server.clearRequests();
    request(RequestAPITypeHomePage);
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(NetRequestClientTest, PrerequisiteOfAddFavouriteCarriesItsTag)
{
    serveEntry(InEntryPath);
    const auto out = request(RequestAPITypeAddCollect);
    EXPECT_FALSE(out.succeeded); // the entry list does not teach n3_a_a
    EXPECT_EQ(out.error.code, NetError::NoUrl);
    const auto entries = server.requestsForPath(InEntryPath);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].queryValue("qvs_tag"), "27,28,29,30");
}

enum class Probe { Silent, Refused, JsonReply, EmptyReply, Dribbling };

class ProbeFallback : public NetRequestClientTest, public ::testing::WithParamInterface<Probe> {
protected:
    std::unique_ptr<HostilePeer> dribbler;
};

TEST_P(ProbeFallback, ChoosesTheOutOfNetworkEntry)
{
    serveEntry(OutEntryPath);
    server.route("/home.php", Response::json("{}"));
    switch (GetParam()) {
    case Probe::Silent: {
        Response r;
        r.silent = true;
        server.route(InEntryPath, r);
        break;
    }
    case Probe::Refused: {
        const quint16 port = TestHttpServer::closedPort();
        ASSERT_NE(port, 0);
        qputenv("VEXO_CMS_IN_HOST", QByteArray("127.0.0.1:") + QByteArray::number(port));
        break;
    }
    case Probe::JsonReply:
        server.route(InEntryPath, Response::json("{}"));
        break;
    case Probe::EmptyReply: {
        Response empty = Response::withStatus(200);
        empty.contentType.clear();
        server.route(InEntryPath, empty);
        break;
    }
    case Probe::Dribbling:
        // An XML reply that never ends, a byte at a time: the probe's time-out is not put off.
        dribbler = std::make_unique<HostilePeer>(HostilePeer::Script{
            "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 100000\r\n\r\n", "<", 50});
        ASSERT_TRUE(dribbler->listen());
        qputenv("VEXO_CMS_IN_HOST", dribbler->hostAndPort().toUtf8());
        break;
    }
    const auto out = request(RequestAPITypeHomePage);
    EXPECT_TRUE(out.succeeded);
    EXPECT_EQ(CMSEntranceUrl(), Settings::CMSOutOfNetworkEntranceUrl());
    const auto entries = server.requestsForPath(OutEntryPath);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].queryValue("qvs_output_type"), "json");
    EXPECT_EQ(server.requestsForPath("/home.php").size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Probe, ProbeFallback,
                         ::testing::Values(Probe::Silent, Probe::Refused, Probe::JsonReply, Probe::EmptyReply,
                                           Probe::Dribbling));

TEST_F(NetRequestClientTest, ProbeLogsNothingOfTheReplyBody)
{
    server.routeHandler(InEntryPath, [](const TestHttpServer::Request& r) {
        if (r.rawQuery.isEmpty())
            return Response::xml("<qv_cms_app>\n2024-01-01 forged log line\r\n\x1b[2J</qv_cms_app>");
        return Response::json("{}");
    });
    QStringList lines;
    {
        LogCapture capture;
        request(RequestAPITypeHomePage);
        lines = capture.lines();
    }
    EXPECT_EQ(CMSEntranceUrl(), Settings::CMSInNetworkEntranceUrl());
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains("forged")) << qPrintable(line);
        EXPECT_FALSE(line.contains("qv_cms_app")) << qPrintable(line);
    }
}

TEST_F(NetRequestClientTest, FailedPrerequisiteEndsInTheCallersFailureBlock)
{
    server.routeHandler(InEntryPath, [](const TestHttpServer::Request& r) {
        return r.rawQuery.isEmpty() ? Response::xml("<ok/>") : Response::withStatus(500);
    });
    const auto out = request(RequestAPITypeHomePage);
    ASSERT_FALSE(out.succeeded);
    EXPECT_EQ(out.error.code, NetError::BadStatus);
    EXPECT_EQ(out.error.httpStatus, 500);
}

TEST_F(NetRequestClientTest, TypeWithoutUrlOrPrerequisiteIsNotSent)
{
    HttpOperationPtr op;
    bool inside = true;
    bool calledInside = false;
    bool failed = false;
    op = client->requestAPIType(
        RequestAPITypeSmsCode, {}, [&](const HttpOperationPtr&, const QVariant&) {},
        [&](const HttpOperationPtr&, const NetError& e) {
            calledInside = inside;
            failed = e.code == NetError::NoUrl;
        });
    inside = false;
    EXPECT_EQ(op, nullptr);
    EXPECT_TRUE(waitUntil([&] { return failed; }));
    EXPECT_FALSE(calledInside);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(request(55).error.code, NetError::NoUrl);
}

TEST_F(NetRequestClientTest, EmptyBodyIsSuccessWithNothing)
{
    session->n3_a_d = server.baseUrl() + "/d.php";
    server.route("/d.php", Response::json(""));
    const auto out = request(RequestAPITypeMediaAssetsInfo);
    EXPECT_TRUE(out.succeeded);
    EXPECT_FALSE(out.result.isValid());
}

TEST_F(NetRequestClientTest, CancelEndsInTheFailureBlock)
{
    session->n3_a_d = server.baseUrl() + "/slow.php";
    Response silent;
    silent.silent = true;
    server.route("/slow.php", silent);
    auto out = std::make_shared<Outcome>();
    HttpOperationPtr op = client->requestAPIType(
        RequestAPITypeMediaAssetsItemList, {},
        [out](const HttpOperationPtr&, const QVariant&) { out->done = out->succeeded = true; },
        [out](const HttpOperationPtr& o, const NetError& e) {
            out->done = true;
            out->error = e;
            out->operation = o;
        });
    ASSERT_NE(op, nullptr);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    op->cancel();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_FALSE(out->succeeded);
    EXPECT_TRUE(out->error.isCancelled());
    EXPECT_EQ(out->operation, op);
}

TEST(NetRequestUrlRequestAPITypeMap, PrerequisiteTable)
{
    const RequestAPIType expected[] = {0, 0, 0, 2, 2, 2, 3, 3, 3, 0, 2, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2,
                                       2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2};
    for (int t = 0; t <= 40; ++t)
        EXPECT_EQ(NetRequestUrlRequestAPITypeMap::superRequestAPIType(t), expected[t]) << t;
    EXPECT_EQ(NetRequestUrlRequestAPITypeMap::superRequestAPIType(41), 0);
    EXPECT_EQ(NetRequestUrlRequestAPITypeMap::superRequestAPIType(-1), 0);
}

} // namespace
