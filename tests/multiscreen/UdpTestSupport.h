// Loopback UDP helpers for the discovery tests: free ports and announcements.
#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QUdpSocket>

namespace udptest {

// A run of count consecutive UDP ports that are free right now, above 20000.
// Parallel test processes pick different runs.
inline quint16 freePortRun(int count)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        const quint16 base = quint16(QRandomGenerator::global()->bounded(20000, 60000));
        bool free = true;
        for (int i = 0; i < count && free; ++i) {
            QUdpSocket probe;
            free = probe.bind(QHostAddress::AnyIPv4, quint16(base + i), QAbstractSocket::DontShareAddress);
        }
        if (free)
            return base;
    }
    return 0;
}

struct Box {
    QString mac = QStringLiteral("00:11:22:33:44:55");
    QString ctrlIps = QStringLiteral("127.0.0.1:8320");
    QString name = QStringLiteral("Living room");
    QString id = QStringLiteral("127.0.0.1");
    QString type = QStringLiteral("stb");
    QString header = QStringLiteral("alive_req");
};

inline QByteArray escaped(const QString& s) { return s.toHtmlEscaped().toUtf8(); }

inline QByteArray announcement(const Box& box)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<m>\n  <h c=\"" + escaped(box.header) +
           "\" v=\"1\"/>\n  <b>\n    <d type=\"" + escaped(box.type) + "\" id=\"" + escaped(box.id) +
           "\" mac=\"" + escaped(box.mac) + "\" ctrl_ips=\"" + escaped(box.ctrlIps) + "\" name=\"" +
           escaped(box.name) + "\"/>\n  </b>\n</m>\n";
}

inline QString macOf(int i)
{
    return QStringLiteral("02:00:00:00:%1:%2")
        .arg((i >> 8) & 0xff, 2, 16, QChar(u'0'))
        .arg(i & 0xff, 2, 16, QChar(u'0'));
}

} // namespace udptest
