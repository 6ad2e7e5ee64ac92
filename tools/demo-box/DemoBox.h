// A demo set-top box on 127.0.0.1. It announces itself by UDP (to 127.0.0.1 and
// the loopback broadcast address, on every port the client's discovery may
// have taken: the first one and the next ones it tries) and answers
// the box HTTP API: keys, text input, play state (a position that advances
// once a second), seek and play orders. Everything it receives is printed.
//
// Boxes run at once for the same discovery ports tell themselves apart: each
// holds a numbered name on the host while it runs (the first free of 1, 2,
// ...), and unless told otherwise the n-th is named "Vexo demo box n" with a
// hardware address ending in n (the first keeps "Vexo demo box" and
// 02:56:58:00:00:01).
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrlQuery>

class QLocalServer;
class QTcpServer;
class QTcpSocket;
class QTimer;
class QUdpSocket;

struct DemoBoxOptions {
    quint16 discoveryPort = 3300;   // the first of the client's discovery ports
    int discoveryPortCount = 10;    // the client tries 3300 to 3309
    quint16 httpPort = 8320;  // 0: any free port
    QString name;             // empty: by its number among the boxes running
    QString mac;              // empty: by its number among the boxes running
    int announceMs = 3000;
    qint64 timeLen = 3600;    // length of what plays at start
    bool verbose = false;     // also print every play-state query
};

class DemoBox : public QObject {
    Q_OBJECT
public:
    explicit DemoBox(DemoBoxOptions options, QObject* parent = nullptr);

    static inline const QString DefaultName = QStringLiteral("Vexo demo box");
    static constexpr int MaxNumber = 64;

    // Starts the HTTP API and the announcements; false when the port is taken.
    bool start();
    quint16 httpPort() const;
    // Its number among the boxes running for the same ports (1 for the first).
    int number() const { return m_number; }
    // The name and address the n-th box takes by default.
    static QString defaultName(int number);
    static QString defaultMac(int number);

private:
    struct Reply {
        int status = 200;
        QByteArray body;
    };

    // Takes the first free number; a number held by another program is skipped.
    void takeNumber();
    void announce();
    void onConnection();
    void onReadable(QTcpSocket* socket);
    Reply handle(const QString& path, const QUrlQuery& query);
    qint64 nowPos() const;
    static QByteArray result(const QString& reason);
    void print(const QString& line) const;

    DemoBoxOptions m_options;
    QTcpServer* m_server;
    QUdpSocket* m_udp;
    QTimer* m_announceTimer;
    QLocalServer* m_numberHold = nullptr;
    int m_number = 0;
    QHash<QTcpSocket*, QByteArray> m_pending;

    // What plays: "vod", "live" or "voda"; the position is basePos plus the
    // seconds since clock started, capped at timeLen when timeLen > 0.
    QString m_type = QStringLiteral("vod");
    qint64 m_timeLen;
    qint64 m_basePos = 0;
    QElapsedTimer m_clock;
};
