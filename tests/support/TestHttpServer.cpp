/*
 * Runs the test HTTP server: the public object keeps routes, served folders, a fallback handler
 * and the request log in a Private guarded by one mutex, while a worker moved to a dedicated
 * QThread owns the listening socket and the connections. Each connection's bytes are buffered
 * until the head and the Content-Length body are in, then parsed into a Request and passed to
 * Private::respond, which logs it and picks a route, a file or the handler. The worker then writes
 * the response at once, after a delay, paced, cut short, or not at all. The byte and close
 * counters are atomics that the main thread reads without the lock.
 */
#include "support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>

namespace {

// Text after the status code; a code not listed gets the word Status, so 418 gives "HTTP/1.1 418
// Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Chooses by the lower-cased suffix, so "clip.JPG" gives image/jpeg; any other suffix gets
// application/octet-stream.
QByteArray contentTypeForFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"m3u8")
        return "application/vnd.apple.mpegurl";
    if (suffix == u"ts")
        return "video/mp2t";
    if (suffix == u"xml")
        return "text/xml";
    if (suffix == u"json")
        return "application/json";
    if (suffix == u"html")
        return "text/html";
    if (suffix == u"png")
        return "image/png";
    if (suffix == u"jpg" || suffix == u"jpeg")
        return "image/jpeg";
    return "application/octet-stream";
}

// Percent-decodes, then reads the bytes as UTF-8; "+" is left as it is.
QString decode(const QByteArray& encoded)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(encoded));
}

// Sets only status, type and body; delay, pacing, silence and extra headers keep their defaults.
TestHttpServer::Response makeResponse(int status, const QByteArray& contentType, const QByteArray& body)
{
    TestHttpServer::Response r;
    r.status = status;
    r.contentType = contentType;
    r.body = body;
    return r;
}

} // namespace

// A key sent without "=" or with an empty value yields a non-null empty string, so callers can
// tell it from an absent key, which yields a null QString.
QString TestHttpServer::Request::queryValue(const QString& key) const
{
    for (const auto& kv : query)
        if (kv.first == key)
            return kv.second.isNull() ? QStringLiteral("") : kv.second;
    return QString();
}

bool TestHttpServer::Request::hasQueryKey(const QString& key) const
{
    for (const auto& kv : query)
        if (kv.first == key)
            return true;
    return false;
}

TestHttpServer::Response TestHttpServer::Response::json(const QByteArray& body, int status)
{
    return makeResponse(status, "application/json", body);
}

TestHttpServer::Response TestHttpServer::Response::xml(const QByteArray& body, int status)
{
    return makeResponse(status, "text/xml", body);
}

// Empty body typed text/plain, so the answer carries Content-Length 0.
TestHttpServer::Response TestHttpServer::Response::withStatus(int status)
{
    return makeResponse(status, "text/plain", QByteArray());
}

// Lives on the server thread: accepts connections, reads requests, answers.
class TestHttpWorker : public QObject {
public:
    using Respond = std::function<TestHttpServer::Response(const TestHttpServer::Request&)>;
    // The two counters belong to Private and outlive the worker, because the server's destructor
    // deletes the worker first.
    TestHttpWorker(Respond respond, std::atomic<qint64>* bodyBytes, std::atomic<int>* closed)
        : m_respond(std::move(respond)), m_bodyBytes(bodyBytes), m_closed(closed) {}

    // The port listened on, 0 on failure.
    quint16 listen(quint16 port);
    void stop();

private:
    void accept();
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const TestHttpServer::Request& request,
                const TestHttpServer::Response& response);

    void send(QTcpSocket* socket, const QByteArray& bytes);

    Respond m_respond;
    std::atomic<qint64>* m_bodyBytes;
    std::atomic<int>* m_closed;
    // Made in listen on the server thread, as a child so it is deleted with the worker.
    QTcpServer* m_server = nullptr;
};

// Shared between the test thread, which configures and reads it, and the server thread, which
// calls respond.
struct TestHttpServer::Private {
    QThread thread;
    TestHttpWorker* worker = nullptr;
    quint16 port = 0;

    mutable QMutex mutex; // guards everything below
    Handler handler;
    QMap<QString, Handler> routes;
    QList<QPair<QString, QString>> directories; // prefix, folder
    QList<Request> requests;
    std::atomic<qint64> bodyBytes{0};
    std::atomic<int> closed{0};

    Response respond(const Request& request);
};

// Runs on the server thread for every parsed request. The handler is copied under the lock and
// called after the lock is released, so a handler may itself call setHandler, route or requests
// without blocking on the same mutex.
TestHttpServer::Response TestHttpServer::Private::respond(const Request& request)
{
    Handler h;
    QString file;
    {
        QMutexLocker lock(&mutex);
        requests.append(request);
        if (routes.contains(request.path)) {
            h = routes.value(request.path);
        } else {
            // Only the first folder whose prefix matches is tried. Example: prefix "/hls/", folder
            // /tmp/x, path "/hls/../y" cleans to /tmp/y, outside /tmp/x/, so no file is chosen and
            // the handler answers; a folder that does not exist has an empty canonical path and
            // ends the same way.
            for (const auto& [prefix, dir] : std::as_const(directories)) {
                if (!request.path.startsWith(prefix))
                    continue;
                const QString root = QDir(dir).canonicalPath();
                const QString candidate = QDir::cleanPath(root + u'/' + request.path.mid(prefix.size()));
                if (!root.isEmpty() && candidate.startsWith(root + u'/'))
                    file = candidate;
                break;
            }
            if (file.isEmpty())
                h = handler;
        }
    }
    // Files are read outside the lock; one that cannot be opened gives 404 rather than a handler
    // call.
    if (!file.isEmpty()) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return Response::withStatus(404);
        Response r;
        r.contentType = contentTypeForFile(file);
        r.body = f.readAll();
        return r;
    }
    // With no handler set, an unmatched request gets 404.
    if (h)
        return h(request);
    return Response::withStatus(404);
}

// Called on the server thread through the blocking call in TestHttpServer::listen, so the listener
// and its connections live there.
quint16 TestHttpWorker::listen(quint16 port)
{
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &TestHttpWorker::accept);
    if (!m_server->listen(QHostAddress::LocalHost, port))
        return 0;
    return m_server->serverPort();
}

// Closes the listener and drops every open connection, silent and paced ones included, before the
// worker is deleted.
void TestHttpWorker::stop()
{
    if (m_server)
        m_server->close();
    const auto sockets = findChildren<QTcpSocket*>();
    for (QTcpSocket* s : sockets) {
        s->abort();
        delete s;
    }
}

void TestHttpWorker::accept()
{
    // Sockets become children of the worker so that stop can find them.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Only connections that were answered count as closed; every socket is freed later on the
        // event loop.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (socket->property("answered").toBool())
                ++*m_closed;
            socket->deleteLater();
        });
    }
}

void TestHttpWorker::readFrom(QTcpSocket* socket)
{
    // One request per connection: the answer closes it.
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    // Bytes arrive over any number of readyRead calls, so what has come so far is kept in a socket
    // property.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        socket->setProperty("buffer", buffer);
        return;
    }
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    TestHttpServer::Request request;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    const qsizetype bodyLength = request.headers.value("content-length").toLongLong();
    // Waits for the whole body: when the blank line starts at index 40 and Content-Length is 10,
    // 54 bytes are needed.
    if (buffer.size() < headerEnd + 4 + bodyLength) {
        socket->setProperty("buffer", buffer);
        return;
    }
    socket->setProperty("buffer", QVariant());
    // Marked before answering, so later data on this connection is drained and its close is
    // counted.
    socket->setProperty("answered", true);

    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = QString::fromLatin1(requestLine.value(0));
    QByteArray target = requestLine.value(1);
    // The fragment is cut before the query is split, and the path is decoded after the split, so
    // an encoded "?" stays in the path.
    if (const qsizetype hash = target.indexOf('#'); hash >= 0)
        target.truncate(hash);
    const qsizetype q = target.indexOf('?');
    request.path = decode(q < 0 ? target : target.left(q));
    if (q >= 0) {
        request.rawQuery = target.mid(q + 1);
        // Example: "a=1&&b" gives (a, 1) and (b, empty); empty pieces are skipped.
        for (const QByteArray& piece : request.rawQuery.split('&')) {
            if (piece.isEmpty())
                continue;
            const qsizetype eq = piece.indexOf('=');
            const QString key = decode(eq < 0 ? piece : piece.left(eq));
            const QString value = eq < 0 ? QStringLiteral("") : decode(piece.mid(eq + 1));
            request.query.append({key, value.isNull() ? QStringLiteral("") : value});
        }
    }

    const TestHttpServer::Response response = m_respond(request);
    // Nothing is sent and the connection stays open, so the client has to time out.
    if (response.silent)
        return;
    if (response.delayMs > 0) {
        // The socket is the timer's context, so if the connection is deleted first the delayed
        // answer is dropped.
        QTimer::singleShot(response.delayMs, socket, [this, socket, request, response] {
            answer(socket, request, response);
        });
        return;
    }
    answer(socket, request, response);
}

void TestHttpWorker::answer(QTcpSocket* socket, const TestHttpServer::Request& request,
                            const TestHttpServer::Response& response)
{
    // Content-Length is the full body size even when dropAfterBytes sends less, so the client sees
    // the body end early.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        head += "Content-Type: " + response.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n";
    for (const auto& [name, value] : response.extraHeaders)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    socket->write(head);
    // HEAD gets the head only, and no body bytes are counted.
    if (request.method == u"HEAD") {
        socket->disconnectFromHost();
        return;
    }
    const QByteArray body = response.dropAfterBytes >= 0 ? response.body.left(response.dropAfterBytes) : response.body;
    if (response.bytesPerSecond <= 0) {
        send(socket, body);
        socket->disconnectFromHost();
        return;
    }
    // Paced: a piece every 50 ms until the body is out.
    const qsizetype piece = std::max<qsizetype>(1, response.bytesPerSecond / 20);
    // Example: 1000 bytes per second gives 50-byte pieces; under 20 bytes per second a piece is 1
    // byte. The timer is a child of the socket and dies with it; the offset is shared so each tick
    // continues where the last one stopped.
    auto* pacer = new QTimer(socket);
    auto offset = std::make_shared<qsizetype>(0);
    connect(pacer, &QTimer::timeout, socket, [this, socket, pacer, body, piece, offset] {
        if (socket->state() != QAbstractSocket::ConnectedState) {
            pacer->stop(); // the client went away
            return;
        }
        send(socket, body.mid(*offset, piece));
        *offset += piece;
        // An empty body ends on the first tick.
        if (*offset >= body.size()) {
            pacer->stop();
            socket->disconnectFromHost();
        }
    });
    pacer->start(50);
}

// Counts bytes handed to the socket, not bytes the client has read.
void TestHttpWorker::send(QTcpSocket* socket, const QByteArray& bytes)
{
    socket->write(bytes);
    *m_bodyBytes += bytes.size();
}

TestHttpServer::TestHttpServer() : d(new Private)
{
    d->thread.setObjectName(QStringLiteral("TestHttpServer"));
}

// The worker holds pointers into Private, so it is stopped and deleted on its own thread, with the
// caller blocked until that is done, before the thread ends and Private goes.
TestHttpServer::~TestHttpServer()
{
    if (d->worker) {
        TestHttpWorker* worker = d->worker;
        QMetaObject::invokeMethod(worker, [worker] {
            worker->stop();
            delete worker;
        }, Qt::BlockingQueuedConnection);
        d->worker = nullptr;
    }
    d->thread.quit();
    d->thread.wait();
}

// A second call returns false whether or not the first one bound. The worker is made here, moved
// to the started thread and listens there; the blocking call is what makes writing bound by
// reference sound.
bool TestHttpServer::listen(quint16 port)
{
    if (d->worker)
        return false;
    d->thread.start();
    Private* p = d.get();
    d->worker = new TestHttpWorker([p](const Request& r) { return p->respond(r); }, &p->bodyBytes, &p->closed);
    d->worker->moveToThread(&d->thread);
    quint16 bound = 0;
    TestHttpWorker* worker = d->worker;
    QMetaObject::invokeMethod(worker, [worker, port, &bound] { bound = worker->listen(port); },
                              Qt::BlockingQueuedConnection);
    // Stays 0 when binding failed.
    d->port = bound;
    return bound != 0;
}

quint16 TestHttpServer::port() const { return d->port; }

// Binds a free loopback port and closes it at once, so nothing listens there when it returns.
quint16 TestHttpServer::closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QString TestHttpServer::baseUrl() const { return QStringLiteral("http://") + hostAndPort(); }

QString TestHttpServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(d->port);
}

void TestHttpServer::setHandler(Handler handler)
{
    QMutexLocker lock(&d->mutex);
    d->handler = std::move(handler);
}

void TestHttpServer::route(const QString& path, const Response& response)
{
    // A later route or routeHandler for the same path replaces this one.
    routeHandler(path, [response](const Request&) { return response; });
}

void TestHttpServer::routeHandler(const QString& path, Handler handler)
{
    QMutexLocker lock(&d->mutex);
    d->routes.insert(path, std::move(handler));
}

// A slash is added, so "/hls" serves "/hls/a.ts" but not "/hlsx"; folders are checked in the order
// added and resolved anew for each request.
void TestHttpServer::serveDirectory(const QString& prefix, const QString& dir)
{
    QMutexLocker lock(&d->mutex);
    QString p = prefix;
    if (!p.endsWith(u'/'))
        p += u'/';
    d->directories.append({p, dir});
}

// A copy taken under the lock, since the server thread appends to the log.
QList<TestHttpServer::Request> TestHttpServer::requests() const
{
    QMutexLocker lock(&d->mutex);
    return d->requests;
}

QList<TestHttpServer::Request> TestHttpServer::requestsForPath(const QString& path) const
{
    QMutexLocker lock(&d->mutex);
    QList<Request> out;
    for (const Request& r : std::as_const(d->requests))
        if (r.path == path)
            out.append(r);
    return out;
}

int TestHttpServer::requestCount() const
{
    QMutexLocker lock(&d->mutex);
    return int(d->requests.size());
}

// Atomic reads, so no lock is taken.
qint64 TestHttpServer::bodyBytesSent() const
{
    return d->bodyBytes;
}

int TestHttpServer::closedCount() const
{
    return d->closed;
}

// Clears the log only; the body-byte and close counters keep their totals.
void TestHttpServer::clearRequests()
{
    QMutexLocker lock(&d->mutex);
    d->requests.clear();
}
