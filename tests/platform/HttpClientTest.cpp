#include "platform/HttpClient.h"
#include "platform/HttpTransfers.h"
#include "support/LogCapture.h"
#include "support/HostilePeer.h"
#include "support/TestHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Response = TestHttpServer::Response;

// What the callbacks of one request saw.
struct Outcome {
    int successes = 0;
    int failures = 0;
    QVariant value;
    NetError error;
    bool getReturned = false;   // set by the test once GET() has returned
    bool ranInsideGet = false;  // a callback ran before that
    bool done() const { return successes + failures > 0; }
};

HttpOperationPtr send(HttpClient& client, const QString& url, const QVariantMap& params, Outcome& out,
                      double timeout = 0)
{
    auto op = client.GET(
        url, params,
        [&out](const HttpOperationPtr&, const QVariant& v) {
            out.ranInsideGet |= !out.getReturned;
            ++out.successes;
            out.value = v;
        },
        [&out](const HttpOperationPtr&, const NetError& e) {
            out.ranInsideGet |= !out.getReturned;
            ++out.failures;
            out.error = e;
        },
        timeout);
    out.getReturned = true;
    return op;
}

// Waits for the outcome, then lets anything still queued run, so that a second
// callback would be seen.
bool finish(Outcome& out, int timeoutMs = 5000)
{
    const bool ok = QTest::qWaitFor([&] { return out.done(); }, timeoutMs);
    QTest::qWait(30);
    return ok;
}

class HttpClientServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }
    QString url(const QString& path) const { return server.baseUrl() + path; }
    TestHttpServer server;
};

// ---- query text ----

struct QueryCase {
    const char* name;
    QVariantMap params;
    QString expected;
};

TEST(HttpClientQuery, EncodesKeysAndValuesOfTheQuery)
{
    const QList<QueryCase> cases = {
        {"sorted keys", {{"b", "2"}, {"a", "1"}, {"qvs_c", "3"}}, "a=1&b=2&qvs_c=3"},
        {"space", {{"q", "a b"}}, "q=a%20b"},
        {"slash and question mark stay", {{"p", "/x?y"}}, "p=/x?y"},
        {"delimiters", {{"v", "a&b=c"}}, "v=a%26b%3Dc"},
        {"plus", {{"v", "1+1"}}, "v=1%2B1"},
        {"percent", {{"v", "100%"}}, "v=100%25"},
        {"reserved", {{"v", "!*'();:@$,[]#"}}, "v=%21%2A%27%28%29%3B%3A%40%24%2C%5B%5D%23"},
        {"unreserved stay", {{"v", "Az09-._~"}}, "v=Az09-._~"},
        {"right single quote", {{"v", QString::fromUtf8("it’s")}}, "v=it%E2%80%99s"},
        {"chinese", {{"v", QString::fromUtf8("中文")}}, "v=%E4%B8%AD%E6%96%87"},
        {"pre-escaped value escaped once more", {{"v", "%E4%B8%AD"}}, "v=%25E4%25B8%25AD"},
        {"key encoded too", {{"k y", "v"}}, "k%20y=v"},
        {"empty value", {{"e", ""}}, "e="},
        {"numbers",
         {{"i", 42}, {"n", -7}, {"l", qlonglong(1234567890123)}, {"d", 2.5}, {"w", 3.0},
          {"b", true}, {"z", false}, {"u", 4u}},
         "b=1&d=2.5&i=42&l=1234567890123&n=-7&u=4&w=3&z=0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HttpClient::queryString(c.params), c.expected) << c.name;
}

TEST(HttpClientQuery, AppendsAfterQuestionMarkOrAmpersand)
{
    const QVariantMap p{{"a", "1"}};
    EXPECT_EQ(HttpClient::urlWithQuery("http://h/p", p), "http://h/p?a=1");
    EXPECT_EQ(HttpClient::urlWithQuery("http://h/p?wait_reply=1", p), "http://h/p?wait_reply=1&a=1");
    EXPECT_EQ(HttpClient::urlWithQuery("http://h/p?", p), "http://h/p?a=1");
    EXPECT_EQ(HttpClient::urlWithQuery("http://h/p#top", p), "http://h/p?a=1#top");
    EXPECT_EQ(HttpClient::urlWithQuery("http://h/p?x=1", {}), "http://h/p?x=1");
}

TEST(HttpClientQuery, DisplayUrlDropsQueryFragmentAndUserInfo)
{
    EXPECT_EQ(HttpClient::displayUrl("http://u:pw@h:8098/a/b.php?qvs_token=secret#f"), "http://h:8098/a/b.php");
    EXPECT_EQ(HttpClient::displayUrl("not a url?token=secret"), "not a url");
}

TEST_F(HttpClientServerTest, ServerReceivesTheQueryByteForByte)
{
    server.route("/n1_a.php", Response::json("{}"));
    const QVariantMap params{
        {"qvs_search_key", "%E4%B8%AD"}, {"qvs_text", QString::fromUtf8("a b+c&d=e/f?g’中#%")},
        {"qvs_reserved", "!*'();:@$,[]|{}^`\\\"<>"},
        {"qvs_page_index", 3}, {"qvs_user_id", "test"}, {"qvs_token", ""}};
    HttpClient client;
    Outcome out;
    send(client, url("/n1_a.php?wait_reply=1"), params, out);
    ASSERT_TRUE(finish(out));
    EXPECT_EQ(out.successes, 1);
    ASSERT_EQ(server.requestCount(), 1);
    const auto req = server.requests().first();
    EXPECT_EQ(req.path, "/n1_a.php");
    EXPECT_EQ(req.rawQuery, "wait_reply=1&" + HttpClient::queryString(params).toLatin1());
    EXPECT_TRUE(req.rawQuery.contains("%2B"));
    EXPECT_TRUE(req.rawQuery.contains("%25E4%25B8%25AD"));

    // Decoded, the server sees every value as it was given, in key order.
    QStringList keys;
    for (const auto& [k, v] : req.query)
        keys << k;
    EXPECT_EQ(keys, (QStringList{"wait_reply", "qvs_page_index", "qvs_reserved", "qvs_search_key", "qvs_text",
                                 "qvs_token", "qvs_user_id"}));
    EXPECT_EQ(req.queryValue("qvs_reserved"), "!*'();:@$,[]|{}^`\\\"<>");
    EXPECT_EQ(req.queryValue("qvs_text"), QString::fromUtf8("a b+c&d=e/f?g’中#%"));
    EXPECT_EQ(req.queryValue("qvs_search_key"), "%E4%B8%AD");
    EXPECT_EQ(req.queryValue("qvs_page_index"), "3");
    EXPECT_TRUE(req.hasQueryKey("qvs_token"));
}

// ---- decoders ----

struct DecodeCase {
    ResponseDecoder decoder;
    QByteArray contentType;
    QByteArray body;
    bool ok;
    NetError::Code code = NetError::Transport; // when not ok
};

TEST_F(HttpClientServerTest, DecodersAcceptTheirContentTypesOnly)
{
    server.setHandler([](const TestHttpServer::Request& r) {
        Response res;
        res.contentType = r.queryValue("ct").toUtf8();
        res.body = r.queryValue("body").toUtf8();
        return res;
    });
    using D = ResponseDecoder;
    const QList<DecodeCase> cases = {
        {D::Json, "application/json", R"({"a":1})", true},
        {D::Json, "text/json", R"({"a":1})", true},
        {D::Json, "text/javascript", R"({"a":1})", true},
        {D::Json, "text/html", R"({"a":1})", true},
        {D::Json, "application/json; charset=utf-8", R"({"a":1})", true},
        {D::Json, "Text/HTML;charset=UTF-8", R"({"a":1})", true},
        {D::Json, "text/plain", R"({"a":1})", false, NetError::BadContentType},
        {D::Json, "text/xml", R"({"a":1})", false, NetError::BadContentType},
        {D::Json, "application/json", "<html>not json</html>", false, NetError::BadBody},
        {D::Json, "application/json", "42", false, NetError::BadBody},
        {D::Xml, "text/xml", "<qv_tv_ac/>", true},
        {D::Xml, "application/xml; charset=utf-8", "<qv_tv_ac/>", true},
        {D::Xml, "application/json", "<qv_tv_ac/>", false, NetError::BadContentType},
        {D::Xml, "text/html", "<qv_tv_ac/>", false, NetError::BadContentType},
        {D::Xml, "", "", false, NetError::BadContentType}, // XML needs its type, even without a body
        {D::Raw, "video/mp2t", "raw bytes", true},
        {D::Raw, "", "raw bytes", true},
        {D::Raw, "", "", true},
    };
    for (const auto& c : cases) {
        const QString label = QString::fromLatin1(c.contentType) + " / " + QString::fromUtf8(c.body);
        HttpClient client(c.decoder);
        Outcome out;
        send(client, url("/decode"), {{"ct", QString::fromLatin1(c.contentType)}, {"body", QString::fromUtf8(c.body)}}, out);
        ASSERT_TRUE(finish(out)) << qPrintable(label);
        EXPECT_EQ(out.successes + out.failures, 1) << qPrintable(label);
        ASSERT_EQ(out.successes == 1, c.ok) << qPrintable(label) << " " << qPrintable(out.error.description);
        if (!c.ok) {
            EXPECT_EQ(out.error.code, c.code) << qPrintable(label);
            continue;
        }
        if (c.decoder == D::Json)
            EXPECT_EQ(out.value.toMap().value("a"), QVariant(qlonglong(1))) << qPrintable(label);
        else
            EXPECT_EQ(out.value, QVariant(c.body)) << qPrintable(label);
    }
}

TEST_F(HttpClientServerTest, JsonValuesBecomeVariantTrees)
{
    server.route("/small", Response::json(R"({"n":null,"i":5,"s":"中","l":[1,2.5],"o":{"k":true}})"));
    // Large enough to be decoded off the main thread.
    QByteArray big = "[";
    for (int i = 0; i < 20000; ++i)
        big += (i ? "," : "") + QByteArray::number(i);
    big += "]";
    server.route("/big", Response::json(big));
    server.route("/bom", Response::json("\xEF\xBB\xBF{\"a\":1}"));

    HttpClient client;
    Outcome small, large, bom;
    send(client, url("/small"), {}, small);
    send(client, url("/big"), {}, large);
    send(client, url("/bom"), {}, bom);
    ASSERT_TRUE(finish(small));
    ASSERT_TRUE(finish(large));
    ASSERT_TRUE(finish(bom));

    ASSERT_EQ(small.successes, 1);
    const QVariantMap m = small.value.toMap();
    EXPECT_EQ(m.value("n").metaType().id(), QMetaType::Nullptr);
    EXPECT_EQ(m.value("i").metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(m.value("s"), QString::fromUtf8("中"));
    EXPECT_EQ(m.value("l").toList().value(1).toDouble(), 2.5);
    EXPECT_EQ(m.value("o").toMap().value("k"), true);

    ASSERT_EQ(large.successes, 1);
    EXPECT_EQ(large.value.toList().size(), 20000);
    EXPECT_EQ(large.value.toList().last().toLongLong(), 19999);

    EXPECT_EQ(bom.successes, 1);
    EXPECT_EQ(bom.value.toMap().value("a").toInt(), 1);
}

TEST_F(HttpClientServerTest, EmptyBodyIsSuccessWithNil)
{
    server.route("/empty", Response::json(""));
    Response noType = Response::withStatus(204);
    noType.contentType.clear();
    server.route("/none", noType);
    server.route("/blank", Response::json("\n"));
    HttpClient client;
    for (const char* path : {"/empty", "/none", "/blank"}) {
        Outcome out;
        send(client, url(path), {}, out);
        ASSERT_TRUE(finish(out)) << path;
        EXPECT_EQ(out.successes, 1) << path;
        EXPECT_EQ(out.failures, 0) << path;
        EXPECT_FALSE(out.value.isValid()) << path;
    }
}

TEST_F(HttpClientServerTest, StatusOutside2xxIsBadStatus)
{
    server.setHandler([](const TestHttpServer::Request& r) {
        return Response::json(R"({"a":1})", r.queryValue("status").toInt());
    });
    HttpClient client;
    for (int status : {300, 304, 404, 500, 503}) {
        Outcome out;
        send(client, url("/status"), {{"status", status}, {"qvs_token", "secret"}}, out);
        ASSERT_TRUE(finish(out)) << status;
        ASSERT_EQ(out.failures, 1) << status;
        EXPECT_EQ(out.successes, 0) << status;
        EXPECT_EQ(out.error.code, NetError::BadStatus) << status;
        EXPECT_EQ(out.error.httpStatus, status);
        EXPECT_FALSE(out.error.description.contains("secret")) << qPrintable(out.error.description);
        EXPECT_TRUE(out.error.description.contains("/status")) << qPrintable(out.error.description);
    }
    Outcome ok;
    send(client, url("/status"), {{"status", 299}}, ok);
    ASSERT_TRUE(finish(ok));
    EXPECT_EQ(ok.successes, 1);

    // A 1xx is an interim reply: the body after it is no final reply.
    Outcome interim;
    send(client, url("/status"), {{"status", 199}}, interim);
    ASSERT_TRUE(finish(interim));
    EXPECT_EQ(interim.successes, 0);
    EXPECT_EQ(interim.failures, 1);
}

// ---- time-outs, cancel, transport ----

TEST_F(HttpClientServerTest, TimesOutPerRequestAndPerClient)
{
    Response silent;
    silent.silent = true;
    server.route("/silent", silent);
    HttpClient client;
    EXPECT_EQ(client.timeoutInterval(), HttpClient::DefaultTimeoutSeconds);
    EXPECT_EQ(HttpClient::DefaultTimeoutSeconds, 60.0);

    Outcome perRequest;
    auto op = send(client, url("/silent"), {{"qvs_token", "secret"}}, perRequest, 0.2);
    ASSERT_TRUE(finish(perRequest));
    EXPECT_EQ(perRequest.failures, 1);
    EXPECT_EQ(perRequest.successes, 0);
    EXPECT_EQ(perRequest.error.code, NetError::TimedOut);
    EXPECT_FALSE(perRequest.error.description.contains("secret"));
    EXPECT_TRUE(op->isFinished());
    EXPECT_FALSE(op->isCancelled());

    client.setTimeoutInterval(0.2);
    Outcome perClient;
    send(client, url("/silent"), {}, perClient);
    ASSERT_TRUE(finish(perClient));
    EXPECT_EQ(perClient.error.code, NetError::TimedOut);
}

TEST_F(HttpClientServerTest, DelayedAnswerWithinTheTimeOutSucceeds)
{
    Response late = Response::json(R"({"a":1})");
    late.delayMs = 150;
    server.route("/late", late);
    HttpClient client;
    Outcome out;
    send(client, url("/late"), {}, out, 5);
    ASSERT_TRUE(finish(out));
    EXPECT_EQ(out.successes, 1);
}

TEST_F(HttpClientServerTest, CancelEndsInOneCancelledFailure)
{
    Response silent;
    silent.silent = true;
    server.route("/silent", silent);
    HttpClient client;
    Outcome out;
    auto op = send(client, url("/silent"), {}, out);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, 5000));
    op->cancel();
    op->cancel();
    EXPECT_EQ(out.failures, 0) << "the failure is queued, not called from cancel()";
    EXPECT_TRUE(op->isCancelled());
    ASSERT_TRUE(finish(out));
    EXPECT_EQ(out.failures, 1);
    EXPECT_EQ(out.successes, 0);
    EXPECT_EQ(out.error.code, NetError::Cancelled);
    EXPECT_TRUE(out.error.isCancelled());
    EXPECT_TRUE(op->isFinished());
}

// Cancels an operation when the first queued call reaches the application
// object: the reply has finished and its outcome is queued, not yet delivered.
class CancelOnFirstQueuedCall : public QObject {
public:
    HttpOperationPtr op;
    std::function<bool()> replySent; // whether the server has answered, when the cancel came
    bool fired = false;
    bool firedAfterTheReply = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!fired && op && watched == qApp && event->type() == QEvent::MetaCall) {
            fired = true;
            firedAfterTheReply = replySent();
            op->cancel();
        }
        return false;
    }
};

TEST_F(HttpClientServerTest, CancelBeforeTheOutcomeIsDeliveredDropsTheSuccess)
{
    server.route("/fast", Response::json(R"({"a":1})"));
    HttpClient client;

    // The reply is on its way: the connection goes with the cancel.
    HostilePeer dribbler({"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n[", " ", 20});
    ASSERT_TRUE(dribbler.listen());
    Outcome inFlight;
    auto op = send(client, dribbler.baseUrl() + "/slow", {}, inFlight);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dribbler.bytesSent() > 100; }, 5000));
    op->cancel();
    ASSERT_TRUE(finish(inFlight));
    EXPECT_EQ(inFlight.successes, 0);
    EXPECT_EQ(inFlight.failures, 1);
    EXPECT_EQ(inFlight.error.code, NetError::Cancelled);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dribbler.closedByClient() == 1; }, 3000));

    // The reply is decoded and its success queued.
    CancelOnFirstQueuedCall filter;
    filter.replySent = [this] { return server.bodyBytesSent() > 0; };
    qApp->installEventFilter(&filter);
    Outcome queued;
    filter.op = send(client, url("/fast"), {}, queued);
    ASSERT_TRUE(finish(queued));
    qApp->removeEventFilter(&filter);
    ASSERT_TRUE(filter.fired);
    EXPECT_TRUE(filter.firedAfterTheReply) << "the cancel came before the reply";
    EXPECT_EQ(queued.successes, 0);
    EXPECT_EQ(queued.failures, 1);
    EXPECT_EQ(queued.error.code, NetError::Cancelled);

    // Cancelling after delivery changes nothing.
    Outcome done;
    auto op2 = send(client, url("/fast"), {}, done);
    ASSERT_TRUE(finish(done));
    op2->cancel();
    QTest::qWait(30);
    EXPECT_EQ(done.successes, 1);
    EXPECT_EQ(done.failures, 0);
    EXPECT_FALSE(op2->isCancelled());
}

TEST_F(HttpClientServerTest, CallbacksNeverRunInsideGet)
{
    server.route("/ok", Response::json("{}"));
    HttpClient client;
    const QStringList urls{url("/ok"), url("/missing"), "not a url", "ftp://127.0.0.1/x",
                           QStringLiteral("http://127.0.0.1:%1/").arg(TestHttpServer::closedPort())};
    for (const QString& u : urls) {
        Outcome out;
        send(client, u, {{"a", 1}}, out);
        ASSERT_TRUE(finish(out)) << qPrintable(u);
        EXPECT_FALSE(out.ranInsideGet) << qPrintable(u);
        EXPECT_EQ(out.successes + out.failures, 1) << qPrintable(u);
    }
}

TEST_F(HttpClientServerTest, TransportFailures)
{
    Response broken = Response::json(QByteArray(4000, 'x'));
    broken.dropAfterBytes = 100;
    server.route("/broken", broken);
    HttpClient client;

    Outcome refused;
    send(client, QStringLiteral("http://127.0.0.1:%1/x").arg(TestHttpServer::closedPort()), {{"qvs_token", "secret"}},
         refused);
    ASSERT_TRUE(finish(refused));
    EXPECT_EQ(refused.error.code, NetError::Transport);
    EXPECT_FALSE(refused.error.description.contains("secret"));

    Outcome cut;
    send(client, url("/broken"), {}, cut);
    ASSERT_TRUE(finish(cut));
    EXPECT_EQ(cut.successes, 0);
    EXPECT_EQ(cut.error.code, NetError::Transport);

    Outcome noUrl;
    send(client, "", {}, noUrl);
    ASSERT_TRUE(finish(noUrl));
    EXPECT_EQ(noUrl.error.code, NetError::NoUrl);
}

TEST_F(HttpClientServerTest, DestroyingTheClientAbandonsRunningRequests)
{
    Response silent;
    silent.silent = true;
    server.route("/silent", silent);
    auto* client = new HttpClient;
    Outcome out;
    auto op = send(*client, url("/silent"), {}, out);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, 5000));
    delete client;
    QTest::qWait(50);
    EXPECT_FALSE(out.done());
    EXPECT_TRUE(op->isCancelled());
    op->cancel(); // harmless once the client is gone
    QTest::qWait(20);
    EXPECT_FALSE(out.done());

    // Nor does the failure of a URL that could not be sent, queued before the client went.
    client = new HttpClient;
    Outcome noUrl;
    auto refused = send(*client, "not a url", {}, noUrl);
    delete client;
    QTest::qWait(20);
    EXPECT_FALSE(noUrl.done());
    EXPECT_TRUE(refused->isCancelled());
}

TEST_F(HttpClientServerTest, RawDecoderFetchesServedFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nseg0.ts\n#EXT-X-ENDLIST\n";
    QFile f(dir.filePath("live.m3u8"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(playlist);
    f.close();
    server.serveDirectory("/hls", dir.path());

    HttpClient client(ResponseDecoder::Raw);
    Outcome out, missing;
    send(client, url("/hls/live.m3u8"), {}, out);
    send(client, url("/hls/none.ts"), {}, missing);
    ASSERT_TRUE(finish(out));
    ASSERT_TRUE(finish(missing));
    EXPECT_EQ(out.value.toByteArray(), playlist);
    EXPECT_EQ(missing.error.code, NetError::BadStatus);
    EXPECT_EQ(missing.error.httpStatus, 404);
}

// ---- peers that misbehave (more in HttpHostilePeerTest) ----

// A peer that sends header lines without end is refused at the head's bound,
// and requests to other hosts go on meanwhile.
TEST(HttpClientHostilePeer, EndlessHeaderLinesAreRefusedAndHoldNoOtherHost)
{
    HostilePeer peer({"HTTP/1.1 200 OK\r\n", "X-Filler: " + QByteArray(1000, 'x') + "\r\n", 5});
    ASSERT_TRUE(peer.listen());
    TestHttpServer other;
    ASSERT_TRUE(other.listen());
    other.route("/n1_a.php", TestHttpServer::Response::json(R"({"a":1})"));
    HttpClient client;
    Outcome flooded;
    send(client, peer.baseUrl() + "/n1_a.php", {{"qvs_token", "secret"}}, flooded, 30);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.bytesSent() > 0; }, 5000));
    Outcome meanwhile;
    send(client, other.baseUrl() + "/n1_a.php", {}, meanwhile, 5);
    ASSERT_TRUE(finish(meanwhile, 8000));
    EXPECT_EQ(meanwhile.successes, 1) << qPrintable(meanwhile.error.description);
    EXPECT_FALSE(flooded.done()); // still within its head's bound
    ASSERT_TRUE(finish(flooded, 10000));
    EXPECT_EQ(flooded.error.code, NetError::TooLarge) << qPrintable(flooded.error.description);
    EXPECT_FALSE(flooded.error.description.contains("secret"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.closedByClient() == 1; }, 3000));
    EXPECT_LE(peer.bytesSent(), 64 * 1024 + 2000);
}

TEST(HttpClientHostilePeer, ChunkedReplyEndsAtItsLastChunkWithoutWaitingForTheClose)
{
    HostilePeer peer({"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "4;ext=1\r\n{\"a\"\r\n3\r\n:1}\r\n0\r\nX-Trailer: t\r\n\r\n",
                      {}});
    ASSERT_TRUE(peer.listen());
    HttpClient client;
    Outcome out;
    send(client, peer.baseUrl() + "/x", {}, out, 5);
    ASSERT_TRUE(finish(out));
    ASSERT_EQ(out.successes, 1) << qPrintable(out.error.description);
    EXPECT_EQ(out.value.toMap().value("a").toInt(), 1);
    EXPECT_EQ(peer.closedByClient(), 0); // kept for the next request
}

TEST_F(HttpClientServerTest, RepliesWithinTheBoundPassAndTheBoundCountsTheBody)
{
    server.route("/exact", Response::json("[" + QByteArray(998, ' ') + "]"));
    HttpClient client;
    EXPECT_EQ(client.maximumReplyBytes(), ReplyLimit::Cms);
    client.setMaximumReplyBytes(1000);
    Outcome exact;
    send(client, url("/exact"), {}, exact);
    ASSERT_TRUE(finish(exact));
    EXPECT_EQ(exact.successes, 1) << qPrintable(exact.error.description);

    client.setMaximumReplyBytes(999);
    Outcome over;
    send(client, url("/exact"), {}, over);
    ASSERT_TRUE(finish(over));
    EXPECT_EQ(over.error.code, NetError::TooLarge);
    EXPECT_TRUE(over.error.description.contains("999")) << qPrintable(over.error.description);
}

TEST_F(HttpClientServerTest, RedirectsAreFollowedAndLoopsEnd)
{
    Response moved = Response::withStatus(302);
    moved.extraHeaders = {{"Location", "/new?b=2"}};
    server.route("/old", moved);
    server.route("/new", Response::json(R"({"a":1})"));
    // Each step of the loop has a URL of its own (Qt may send a request again on
    // another connection; that is no further redirect).
    server.setHandler([](const TestHttpServer::Request& r) {
        Response loop = Response::withStatus(301);
        loop.extraHeaders = {{"Location", "/loop?n=" + QByteArray::number(r.queryValue("n").toInt() + 1)}};
        return loop;
    });

    HttpClient client;
    Outcome followed, looped;
    send(client, url("/old"), {{"a", "1"}}, followed);
    send(client, url("/loop"), {{"n", 0}}, looped);
    ASSERT_TRUE(finish(followed));
    ASSERT_TRUE(finish(looped));
    ASSERT_EQ(followed.successes, 1) << qPrintable(followed.error.description);
    EXPECT_EQ(followed.value.toMap().value("a").toInt(), 1);
    EXPECT_EQ(server.requestsForPath("/new").value(0).rawQuery, "b=2");
    EXPECT_EQ(looped.error.code, NetError::Transport);
    QSet<int> steps;
    for (const auto& r : server.requestsForPath("/loop"))
        steps << r.queryValue("n").toInt();
    EXPECT_EQ(steps.size(), 11);
    EXPECT_EQ(*std::max_element(steps.begin(), steps.end()), 10);
}

// ---- connections, compression, proxy, secure redirects ----

namespace wire {

QByteArray jsonReply(const QByteArray& body, const QByteArray& extraHeaders = {})
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\n" + extraHeaders + "\r\n" + body;
}

quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// data in the gzip format: qCompress's zlib stream without its size prefix,
// zlib header and checksum, wrapped in gzip's header and trailer.
QByteArray gzip(const QByteArray& data)
{
    const QByteArray zlib = qCompress(data, 9);
    QByteArray out("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10);
    out += zlib.mid(4 + 2).chopped(4);
    for (quint32 v : {crc32(data), quint32(data.size())})
        for (int i = 0; i < 4; ++i)
            out += char((v >> (8 * i)) & 0xFF);
    return out;
}

// Text that compresses about four to one.
QByteArray noise(int size)
{
    QByteArray out;
    quint32 x = 12345;
    while (out.size() < size) {
        x = x * 1103515245u + 12345u;
        out += char('a' + ((x >> 16) & 3));
    }
    return out;
}

} // namespace wire

TEST(HttpClientConnections, RequestsToOneHostShareOneConnection)
{
    HostilePeer peer({wire::jsonReply(R"({"a":1})"), {}, 0, -1, true});
    ASSERT_TRUE(peer.listen());
    HttpClient client;
    for (int i = 0; i < 3; ++i) {
        Outcome out;
        send(client, peer.baseUrl() + "/n1_a.php", {{"i", i}}, out, 5);
        ASSERT_TRUE(finish(out)) << i;
        EXPECT_EQ(out.successes, 1) << i << ": " << qPrintable(out.error.description);
    }
    // Another client object uses the same connections.
    HttpClient other(ResponseDecoder::Raw);
    Outcome out;
    send(other, peer.baseUrl() + "/logo.png", {}, out, 5);
    ASSERT_TRUE(finish(out));
    EXPECT_EQ(out.successes, 1);
    EXPECT_EQ(peer.requestHeads().size(), 4);
    EXPECT_EQ(peer.connections(), 1);
    EXPECT_EQ(peer.closedByClient(), 0);
}

// A refused status with a short body keeps its connection; one without an
// announced end is closed at once.
TEST(HttpClientConnections, ARefusedStatusWithAShortBodyKeepsItsConnection)
{
    const QByteArray notFound = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9\r\n\r\nnot found";
    HostilePeer peer({notFound, {}, 0, -1, true});
    ASSERT_TRUE(peer.listen());
    HttpClient client;
    for (int i = 0; i < 3; ++i) {
        Outcome out;
        send(client, peer.baseUrl() + "/lookup", {{"i", i}}, out, 5);
        ASSERT_TRUE(finish(out)) << i;
        EXPECT_EQ(out.failures, 1) << i;
        EXPECT_EQ(out.error.code, NetError::BadStatus) << i;
        EXPECT_EQ(out.error.httpStatus, 404) << i;
    }
    EXPECT_EQ(peer.requestHeads().size(), 3);
    EXPECT_EQ(peer.connections(), 1);
    EXPECT_EQ(peer.closedByClient(), 0);
}

// Keeps its connections and holds every request until the test answers it;
// runs on the test's thread. Records the paths in the order they arrived.
class HoldingServer : public QTcpServer {
public:
    QStringList paths;
    int connections = 0;

    // Answers the oldest request not yet answered; false when none waits.
    bool answerOne()
    {
        if (m_waiting.isEmpty())
            return false;
        QPointer<QTcpSocket> socket = m_waiting.takeFirst();
        if (socket)
            socket->write(wire::jsonReply("{}"));
        return true;
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        ++connections;
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            while (buffer->contains("\r\n\r\n")) {
                const QByteArray head = buffer->left(buffer->indexOf("\r\n\r\n"));
                buffer->remove(0, head.size() + 4);
                paths << QString::fromLatin1(head.split(' ').value(1));
                m_waiting << socket;
            }
        });
    }

private:
    QList<QPointer<QTcpSocket>> m_waiting;
};

// Answers what waits until every outcome is in.
bool answerAll(HoldingServer& server, const std::vector<Outcome>& outs)
{
    return QTest::qWaitFor(
        [&] {
            server.answerOne();
            return std::all_of(outs.begin(), outs.end(), [](const Outcome& o) { return o.done(); });
        },
        10000);
}

int pathsLike(const HoldingServer& server, const QString& part)
{
    return int(server.paths.filter(part).size());
}

// The transfer limits of one test.
class LimitsGuard {
public:
    explicit LimitsGuard(const http::Limits& limits) { http::setLimitsForTesting(limits); }
    ~LimitsGuard() { http::setLimitsForTesting(http::Limits{}); }
};

// Two pictures and two requests of an origin run at once, on connections kept
// for the next ones.
TEST(HttpClientConnections, AnOriginRunsAtMostTwoPicturesAndTwoRequests)
{
    HoldingServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    HttpClient pictures(ResponseDecoder::Raw);
    pictures.setRequestKind(RequestKind::Picture);
    HttpClient cms;
    std::vector<Outcome> outs(14);
    for (int i = 0; i < 10; ++i)
        send(pictures, server.baseUrl() + QStringLiteral("/logo%1.png").arg(i), {}, outs[i], 10);
    for (int i = 0; i < 4; ++i)
        send(cms, server.baseUrl() + QStringLiteral("/n%1.php").arg(i), {}, outs[10 + i], 10);
    // Both requests came after every picture was asked for: a third picture would be there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pathsLike(server, ".php") == 2; }, 5000))
        << qPrintable(server.paths.join(' '));
    EXPECT_EQ(pathsLike(server, ".png"), 2);
    EXPECT_EQ(server.connections, 4);

    ASSERT_TRUE(answerAll(server, outs));
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(outs[i].successes, 1) << i << ": " << qPrintable(outs[i].error.description);
    EXPECT_EQ(server.paths.size(), 14);
    EXPECT_EQ(server.connections, 4);
}

// Pictures that never answer hold their places, not the CMS's.
TEST(HttpClientConnections, ACmsRequestNeverWaitsBehindPictures)
{
    HoldingServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    HttpClient pictures(ResponseDecoder::Raw);
    pictures.setRequestKind(RequestKind::Picture);
    HttpClient cms;
    std::vector<Outcome> outs(6);
    for (int i = 0; i < 4; ++i)
        send(pictures, server.baseUrl() + QStringLiteral("/p%1.png").arg(i), {}, outs[i], 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.paths.size() == 2; }, 5000));
    send(cms, server.baseUrl() + "/n1_a.php", {}, outs[4], 10);
    send(pictures, server.baseUrl() + "/p4.png", {}, outs[5], 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.paths.size() == 3; }, 5000));
    EXPECT_EQ(server.paths.value(2), "/n1_a.php") << qPrintable(server.paths.join(' '));

    ASSERT_TRUE(answerAll(server, outs));
    for (const Outcome& out : outs)
        EXPECT_EQ(out.successes, 1) << qPrintable(out.error.description);
    EXPECT_EQ(server.paths, QStringList({"/p0.png", "/p1.png", "/n1_a.php", "/p2.png", "/p3.png", "/p4.png"}));
}

// Over all origins a bounded number of transfers run, pictures fewer: silent
// picture origins leave room for the CMS, and a waiting request is admitted
// before a waiting picture.
TEST(HttpClientConnections, TransfersOfAllOriginsAreBoundedAndRequestsGoFirst)
{
    const LimitsGuard limits({2, 3, 2});
    std::vector<std::unique_ptr<HoldingServer>> silent;
    for (int i = 0; i < 4; ++i) {
        silent.push_back(std::make_unique<HoldingServer>());
        ASSERT_TRUE(silent.back()->listen(QHostAddress::LocalHost));
    }
    HoldingServer cmsServer;
    ASSERT_TRUE(cmsServer.listen(QHostAddress::LocalHost));
    auto picturesAsked = [&] {
        int n = 0;
        for (const auto& s : silent)
            n += int(s->paths.size());
        return n;
    };
    HttpClient pictures(ResponseDecoder::Raw);
    pictures.setRequestKind(RequestKind::Picture);
    HttpClient cms;
    std::vector<Outcome> outs(6);
    for (int i = 0; i < 4; ++i)
        send(pictures, silent[i]->baseUrl() + "/logo.png", {}, outs[i], 10);
    send(cms, cmsServer.baseUrl() + "/a.php", {}, outs[4], 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cmsServer.paths.size() == 1; }, 5000));
    EXPECT_EQ(picturesAsked(), 2);

    // All three places taken; the request asked after the waiting pictures goes first.
    send(cms, cmsServer.baseUrl() + "/b.php", {}, outs[5], 10);
    int answered = -1;
    for (int i = 0; i < 4 && answered < 0; ++i)
        if (silent[i]->answerOne())
            answered = i;
    ASSERT_GE(answered, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outs[answered].done(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cmsServer.paths.size() == 2; }, 5000));
    EXPECT_EQ(picturesAsked(), 2);

    // Answering the CMS frees its place for the next picture.
    ASSERT_TRUE(cmsServer.answerOne());
    ASSERT_TRUE(QTest::qWaitFor([&] { return picturesAsked() == 3; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            cmsServer.answerOne();
            for (auto& s : silent)
                s->answerOne();
            return std::all_of(outs.begin(), outs.end(), [](const Outcome& o) { return o.done(); });
        },
        10000));
    for (const Outcome& out : outs)
        EXPECT_EQ(out.successes, 1) << qPrintable(out.error.description);
}

// A redirected transfer waits for a place at its target's origin and gives its
// first origin's back.
TEST(HttpClientConnections, ARedirectToAnotherOriginMovesTheTransfersPlace)
{
    HoldingServer target;
    ASSERT_TRUE(target.listen(QHostAddress::LocalHost));
    std::vector<std::unique_ptr<TestHttpServer>> origins;
    for (int i = 0; i < 2; ++i) {
        origins.push_back(std::make_unique<TestHttpServer>());
        ASSERT_TRUE(origins.back()->listen());
        origins.back()->setHandler([base = target.baseUrl()](const TestHttpServer::Request& r) {
            Response moved = Response::withStatus(302);
            moved.extraHeaders = {{"Location", (base + r.path).toUtf8()}};
            return moved;
        });
    }
    Response own = Response::json("{}");
    own.contentType = "image/png";
    origins[0]->route("/own.png", own);
    HttpClient pictures(ResponseDecoder::Raw);
    pictures.setRequestKind(RequestKind::Picture);
    HttpClient cms;
    std::vector<Outcome> outs(5);
    send(pictures, origins[0]->baseUrl() + "/a.png", {}, outs[0], 10);
    send(pictures, origins[0]->baseUrl() + "/b.png", {}, outs[1], 10);
    send(pictures, origins[1]->baseUrl() + "/c.png", {}, outs[2], 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.paths.size() == 2; }, 5000));
    // The first origin's places are free while both of its pictures wait at the target.
    send(pictures, origins[0]->baseUrl() + "/own.png", {}, outs[3], 10);
    ASSERT_TRUE(finish(outs[3]));
    EXPECT_EQ(outs[3].successes, 1) << qPrintable(outs[3].error.description);
    // The request came after the third picture had been redirected: a third there would be seen.
    send(cms, target.baseUrl() + "/n1_a.php", {}, outs[4], 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pathsLike(target, ".php") == 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return origins[1]->requestCount() == 1; }, 5000));
    EXPECT_EQ(pathsLike(target, ".png"), 2);

    ASSERT_TRUE(answerAll(target, outs));
    for (const Outcome& out : outs)
        EXPECT_EQ(out.successes, 1) << qPrintable(out.error.description);
    EXPECT_EQ(pathsLike(target, ".png"), 3);
}

// A socket that cannot be opened says so; so does a transfer libcurl cannot
// start, which gives its place back.
TEST(HttpClientConnections, TransfersThatCannotStartSayWhyAndKeepNoPlace)
{
    TestHttpServer server;
    ASSERT_TRUE(server.listen());
    server.route("/n1_a.php", Response::json(R"({"a":1})"));
    HttpClient client;
    Outcome first;
    send(client, server.baseUrl() + "/n1_a.php", {}, first, 10);
    ASSERT_TRUE(finish(first));
    ASSERT_EQ(first.successes, 1) << qPrintable(first.error.description);

    http::failTransferStartsForTesting(2);
    std::vector<Outcome> unstarted(2);
    for (Outcome& out : unstarted)
        send(client, server.baseUrl() + "/n1_a.php", {}, out, 10);
    for (Outcome& out : unstarted) {
        ASSERT_TRUE(finish(out));
        EXPECT_EQ(out.error.code, NetError::Transport);
        EXPECT_TRUE(out.error.description.contains("could not be started")) << qPrintable(out.error.description);
    }
    Outcome after;
    send(client, server.baseUrl() + "/n1_a.php", {}, after, 10);
    ASSERT_TRUE(finish(after));
    EXPECT_EQ(after.successes, 1) << qPrintable(after.error.description);

    // No descriptor left: the lowest free one is the bound.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    rlimit none = old;
    none.rlim_cur = rlim_t(lowest);
    Outcome noSocket;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    send(client, server.baseUrl() + "/n1_a.php", {}, noSocket, 10);
    const bool ended = QTest::qWaitFor([&] { return noSocket.done(); }, 5000);
    ::setrlimit(RLIMIT_NOFILE, &old);
    ASSERT_TRUE(ended);
    EXPECT_EQ(noSocket.error.code, NetError::Transport);
    EXPECT_TRUE(noSocket.error.description.contains("too many open files")) << qPrintable(noSocket.error.description);
    EXPECT_FALSE(noSocket.error.description.contains("refused")) << qPrintable(noSocket.error.description);
}

TEST(HttpTransferErrors, LibcurlResultsAreReadAsWhatTheyMean)
{
    struct Case {
        const char* name;
        int curlCode;
        int osError;
        NetError::Code code;
        const char* text;
    };
    const QList<Case> cases = {
        {"a head line over libcurl's bound, before 8.6", CURLE_OUT_OF_MEMORY, 0, NetError::TooLarge, "too large"},
        {"a head line over libcurl's bound, 8.6 and later", 100, 0, NetError::TooLarge, "too large"},
        {"no handle", CURLE_FAILED_INIT, 0, NetError::Transport, "could not be started"},
        {"refused", CURLE_COULDNT_CONNECT, 0, NetError::Transport, "refused"},
        {"out of descriptors", CURLE_COULDNT_CONNECT, EMFILE, NetError::Transport, "too many open files"},
        {"out of the system's descriptors", CURLE_COULDNT_CONNECT, ENFILE, NetError::Transport, "too many open files"},
    };
    for (const Case& c : cases) {
        const NetError e = http::transferError(c.curlCode, c.osError);
        EXPECT_EQ(e.code, c.code) << c.name;
        EXPECT_TRUE(e.description.contains(c.text)) << c.name << ": " << qPrintable(e.description);
    }
}

TEST(HttpClientConnections, ARequestToOneHostTooManyDoesNotWaitForAnother)
{
    // Eight hosts with two requests running each take all the managers.
    std::vector<std::unique_ptr<HoldingServer>> servers;
    for (int i = 0; i < 9; ++i) {
        servers.push_back(std::make_unique<HoldingServer>());
        ASSERT_TRUE(servers.back()->listen(QHostAddress::LocalHost));
    }
    HttpClient client(ResponseDecoder::Raw);
    std::vector<Outcome> outs(17);
    for (int i = 0; i < 16; ++i)
        send(client, servers[i / 2]->baseUrl() + "/busy", {}, outs[i], 10);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(servers.begin(), servers.end() - 1, [](auto& s) { return s->paths.size() == 2; }); },
        5000));
    send(client, servers[8]->baseUrl() + "/ninth", {}, outs[16], 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return servers[8]->paths.size() == 1; }, 5000));
    servers[8]->answerOne();
    ASSERT_TRUE(finish(outs[16]));
    EXPECT_EQ(outs[16].successes, 1) << qPrintable(outs[16].error.description);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (auto& server : servers)
                server->answerOne();
            return std::all_of(outs.begin(), outs.end(), [](const Outcome& o) { return o.done(); });
        },
        10000));
}

TEST(HttpClientConnections, AWaitingRequestKeepsItsDeadlineAndCancels)
{
    HoldingServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    HttpClient client(ResponseDecoder::Raw);
    std::vector<Outcome> outs(4);
    send(client, server.baseUrl() + "/a", {}, outs[0], 10);
    send(client, server.baseUrl() + "/b", {}, outs[1], 10);
    // Behind the two running: its deadline counts while it waits.
    send(client, server.baseUrl() + "/late", {}, outs[2], 0.3);
    auto cancelled = send(client, server.baseUrl() + "/cancelled", {}, outs[3], 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.paths.size() >= 2; }, 5000));
    cancelled->cancel();
    ASSERT_TRUE(finish(outs[2]));
    EXPECT_EQ(outs[2].error.code, NetError::TimedOut) << qPrintable(outs[2].error.description);
    EXPECT_EQ(outs[3].error.code, NetError::Cancelled);

    ASSERT_TRUE(answerAll(server, outs));
    EXPECT_EQ(outs[0].successes + outs[1].successes, 2);
    EXPECT_EQ(server.paths, QStringList({"/a", "/b"}));
}

TEST(HttpClientConnections, CompressedRepliesAreInflatedAndBoundedInflated)
{
    struct Case {
        const char* name;
        QByteArray encoding;
        QByteArray body; // before compression
        qint64 bound;
        bool ok;
    };
    const QByteArray json = R"({"a":")" + QByteArray(50000, 'x') + R"("})";
    const QList<Case> cases = {
        {"gzip", "gzip", json, 64 * 1024, true},
        {"deflate", "deflate", json, 64 * 1024, true},
        {"a gzip bomb", "gzip", "[" + QByteArray(64 << 20, ' ') + "1]", 1 << 20, false},
        {"inflating past the bound at a low ratio", "gzip", "[\"" + wire::noise(400000) + "\"]", 200000, false},
    };
    for (const auto& c : cases) {
        const QByteArray body = c.encoding == "gzip" ? wire::gzip(c.body) : qCompress(c.body, 9).mid(4);
        ASSERT_LT(body.size(), c.bound) << c.name;
        HostilePeer peer({wire::jsonReply(body, "Content-Encoding: " + c.encoding + "\r\n"), {}});
        ASSERT_TRUE(peer.listen());
        HttpClient client;
        client.setMaximumReplyBytes(c.bound);
        Outcome out;
        send(client, peer.baseUrl() + "/x", {}, out, 10);
        ASSERT_TRUE(finish(out, 10000)) << c.name;
        ASSERT_EQ(peer.requestHeads().size(), 1) << c.name;
        const QByteArray head = peer.requestHeads().first().toLower();
        EXPECT_TRUE(head.contains("\r\naccept-encoding: ") && head.contains("gzip")) << c.name;
        if (c.ok) {
            EXPECT_EQ(out.successes, 1) << c.name << ": " << qPrintable(out.error.description);
            EXPECT_EQ(out.value.toMap().value("a").toByteArray().size(), 50000) << c.name;
        } else {
            EXPECT_EQ(out.error.code, NetError::TooLarge) << c.name << ": " << qPrintable(out.error.description);
            EXPECT_TRUE(out.error.description.endsWith(QStringLiteral("reply larger than %1 bytes").arg(c.bound)))
                << qPrintable(out.error.description);
        }
    }
}

// Restores an environment variable when it goes.
class EnvGuard {
public:
    EnvGuard(const char* name, const QByteArray& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)),
                                                           m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

TEST(HttpClientConnections, TheProxyOfTheEnvironmentIsUsed)
{
    HostilePeer proxy({wire::jsonReply(R"({"a":1})"), {}, 0, -1, true});
    ASSERT_TRUE(proxy.listen());
    TestHttpServer direct;
    ASSERT_TRUE(direct.listen());
    direct.route("/n1_a.php", TestHttpServer::Response::json(R"({"a":2})"));
    EnvGuard httpProxy("http_proxy", proxy.baseUrl().toUtf8());
    EnvGuard noProxy("no_proxy", "");

    // Only the proxy sees the name: the client never looks it up itself.
    HttpClient client;
    Outcome viaProxy;
    send(client, "http://vexo-cms.invalid:8098/n1_a.php", {{"qvs_text", "a b"}}, viaProxy, 5);
    ASSERT_TRUE(finish(viaProxy));
    EXPECT_EQ(viaProxy.successes, 1) << qPrintable(viaProxy.error.description);
    ASSERT_EQ(proxy.requestHeads().size(), 1);
    EXPECT_TRUE(proxy.requestHeads().first().startsWith(
        "GET http://vexo-cms.invalid:8098/n1_a.php?qvs_text=a%20b HTTP/1.1\r\n"))
        << proxy.requestHeads().first().constData();

    // Loopback addresses are asked directly.
    Outcome local;
    send(client, direct.baseUrl() + "/n1_a.php", {}, local, 5);
    ASSERT_TRUE(finish(local));
    EXPECT_EQ(local.value.toMap().value("a").toInt(), 2) << qPrintable(local.error.description);
    EXPECT_EQ(proxy.requestHeads().size(), 1);
}

namespace tls {

// A certificate for 127.0.0.1 (valid 2000 to 2125) and its key, for the test's own server.
const char* const Certificate = R"(-----BEGIN CERTIFICATE-----
MIIBWzCCAQKgAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w
LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjEyNTEyMzEwMDAwMDBaMBQxEjAQBgNVBAMM
CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABBDiOeg0mi2podWj
/9Y0v4jSjbPFwz+3M/5r4EFKUnfal+gY5JHcijFJFe7FnN8U6iaCHnmhk/6ADjJh
/VSK69+jQzBBMA8GA1UdEQQIMAaHBH8AAAEwDwYDVR0TAQH/BAUwAwEB/zAdBgNV
HQ4EFgQUBKrPxZvbRLsfP73tzHeJsl5QO1cwCgYIKoZIzj0EAwIDRwAwRAIgBUs6
97Si6ct2dJl6Swyi7JcBJW1rcxhzNDni1kGewWECIFE9FXpUkRPPxFj3bAvf9J87
GS84JjmTVs1f7UdJ+iHc
-----END CERTIFICATE-----
)";
const char* const Key = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg9uF78oNyp3jERwJS
gLKUOSWxTjY7m+6gM31EwcUfhdShRANCAAQQ4jnoNJotqaHVo//WNL+I0o2zxcM/
tzP+a+BBSlJ32pfoGOSR3IoxSRXuxZzfFOomgh55oZP+gA4yYf1Uiuvf
-----END PRIVATE KEY-----
)";

// Answers every request on 127.0.0.1 over TLS with one canned reply. Runs on
// the test's thread (the client's transfers run on a thread of their own).
class Server : public QTcpServer {
public:
    QByteArray reply;
    int requests = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(QSslCertificate(Certificate));
        socket->setPrivateKey(QSslKey(QByteArray(Key), QSsl::Ec));
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            while (buffer->contains("\r\n\r\n")) {
                buffer->remove(0, buffer->indexOf("\r\n\r\n") + 4);
                ++requests;
                socket->write(reply);
            }
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        socket->startServerEncryption();
    }
};

} // namespace tls

TEST(HttpClientConnections, AnUntrustedCertificateFailsAndHttpsNeverRedirectsToHttp)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    TestHttpServer plain;
    ASSERT_TRUE(plain.listen());
    plain.route("/plain", TestHttpServer::Response::json(R"({"a":1})"));
    tls::Server secure;
    ASSERT_TRUE(secure.listen(QHostAddress::LocalHost));
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(secure.serverPort());

    // A certificate nothing vouches for fails.
    {
        HttpClient client;
        secure.reply = wire::jsonReply(R"({"a":1})");
        Outcome untrusted;
        send(client, base + "/ok", {}, untrusted, 10);
        ASSERT_TRUE(finish(untrusted, 10000));
        EXPECT_EQ(untrusted.error.code, NetError::Transport);
        EXPECT_TRUE(untrusted.error.description.contains("secure connection failed"))
            << qPrintable(untrusted.error.description);
        EXPECT_EQ(secure.requests, 0);
    }

    // The client trusts the test's certificate for the rest of this test only.
    http::setTrustedCertificatesForTesting(tls::Certificate);
    struct Restore {
        ~Restore() { http::setTrustedCertificatesForTesting({}); }
    } restore;

    HttpClient client;
    secure.reply = wire::jsonReply(R"({"a":1})");
    Outcome direct;
    send(client, base + "/ok", {}, direct, 10);
    ASSERT_TRUE(finish(direct, 10000));
    ASSERT_EQ(direct.successes, 1) << "TLS itself fails: " << qPrintable(direct.error.description);

    secure.reply = "HTTP/1.1 302 Found\r\nLocation: " + plain.baseUrl().toUtf8() + "/plain\r\nContent-Length: 0\r\n\r\n";
    Outcome downgraded;
    send(client, base + "/moved", {}, downgraded, 10);
    ASSERT_TRUE(finish(downgraded, 10000));
    EXPECT_EQ(downgraded.successes, 0);
    EXPECT_EQ(downgraded.error.code, NetError::Transport);
    EXPECT_TRUE(downgraded.error.description.contains("bad redirect")) << qPrintable(downgraded.error.description);
    EXPECT_EQ(secure.requests, 2);
    EXPECT_EQ(plain.requestCount(), 0);
}

} // namespace
