// The control address of a set-top box: a dotted IPv4 address with an optional
// port, the first of the comma-separated addresses the box announces. Box
// command URLs are built from it, never pasted together from text.
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

struct BoxAddress {
    QString host;  // dotted IPv4
    int port = -1; // -1: none given (HTTP's default)

    // The first element of ctrlIps (text before the first ","), when it is a
    // dotted IPv4 address with an optional numeric port 1..65535 and not an
    // unspecified (0.0.0.0/8), multicast or the broadcast address; else nothing.
    static std::optional<BoxAddress> fromCtrlIps(const QString& ctrlIps);

    // http://host[:port]path[?query]
    QUrl url(const QString& path, const QString& query = QString()) const;
};
