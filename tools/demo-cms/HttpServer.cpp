/*
 * A small HTTP/1.x server, bound to the loopback address, that reads GET and HEAD requests from
 * buffered socket data and hands each one to a handler callback. acceptConnections gives every
 * socket a Connection record holding a byte buffer and an idle timer. readFrom appends incoming
 * bytes, and answerBuffered answers every complete header block in the buffer in turn. When
 * answerBuffered returns false, readFrom closes the socket; this happens after an error reply or
 * after a reply without keep-alive. Connection records live in m_connections and are freed on
 * disconnect or in the destructor.
 */
#include "HttpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace democms {

// Per-socket state: the buffer holds bytes not yet used up as a request, and the idle timer aborts
// a socket that sends nothing for IdleTimeoutMs.
struct HttpServer::Connection {
    QByteArray buffer;
    QTimer idle;
};

// The first matching pair wins. A key that is present with no value comes back as an empty,
// non-null string, while a missing key gives a null QString.
QString HttpRequest::value(const QString& key) const
{
    for (const auto& pair : query) {
        if (pair.first == key)
            return pair.second.isNull() ? QString("") : pair.second;
    }
    return QString();
}

bool HttpRequest::has(const QString& key) const
{
    for (const auto& pair : query) {
        if (pair.first == key)
            return true;
    }
    return false;
}

// Only the status and body are set, so the content type keeps HttpResponse's default.
HttpResponse HttpResponse::text(int status, const QByteArray& body)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    return response;
}

// The status keeps HttpResponse's default.
HttpResponse HttpResponse::bytes(const QByteArray& contentType, const QByteArray& body)
{
    HttpResponse response;
    response.contentType = contentType;
    response.body = body;
    return response;
}

QList<QPair<QString, QString>> parseQuery(const QByteArray& rawQuery)
{
    QList<QPair<QString, QString>> pairs;
    // Empty parts are skipped, so "a=1&&b" yields two pairs. Each part splits at its first '=', so
    // "k=a=b" gives key "k" and value "a=b". Duplicate keys are kept in order, and '+' is not
    // turned into a space.
    for (const QByteArray& part : rawQuery.split('&')) {
        if (part.isEmpty())
            continue;
        const int eq = part.indexOf('=');
        const QByteArray key = eq < 0 ? part : part.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        pairs.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return pairs;
}

QString percentDecoded(const QString& text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    // Any status not listed still gets a phrase, so a status line is always well formed.
    default: return "Status";
    }
}

HttpServer::HttpServer(Handler handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &HttpServer::acceptConnections);
}

HttpServer::~HttpServer()
{
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        // Signals are cut first so that a socket's disconnected lambda cannot run and touch the
        // map while it is being torn down.
        it.key()->disconnect(this);
        delete it.value();
    }
    m_connections.clear();
}

bool HttpServer::listen(quint16 port)
{
    m_server->setMaxPendingConnections(64);
    // Only localhost is accepted; with port 0, QTcpServer picks a free port.
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 HttpServer::port() const
{
    return m_server->serverPort();
}

QString HttpServer::errorString() const
{
    return m_server->errorString();
}

void HttpServer::acceptConnections()
{
    // Every pending socket is drained in one call, and any beyond MaxConnections are aborted at
    // once.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        if (m_connections.size() >= MaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* connection = new Connection;
        m_connections.insert(socket, connection);
        connection->idle.setSingleShot(true);
        connection->idle.setInterval(IdleTimeoutMs);
        connect(&connection->idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            delete m_connections.take(socket);
            socket->deleteLater();
        });
        connection->idle.start();
        // Bytes may have arrived before readyRead was connected, so they are read now instead of
        // waiting for the next readyRead.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void HttpServer::readFrom(QTcpSocket* socket)
{
    Connection* connection = m_connections.value(socket);
    if (!connection)
        return;
    // Once the socket is closing, its bytes are drained and dropped.
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->readAll(); // closing: nothing more is answered
        return;
    }
    connection->buffer.append(socket->readAll());
    // The timer restarts on each read, so only silent connections time out.
    connection->idle.start();
    if (!answerBuffered(socket, *connection))
        socket->disconnectFromHost();
}

void HttpServer::sendError(QTcpSocket* socket, int status)
{
    const QByteArray body = reasonPhrase(status) + "\n";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    head += "Content-Type: text/plain; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n";
    socket->write(head + body);
}

bool HttpServer::answerBuffered(QTcpSocket* socket, Connection& connection)
{
    // The loop serves pipelined requests: each answered head is cut from the buffer and the search
    // starts again.
    while (true) {
        const int end = connection.buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            // A header that has no end yet and already exceeds MaxHeaderBytes is refused; a
            // smaller one waits for more data.
            if (connection.buffer.size() > MaxHeaderBytes) {
                sendError(socket, 431);
                return false;
            }
            return true;
        }
        if (end > MaxHeaderBytes) {
            sendError(socket, 431);
            return false;
        }
        const QByteArray head = connection.buffer.left(end);
        // The extra 4 removes the blank line that ends the head.
        connection.buffer.remove(0, end + 4);

        // Lines are split on '\n' only; trimming removes each trailing '\r'.
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
            // "GET / HTTP/2.0" gets 505, while "GET /" gets 400.
            sendError(socket, requestLine.size() == 3 ? 505 : 400);
            return false;
        }
        HttpRequest request;
        request.method = requestLine[0];
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0) {
                sendError(socket, 400);
                return false;
            }
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // A GET carries no body; one announced anyway is not supported.
        const QByteArray length = request.headers.value("content-length", "0");
        // Request bodies are never read, so any length other than "0" or empty, or any
        // transfer-encoding, is refused; otherwise body bytes would be parsed as the next request.
        if ((length != "0" && !length.isEmpty()) || request.headers.contains("transfer-encoding")) {
            sendError(socket, 400);
            return false;
        }

        QByteArray target = requestLine[1];
        if (target.startsWith("http://")) { // absolute form
            const int slash = target.indexOf('/', 7);
            target = slash < 0 ? QByteArray("/") : target.mid(slash);
        }
        if (!target.startsWith('/')) {
            sendError(socket, 400);
            return false;
        }
        const int question = target.indexOf('?');
        request.rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
        // The path is percent-decoded, while rawQuery stays encoded for handlers that need the
        // exact bytes.
        request.path = QString::fromUtf8(QByteArray::fromPercentEncoding(question < 0 ? target : target.left(question)));
        request.query = parseQuery(request.rawQuery);

        const bool http10 = requestLine[2] == "HTTP/1.0";
        const QByteArray connectionHeader = request.headers.value("connection").toLower();
        // HTTP/1.0 closes unless it asks for keep-alive; HTTP/1.1 stays open unless it asks to
        // close.
        const bool keepAlive = http10 ? connectionHeader.contains("keep-alive") : !connectionHeader.contains("close");

        HttpResponse response;
        if (request.method != "GET" && request.method != "HEAD") {
            response = HttpResponse::text(405, "Method Not Allowed\n");
            response.headers.append(qMakePair(QByteArray("Allow"), QByteArray("GET, HEAD")));
        } else {
            response = m_handler(request);
        }

        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
        out += "Content-Type: " + response.contentType + "\r\n";
        // HEAD still gets the Content-Length of the body it would have received.
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        out += "Cache-Control: no-cache\r\n";
        for (const auto& header : response.headers)
            out += header.first + ": " + header.second + "\r\n";
        out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        if (request.method != "HEAD")
            out += response.body;
        socket->write(out);
        emit served(request, response.status);
        // Returning false makes readFrom disconnect once the reply is written.
        if (!keepAlive)
            return false;
    }
}

} // namespace democms
