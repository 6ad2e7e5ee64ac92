// A peer on 127.0.0.1 that answers every connection with a script instead of
// a proper reply: once the request's head has arrived it sends a head, then a
// unit again and again (at an interval, or as fast as the client reads), and
// never closes the connection itself. It runs on its own thread and counts
// what it sent and whether the client closed the connection.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class HostilePeer {
public:
    struct Script {
        QByteArray head;        // sent first
        QByteArray unit;        // then sent over and over (nothing more when empty)
        int intervalMs = 0;     // one unit per interval; 0: as fast as the client takes them
        qint64 maxBytes = -1;   // stop sending after this many bytes in all (-1: never)
    };

    explicit HostilePeer(Script script);
    ~HostilePeer();

    bool listen();
    QString baseUrl() const; // "http://127.0.0.1:<port>"
    QString hostAndPort() const;

    int connections() const;        // accepted so far
    int closedByClient() const;     // of those, closed by the client
    qint64 bytesSent() const;       // in all connections

private:
    struct Private;
    std::unique_ptr<Private> d;
};
