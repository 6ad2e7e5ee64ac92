// A subscriber's network on loopback: a TCP proxy on 127.0.0.1 in front of
// one upstream port, on a thread of its own, that delays as a link of the
// given round trip would. A new connection's first bytes leave one round trip
// after it was accepted (the handshake), and every chunk then takes half a
// round trip each way; there is no bandwidth limit. The upstream's own
// address ("http://127.0.0.1:<upstream>") in what it sends is rewritten to the
// proxy's (both ports have five digits, so that lengths stay), so that the
// URLs it hands out (streams, pictures) come through the proxy too.
//
// Every accepted connection is recorded with its time and its first request
// line and User-Agent, to tell the client's own connections from libmpv's.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <deque>
#include <memory>

inline qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class DelayProxy : public QObject {
public:
    struct Connection {
        qint64 acceptedNs = 0; // steadyNs()
        QByteArray requestLine; // "GET /path HTTP/1.1", empty until it arrives
        QByteArray userAgent;
        qint64 closedNs = 0;   // when either side closed it, 0 while open
        bool closedByClient = false;
    };

    // Starts the proxy on a thread of its own; port() is 0 when it could not listen.
    DelayProxy(quint16 upstreamPort, int roundTripMs)
        : m_upstreamPort(upstreamPort), m_halfNs(qint64(roundTripMs) * 500000)
    {
        m_thread.start();
        moveToThread(&m_thread);
        QMetaObject::invokeMethod(this, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }

    ~DelayProxy()
    {
        QMetaObject::invokeMethod(this, [this] {
            m_links.clear();
            delete m_server;
            m_server = nullptr;
        }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString baseUrl() const { return QStringLiteral("http://") + host(); }

    QList<Connection> connections() const
    {
        QMutexLocker lock(&m_mutex);
        return m_connections;
    }

private:
    // One direction of a link: chunks waiting for their time.
    struct Lane {
        std::deque<std::pair<qint64, QByteArray>> chunks; // due (steadyNs), bytes
        bool closeAfter = false;                           // the source closed: close once drained
        QTimer timer;
    };
    struct Link {
        QTcpSocket* down = nullptr; // the client's
        QTcpSocket* up = nullptr;   // to the upstream
        qint64 openNs = 0;          // the handshake's end: nothing leaves before
        int index = 0;
        QByteArray head;            // the first request's head, until recorded
        bool recorded = false;
        QByteArray carry;           // upstream bytes that may begin the rewritten address
        Lane toUp, toDown;
        ~Link()
        {
            delete down;
            delete up;
        }
    };

    void listen()
    {
        m_server = new QTcpServer;
        m_from = QByteArray("http://127.0.0.1:") + QByteArray::number(m_upstreamPort);
        for (int attempt = 0; attempt < 20 && !m_port; ++attempt) {
            if (!m_server->listen(QHostAddress::LocalHost, 0))
                return;
            if (QByteArray::number(m_server->serverPort()).size() == QByteArray::number(m_upstreamPort).size())
                m_port = m_server->serverPort();
            else
                m_server->close();
        }
        m_to = QByteArray("http://127.0.0.1:") + QByteArray::number(m_port);
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection())
                accept(socket);
        });
    }

    void accept(QTcpSocket* down)
    {
        auto link = std::make_shared<Link>();
        link->down = down;
        down->setParent(nullptr);
        link->up = new QTcpSocket;
        link->openNs = steadyNs() + 2 * m_halfNs;
        {
            QMutexLocker lock(&m_mutex);
            link->index = int(m_connections.size());
            m_connections.append({steadyNs(), {}, {}});
        }
        for (Lane* lane : {&link->toUp, &link->toDown}) {
            lane->timer.setSingleShot(true);
            lane->timer.setTimerType(Qt::PreciseTimer);
        }
        Link* l = link.get();
        m_links.append(link);
        QObject::connect(&l->toUp.timer, &QTimer::timeout, this, [this, l] { drain(l, l->toUp, l->up); });
        QObject::connect(&l->toDown.timer, &QTimer::timeout, this, [this, l] { drain(l, l->toDown, l->down); });
        QObject::connect(l->down, &QTcpSocket::readyRead, this, [this, l] {
            const QByteArray bytes = l->down->readAll();
            note(l, bytes);
            queue(l->toUp, std::max(steadyNs(), l->openNs) + m_halfNs, bytes);
        });
        QObject::connect(l->up, &QTcpSocket::readyRead, this, [this, l] { queue(l->toDown, steadyNs() + m_halfNs, rewrite(l, l->up->readAll())); });
        QObject::connect(l->down, &QTcpSocket::disconnected, this, [this, l] {
            noteClose(l, true);
            closeLater(l->toUp, l->openNs);
        });
        QObject::connect(l->up, &QTcpSocket::disconnected, this, [this, l] {
            noteClose(l, false);
            queue(l->toDown, steadyNs() + m_halfNs, std::exchange(l->carry, QByteArray()));
            closeLater(l->toDown, 0);
        });
        l->up->connectToHost(QHostAddress::LocalHost, m_upstreamPort);
        if (l->down->bytesAvailable() > 0)
            emit l->down->readyRead();
    }

    void noteClose(Link* l, bool byClient)
    {
        QMutexLocker lock(&m_mutex);
        Connection& c = m_connections[l->index];
        if (!c.closedNs) {
            c.closedNs = steadyNs();
            c.closedByClient = byClient;
        }
    }

    // The first request's line and User-Agent, for the record.
    void note(Link* l, const QByteArray& bytes)
    {
        if (l->recorded)
            return;
        l->head += bytes;
        const qsizetype end = l->head.indexOf("\r\n\r\n");
        if (end < 0 && l->head.size() < 16384)
            return;
        const QList<QByteArray> lines = l->head.left(end < 0 ? l->head.size() : end).split('\n');
        QByteArray agent;
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("user-agent:"))
                agent = line.mid(11).trimmed();
        {
            QMutexLocker lock(&m_mutex);
            m_connections[l->index].requestLine = lines.value(0).trimmed();
            m_connections[l->index].userAgent = agent;
        }
        l->recorded = true;
        l->head.clear();
    }

    // The upstream's address becomes the proxy's; bytes that may begin it wait for the next chunk.
    QByteArray rewrite(Link* l, QByteArray bytes)
    {
        bytes.prepend(std::exchange(l->carry, QByteArray()));
        bytes.replace(m_from, m_to);
        for (qsizetype keep = std::min<qsizetype>(m_from.size() - 1, bytes.size()); keep > 0; --keep) {
            if (m_from.startsWith(QByteArrayView(bytes).last(keep))) {
                l->carry = bytes.right(keep);
                bytes.chop(keep);
                break;
            }
        }
        return bytes;
    }

    void queue(Lane& lane, qint64 due, const QByteArray& bytes)
    {
        if (bytes.isEmpty())
            return;
        lane.chunks.emplace_back(due, bytes);
        if (!lane.timer.isActive())
            arm(lane);
    }

    void closeLater(Lane& lane, qint64 notBefore)
    {
        lane.closeAfter = true;
        lane.chunks.emplace_back(std::max(steadyNs(), notBefore) + m_halfNs, QByteArray());
        if (!lane.timer.isActive())
            arm(lane);
    }

    void arm(Lane& lane)
    {
        const qint64 wait = (lane.chunks.front().first - steadyNs() + 999999) / 1000000;
        lane.timer.start(int(std::max<qint64>(0, wait)));
    }

    void drain(Link* l, Lane& lane, QTcpSocket* to)
    {
        const qint64 now = steadyNs() + 500000; // within half a millisecond is due
        while (!lane.chunks.empty() && lane.chunks.front().first <= now) {
            QByteArray bytes = std::move(lane.chunks.front().second);
            lane.chunks.pop_front();
            if (!bytes.isEmpty()) {
                to->write(bytes);
            } else if (lane.closeAfter && lane.chunks.empty()) {
                to->disconnectFromHost();
                if (l->down->state() == QAbstractSocket::UnconnectedState
                    && l->up->state() == QAbstractSocket::UnconnectedState)
                    QTimer::singleShot(0, this, [this, l] { forget(l); });
                return;
            }
        }
        if (!lane.chunks.empty())
            arm(lane);
    }

    void forget(Link* l)
    {
        for (qsizetype i = 0; i < m_links.size(); ++i)
            if (m_links[i].get() == l) {
                m_links.removeAt(i);
                return;
            }
    }

    QThread m_thread;
    QTcpServer* m_server = nullptr;
    const quint16 m_upstreamPort;
    const qint64 m_halfNs;
    quint16 m_port = 0;
    QByteArray m_from, m_to;
    QList<std::shared_ptr<Link>> m_links;
    mutable QMutex m_mutex;
    QList<Connection> m_connections;
};
