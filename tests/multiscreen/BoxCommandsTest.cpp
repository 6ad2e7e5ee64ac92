/*
 * Tests BoxCommands, which sends HTTP GET commands to a box at a host:port address and reports
 * each result through a callback. A fixture runs a local TestHttpServer, and helpers turn the Qt
 * event loop until a callback fires. The tests check exact paths and query strings, how play-state
 * and play replies are judged, key outcomes including a refused connection, and that unusable
 * input sends nothing yet still calls back later. They also check that no callback comes once
 * BoxCommands is destroyed and that a reply without end is cut off. A last test runs against the
 * demo box process, found through discovery.
 */
#include "multiscreen/API.h"
#include "multiscreen/BoxCommands.h"

#include "DemoBoxProcess.h"
#include "UdpTestSupport.h"
#include "support/HostilePeer.h"
#include "support/TestHttpServer.h"

#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace {

using Response = TestHttpServer::Response;

// Builds a response with any status and content type, for the cases that need a type other than
// what Response::xml gives.
Response reply(int status, const QByteArray& contentType, const QByteArray& body)
{
    Response r;
    r.status = status;
    r.contentType = contentType;
    r.body = body;
    return r;
}

class BoxCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server listens on a free port, and box holds its host:port for every command the
        // fixture sends.
        ASSERT_TRUE(server.listen());
        box = server.hostAndPort();
    }

    // The callback fills an optional, and qWaitFor runs the event loop for up to 10 s until it has
    // a value. On timeout the expectation fails and false is returned, a pattern shared with
    // playState and play.
    bool sendKey(const QString& ctrlIps, const QString& key)
    {
        std::optional<bool> ok;
        commands.requestControlBoxBy(ctrlIps, key, [&](bool r) { ok = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return ok.has_value(); }, 10000));
        return ok.value_or(false);
    }

    PlayStateReply playState()
    {
        std::optional<PlayStateReply> reply;
        commands.requestPlayState(box, [&](const PlayStateReply& r) { reply = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 10000));
        return reply.value_or(PlayStateReply());
    }

    bool play(const PlayVideoOrder& order)
    {
        std::optional<bool> ok;
        commands.playVideo(box, order, [&](bool r) { ok = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return ok.has_value(); }, 10000));
        return ok.value_or(false);
    }

    // Members are destroyed in reverse order, so commands goes before server.
    TestHttpServer server;
    QString box;
    BoxCommands commands;
};

// An order with only video and service ids; the expected queries show that it is sent as
// type=live.
PlayVideoOrder liveOrder()
{
    PlayVideoOrder o;
    o.video_id = QStringLiteral("V1");
    o.service_id = QStringLiteral("S1");
    return o;
}

// A past programme adds day, begin and time_len. currentTime is sent truncated as init_play_pos,
// so 125.9 goes out as 125.
PlayVideoOrder pastOrder(double currentTime)
{
    PlayVideoOrder o = liveOrder();
    o.pastProgramme = true;
    o.day = QStringLiteral("20240105");
    o.begin = QStringLiteral("203000");
    o.time_len = QStringLiteral("3600");
    o.currentTime = currentTime;
    return o;
}

TEST_F(BoxCommandsTest, RequestsCarryTheExactPathsAndQueries)
{
    // Every request gets a minimal XML reply, so each command's callback fires and counts.
    server.setHandler([](const TestHttpServer::Request&) { return Response::xml("<qv_tv_ac/>"); });
    int done = 0;
    const auto count = [&](bool) { ++done; };
    PlayVideoOrder noVideoId = liveOrder();
    noVideoId.video_id.clear();

    // In the expected queries the keys are in alphabetical order. Text is percent-encoded in
    // UTF-8, "&" and "=" included. Of a comma-separated address list only the first address gets a
    // request, and a missing video_id drops the key.
    const struct {
        std::function<void()> send;
        const char* path;
        const char* rawQuery;
    } cases[] = {
        {[&] { commands.requestControlBoxBy(box, BoxKey::Up, count); }, "/api/n32_a/v_key", "key=VK_UP"},
        {[&] { commands.requestControlBoxBy(box + ",10.9.9.9", BoxKey::HomePage, count); },
         "/api/n32_a/v_key", "key=VK_HOMEPAGE"},
        {[&] { commands.requestPlayState(box, [&](const PlayStateReply&) { ++done; }); },
         "/api/n32_b/get_play_state", "wait_reply=1"},
        {[&] { commands.dragVideoBySeekTime(box, 0, count); }, "/api/n32_b/seek", "seek_time=0"},
        {[&] { commands.dragVideoBySeekTime(box, 5423, count); }, "/api/n32_b/seek", "seek_time=5423"},
        {[&] { commands.requestTextInput(box, QStringLiteral("中 a&b=c"), count); }, "/api/n32_a/text_input",
         "text=%E4%B8%AD%20a%26b%3Dc"},
        {[&] { commands.playVideo(box, liveOrder(), count); }, "/api/n32_m/play_video",
         "service_id=S1&type=live&video_id=V1&video_index=0"},
        {[&] { commands.playVideo(box, pastOrder(125.9), count); }, "/api/n32_m/play_video",
         "begin=203000&day=20240105&init_play_pos=125&service_id=S1&time_len=3600&type=voda&video_id=V1&"
         "video_index=0"},
        {[&] { commands.playVideo(box, noVideoId, count); }, "/api/n32_m/play_video",
         "service_id=S1&type=live&video_index=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Clearing the requests and the count before each case lets exactly one request be matched
        // to the command just sent.
        server.clearRequests();
        done = 0;
        c.send();
        ASSERT_TRUE(QTest::qWaitFor([&] { return done == 1; }, 10000));
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_EQ(requests[0].path, c.path);
        EXPECT_EQ(requests[0].rawQuery, c.rawQuery);
    }
}

TEST_F(BoxCommandsTest, PlayStateReplies)
{
    // Wraps arg elements in the qv_tv_ac/arg_list document that play-state replies use.
    const auto args = [](const QByteArray& inner) {
        return "<?xml version=\"1.0\"?><qv_tv_ac><arg_list>" + inner + "</arg_list></qv_tv_ac>";
    };
    // A well-formed reply is Read even when nothing usable is in it: values then stay 0. A list of
    // one arg is not read. Missing or non-numeric values count as 0, the last duplicate wins,
    // "tstv" counts as live, and types compare case by case exactly. A DOCTYPE, text that is not
    // XML or an HTTP 500 gives Failed, and an empty body gives NoBody.
    const struct {
        const char* what;
        Response response;
        PlayStateReply::Outcome outcome;
        qint64 now_pos, time_len;
        bool live;
    } cases[] = {
        {"three values",
         Response::xml(args(R"(<arg name="now_pos" value="120"/><arg name="time_len" value="3600"/>)"
                            R"(<arg name="type" value="vod"/>)")),
         PlayStateReply::Read, 120, 3600, false},
        {"time-shifted counts as live",
         Response::xml(args(R"(<arg name="type" value="tstv"/><arg name="now_pos" value="7"/>)")),
         PlayStateReply::Read, 7, 0, true},
        {"a list of one arg is not read", Response::xml(args(R"(<arg name="now_pos" value="120"/>)")),
         PlayStateReply::Read, 0, 0, false},
        {"missing values count as 0",
         Response::xml(args(R"(<arg name="now_pos"/><arg name="time_len" value="null"/><arg value="9"/>)")),
         PlayStateReply::Read, 0, 0, false},
        {"leading numbers, sign included",
         Response::xml(args(R"(<arg name="now_pos" value="-15s"/><arg name="time_len" value=" 90.5"/>)")),
         PlayStateReply::Read, -15, 90, false},
        {"the last value wins, any live type marks live",
         Response::xml(args(R"(<arg name="now_pos" value="1"/><arg name="now_pos" value="2"/>)"
                            R"(<arg name="type" value="live"/><arg name="type" value="vod"/>)")),
         PlayStateReply::Read, 2, 0, true},
        {"types compare exactly", Response::xml(args(R"(<arg name="type" value="LIVE"/><arg name="x"/>)")),
         PlayStateReply::Read, 0, 0, false},
        {"another document", Response::xml("<other><arg_list/></other>"), PlayStateReply::Read, 0, 0, false},
        {"declares a document type",
         Response::xml("<!DOCTYPE qv_tv_ac>" + args(R"(<arg name="now_pos" value="120"/><arg name="x"/>)")),
         PlayStateReply::Failed, 0, 0, false},
        {"empty body", Response::xml(""), PlayStateReply::NoBody, 0, 0, false},
        {"not XML", Response::xml("now_pos=5"), PlayStateReply::Failed, 0, 0, false},
        {"server error", Response::withStatus(500), PlayStateReply::Failed, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // route replaces the reply for the play-state path before each case.
        server.route(BoxCommands::PlayStatePath, c.response);
        const PlayStateReply r = playState();
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.state.now_pos, c.now_pos);
        EXPECT_EQ(r.state.time_len, c.time_len);
        EXPECT_EQ(r.state.isLive, c.live);
    }
}

// A play is accepted only from a 200 reply under qv_tv_ac with exactly one result element whose
// reason is exactly "OK" and no DOCTYPE. text/plain and Response::xml's type pass, while
// application/xml and octet-stream do not.
TEST_F(BoxCommandsTest, PlayIsAcceptedOnlyOnOK)
{
    const struct {
        const char* what;
        Response response;
        bool accepted;
    } cases[] = {
        {"OK", Response::xml(R"(<qv_tv_ac><result reason="OK"/></qv_tv_ac>)"), true},
        {"OK as plain text", reply(200, "text/plain", R"(<qv_tv_ac><result reason="OK"></result></qv_tv_ac>)"), true},
        {"OK as application/xml", reply(200, "application/xml", R"(<qv_tv_ac><result reason="OK"/></qv_tv_ac>)"), false},
        {"OK as octet stream", reply(200, "application/octet-stream", R"(<qv_tv_ac><result reason="OK"/></qv_tv_ac>)"), false},
        {"lower case", Response::xml(R"(<qv_tv_ac><result reason="ok"/></qv_tv_ac>)"), false},
        {"other reason", Response::xml(R"(<qv_tv_ac><result reason="busy"/></qv_tv_ac>)"), false},
        {"no reason", Response::xml(R"(<qv_tv_ac><result/></qv_tv_ac>)"), false},
        {"two results", Response::xml(R"(<qv_tv_ac><result reason="OK"/><result reason="OK"/></qv_tv_ac>)"),
         false},
        {"result is text", Response::xml(R"(<qv_tv_ac result="OK"/>)"), false},
        {"other root", Response::xml(R"(<reply><result reason="OK"/></reply>)"), false},
        {"declares a document type",
         Response::xml(R"(<?xml version="1.0"?><!DOCTYPE qv_tv_ac><qv_tv_ac><result reason="OK"/></qv_tv_ac>)"),
         false},
        {"empty body", Response::xml(""), false},
        {"not XML", Response::xml("OK"), false},
        {"server error", reply(500, "text/xml", R"(<qv_tv_ac><result reason="OK"/></qv_tv_ac>)"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.route(BoxCommands::PlayPath, c.response);
        EXPECT_EQ(play(liveOrder()), c.accepted);
    }
}

TEST_F(BoxCommandsTest, KeyOutcome)
{
    // For a key, any 200 reply counts as success, an empty text/plain body included; a 404 fails.
    server.route(BoxCommands::KeyPath, reply(200, "text/plain", ""));
    EXPECT_TRUE(sendKey(box, BoxKey::Enter));
    server.route(BoxCommands::KeyPath, Response::withStatus(404));
    EXPECT_FALSE(sendKey(box, BoxKey::Enter));

    // The port is taken by a listener that is then closed, so the connection to it is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString nobody = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    EXPECT_FALSE(sendKey(nobody, BoxKey::Enter));
}

TEST_F(BoxCommandsTest, UnusableAddressOrOrderSendsNothing)
{
    // A host with no port, an address carrying a path and query, an empty address and port 99999
    // are all refused.
    for (const QString& address : {QStringLiteral("box.local"), QStringLiteral("127.0.0.1/x?key=VK_UP#"),
                                   QStringLiteral(""), QStringLiteral("127.0.0.1:99999")}) {
        bool called = false, ok = true;
        const HttpOperationPtr op = commands.requestControlBoxBy(address, BoxKey::Up, [&](bool r) {
            called = true;
            ok = r;
        });
        // No operation is returned for them, and the false result arrives only later through the
        // event loop, never during the call itself.
        EXPECT_EQ(op, nullptr);
        EXPECT_FALSE(called); // never inside the call
        ASSERT_TRUE(QTest::qWaitFor([&] { return called; }, 5000));
        EXPECT_FALSE(ok);
    }
    // An order with no service_id also fails, and no request reaches the server in this whole
    // test.
    PlayVideoOrder noService = liveOrder();
    noService.service_id.clear();
    EXPECT_FALSE(play(noService));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(BoxCommandsTest, NoCallbackOnceTheCommandsAreGone)
{
    // The 200 ms delay keeps every request pending while shortLived is destroyed. The 500 ms wait
    // then gives the replies, and the deferred failure for "bad", time to arrive had they not been
    // dropped.
    Response slow = Response::xml(R"(<qv_tv_ac><result reason="OK"/></qv_tv_ac>)");
    slow.delayMs = 200;
    server.setHandler([slow](const TestHttpServer::Request&) { return slow; });
    int calls = 0;
    {
        BoxCommands shortLived;
        shortLived.requestControlBoxBy(box, BoxKey::Up, [&](bool) { ++calls; });
        shortLived.requestPlayState(box, [&](const PlayStateReply&) { ++calls; });
        shortLived.playVideo(box, liveOrder(), [&](bool) { ++calls; });
        shortLived.requestControlBoxBy(QStringLiteral("bad"), BoxKey::Up, [&](bool) { ++calls; });
    }
    QTest::qWait(500);
    EXPECT_EQ(calls, 0);
}

// The demo box end to end: discovery finds it, and every command reaches it.
TEST(BoxCommandsBound, EndlessReplyIsRefusedAtTheBoxBoundAndItsConnectionClosed)
{
    // The peer sends the given header and padding chunks. Both commands must fail, and the client
    // must close both connections.
    HostilePeer peer({"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n<qv_tv_ac>", QByteArray(4096, ' ')});
    ASSERT_TRUE(peer.listen());
    BoxCommands commands;
    std::optional<bool> keyOk;
    std::optional<PlayStateReply> state;
    commands.requestControlBoxBy(peer.hostAndPort(), BoxKey::Up, [&](bool ok) { keyOk = ok; });
    commands.requestPlayState(peer.hostAndPort(), [&](const PlayStateReply& r) { state = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyOk.has_value() && state.has_value(); }, 10000));
    EXPECT_FALSE(*keyOk);
    EXPECT_EQ(state->outcome, PlayStateReply::Failed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.closedByClient() == 2; }, 3000));
    // Both requests together: socket buffers, far below two replies at the CMS bound.
    EXPECT_LT(peer.bytesSent(), 8 << 20) << peer.bytesSent();
}

TEST(DemoBox, IsFoundAndFollowsTheCommands)
{
    // Fails with a hint when the demo box binary is missing; freePortRun returning 0 means that no
    // discovery port was found.
    ASSERT_TRUE(DemoBoxProcess::isBuilt()) << "build the vexo-demo-box target";
    const quint16 discoveryPort = udptest::freePortRun(2);
    ASSERT_NE(discoveryPort, 0);

    DemoBoxProcess demo;
    ASSERT_TRUE(demo.start(discoveryPort, QStringLiteral("测试盒子"), "02:00:00:00:00:aa")) << demo.output().toStdString();

    QList<MultiObjectPtr> devices;
    DiscoveryConfig config;
    // Discovery listens from the demo box's port, and ownAddress is left null.
    config.basePort = discoveryPort;
    config.ownAddress = QString();
    API api(devices, config);
    api.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return devices.size() == 1; }, 10000));
    const MultiObjectPtr found = devices.first();
    EXPECT_EQ(found->name, QStringLiteral("测试盒子"));
    EXPECT_EQ(found->mac, "02:00:00:00:00:aa");
    // The announced control address must equal the HTTP address that the process printed.
    EXPECT_EQ(found->ctrl_ips(), demo.httpAddress());
    // Unicast and broadcast copies of each announcement refresh the one entry.
    QTest::qWait(300);
    EXPECT_EQ(devices.size(), 1);

    BoxCommands commands;
    const QString address = found->ctrl_ips();
    // waitOk hands a done callback to any send action, waits up to 10 s and returns the result,
    // false on timeout.
    const auto waitOk = [](auto send) {
        std::optional<bool> ok;
        send([&](bool r) { ok = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return ok.has_value(); }, 10000));
        return ok.value_or(false);
    };
    // Reads the play state, expecting Read each time, and returns only the parsed state.
    const auto state = [&] {
        std::optional<PlayStateReply> reply;
        commands.requestPlayState(address, [&](const PlayStateReply& r) { reply = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 10000));
        EXPECT_EQ(reply.value_or(PlayStateReply()).outcome, PlayStateReply::Read);
        return reply.value_or(PlayStateReply()).state;
    };

    EXPECT_TRUE(waitOk([&](auto done) { commands.requestControlBoxBy(address, BoxKey::Up, done); }));
    EXPECT_TRUE(demo.waitForLine("key VK_UP")) << demo.output().toStdString();

    PlayState s = state();
    // These values come from the demo box itself: before any play it reports a non-live item with
    // time_len 3600.
    EXPECT_EQ(s.time_len, 3600);
    EXPECT_FALSE(s.isLive);

    EXPECT_TRUE(waitOk([&](auto done) { commands.dragVideoBySeekTime(address, 1200, done); }));
    EXPECT_TRUE(demo.waitForLine("seek 1200")) << demo.output().toStdString();
    // now_pos is checked with >= because playback may move on between the seek and the read.
    EXPECT_GE(state().now_pos, 1200);

    PlayVideoOrder order = pastOrder(300.7);
    order.time_len = QStringLiteral("1800");
    // The past order starts at 300.7, sent as 300, with time_len 1800, and the state read next
    // must show both.
    EXPECT_TRUE(waitOk([&](auto done) { commands.playVideo(address, order, done); }));
    s = state();
    EXPECT_GE(s.now_pos, 300);
    EXPECT_EQ(s.time_len, 1800);
    EXPECT_FALSE(s.isLive);

    EXPECT_TRUE(waitOk([&](auto done) { commands.playVideo(address, liveOrder(), done); }));
    EXPECT_TRUE(state().isLive);
    EXPECT_TRUE(demo.waitForLine("play live video_id=V1 service_id=S1"));

    // The text goes through the percent-encoding and must come out as UTF-8 in the demo box's
    // printed line.
    EXPECT_TRUE(waitOk([&](auto done) { commands.requestTextInput(address, QStringLiteral("你好"), done); }));
    EXPECT_TRUE(demo.waitForLine(QStringLiteral("text 你好")));
}

} // namespace
