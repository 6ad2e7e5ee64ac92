/*
 * Runs a scripted TCP peer on a thread of its own. listen moves a QTcpServer to that thread, waits
 * through a blocking queued call until it listens on loopback, and hands each accepted socket to
 * Private::serve. serve collects request heads up to the blank line and stores them under the
 * mutex. On the first head it sends the script's head and starts a timer that keeps calling pump
 * to send units. The counters are atomics, so the test thread can read them while the server's
 * thread writes them.
 */
#include "support/HostilePeer.h"

#include <QHostAddress>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace {

// Bytes kept waiting in the socket's buffer when sending as fast as the client reads.
constexpr qint64 Backlog = 256 * 1024;

} // namespace

struct HostilePeer::Private {
    Script script;
    QThread thread;
    QTcpServer* server = nullptr; // lives on thread
    quint16 port = 0;
    std::atomic<int> connections{0};
    std::atomic<int> closed{0};
    // Summed over every connection, so maxBytes caps the total rather than each connection.
    std::atomic<qint64> sent{0};
    mutable QMutex mutex;
    QList<QByteArray> heads; // guarded by mutex

    void serve(QTcpSocket* socket)
    {
        ++connections;
        auto* timer = new QTimer(socket);
        auto started = std::make_shared<bool>(false);
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            // With closeAfterHead the peer closes the connection itself, so that close is not
            // counted as the client's.
            if (!script.closeAfterHead)
                ++closed;
            socket->deleteLater();
        });
        auto pump = [this, socket, started] {
            if (socket->state() != QAbstractSocket::ConnectedState)
                return;
            auto send = [&](const QByteArray& bytes) {
                // A unit that would pass maxBytes is never sent, so the total stays within it;
                // e.g. maxBytes 10, empty head and 4-byte units send two units (4, 8; 12 is
                // refused).
                if (script.maxBytes >= 0 && sent + bytes.size() > script.maxBytes)
                    return false;
                socket->write(bytes);
                sent += bytes.size();
                return true;
            };
            if (!*started) {
                *started = true;
                send(script.head);
                if (script.closeAfterHead) {
                    socket->disconnectFromHost();
                    return;
                }
            }
            if (script.unit.isEmpty())
                return;
            if (script.intervalMs > 0) {
                send(script.unit);
                return;
            }
            // Fills the write buffer only up to Backlog, so the peer keeps pace with the client's
            // reading; the 1 ms timer tops it up again.
            while (socket->bytesToWrite() < Backlog && send(script.unit)) {
            }
        };
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, request, timer, pump, started, this] {
            request->append(socket->readAll());
            qsizetype end;
            // One read may bring several heads or part of one; each complete head leaves the
            // buffer with its four-byte separator, and the rest waits for more bytes.
            while ((end = request->indexOf("\r\n\r\n")) >= 0) {
                {
                    QMutexLocker lock(&mutex);
                    heads << request->left(end);
                }
                request->remove(0, end + 4);
                if (!*started) {
                    pump();
                    timer->start(script.intervalMs > 0 ? script.intervalMs : 1);
                } else if (script.everyRequest) {
                    // Repeated heads skip send, so they are counted but not limited by maxBytes.
                    socket->write(script.head);
                    sent += script.head.size();
                }
            }
        });
        QObject::connect(timer, &QTimer::timeout, socket, pump);
    }
};

HostilePeer::HostilePeer(Script script) : d(new Private)
{
    d->script = std::move(script);
}

HostilePeer::~HostilePeer()
{
    if (d->server) {
        // The server lives on the thread, so it is deleted there; blocking ensures that is done
        // before the thread stops.
        QMetaObject::invokeMethod(d->server, [this] { delete d->server; }, Qt::BlockingQueuedConnection);
        d->thread.quit();
        d->thread.wait();
    }
}

bool HostilePeer::listen()
{
    d->thread.start();
    d->server = new QTcpServer;
    d->server->moveToThread(&d->thread);
    bool ok = false;
    // Blocking, so ok and port are set before listen returns and baseUrl can use the port.
    QMetaObject::invokeMethod(
        d->server,
        [this, &ok] {
            ok = d->server->listen(QHostAddress::LocalHost);
            d->port = d->server->serverPort();
            QObject::connect(d->server, &QTcpServer::newConnection, d->server, [this] {
                while (QTcpSocket* socket = d->server->nextPendingConnection())
                    d->serve(socket);
            });
        },
        Qt::BlockingQueuedConnection);
    return ok;
}

QString HostilePeer::baseUrl() const { return QStringLiteral("http://") + hostAndPort(); }

QString HostilePeer::hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(d->port); }

int HostilePeer::connections() const { return d->connections; }

int HostilePeer::closedByClient() const { return d->closed; }

qint64 HostilePeer::bytesSent() const { return d->sent; }

QList<QByteArray> HostilePeer::requestHeads() const
{
    QMutexLocker lock(&d->mutex);
    return d->heads;
}
