// A peer on 127.0.0.1 that answers every connection with a script instead of
// a proper reply: once the request's head has arrived it sends a head, then a
// unit again and again (at an interval, or as fast as the client reads), and
// never closes the connection itself. It runs on its own thread and counts
// what it sent and whether the client closed the connection. With everyRequest
// it answers each request on a connection with the head (a peer that keeps
// its connections, or a proxy), and it keeps the head of every request.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class HostilePeer {
public:
    struct Script {
        QByteArray head;        // sent first
        QByteArray unit;        // then sent over and over (nothing more when empty)
        int intervalMs = 0;     // one unit per interval; 0: as fast as the client takes them
        qint64 maxBytes = -1;   // stop sending after this many bytes in all (-1: never)
        bool everyRequest = false; // send head again for each further request on a connection
        bool closeAfterHead = false; // close the connection once head is sent (no unit)
    };

    explicit HostilePeer(Script script);
    ~HostilePeer();

    bool listen();
    QString baseUrl() const; // "http://127.0.0.1:<port>"
    QString hostAndPort() const;

    int connections() const;        // accepted so far
    int closedByClient() const;     // of those, closed by the client
    qint64 bytesSent() const;       // in all connections
    QList<QByteArray> requestHeads() const; // request line and headers, in the order received

private:
    struct Private;
    std::unique_ptr<Private> d;
};
