// The demo CMS's HTTP layer: query decoding, keep-alive and pipelining, and
// refusals of what it does not speak.
#include "HttpServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

using namespace democms;

namespace {

// Statuses and bodies in arrival order; closed records whether the server hung up.
struct Exchange {
    QList<int> statuses;
    QList<QByteArray> bodies;
    bool closed = false;
};

// Sends raw bytes and reads responses until `count` have arrived (and, when
// asked, until the server closes), without blocking the server's event loop.
Exchange exchange(quint16 port, const QByteArray& bytes, int count, bool waitForClose)
{
    // The connect is asynchronous; the write below is queued until the connection is up.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QByteArray buffer;
    Exchange result;
    bool closed = false;
    QObject::connect(&socket, &QTcpSocket::disconnected, [&closed] { closed = true; });
    socket.write(bytes);
    QElapsedTimer timer;
    timer.start();
    // Short 10 ms event loop turns let the in-process server run, within a 5 s limit.
    while (timer.elapsed() < 5000) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
        buffer += socket.readAll();
        while (true) {
            // Takes each complete response off the front of the buffer; a partial one waits for
            // more bytes.
            const int end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                break;
            const QByteArray head = buffer.left(end);
            // Lowercased so any capitalisation of the header matches; 16 is the length of
            // "content-length: ".
            const int lengthAt = head.toLower().indexOf("content-length: ");
            const int length = lengthAt < 0 ? 0 : head.mid(lengthAt + 16).split('\r').first().toInt();
            // A HEAD answer states its body's length but sends no body; the handler's X-Head
            // header marks it.
            const int bodyLength = head.contains("X-Head: yes") ? 0 : length; // a HEAD answer has no body
            if (buffer.size() < end + 4 + bodyLength)
                break;
            // The status code is bytes 9..11 of "HTTP/1.1 200 ...".
            result.statuses << head.mid(9, 3).toInt();
            result.bodies << buffer.mid(end + 4, bodyLength);
            buffer.remove(0, end + 4 + bodyLength);
        }
        if (result.statuses.size() >= count && (!waitForClose || closed))
            break;
    }
    result.closed = closed;
    // Removes the signal connections before the socket goes out of scope.
    socket.disconnect();
    return result;
}

class HttpLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Echoes the path and the decoded value of k, separated by "|".
        server = std::make_unique<HttpServer>([](const HttpRequest& request) {
            HttpResponse response = HttpResponse::text(200, request.path.toUtf8() + "|" + request.value("k").toUtf8());
            if (request.method == "HEAD")
                response.headers.append({QByteArray("X-Head"), QByteArray("yes")});
            return response;
        });
        // Port 0 asks for any free port.
        ASSERT_TRUE(server->listen(0));
    }
    std::unique_ptr<HttpServer> server;
};

} // namespace

TEST(HttpQuery, DecodesOnceAndKeepsPlus)
{
    // The seven pieces yield six pairs: the empty piece between "&&" is dropped.
    const auto pairs = parseQuery("a=1&b=%E4%B8%AD%25E6&c&d=x+y&=e&&k%3D=v%26w");
    ASSERT_EQ(pairs.size(), 6);
    // %25E6 is decoded once, to the text "%E6", not again.
    EXPECT_EQ(pairs[1], qMakePair(QString("b"), QString("中%E6")));
    EXPECT_EQ(pairs[2], qMakePair(QString("c"), QString()));
    EXPECT_EQ(pairs[3].second, "x+y");
    EXPECT_EQ(pairs[4], qMakePair(QString(), QString("e")));
    EXPECT_EQ(pairs[5], qMakePair(QString("k="), QString("v&w")));
    EXPECT_EQ(percentDecoded("%E6%96%B0%20%26"), "新 &");
    // A trailing lone '%' stays as it is.
    EXPECT_EQ(percentDecoded("100%"), "100%");

    HttpRequest request;
    request.query = pairs;
    // A key without '=' gives an empty but non-null value; a missing key gives null.
    EXPECT_TRUE(request.value("c").isEmpty() && !request.value("c").isNull());
    EXPECT_TRUE(request.value("missing").isNull());
}

TEST_F(HttpLayer, KeepAliveAnswersPipelinedRequestsInOrder)
{
    // Both requests go out in one write; the answers must come back in order on the same open
    // connection.
    const Exchange result = exchange(server->port(),
                                     "GET /one?k=1 HTTP/1.1\r\nHost: x\r\n\r\n"
                                     "GET /two?k=%E4%B8%AD HTTP/1.1\r\nHost: x\r\n\r\n",
                                     2, false);
    ASSERT_EQ(result.statuses, QList<int>({200, 200}));
    EXPECT_EQ(result.bodies[0], "/one|1");
    EXPECT_EQ(result.bodies[1], QString("/two|中").toUtf8());
    EXPECT_FALSE(result.closed);
}

TEST_F(HttpLayer, RefusesWhatItDoesNotSpeak)
{
    struct Case {
        const char* name;
        QByteArray request;
        int status;
        bool closes;
    };
    // Each case gives one response; closes says whether the server must also hang up.
    const QList<Case> cases = {
        {"HTTP/1.0 closes", "GET /a HTTP/1.0\r\n\r\n", 200, true},
        {"connection close", "GET /a HTTP/1.1\r\nConnection: close\r\n\r\n", 200, true},
        {"POST", "POST /a HTTP/1.1\r\n\r\n", 405, false},
        {"garbage", "HELLO\r\n\r\n", 400, true},
        {"HTTP/2", "GET /a HTTP/2.0\r\n\r\n", 505, true},
        {"body on a GET", "GET /a HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 400, true},
        {"bad header", "GET /a HTTP/1.1\r\nno colon here\r\n\r\n", 400, true},
        {"huge head", "GET /a HTTP/1.1\r\nX: " + QByteArray(HttpServer::MaxHeaderBytes + 10, 'x'), 431, true},
        {"relative target", "GET a HTTP/1.1\r\n\r\n", 400, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const Exchange result = exchange(server->port(), test.request, 1, test.closes);
        ASSERT_EQ(result.statuses.size(), 1);
        EXPECT_EQ(result.statuses[0], test.status);
        EXPECT_EQ(result.closed, test.closes);
    }
}

TEST_F(HttpLayer, HeadSendsNoBody)
{
    // A pipelined GET after the HEAD checks that the bodiless HEAD answer does not shift the next
    // response's framing.
    const Exchange result = exchange(server->port(),
                                     "HEAD /h HTTP/1.1\r\n\r\nGET /g?k=2 HTTP/1.1\r\n\r\n", 2, false);
    ASSERT_EQ(result.statuses, QList<int>({200, 200}));
    EXPECT_TRUE(result.bodies[0].isEmpty());
    EXPECT_EQ(result.bodies[1], "/g|2");
}
