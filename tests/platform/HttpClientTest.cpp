#include "platform/HttpClient.h"
#include "support/HostilePeer.h"
#include "support/TestHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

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
    EXPECT_EQ(keys, (QStringList{"wait_reply", "qvs_page_index", "qvs_search_key", "qvs_text", "qvs_token",
                                 "qvs_user_id"}));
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
    bool fired = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!fired && op && watched == qApp && event->type() == QEvent::MetaCall) {
            fired = true;
            op->cancel();
        }
        return false;
    }
};

TEST_F(HttpClientServerTest, CancelBeforeTheOutcomeIsDeliveredDropsTheSuccess)
{
    Response slow = Response::json(R"({"a":1})");
    slow.delayMs = 100;
    server.route("/slow", slow);
    server.route("/fast", Response::json(R"({"a":1})"));
    HttpClient client;

    // The answer has arrived on the socket but the client has not read it.
    Outcome inFlight;
    auto op = send(client, url("/slow"), {}, inFlight);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, 5000));
    QThread::msleep(300);
    op->cancel();
    ASSERT_TRUE(finish(inFlight));
    EXPECT_EQ(inFlight.successes, 0);
    EXPECT_EQ(inFlight.failures, 1);
    EXPECT_EQ(inFlight.error.code, NetError::Cancelled);

    // The reply is decoded and its success queued.
    CancelOnFirstQueuedCall filter;
    qApp->installEventFilter(&filter);
    Outcome queued;
    filter.op = send(client, url("/fast"), {}, queued);
    ASSERT_TRUE(finish(queued));
    qApp->removeEventFilter(&filter);
    EXPECT_TRUE(filter.fired);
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

// ---- deadlines and size bounds against peers that misbehave ----

namespace hostile {

QByteArray filler(int size) { return QByteArray(size, 'x'); }

struct Case {
    const char* name;
    HostilePeer::Script script;
    double timeout;
    qint64 maxBytes;
    NetError::Code code;
};

} // namespace hostile

TEST(HttpClientHostilePeer, DeadlineAndSizeBoundEndTheRequestAndCloseItsConnection)
{
    const QByteArray jsonHead = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    const QList<hostile::Case> cases = {
        {"a byte of body at a time", {jsonHead + "Content-Length: 100000\r\n\r\n", " ", 20}, 0.4, 1 << 20,
         NetError::TimedOut},
        {"header lines that never end, slowly", {"HTTP/1.1 200 OK\r\n", "X-Filler: a\r\n", 20}, 0.4, 1 << 20,
         NetError::TimedOut},
        {"header lines that never end, fast", {"HTTP/1.1 200 OK\r\n", "X-Filler: " + hostile::filler(1000) + "\r\n"},
         30, 1 << 20, NetError::TooLarge},
        {"a length above the bound", {jsonHead + "Content-Length: 1000000000\r\n\r\n", hostile::filler(65536)}, 30,
         1 << 20, NetError::TooLarge},
        {"a body without end", {jsonHead + "\r\n", hostile::filler(65536)}, 30, 1 << 20, NetError::TooLarge},
        {"chunks without end", {jsonHead + "Transfer-Encoding: chunked\r\n\r\n", "10000\r\n" + hostile::filler(65536) + "\r\n"},
         30, 1 << 20, NetError::TooLarge},
    };
    for (const auto& c : cases) {
        HostilePeer peer(c.script);
        ASSERT_TRUE(peer.listen()) << c.name;
        HttpClient client;
        client.setMaximumReplyBytes(c.maxBytes);
        QElapsedTimer clock;
        clock.start();
        Outcome out;
        send(client, peer.baseUrl() + "/n1_a.php", {{"qvs_token", "secret"}}, out, c.timeout);
        if (!QTest::qWaitFor([&] { return out.done(); }, 10000)) {
            ADD_FAILURE() << c.name << ": no outcome";
            continue;
        }
        const qint64 elapsed = clock.elapsed();
        EXPECT_EQ(out.successes, 0) << c.name;
        EXPECT_EQ(out.error.code, c.code) << c.name << ": " << qPrintable(out.error.description);
        EXPECT_FALSE(out.error.description.contains("secret")) << c.name;
        if (c.code == NetError::TimedOut) {
            EXPECT_GE(elapsed, qint64(c.timeout * 1000) - 50) << c.name;
            EXPECT_LT(elapsed, qint64(c.timeout * 1000) + 1500) << c.name << ": arriving bytes put the deadline off";
        } else {
            EXPECT_LT(elapsed, 5000) << c.name;
        }
        // The connection goes with the request.
        EXPECT_TRUE(QTest::qWaitFor([&] { return peer.closedByClient() == 1; }, 3000)) << c.name;
        const qint64 sentWhenClosed = peer.bytesSent();
        QTest::qWait(100);
        EXPECT_EQ(peer.bytesSent(), sentWhenClosed) << c.name;
        EXPECT_LT(sentWhenClosed, 64 << 20) << c.name;
    }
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.closedByClient() == 1; }, 3000));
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
    Response loop = Response::withStatus(301);
    loop.extraHeaders = {{"Location", "/loop"}};
    server.route("/loop", loop);

    HttpClient client;
    Outcome followed, looped;
    send(client, url("/old"), {{"a", "1"}}, followed);
    send(client, url("/loop"), {}, looped);
    ASSERT_TRUE(finish(followed));
    ASSERT_TRUE(finish(looped));
    ASSERT_EQ(followed.successes, 1) << qPrintable(followed.error.description);
    EXPECT_EQ(followed.value.toMap().value("a").toInt(), 1);
    EXPECT_EQ(server.requestsForPath("/new").value(0).rawQuery, "b=2");
    EXPECT_EQ(looped.error.code, NetError::Transport);
    EXPECT_EQ(server.requestsForPath("/loop").size(), 11);
}

} // namespace
