// The HTTP client against peers that misbehave on purpose: every request ends
// (at its deadline at the latest) with its connection closed, what is kept
// stays bounded, nothing runs on after it, and other origins' requests go on.
#include "platform/HttpClient.h"
#include "support/HostilePeer.h"
#include "support/LogCapture.h"
#include "support/TestHttpServer.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <unistd.h>

namespace {

// Collects how one request ended. Both callbacks count, so a test can check that exactly one of
// them ran once; done() turns true on the first call of either.
struct Outcome {
    int successes = 0;
    int failures = 0;
    QVariant value;
    NetError error;
    bool done() const { return successes + failures > 0; }
};

// The callbacks capture out by reference, so out must outlive the request. The error is kept whole
// so that tests can read its code, status and description.
void send(HttpClient& client, const QString& url, const QVariantMap& params, Outcome& out, double timeout)
{
    client.GET(
        url, params,
        [&out](const HttpOperationPtr&, const QVariant& v) {
            ++out.successes;
            out.value = v;
        },
        [&out](const HttpOperationPtr&, const NetError& e) {
            ++out.failures;
            out.error = e;
        },
        timeout);
}

// CPU time used by the whole process, across all its threads, in milliseconds; for example, 2 s
// and 500,000,000 ns give 2500.
qint64 cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// ---- compressed bodies without end, made by hand ----

// Bits packed as deflate packs them: the first bit into the lowest bit of a byte.
class BitWriter {
public:
    // Writes count bits of value starting at bit 0, the order deflate uses for header fields and
    // extra bits.
    void bits(quint32 value, int count) // the value's lowest bit first
    {
        for (int i = 0; i < count; ++i)
            bit((value >> i) & 1);
    }
    // Writes count bits of code from the top one down, the order deflate uses for Huffman codes.
    void code(quint32 code, int count) // a Huffman code, its highest bit first
    {
        for (int i = count - 1; i >= 0; --i)
            bit((code >> i) & 1);
    }
    QByteArray bytes;

private:
    // Starts a new zero byte when the previous one is full, then ORs b in at the next free
    // position; m_used wraps 0..7.
    void bit(int b)
    {
        if (m_used == 0)
            bytes.append('\0');
        bytes.back() = char(quint8(bytes.back()) | (b << m_used));
        m_used = (m_used + 1) % 8;
    }
    int m_used = 0;
};

// A deflate stream that never ends: one space, then "258 more like the last"
// over and over in a block with fixed codes. Returns its start; unit follows it
// again and again, each 13 bytes inflating to 2064.
QByteArray deflateWithoutEnd(QByteArray* unit)
{
    // The header takes 3 bits and the literal takes 8. Each length/distance pair takes 8 + 5 = 13
    // bits, so 8 pairs fill exactly 104 bits, which is 13 bytes.
    BitWriter w;
    w.bits(0, 1);        // not the last block
    w.bits(1, 2);        // fixed codes
    // Fixed-code literals 0..143 are 8 bits long, starting at 0x30.
    w.code(0x30 + ' ', 8); // the literal
    // 32 pairs make 427 bits, about 54 bytes, enough to cut the first 26 bytes cleanly. Byte 13
    // starts 2 bits into the 8th pair, since 104 - 11 = 93 = 7 * 13 + 2. Every later 13-byte
    // stretch therefore holds the same bits, covering 8 pairs, which is 8 * 258 = 2064 output
    // bytes.
    for (int i = 0; i < 8 * 4; ++i) {
        // Fixed codes 280..287 are 8 bits long starting at 0xC0, so code 285 (length 258) is 0xC5.
        w.code(0xC5, 8); // length 258 (code 285)
        w.code(0, 5);    // distance 1
    }
    *unit = w.bytes.mid(13, 13);
    return w.bytes.left(13);
}

// A zstd frame of RLE blocks of 128 KiB each; unit is one more block.
QByteArray zstdWithoutEnd(QByteArray* unit)
{
    // A block header is 3 little-endian bytes: bit 0 marks the last block, bits 1-2 give the type
    // (1 is RLE), and the size sits from bit 3 up. The unit appends the one byte, a space, that
    // the block repeats, so 4 bytes inflate to 131072.
    const quint32 block = (quint32(128 * 1024) << 3) | (1u << 1); // RLE, not last
    *unit = QByteArray(1, char(block & 0xFF)) + char((block >> 8) & 0xFF) + char((block >> 16) & 0xFF) + ' ';
    return QByteArray("\x28\xB5\x2F\xFD\x00\x38", 6) + *unit; // magic, descriptor, window 128 KiB
}

// What a peer sends, and how its request must end: a reply ({"a":1}) or a
// failure with code.
struct Case {
    // Shown in failure messages to tell the cases apart.
    const char* name;
    HostilePeer::Script script;
    // Request deadline in seconds, passed straight to send(). Size cases get 30, so only the size
    // bound can end them within the 5 s the test allows.
    double timeout;
    // Whether the request must succeed with {"a":1}; when false, code is the error it must fail
    // with.
    bool ok;
    NetError::Code code = NetError::Transport;
};

// Each line is "X-" plus a 4-digit index, ": ", filler and CRLF. With lineBytes 21000 a line is
// exactly 21000 bytes.
QByteArray headLines(int count, int lineBytes = 8) // count lines of lineBytes, "\r\n" included
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += "X-" + QByteArray::number(i).rightJustified(4, '0') + ": " + QByteArray(lineBytes - 10, 'a') + "\r\n";
    return out;
}

// ok supplies the status line and Content-Type; reply adds Content-Length, the empty line and the
// body. The header bounds are counted on top of these fixed lines.
QList<Case> cases()
{
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    const QByteArray reply = "Content-Length: 7\r\n\r\n{\"a\":1}";
    QByteArray deflateUnit, zstdUnit;
    const QByteArray deflateStart = deflateWithoutEnd(&deflateUnit);
    const QByteArray zstdStart = zstdWithoutEnd(&zstdUnit);
    const QByteArray gzipHead("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10);
    // Scripts made here set closeAfterHead. The test skips its close-by-client checks for them,
    // because the peer ends the connection itself.
    auto closing = [](QByteArray wire) {
        HostilePeer::Script script{std::move(wire), {}};
        script.closeAfterHead = true;
        return script;
    };
    // Line counts: 2 lines from ok, 96 filler lines, Content-Length and the empty line make 100;
    // 97 filler lines make 101. Sizes: 3 * 21000 plus 70 bytes of fixed lines is 63070, under
    // 65536, while 4 lines make 84070.
    return {
        // Framed as the peer sent it.
        {"interim reply then the real one", {"HTTP/1.1 100 Continue\r\n\r\n" + ok + reply, {}}, 5, true},
        {"bytes after the reply are not body", {ok + reply + "garbage", {}}, 5, true},
        {"LF line ends", {"HTTP/1.0 200 OK\nContent-Type: application/json\nContent-Length: 7\n\n{\"a\":1}", {}}, 5, true},
        {"body up to the close", closing(ok + "\r\n{\"a\":1}"), 5, true},
        {"cut short", closing(ok + "Content-Length: 100\r\n\r\n{\"a\":1}"), 5, false},
        {"cut in the head", closing(ok + "Content-Le"), 5, false},
        {"not HTTP", closing("SSH-2.0-OpenSSH_9.2\r\n\r\n"), 5, false},
        // Heads at and over their bounds: 100 lines, 64 KiB.
        {"a head of 100 lines", {ok + headLines(96) + reply, {}}, 5, true},
        {"a head of 101 lines", {ok + headLines(97) + reply, {}}, 30, false, NetError::TooLarge},
        {"a head just under 64 KiB in long lines", {ok + headLines(3, 21000) + reply, {}}, 5, true},
        {"a head over 64 KiB in a few lines", {ok + headLines(4, 21000) + reply, {}}, 30, false, NetError::TooLarge},
        {"a head line without end", {ok + "X-Filler: ", QByteArray(4096, 'a')}, 30, false, NetError::TooLarge},
        {"head lines without end", {ok, "X-Filler: a\r\n"}, 30, false, NetError::TooLarge},
        {"head lines without end, slowly", {"HTTP/1.1 200 OK\r\n", "X-Filler: a\r\n", 20}, 0.4, false,
         NetError::TimedOut},
        {"long head lines without end", {ok, "X-Filler: " + QByteArray(1000, 'a') + "\r\n"}, 30, false,
         NetError::TooLarge},
        {"interim heads without end", {{}, "HTTP/1.1 100 Continue\r\n\r\n"}, 30, false, NetError::TooLarge},
        // Deadlines that arriving bytes do not put off.
        {"a drip of body", {ok + "Content-Length: 100000\r\n\r\n", " ", 20}, 0.4, false, NetError::TimedOut},
        {"a length above the body, then silence", {ok + "Content-Length: 100\r\n\r\n[1", {}}, 0.4, false,
         NetError::TimedOut},
        {"silence after the request", {{}, {}}, 0.4, false, NetError::TimedOut},
        // Bodies over their bound, announced or not, compressed or not.
        {"a length above the bound", {ok + "Content-Length: 1000000000\r\n\r\n", QByteArray(65536, 'x')}, 30, false,
         NetError::TooLarge},
        {"a body without end", {ok + "\r\n", QByteArray(65536, 'x')}, 30, false, NetError::TooLarge},
        {"a refused status with a body without end",
         {"HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\n\r\n", QByteArray(65536, 'x')}, 30, false,
         NetError::BadStatus},
        {"a gzip bomb", {ok + "Content-Encoding: gzip\r\n\r\n" + gzipHead + deflateStart, deflateUnit}, 30, false,
         NetError::TooLarge},
        {"a deflate bomb", {ok + "Content-Encoding: deflate\r\n\r\n" + QByteArray("\x78\x9c", 2) + deflateStart,
                            deflateUnit}, 30, false, NetError::TooLarge},
        {"a zstd bomb", {ok + "Content-Encoding: zstd\r\n\r\n" + zstdStart, zstdUnit}, 30, false, NetError::TooLarge},
        {"a chunk of 2^64-1 bytes", {ok + "Transfer-Encoding: chunked\r\n\r\nffffffffffffffff\r\n", QByteArray(4096, 'x')},
         30, false, NetError::Transport},
        {"chunks without end", {ok + "Transfer-Encoding: chunked\r\n\r\n", "1000\r\n" + QByteArray(4096, ' ') + "\r\n"},
         30, false, NetError::TooLarge},
    };
}

// Each case ends as it should, a deadline at its time, a refusal at once and
// with its connection closed; nothing is logged, nothing of the client runs on,
// and meanwhile a request to another origin succeeds.
TEST(HttpHostilePeer, EveryPeerEndsItsRequestAsItShould)
{
    // A plain server on another origin, so that every case can show that a hostile peer does not
    // hold up unrelated requests.
    TestHttpServer other;
    ASSERT_TRUE(other.listen());
    other.route("/n1_a.php", TestHttpServer::Response::json(R"({"a":1})"));
    HttpClient client;
    // A 1 MiB reply bound, which the announced length of 1,000,000,000 and the endless bodies run
    // past.
    client.setMaximumReplyBytes(1 << 20);
    for (const Case& c : cases()) {
        // Each case gets a fresh peer; the client and the other server stay the same across cases.
        HostilePeer peer(c.script);
        ASSERT_TRUE(peer.listen()) << c.name;
        // Ending a reply early (a refused status above all) logs nothing.
        const LogCapture warnings(
            [](QtMsgType type, const char*, const QString&) { return type != QtDebugMsg && type != QtInfoMsg; });
        QElapsedTimer clock;
        clock.start();
        Outcome out, meanwhile;
        // The token marks the request, so the test can check that its value never shows up in an
        // error description.
        send(client, peer.baseUrl() + "/n1_a.php", {{"qvs_token", "secret"}}, out, c.timeout);
        // Waiting until the peer has read the request head makes the second request overlap the
        // hostile exchange rather than precede it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer.requestHeads().size() == 1; }, 10000)) << c.name;
        send(client, other.baseUrl() + "/n1_a.php", {}, meanwhile, 10);
        // The 20 s ceiling sits below the 30 s deadlines, so a size case that failed only by
        // timing out would fail the wait here.
        ASSERT_TRUE(QTest::qWaitFor([&] { return out.done() && meanwhile.done(); }, 20000)) << c.name;
        const qint64 elapsed = clock.elapsed();
        EXPECT_EQ(meanwhile.successes, 1) << c.name << ": " << qPrintable(meanwhile.error.description);
        EXPECT_EQ(out.successes + out.failures, 1) << c.name;
        if (c.ok) {
            EXPECT_EQ(out.value.toMap().value("a").toInt(), 1) << c.name << ": " << qPrintable(out.error.description);
            continue;
        }
        EXPECT_EQ(out.successes, 0) << c.name;
        EXPECT_EQ(out.error.code, c.code) << c.name << ": " << qPrintable(out.error.description);
        // Error text must not echo the query, which carries the token.
        EXPECT_FALSE(out.error.description.contains("secret")) << c.name;
        if (c.code == NetError::TimedOut) {
            // The allowed window is the deadline from 50 ms early to 1500 ms late; a 0.4 s case
            // must end between 350 and 1900 ms. Reaching the upper bound means bytes arriving kept
            // the deadline from firing.
            EXPECT_GE(elapsed, qint64(c.timeout * 1000) - 50) << c.name;
            EXPECT_LT(elapsed, qint64(c.timeout * 1000) + 1500) << c.name << ": arriving bytes put the deadline off";
        } else {
            // Refusals by size, status or framing must come well before their 30 s deadlines.
            EXPECT_LT(elapsed, 5000) << c.name;
        }
        if (c.script.closeAfterHead)
            continue;
        // The peer sees its connection closed, and nothing more is read.
        EXPECT_TRUE(QTest::qWaitFor([&] { return peer.closedByClient() == 1; }, 5000)) << c.name;
        const qint64 sentWhenClosed = peer.bytesSent();
        // 32 << 20 is 32 MiB, the most the peer may have pushed before the client closed.
        EXPECT_LT(sentWhenClosed, qint64(32) << 20) << c.name;
        // Over 300 ms idle the process may spend less than 200 ms of CPU. More points to a loop
        // still reading or retrying after the request ended.
        const qint64 cpuBefore = cpuMs();
        QTest::qWait(300);
        EXPECT_LT(cpuMs() - cpuBefore, 200) << c.name << ": something spins after the request ended";
        EXPECT_EQ(peer.bytesSent(), sentWhenClosed) << c.name;
        EXPECT_EQ(warnings.lines(), QStringList()) << c.name;
    }
}

// One interim reply carries a header of its own; the other is two interim replies in a row. Both
// must be passed over to reach the 200.
TEST(HttpHostilePeer, InterimRepliesBeforeTheReplyAreSkipped)
{
    const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 7\r\n\r\n{\"a\":1}";
    for (const QByteArray& interim : {QByteArray("HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n"),
                                      QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\n\r\n")}) {
        HostilePeer peer({interim + reply, {}});
        ASSERT_TRUE(peer.listen());
        HttpClient client;
        Outcome out;
        send(client, peer.baseUrl() + "/x", {}, out, 10);
        ASSERT_TRUE(QTest::qWaitFor([&] { return out.done(); }, 10000));
        EXPECT_EQ(out.value.toMap().value("a").toInt(), 1) << qPrintable(out.error.description);
    }
}

TEST(HttpHostilePeer, RedirectsToOtherSchemesAreRefused)
{
    for (const QByteArray& target : {QByteArray("file:///etc/passwd"), QByteArray("ftp://127.0.0.1/x"),
                                     QByteArray("data:application/json,{\"a\":1}"), QByteArray("gopher://127.0.0.1/")}) {
        // Each target is refused before anything is fetched. The single request head shows the
        // client did not follow the redirect.
        HostilePeer peer({"HTTP/1.1 302 Found\r\nLocation: " + target + "\r\nContent-Length: 0\r\n\r\n", {}, 0, -1, true});
        ASSERT_TRUE(peer.listen());
        HttpClient client;
        Outcome out;
        send(client, peer.baseUrl() + "/x", {}, out, 10);
        ASSERT_TRUE(QTest::qWaitFor([&] { return out.done(); }, 10000)) << target.constData();
        EXPECT_EQ(out.error.code, NetError::Transport) << target.constData();
        EXPECT_TRUE(out.error.description.contains("bad redirect")) << qPrintable(out.error.description);
        EXPECT_EQ(peer.requestHeads().size(), 1) << target.constData();
    }
}

TEST(HttpHostilePeer, CookiesAreNeverSentBack)
{
    QByteArray cookies;
    // 60 cookies are offered, and every later request is checked for a Cookie header.
    for (int i = 0; i < 60; ++i)
        cookies += "Set-Cookie: c" + QByteArray::number(i) + "=v; Path=/\r\n";
    HostilePeer peer({"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + cookies + "Content-Length: 2\r\n\r\n{}",
                      {}, 0, -1, true});
    ASSERT_TRUE(peer.listen());
    HttpClient client;
    for (int i = 0; i < 3; ++i) {
        Outcome out;
        // A different query on each request keeps the three requests distinct.
        send(client, peer.baseUrl() + "/x", {{"i", i}}, out, 10);
        ASSERT_TRUE(QTest::qWaitFor([&] { return out.done(); }, 10000));
        EXPECT_EQ(out.successes, 1) << qPrintable(out.error.description);
    }
    ASSERT_EQ(peer.requestHeads().size(), 3);
    // The match starts at "\n" so that it hits only a header named Cookie, not Set-Cookie or text
    // elsewhere in the head.
    for (const QByteArray& head : peer.requestHeads())
        EXPECT_FALSE(head.toLower().contains("\ncookie:")) << head.constData();
}

TEST(HttpHostilePeer, AuthenticationIsNeverAnswered)
{
    // Both challenges must end as BadStatus with their own status, after a single request that
    // carries no credentials.
    for (int status : {401, 407}) {
        const QByteArray challenge = status == 401 ? "WWW-Authenticate: Basic realm=\"x\"\r\n"
                                                   : "Proxy-Authenticate: Basic realm=\"x\"\r\n";
        HostilePeer peer({"HTTP/1.1 " + QByteArray::number(status) + " Auth\r\n" + challenge + "Content-Length: 0\r\n\r\n",
                          {}, 0, -1, true});
        ASSERT_TRUE(peer.listen());
        HttpClient client;
        Outcome out;
        send(client, peer.baseUrl() + "/x", {}, out, 10);
        ASSERT_TRUE(QTest::qWaitFor([&] { return out.done(); }, 10000));
        EXPECT_EQ(out.error.code, NetError::BadStatus);
        EXPECT_EQ(out.error.httpStatus, status);
        EXPECT_EQ(peer.requestHeads().size(), 1);
        // value(0) yields an empty array if no head arrived, so the check cannot read past the
        // list.
        EXPECT_FALSE(peer.requestHeads().value(0).toLower().contains("authorization:"));
    }
}

// Restores an environment variable when it goes.
class EnvGuard {
public:
    // Stores the name pointer, which must outlive the guard; the literals used here do. Remembers
    // whether the variable was set, so that one set to empty is restored as empty rather than
    // removed.
    EnvGuard(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    // Puts the old value back, or unsets the variable if it was not set before.
    ~EnvGuard() { m_had ? void(qputenv(m_name, m_old)) : void(qunsetenv(m_name)); }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

TEST(HttpHostilePeer, AHostileProxyCostsOnlyItsOwnRequests)
{
    HostilePeer proxy({"HTTP/1.1 200 OK\r\n", "X-Filler: " + QByteArray(1000, 'a') + "\r\n"});
    ASSERT_TRUE(proxy.listen());
    HostilePeer demanding({"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"x\"\r\n"
                           "Content-Length: 0\r\n\r\n", {}, 0, -1, true});
    ASSERT_TRUE(demanding.listen());
    TestHttpServer direct;
    ASSERT_TRUE(direct.listen());
    direct.route("/n1_a.php", TestHttpServer::Response::json(R"({"a":2})"));
    // Held for the whole test and restored at its end, like the proxy guards inside.
    EnvGuard noProxy("no_proxy", "");
    HttpClient client;
    {
        EnvGuard httpProxy("http_proxy", proxy.baseUrl().toUtf8());
        Outcome flooded, local;
        // The .invalid top-level domain never resolves, so this request can only go through the
        // proxy.
        send(client, "http://vexo-cms.invalid:8098/n1_a.php", {{"qvs_token", "secret"}}, flooded, 30);
        send(client, direct.baseUrl() + "/n1_a.php", {}, local, 10);
        ASSERT_TRUE(QTest::qWaitFor([&] { return flooded.done() && local.done(); }, 20000));
        EXPECT_EQ(flooded.error.code, NetError::TooLarge) << qPrintable(flooded.error.description);
        EXPECT_EQ(local.successes, 1) << qPrintable(local.error.description);
        // The proxied request must end with the proxy connection closed by the client, not left
        // open to the flood.
        EXPECT_TRUE(QTest::qWaitFor([&] { return proxy.closedByClient() == 1; }, 5000));
    }
    {
        // The second proxy answers 407. The single request head shows the client did not retry
        // with credentials.
        EnvGuard httpProxy("http_proxy", demanding.baseUrl().toUtf8());
        Outcome refused;
        send(client, "http://vexo-cms.invalid:8098/n1_a.php", {}, refused, 10);
        ASSERT_TRUE(QTest::qWaitFor([&] { return refused.done(); }, 10000));
        EXPECT_EQ(refused.error.code, NetError::BadStatus) << qPrintable(refused.error.description);
        EXPECT_EQ(refused.error.httpStatus, 407);
        EXPECT_EQ(demanding.requestHeads().size(), 1);
    }
}

TEST(HttpHostilePeer, LineBreaksInAQueryValueStayInTheQuery)
{
    HostilePeer peer({"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}", {}});
    ASSERT_TRUE(peer.listen());
    HttpClient client;
    Outcome out;
    // The value holds CRLFs and a second request line, an attempt to split the request.
    send(client, peer.baseUrl() + "/x", {{"q", "a\r\nX-Injected: 1\r\n\r\nGET /y HTTP/1.1"}}, out, 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return out.done(); }, 10000));
    EXPECT_EQ(out.successes, 1) << qPrintable(out.error.description);
    ASSERT_EQ(peer.requestHeads().size(), 1);
    const QByteArray head = peer.requestHeads().first();
    // CR and LF become %0D%0A, ':' becomes %3A and spaces become %20, while '/' stays as it is.
    // The value therefore stays inside the request line.
    EXPECT_TRUE(head.startsWith("GET /x?q=a%0D%0AX-Injected%3A%201%0D%0A%0D%0AGET%20/y%20HTTP/1.1 HTTP/1.1\r\n"))
        << head.constData();
    EXPECT_FALSE(head.contains("\nX-Injected"));
}

// Leaves as leaving main does, with requests to three peers that never end
// them; a hang ends the process by SIGALRM, a generous bound.
void closeWithStuckPeers()
{
    // Three ways of never finishing: headers without end, no answer at all, and a body that drips.
    HostilePeer flood({"HTTP/1.1 200 OK\r\n", "X-Filler: a\r\n", 1});
    HostilePeer silent({{}, {}});
    HostilePeer drip({"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", " ", 20});
    // Distinct exit codes tell a failed setup apart from a hang or a clean close.
    if (!flood.listen() || !silent.listen() || !drip.listen())
        std::_Exit(2);
    HttpClient client;
    Outcome a, b, c;
    send(client, silent.baseUrl() + "/x", {}, a, 60);
    send(client, drip.baseUrl() + "/x", {}, b, 60);
    send(client, flood.baseUrl() + "/x", {}, c, 60);
    // Uses QTest's default 5 s wait. Every peer must be in the middle of its exchange before the
    // application goes.
    if (!QTest::qWaitFor([&] { return drip.bytesSent() > 0 && flood.bytesSent() > 0 && silent.connections() == 1; }))
        std::_Exit(3);
    ::alarm(10);
    // Runs only the application's destructor; _Exit then skips every other destructor and atexit
    // handler, the peers and client included.
    QCoreApplication::instance()->~QCoreApplication();
    std::_Exit(0);
}

// The network thread goes with the application, whatever its peers do.
TEST(HttpHostilePeer, ClosingEndsAtOnceWhateverThePeersDo)
{
    // The threadsafe style starts the child by re-running the test binary rather than forking a
    // process that already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(closeWithStuckPeers(), ::testing::ExitedWithCode(0), "");
}

} // namespace
