/*
 * Drives NetRequestClient against the fixture's local test HTTP server and checks what reaches the
 * wire and which callbacks run. Before a request whose URL is unknown, the client probes the
 * in-network entry with an empty query and needs an XML reply. It then fetches the entry list as
 * JSON and learns URLs from it, and only then sends the request itself. When the probe fails, it
 * switches to the out-of-network entry. The fixture's session, client, server and the
 * CMSEntranceUrl setting carry the learnt state between requests, which is why several tests clear
 * requests or reset session URLs inside their loops. Later tests pin down the handle: it is
 * returned at once, at most one callback follows, and a cancel or a destroyed context silences the
 * request.
 */
#include "NetTestSupport.h"

#include "model/Records.h"
#include "net/NetRequestUrlRequestAPITypeMap.h"
#include "support/HostilePeer.h"
#include "support/LogCapture.h"

#include <QSemaphore>


namespace {

using Response = TestHttpServer::Response;

// Fixture that adds only serveEntry on top of CmsFixture; the session, client and server come from
// CmsFixture.
class NetRequestClientTest : public CmsFixture {
protected:
    // An entry script that answers the probe with XML and the entry list with JSON that
    // points the home page at this server.
    void serveEntry(const QString& path)
    {
        // The home page URL is captured by value, so the handler still works after serveEntry
        // returns.
        const QString home = server.baseUrl() + "/home.php";
        server.routeHandler(path, [home](const TestHttpServer::Request& r) {
            // An empty query marks the probe. Any query means the entry-list request, which
            // carries the common arguments.
            if (r.rawQuery.isEmpty())
                return Response::xml("<qv_cms_app/>");
            return Response::json(QString(R"({"n3_a_3": {"url": "%1"}})").arg(home).toUtf8());
        });
    }
};

TEST_F(NetRequestClientTest, CommonAndVersionArgumentsFollowTheStoredUser)
{
    // All four request types below go to n3_a_a, so the four requests can be told apart by their
    // order at /a.php.
    session->n3_a_a = server.baseUrl() + "/a.php";
    server.route("/a.php", Response::json("{}"));

    // No user is stored yet, so this first request goes out with the user id "test" and an empty
    // token.
    request(RequestAPITypeDeleteCollect, {{"qvs_func", "delete_collect"}});
    auto user = std::make_shared<UserObect>();
    user->id = "13800000000";
    session->setUserObject(user);
    request(RequestAPITypeDeleteCollect);
    // The same record is changed and stored again, so the third request picks up the token.
    user->token = "t0k";
    session->setUserObject(user);
    request(RequestAPITypeAddCollect);
    // An argument passed by the caller overrides the common qvs_user_id. The integer page size
    // goes out as the text "1000".
    request(RequestAPITypeApplyPlayVideo, {{"qvs_user_id", "IPADOVERRIDE"}, {"qvs_page_size", 1000}});

    const auto sent = server.requestsForPath("/a.php");
    ASSERT_EQ(sent.size(), 4);
    // The tag depends on the request type, not on the user: both DeleteCollect requests and
    // ApplyPlayVideo carry "27", and AddCollect carries "27,28,29,30".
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
        // The token key is sent even when its value is empty.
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
    // The query is kept in the order it was sent, so comparing it with a sorted copy shows the
    // keys went out in ascending order.
    for (const auto& [k, v] : sent[3].query)
        keys << k;
    QStringList sorted = keys;
    sorted.sort();
    EXPECT_EQ(keys, sorted);
}

TEST_F(NetRequestClientTest, SpacesAreRemovedFromALearntUrl)
{
    // " base/hot word.php " must arrive as base/hotword.php: the spaces at both ends and the one
    // inside are all dropped.
    session->hotWordUrl = " " + server.baseUrl() + "/hot word.php ";
    server.route("/hotword.php", Response::json(R"({"hot_word_list": []})"));
    const auto out = request(RequestAPITypeHotWordList);
    EXPECT_TRUE(out.succeeded);
    EXPECT_EQ(server.requestsForPath("/hotword.php").size(), 1);
}

TEST_F(NetRequestClientTest, ColdStartProbesLearnsTheEntryListThenSends)
{
    // The session has learnt nothing yet, so the home page first needs the probe and the entry
    // list.
    serveEntry(InEntryPath);
    server.route("/home.php", Response::json(R"({"metadata": {"data": {"group": []}}})"));

    RequestHandlePtr first;
    // The third argument receives the handle, so the handle can be checked against the final
    // result.
    const auto out = request(RequestAPITypeHomePage, {}, &first);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isFinished());
    // After learning, the handle's operation is the home-page request itself, not one of the
    // learning steps.
    EXPECT_EQ(first->operation(), out.operation);
    ASSERT_TRUE(out.succeeded);
    // A home page whose group list is empty gives a result that converts to an empty map.
    EXPECT_TRUE(out.result.toMap().isEmpty());

    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].path, InEntryPath);
    EXPECT_TRUE(sent[0].rawQuery.isEmpty());
    EXPECT_EQ(sent[1].path, InEntryPath);
    EXPECT_EQ(sent[1].queryValue("qvs_user_id"), "test");
    EXPECT_EQ(sent[2].path, "/home.php");
    // A probe answered with XML settles the entrance on the in-network URL.
    EXPECT_EQ(CMSEntranceUrl(), Settings::CMSInNetworkEntranceUrl());

    // Learnt: the next request goes straight out.
    server.clearRequests();
    request(RequestAPITypeHomePage);
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(NetRequestClientTest, PrerequisiteOfAddFavouriteCarriesItsTag)
{
    serveEntry(InEntryPath);
    // AddCollect needs n3_a_a, which this entry list lacks. The learning steps still run, and then
    // the request fails.
    const auto out = request(RequestAPITypeAddCollect);
    EXPECT_FALSE(out.succeeded); // the entry list does not teach n3_a_a
    EXPECT_EQ(out.error.code, NetError::NoUrl);
    const auto entries = server.requestsForPath(InEntryPath);
    ASSERT_EQ(entries.size(), 2);
    // The entry-list request made for AddCollect carries AddCollect's own tag.
    EXPECT_EQ(entries[1].queryValue("qvs_tag"), "27,28,29,30");
}

// Five ways in which the in-network probe does not count as answered.
enum class Probe { Silent, Refused, JsonReply, EmptyReply, Dribbling };

class ProbeFallback : public NetRequestClientTest, public ::testing::WithParamInterface<Probe> {
protected:
    // Kept as a member so that the hostile peer keeps listening for the whole test.
    std::unique_ptr<HostilePeer> dribbler;
};

// Whatever way the probe fails, the client falls back to the out-of-network entry. There it sends
// the entry-list request directly, without a probe, and then fetches the home page once.
TEST_P(ProbeFallback, ChoosesTheOutOfNetworkEntry)
{
    serveEntry(OutEntryPath);
    server.route("/home.php", Response::json("{}"));
    switch (GetParam()) {
    case Probe::Silent: {
        // A silent route never replies, so only the probe's time-out ends the wait.
        Response r;
        r.silent = true;
        server.route(InEntryPath, r);
        break;
    }
    case Probe::Refused: {
        const quint16 port = TestHttpServer::closedPort();
        ASSERT_NE(port, 0);
        // The in-network host is pointed at a port where nothing listens, so the connection is
        // refused.
        qputenv("VEXO_CMS_IN_HOST", QByteArray("127.0.0.1:") + QByteArray::number(port));
        break;
    }
    case Probe::JsonReply:
        // Status 200 alone is not enough: a JSON reply to the probe is rejected.
        server.route(InEntryPath, Response::json("{}"));
        break;
    case Probe::EmptyReply: {
        // Status 200 with neither a content type nor a body.
        Response empty = Response::withStatus(200);
        empty.contentType.clear();
        server.route(InEntryPath, empty);
        break;
    }
    case Probe::Dribbling:
        // An XML reply that never ends, a byte at a time: the probe's time-out is not put off.
        dribbler = std::make_unique<HostilePeer>(HostilePeer::Script{
            "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 100000\r\n\r\n", "<", 50});
        // If the peer cannot listen, the environment would not point at it and the case would test
        // nothing.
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

// Runs the fallback test once for each way the probe can fail.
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
        // Info logging is switched on only inside this block, and capture is limited to the one
        // request.
        LogRules rules(QStringLiteral("vexo.net.info=true"));
        LogCapture capture;
        request(RequestAPITypeHomePage);
        lines = capture.lines();
    }
    EXPECT_EQ(CMSEntranceUrl(), Settings::CMSInNetworkEntranceUrl());
    // A non-empty capture shows that logging was on, so the absence checks below mean something.
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains("forged")) << qPrintable(line);
        EXPECT_FALSE(line.contains("qv_cms_app")) << qPrintable(line);
    }
}

TEST_F(NetRequestClientTest, FailedPrerequisiteEndsInTheCallersFailureBlock)
{
    server.routeHandler(InEntryPath, [](const TestHttpServer::Request& r) {
        // Any XML reply passes the probe, so the failure comes from the entry list's status 500.
        return r.rawQuery.isEmpty() ? Response::xml("<ok/>") : Response::withStatus(500);
    });
    const auto out = request(RequestAPITypeHomePage);
    ASSERT_FALSE(out.succeeded);
    // The entry-list error reaches the home-page caller unchanged, with its HTTP status kept.
    EXPECT_EQ(out.error.code, NetError::BadStatus);
    EXPECT_EQ(out.error.httpStatus, 500);
}

TEST_F(NetRequestClientTest, TypeWithoutUrlOrPrerequisiteIsNotSent)
{
    bool inside = true;
    bool calledInside = false;
    bool failed = false;
    // SmsCode has neither a URL nor a prerequisite, so the client sends nothing and only reports
    // NoUrl.
    const RequestHandlePtr handle = client->requestAPIType(
        RequestAPITypeSmsCode, {}, nullptr, [&](const HttpOperationPtr&, const QVariant&) {},
        [&](const HttpOperationPtr&, const NetError& e) {
            // inside is still true during the call. If the failure callback ran before
            // requestAPIType returned, calledInside would be true.
            calledInside = inside;
            failed = e.code == NetError::NoUrl;
        });
    inside = false;
    ASSERT_NE(handle, nullptr);
    // Nothing was sent, so the handle has no operation.
    EXPECT_EQ(handle->operation(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return failed; }));
    EXPECT_TRUE(handle->isFinished());
    EXPECT_FALSE(calledInside);
    EXPECT_EQ(server.requestCount(), 0);
    // The type number 55 lies past the types in the prerequisite table, and it fails the same way.
    EXPECT_EQ(request(55).error.code, NetError::NoUrl);
}

TEST_F(NetRequestClientTest, EmptyBodyIsSuccessWithNothing)
{
    session->n3_a_d = server.baseUrl() + "/d.php";
    // A JSON route with an empty body.
    server.route("/d.php", Response::json(""));
    const auto out = request(RequestAPITypeMediaAssetsInfo);
    EXPECT_TRUE(out.succeeded);
    // An empty body counts as success, with an invalid QVariant as the result.
    EXPECT_FALSE(out.result.isValid());
}

// Counts the callbacks of one request.
struct Calls {
    int success = 0;
    int failure = 0;
    int total() const { return success + failure; }
};

// Sends type with no arguments and counts which callback runs. The context, if given, ties the
// request to that object's life.
RequestHandlePtr ask(NetRequestClient& client, RequestAPIType type, QObject* context,
                     const std::shared_ptr<Calls>& calls)
{
    return client.requestAPIType(
        type, {}, context, [calls](const HttpOperationPtr&, const QVariant&) { ++calls->success; },
        [calls](const HttpOperationPtr&, const NetError&) { ++calls->failure; });
}

// Every road returns its handle at once and runs its one callback later.
TEST_F(NetRequestClientTest, HandleComesAtOnceOnEveryRoad)
{
    serveEntry(InEntryPath);
    server.route("/home.php", Response::json("{}"));
    // MediaAssetsInfo takes its URL from n3_a_d, so that case needs no learning.
    session->n3_a_d = server.baseUrl() + "/d.php";
    server.route("/d.php", Response::json("{}"));
    const struct { RequestAPIType type; bool succeeds; } cases[] = {
        {RequestAPITypeMediaAssetsInfo, true}, // URL known
        {RequestAPITypeHomePage, true},        // probe and entry list first
        {RequestAPITypeSmsCode, false},        // no URL at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto calls = std::make_shared<Calls>();
        const RequestHandlePtr handle = ask(*client, c.type, nullptr, calls);
        ASSERT_NE(handle, nullptr);
        // Right after the call the handle is not finished and no callback has run, even on the
        // road that fails without sending.
        EXPECT_FALSE(handle->isFinished());
        EXPECT_EQ(calls->total(), 0);
        ASSERT_TRUE(waitUntil([&] { return calls->total() > 0; }));
        EXPECT_EQ(calls->success, c.succeeds ? 1 : 0);
        EXPECT_TRUE(handle->isFinished());
        // Leaves time for a second callback to show up before the count is checked again.
        settle(50);
        EXPECT_EQ(calls->total(), 1);
    }
}

// Cancelling the handle and destroying its context stop a running request
// alike: its operation is cancelled and no callback runs.
TEST_F(NetRequestClientTest, CancelOrAGoneContextRunsNoCallbackAndCancelsTheOperation)
{
    Response silent;
    silent.silent = true;
    // The slow route never replies, so the request stays running until it is stopped.
    server.route("/slow.php", silent);
    server.route("/d.php", Response::json("{}"));
    const struct {
        const char* name;
        bool destroyContext;
    } cases[] = {{"cancelled", false}, {"context destroyed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again on every pass, because the previous pass ends with n3_a_d pointing at /d.php.
        session->n3_a_d = server.baseUrl() + "/slow.php";
        server.clearRequests();
        auto context = std::make_unique<QObject>();
        auto calls = std::make_shared<Calls>();
        const RequestHandlePtr handle = ask(*client, RequestAPITypeMediaAssetsItemList, context.get(), calls);
        // The request must have reached the server before it is stopped, so that a live operation
        // is what gets cancelled.
        ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
        const HttpOperationPtr op = handle->operation();
        ASSERT_NE(op, nullptr);
        if (c.destroyContext)
            context.reset();
        else
            handle->cancel();
        // Both flags are set at once, before the operation has finished.
        EXPECT_TRUE(handle->isCancelled());
        EXPECT_TRUE(op->isCancelled());
        ASSERT_TRUE(waitUntil([&] { return op->isFinished(); }));

        // A later request goes out and back; a callback of the stopped one would have run by then.
        session->n3_a_d = server.baseUrl() + "/d.php";
        auto later = std::make_shared<Calls>();
        const RequestHandlePtr sentinel = ask(*client, RequestAPITypeMediaAssetsInfo, nullptr, later);
        ASSERT_TRUE(waitUntil([&] { return later->total() == 1; }));
        EXPECT_EQ(calls->total(), 0);
        // A stopped handle does not report finished, even once its operation has ended.
        EXPECT_FALSE(handle->isFinished());
    }
}

// A cancel while the URL is being learnt stops the request at that step: the step's
// reply arrives after the cancel and nothing more goes out.
enum class LearningStep { Probe, EntryList };

class CancelWhileLearning : public NetRequestClientTest, public ::testing::WithParamInterface<LearningStep> {};

TEST_P(CancelWhileLearning, SendsNothingLaterAndRunsNoCallback)
{
    // The handler holds back the step named by the parameter until the test releases it.
    const bool holdProbe = GetParam() == LearningStep::Probe;
    auto release = std::make_shared<QSemaphore>();
    const QString home = server.baseUrl() + "/home.php";
    // Captures the semaphore and home URL by value. The handler waits up to ten seconds, so it
    // cannot hang forever if the test fails first.
    server.routeHandler(InEntryPath, [=](const TestHttpServer::Request& r) {
        const bool probe = r.rawQuery.isEmpty();
        if (probe == holdProbe)
            release->tryAcquire(1, 10000);
        if (probe)
            return Response::xml("<qv_cms_app/>");
        return Response::json(QString(R"({"n3_a_3": {"url": "%1"}})").arg(home).toUtf8());
    });
    server.route("/home.php", Response::json("{}"));
    session->n3_a_d = server.baseUrl() + "/d.php";
    server.route("/d.php", Response::json("{}"));
    // Starting on the out-of-network URL shows at the end whether the held probe changed the
    // entrance.
    setCMSEntranceUrl(Settings::CMSOutOfNetworkEntranceUrl());

    auto calls = std::make_shared<Calls>();
    const RequestHandlePtr handle = ask(*client, RequestAPITypeHomePage, nullptr, calls);
    // Holding the probe leaves one request at the entry path. Holding the entry list leaves two,
    // the probe and the entry list.
    const int held = holdProbe ? 1 : 2;
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == held; }));
    // The handle's operation at this point is the learning step that is being held.
    const HttpOperationPtr step = handle->operation();
    ASSERT_NE(step, nullptr);
    // Cancel before release, so the held reply arrives after the cancel.
    handle->cancel();
    release->release();
    EXPECT_TRUE(step->isCancelled());
    ASSERT_TRUE(waitUntil([&] { return step->isFinished(); }));

    // A later request to the same server goes out and back; the cancelled one stays quiet.
    auto later = std::make_shared<Calls>();
    const RequestHandlePtr sentinel = ask(*client, RequestAPITypeMediaAssetsInfo, nullptr, later);
    ASSERT_TRUE(waitUntil([&] { return later->total() == 1; }));
    settle(50);
    EXPECT_EQ(calls->total(), 0);
    // No further learning request was sent after the held one, and the home page was never
    // requested.
    EXPECT_EQ(server.requestsForPath(InEntryPath).size(), held);
    EXPECT_TRUE(server.requestsForPath("/home.php").isEmpty());
    // A cancelled probe settles nothing.
    EXPECT_EQ(CMSEntranceUrl(), holdProbe ? Settings::CMSOutOfNetworkEntranceUrl() : Settings::CMSInNetworkEntranceUrl());
}

INSTANTIATE_TEST_SUITE_P(Step, CancelWhileLearning, ::testing::Values(LearningStep::Probe, LearningStep::EntryList));

// The failure is already queued when the context goes: it is not handed on.
TEST_F(NetRequestClientTest, ContextGoneWithTheFailureQueuedRunsNoCallback)
{
    auto context = std::make_unique<QObject>();
    auto calls = std::make_shared<Calls>();
    // SmsCode fails without sending anything, so its failure is queued before the context goes
    // away.
    const RequestHandlePtr handle = ask(*client, RequestAPITypeSmsCode, context.get(), calls);
    context.reset();
    settle(50);
    EXPECT_EQ(calls->total(), 0);
    // The failure that was dropped leaves the handle unfinished.
    EXPECT_FALSE(handle->isFinished());
}

TEST_F(NetRequestClientTest, CancelAfterTheCallbackDoesNothing)
{
    session->n3_a_d = server.baseUrl() + "/d.php";
    server.route("/d.php", Response::json("{}"));
    QObject context;
    auto calls = std::make_shared<Calls>();
    const RequestHandlePtr handle = ask(*client, RequestAPITypeMediaAssetsInfo, &context, calls);
    ASSERT_TRUE(waitUntil([&] { return calls->total() == 1; }));
    const HttpOperationPtr op = handle->operation();
    // The callback has already run, so the cancel comes too late to change anything.
    handle->cancel();
    // The handle stays finished and not cancelled, and its operation is not marked cancelled.
    EXPECT_FALSE(handle->isCancelled());
    EXPECT_TRUE(handle->isFinished());
    EXPECT_FALSE(op->isCancelled());
    settle(50);
    EXPECT_EQ(calls->success, 1);
    EXPECT_EQ(calls->failure, 0);
}

TEST(NetRequestUrlRequestAPITypeMap, PrerequisiteTable)
{
    // expected[t] is what superRequestAPIType returns for type t, for t from 0 to 40.
    const RequestAPIType expected[] = {0, 0, 0, 2, 2, 2, 3, 3, 3, 0, 2, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2,
                                       2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2};
    for (int t = 0; t <= 40; ++t)
        EXPECT_EQ(NetRequestUrlRequestAPITypeMap::superRequestAPIType(t), expected[t]) << t;
    // Types outside 0 to 40, on either side, give 0.
    EXPECT_EQ(NetRequestUrlRequestAPITypeMap::superRequestAPIType(41), 0);
    EXPECT_EQ(NetRequestUrlRequestAPITypeMap::superRequestAPIType(-1), 0);
}

} // namespace
