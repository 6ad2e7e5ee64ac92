/*
 * Runs one HTTP GET at a time per request on a network thread that hub() creates the first time a
 * request needs it. start() hands out an id and queues the creation of a Connection on the Hub,
 * which owns every live Connection by id. A Connection opens a plain or TLS socket, writes the
 * request head, and feeds the bytes it reads into an HttpReplyParser, checking the parser after
 * each slice: it follows a redirect over a new socket under the same deadline, refuses a head
 * through checkHead, keeps waiting, or finishes. finish() queues the callback onto the application
 * object's thread and removes the Connection from the Hub. abort() queues a drop and delete on the
 * network thread. stopNetwork() is registered as a post routine, and ending the thread deletes the
 * Hub together with its child connections.
 */
#include "platform/HttpTransport.h"

#include "platform/HttpReplyParser.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

namespace HttpTransport {

namespace {

// At most 64 KiB goes to the parser per step, so evaluate() runs between slices and a refused head
// or an oversized body ends the request before the rest of the buffer is parsed.
constexpr qint64 ReadSliceBytes = 64 * 1024;

// Builds the NetError that every failure carries; status stays 0 unless a reply head gave one.
NetError error(NetError::Code code, const QString& text, int status = 0)
{
    NetError e;
    e.code = code;
    e.httpStatus = status;
    e.description = text;
    return e;
}

// Several socket errors share one short text; any other kind is described only by its enum value.
QString socketErrorText(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return QStringLiteral("connection refused");
    case QAbstractSocket::RemoteHostClosedError: return QStringLiteral("connection closed by the server");
    case QAbstractSocket::HostNotFoundError: return QStringLiteral("host not found");
    case QAbstractSocket::SocketTimeoutError: return QStringLiteral("connection timed out");
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError: return QStringLiteral("secure connection failed");
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::TemporaryError: return QStringLiteral("network unavailable");
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
    case QAbstractSocket::ProxyAuthenticationRequiredError: return QStringLiteral("proxy failure");
    default: return QStringLiteral("network error %1").arg(int(error));
    }
}

// The scheme is compared case-insensitively, and a URL without a host is rejected; redirect
// targets are checked with this.
bool isWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// The request line and headers of a GET of url.
QByteArray requestHead(const QUrl& url)
{
    // An empty path still yields a valid target, because the leading '/' is added when it is
    // missing.
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // An IPv6 literal host is bracketed so that its colons are not read as a port separator.
    if (host.contains(':'))
        host = '[' + host + ']';
    const bool secure = url.scheme().toLower() == u"https";
    const int port = url.port();
    // The port is named only when it differs from the scheme's default; for example, https on 8443
    // gives "Host: h:8443", while https on 443 gives just "Host: h".
    if (port >= 0 && port != (secure ? 443 : 80))
        host += ':' + QByteArray::number(port);
    return "GET " + target + " HTTP/1.1\r\nHost: " + host
        + "\r\nUser-Agent: Mozilla/5.0\r\nAccept: */*\r\nConnection: close\r\n\r\n";
}

class Hub;

// One request, from connecting to its result, on the network thread. Each
// redirect opens a new connection; only one is open at a time.
class Connection : public QObject {
public:
    Connection(Id id, Request request, std::function<void(const Result&)> done, Hub* hub);
    ~Connection() override { closeSocket(); }

    void begin();
    // Closes the connection without a result.
    void drop() { m_finished = true; closeSocket(); }

private:
    void connectTo(const QUrl& url);
    void sendRequest();
    void readAvailable();
    void peerClosed();
    void socketError(QAbstractSocket::SocketError error);
    void evaluate();
    bool followRedirect();
    void finish(Result result);
    void fail(const NetError& e) { finish(Result{e, m_parser ? m_parser->status() : 0, {}, {}}); }
    void closeSocket();

    // Used as the key in Hub::connections, so finish() can remove exactly this entry.
    Id m_id;
    Request m_request;
    std::function<void(const Result&)> m_done;
    Hub* m_hub;
    QUrl m_url;
    QTcpSocket* m_socket = nullptr;
    std::unique_ptr<HttpReplyParser> m_parser;
    // Single-shot, started once in begin() and never restarted by connectTo(), so one deadline
    // covers every redirect.
    QTimer m_deadline;
    // Counts across the whole request, not per connection.
    int m_redirects = 0;
    // Ensures the redirect check and checkHead run once per reply head; connectTo() resets it for
    // each new reply.
    bool m_headChecked = false;
    // Once set, no further result is produced: finish() returns early, and read and error handlers
    // stop.
    bool m_finished = false;
};

// Lives on the network thread and owns its connections.
class Hub : public QObject {
public:
    // Owns the live connections; a finished Connection removes its own entry, and abort() takes
    // entries out directly.
    QHash<Id, Connection*> connections;

    void remove(Id id)
    {
        // deleteLater is used because remove() is reached from inside the Connection's own
        // handlers, where an immediate delete would free the object beneath its caller.
        if (Connection* c = connections.take(id))
            c->deleteLater();
    }
};

struct Network {
    QThread* thread = nullptr;
    Hub* hub = nullptr;
    // Ids start at 1, and the atomic increment lets several threads call start() at once.
    std::atomic<Id> nextId{1};
    // Keeps stopNetwork from being registered again when a later hub() call recreates the thread.
    bool postRoutineAdded = false;
};

Network& network()
{
    // Never deleted, so the struct is still usable when stopNetwork runs during application
    // teardown.
    static Network* n = new Network;
    return *n;
}

// When the application object goes, the thread ends and takes its connections with it.
void stopNetwork()
{
    Network& n = network();
    if (!n.thread)
        return;
    // quit() ends the event loop, and wait() blocks until the finished handler has deleted the Hub
    // and its connections; the pointers are then cleared so a later hub() can start afresh.
    n.thread->quit();
    n.thread->wait();
    delete n.thread;
    n.thread = nullptr;
    n.hub = nullptr;
}

Hub* hub()
{
    Network& n = network();
    if (n.thread)
        return n.hub;
    // Without an application object no thread is created, and start() returns an id that never
    // runs.
    if (!QCoreApplication::instance())
        return nullptr;
    n.thread = new QThread;
    n.thread->setObjectName(QStringLiteral("vexo-http"));
    n.hub = new Hub;
    // The Hub is moved before the thread starts, so every queued lambda aimed at it runs on the
    // network thread.
    n.hub->moveToThread(n.thread);
    Hub* h = n.hub;
    // A direct connection deletes the Hub in the thread that emits finished, which is the network
    // thread it lives on.
    QObject::connect(n.thread, &QThread::finished, h, [h] { delete h; }, Qt::DirectConnection);
    n.thread->start();
    if (!n.postRoutineAdded) {
        qAddPostRoutine(stopNetwork);
        n.postRoutineAdded = true;
    }
    return n.hub;
}

Connection::Connection(Id id, Request request, std::function<void(const Result&)> done, Hub* hub)
    : QObject(hub), m_id(id), m_request(std::move(request)), m_done(std::move(done)), m_hub(hub)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { fail(error(NetError::TimedOut, QStringLiteral("timed out"))); });
}

void Connection::begin()
{
    // An already expired deadline fails at once; the result is still queued, so done never runs
    // inside start().
    if (m_request.deadline.hasExpired()) {
        fail(error(NetError::TimedOut, QStringLiteral("timed out")));
        return;
    }
    if (!m_request.deadline.isForever())
        m_deadline.start(int(std::min<qint64>(m_request.deadline.remainingTime(), 2'000'000'000)));
    connectTo(m_request.url);
}

void Connection::connectTo(const QUrl& url)
{
    // On a redirect this closes the previous connection and gives the new reply a fresh parser, so
    // that exactly one connection is open at any time.
    closeSocket();
    m_url = url;
    m_headChecked = false;
    m_parser = std::make_unique<HttpReplyParser>(m_request.maxBodyBytes, m_request.maxHeadBytes);
    const bool secure = url.scheme().toLower() == u"https";
    // Without a TLS backend, an https request fails before any socket is created.
    if (secure && !QSslSocket::supportsSsl()) {
        fail(error(NetError::Transport, QStringLiteral("secure connection failed")));
        return;
    }
    m_socket = secure ? new QSslSocket(this) : new QTcpSocket(this);
    QTcpSocket* socket = m_socket;
    connect(socket, &QAbstractSocket::readyRead, this, &Connection::readAvailable);
    connect(socket, &QAbstractSocket::disconnected, this, &Connection::peerClosed);
    connect(socket, &QAbstractSocket::errorOccurred, this, &Connection::socketError);
    const QString host = url.host(QUrl::FullyDecoded);
    if (secure) {
        auto* ssl = static_cast<QSslSocket*>(socket);
        connect(ssl, &QSslSocket::encrypted, this, &Connection::sendRequest);
        // The request head is written only once the handshake completes, and the port defaults to
        // 443 when the URL names none.
        ssl->connectToHostEncrypted(host, quint16(url.port(443)));
    } else {
        connect(socket, &QAbstractSocket::connected, this, &Connection::sendRequest);
        socket->connectToHost(host, quint16(url.port(80)));
    }
}

void Connection::sendRequest()
{
    // The socket may already be closed when a queued connected or encrypted signal arrives.
    if (m_socket)
        m_socket->write(requestHead(m_url));
}

void Connection::readAvailable()
{
    // The loop ends after finish(), because closeSocket() has cleared m_socket, and after a
    // redirect, because the new socket has nothing buffered yet.
    while (!m_finished && m_socket && m_socket->bytesAvailable() > 0) {
        const QByteArray slice = m_socket->read(ReadSliceBytes);
        if (slice.isEmpty())
            break;
        m_parser->feed(slice);
        evaluate();
    }
}

void Connection::peerClosed()
{
    if (m_finished || !m_socket)
        return;
    // Whatever is still buffered belongs to the reply.
    readAvailable();
    if (m_finished)
        return;
    // Tells the parser that no more bytes will come, so it can complete a body that ends when the
    // connection closes, or else report it as truncated.
    m_parser->endOfStream();
    evaluate();
}

void Connection::socketError(QAbstractSocket::SocketError e)
{
    if (m_finished)
        return;
    // A server closing the connection is a normal end of reply under "Connection: close", so it is
    // handled like a disconnect instead of as a failure.
    if (e == QAbstractSocket::RemoteHostClosedError) {
        peerClosed();
        return;
    }
    fail(error(NetError::Transport, socketErrorText(e)));
}

void Connection::evaluate()
{
    if (m_finished)
        return;
    const HttpReplyParser& p = *m_parser;
    // Redirects are checked before checkHead, so checkHead only ever sees final replies; a 3xx
    // without a usable Location counts as final.
    if (p.headComplete() && !m_headChecked) {
        m_headChecked = true;
        if (followRedirect())
            return;
        if (m_request.checkHead) {
            if (auto refused = m_request.checkHead(p.status(), p.header("content-type"))) {
                fail(*refused);
                return;
            }
        }
    }
    switch (p.state()) {
    case HttpReplyParser::State::Head:
    case HttpReplyParser::State::Body:
        return;
    case HttpReplyParser::State::Done:
        finish(Result{std::nullopt, p.status(), p.header("content-type"), p.body()});
        return;
    case HttpReplyParser::State::Failed:
        switch (p.failure()) {
        case HttpReplyParser::Failure::HeadTooLarge:
        case HttpReplyParser::Failure::BodyTooLarge:
            fail(error(NetError::TooLarge, p.failureText(), p.status()));
            return;
        case HttpReplyParser::Failure::Truncated:
            // A reply cut short gets the same text as a peer that closed early, together with
            // whatever status its head had already given.
            fail(error(NetError::Transport, QStringLiteral("connection closed by the server"), p.status()));
            return;
        default:
            fail(error(NetError::Transport, p.failureText(), p.status()));
            return;
        }
    }
}

// A 3xx with a Location goes on to it; true when it did (or failed).
bool Connection::followRedirect()
{
    const int status = m_parser->status();
    // Only these five codes are followed; for example, a 300 or 304 is passed to checkHead like
    // any other final status.
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
        return false;
    const QByteArray location = m_parser->header("location");
    if (location.isEmpty())
        return false;
    // The target is resolved against the current URL, so a relative "/next" keeps the current
    // scheme, host and port.
    const QUrl next = m_url.resolved(QUrl::fromEncoded(location.trimmed()));
    const bool downgrade = m_url.scheme().toLower() == u"https" && next.scheme().toLower() != u"https";
    // Short-circuit evaluation means the counter only rises for an acceptable target; with
    // maxRedirects at 10, the eleventh redirect fails. Returning true on failure tells evaluate()
    // to stop.
    if (!next.isValid() || !isWebScheme(next) || downgrade || ++m_redirects > m_request.maxRedirects) {
        fail(error(NetError::Transport, QStringLiteral("bad redirect"), status));
        return true;
    }
    connectTo(next);
    return true;
}

void Connection::finish(Result result)
{
    // Guards against a second result, for example when the deadline fires after the parser has
    // already finished.
    if (m_finished)
        return;
    m_finished = true;
    m_deadline.stop();
    closeSocket();
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The callback and result are moved into a call queued on the application object, so done
        // runs on its thread. Without an application object, nothing is delivered.
        QMetaObject::invokeMethod(app, [done = std::move(m_done), result = std::move(result)] { done(result); },
                                  Qt::QueuedConnection);
    }
    m_hub->remove(m_id);
}

void Connection::closeSocket()
{
    if (!m_socket)
        return;
    // m_socket is cleared first so handlers that re-enter see no socket, and the socket is
    // disconnected from this before abort() so the signals abort() emits never reach the
    // Connection.
    QTcpSocket* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    // deleteLater is used because this may run inside one of the socket's own signals.
    socket->deleteLater();
}

} // namespace

Id start(Request request, std::function<void(const Result&)> done)
{
    // The id is taken before the hub is checked, so a caller always gets a unique id, even when no
    // application exists.
    const Id id = network().nextId++;
    Hub* h = hub();
    if (!h) {
        return id; // no application: nothing can run or report
    }
    // The Connection is created on the network thread through a queued call, which is also why
    // done can never run inside start().
    QMetaObject::invokeMethod(
        h,
        [h, id, request = std::move(request), done = std::move(done)]() mutable {
            auto* connection = new Connection(id, std::move(request), std::move(done), h);
            h->connections.insert(id, connection);
            connection->begin();
        },
        Qt::QueuedConnection);
    return id;
}

void abort(Id id)
{
    Network& n = network();
    // Before any start() there is no thread and nothing to abort.
    if (!n.thread)
        return;
    Hub* h = n.hub;
    QMetaObject::invokeMethod(
        h,
        [h, id] {
            // An id that has already finished is no longer in the map, so nothing happens, and a
            // result already queued still arrives. drop() marks the Connection finished so no
            // result is produced, and it can be deleted directly because this queued call does not
            // run inside its own handlers.
            if (Connection* c = h->connections.take(id)) {
                c->drop();
                delete c;
            }
        },
        Qt::QueuedConnection);
}

} // namespace HttpTransport
