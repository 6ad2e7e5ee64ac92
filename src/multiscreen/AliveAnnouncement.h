// The announcement a set-top box sends to make itself known, as the XML parser
// delivers it: m / h @c = "alive_req", m / b / d with @type "stb" (any letter
// case), @id (the sender's own address), @mac, @ctrl_ips (comma-separated
// control addresses) and @name.
#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

struct AliveAnnouncement {
    QString id;
    QString mac;
    QString ctrlIps; // the first announced control address
    QString name;

    // The announcement in root when it is acceptable: the header says
    // "alive_req"; b holds exactly one d of type "stb"; its id names the
    // datagram's sender and is not the host ownAddress names (ignored when
    // empty); it has a mac; its first control address is usable (BoxAddress),
    // is a loopback address only when the sender is one too, and is none of
    // localBroadcasts. Otherwise nothing.
    static std::optional<AliveAnnouncement> accept(const QVariantMap& root, const QHostAddress& sender,
                                                   const QString& ownAddress,
                                                   const QList<QHostAddress>& localBroadcasts = {});
};
