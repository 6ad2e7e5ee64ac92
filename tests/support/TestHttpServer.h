// A small HTTP/1.1 server for tests, on 127.0.0.1, running on its own thread so
// that it answers while the test's main thread waits. It records every request
// and answers each from a handler (or a canned response): status, content
// type, body, or silence (never answers, to test time-outs). One request per
// connection: every answer carries Content-Length and "Connection: close".
// An exact route wins over a served folder, which wins over the handler.
// The query is decoded by percent-decoding only ("+" stays "+").
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

class TestHttpServer {
public:
    struct Request {
        QString method;
        QString path;                              // decoded path, no query
        QByteArray rawQuery;                       // as sent, without "?"
        QList<QPair<QString, QString>> query;      // decoded, in the order sent
        QMap<QByteArray, QByteArray> headers;      // lower-case names

        QString queryValue(const QString& key) const; // first value, null when absent
        bool hasQueryKey(const QString& key) const;
    };

    struct Response {
        int status = 200;
        QByteArray contentType = "application/json"; // empty: no Content-Type header
        QByteArray body;
        bool silent = false;         // never answer (the connection stays open)
        int delayMs = 0;             // answer after this delay
        int dropAfterBytes = -1;     // close the connection after this many body bytes
        int bytesPerSecond = 0;      // send the body at this pace, a piece every 50 ms (0: at once)
        QList<QPair<QByteArray, QByteArray>> extraHeaders;

        static Response json(const QByteArray& body, int status = 200);
        static Response xml(const QByteArray& body, int status = 200);
        static Response withStatus(int status);
    };

    using Handler = std::function<Response(const Request&)>;

    TestHttpServer();
    ~TestHttpServer();

    // Starts listening on 127.0.0.1 on a free port (or the given one).
    bool listen(quint16 port = 0);
    quint16 port() const;
    QString baseUrl() const;          // "http://127.0.0.1:<port>"
    QString hostAndPort() const;      // "127.0.0.1:<port>"
    // A loopback port that nothing listens on (0 when none could be found).
    static quint16 closedPort();

    // The handler answers every request that no route matches (default: 404).
    // Handlers run on the server's thread.
    void setHandler(Handler handler);
    // A canned response for one exact path.
    void route(const QString& path, const Response& response);
    void routeHandler(const QString& path, Handler handler);
    // Serves files below dir under the URL prefix (content type by extension:
    // .m3u8 application/vnd.apple.mpegurl, .ts video/mp2t, .xml text/xml, .json application/json).
    void serveDirectory(const QString& prefix, const QString& dir);

    QList<Request> requests() const;
    QList<Request> requestsForPath(const QString& path) const;
    int requestCount() const;
    // Body bytes handed to connections so far.
    qint64 bodyBytesSent() const;
    // Requests whose connection has closed: answered in full, or left by the client first.
    int closedCount() const;
    void clearRequests();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
