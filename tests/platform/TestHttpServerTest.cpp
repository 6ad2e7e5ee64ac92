// The shared test server, as far as other tests rely on it beyond HttpClient.
#include "support/TestHttpServer.h"

#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Sends a request in pieces over a real TCP connection, pausing 20 ms after each piece so the
// server receives them as separate reads. It then collects bytes until the server closes or 5 s
// pass with no data. An empty result means the connection never opened.
QByteArray exchange(quint16 port, const QList<QByteArray>& pieces)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    for (const QByteArray& piece : pieces) {
        socket.write(piece);
        socket.waitForBytesWritten(5000);
        QThread::msleep(20);
    }
    QByteArray answer;
    // The answer's end is found only when the server closes the connection; the final readAll
    // picks up bytes that arrived together with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    return answer + socket.readAll();
}

TEST(TestHttpServer, ReadsRequestsArrivingInPiecesAndKeepsTheQueryAsSent)
{
    TestHttpServer server;
    ASSERT_TRUE(server.listen());
    server.route("/api/n32_a/v_key", TestHttpServer::Response::xml("<qv_tv_ac/>"));

    // The pieces split the query inside a percent escape, split a header name, and split CR from
    // LF, so the server must buffer until it sees the blank line.
    const QByteArray answer = exchange(server.port(), {"GET /api/n32_a/v_key?a=1+2&b=%E4%B8", "%AD&c&&d=x%3Dy HTTP/1.1\r\nHo",
                                                      "st: 127.0.0.1\r\nX-Test: yes\r", "\n\r\n"});
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.constData();
    EXPECT_TRUE(answer.contains("Content-Type: text/xml\r\n"));
    EXPECT_TRUE(answer.endsWith("\r\n\r\n<qv_tv_ac/>"));

    ASSERT_EQ(server.requestCount(), 1);
    const auto req = server.requests().first();
    EXPECT_EQ(req.method, "GET");
    EXPECT_EQ(req.path, "/api/n32_a/v_key");
    // rawQuery keeps the bytes as sent. query decodes percent escapes but leaves + as it is, gives
    // a key with no = an empty value, and drops the empty pair between the two ampersands.
    EXPECT_EQ(req.rawQuery, "a=1+2&b=%E4%B8%AD&c&&d=x%3Dy");
    const QList<QPair<QString, QString>> expected{
        {"a", "1+2"}, {"b", QString::fromUtf8("中")}, {"c", ""}, {"d", "x=y"}};
    EXPECT_EQ(req.query, expected);
    // The header was sent as X-Test but is found under its lower-case name.
    EXPECT_EQ(req.headers.value("x-test"), "yes");
    EXPECT_TRUE(req.hasQueryKey("c"));
    EXPECT_FALSE(req.hasQueryKey("e"));
    // An absent key gives a null string, distinct from the empty but non-null value of c.
    EXPECT_TRUE(req.queryValue("e").isNull());
}

TEST(TestHttpServer, AnswersWhileTheMainThreadIsBlockedAndBreaksBodiesOnRequest)
{
    TestHttpServer server;
    ASSERT_TRUE(server.listen());
    TestHttpServer::Response cut = TestHttpServer::Response::json(QByteArray(1000, 'x'));
    // dropAfterBytes ends the body after 10 bytes while the headers still announce all 1000.
    cut.dropAfterBytes = 10;
    server.route("/cut", cut);

    // exchange() blocks this thread; the server still answers.
    const QByteArray answer = exchange(server.port(), {"GET /cut HTTP/1.1\r\n\r\n"});
    EXPECT_TRUE(answer.contains("Content-Length: 1000\r\n"));
    EXPECT_TRUE(answer.endsWith("\r\n\r\nxxxxxxxxxx")) << answer.constData();

    // Unknown paths get 404 until a handler takes them.
    EXPECT_TRUE(exchange(server.port(), {"GET /nothing HTTP/1.1\r\n\r\n"}).startsWith("HTTP/1.1 404"));
    // The handler only answers paths that no route matches, so /nothing switches from 404 to 201.
    server.setHandler([](const TestHttpServer::Request& r) {
        return TestHttpServer::Response::json(r.path.toUtf8(), 201);
    });
    EXPECT_TRUE(exchange(server.port(), {"GET /nothing HTTP/1.1\r\n\r\n"}).startsWith("HTTP/1.1 201"));
    // Both /nothing requests are recorded: the 404 one before the handler was set and the 201 one
    // after.
    EXPECT_EQ(server.requestsForPath("/nothing").size(), 2);
    server.clearRequests();
    EXPECT_EQ(server.requestCount(), 0);
}

} // namespace
