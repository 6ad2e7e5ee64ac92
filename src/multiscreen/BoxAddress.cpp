#include "multiscreen/BoxAddress.h"

#include <QRegularExpression>

namespace {

// A decimal number without sign or leading zeros, at most max.
bool readNumber(const QString& text, int max, int* out)
{
    if (text.isEmpty() || (text.size() > 1 && text.front() == u'0'))
        return false;
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v > max)
        return false;
    *out = v;
    return true;
}

} // namespace

std::optional<BoxAddress> BoxAddress::fromCtrlIps(const QString& ctrlIps)
{
    const QString first = ctrlIps.section(u',', 0, 0);
    static const QRegularExpression re(QStringLiteral(
        "^([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})(?::([0-9]{1,5}))?$"));
    const QRegularExpressionMatch m = re.match(first);
    if (!m.hasMatch())
        return std::nullopt;
    QStringList parts;
    for (int i = 1; i <= 4; ++i) {
        int octet = 0;
        if (!readNumber(m.captured(i), 255, &octet))
            return std::nullopt;
        parts << QString::number(octet);
    }
    BoxAddress address;
    address.host = parts.join(u'.');
    if (m.hasCaptured(5)) {
        int port = 0;
        if (!readNumber(m.captured(5), 65535, &port) || port == 0)
            return std::nullopt;
        address.port = port;
    }
    return address;
}

QUrl BoxAddress::url(const QString& path, const QString& query) const
{
    QUrl u;
    u.setScheme(QStringLiteral("http"));
    u.setHost(host);
    if (port > 0)
        u.setPort(port);
    u.setPath(path);
    if (!query.isEmpty())
        u.setQuery(query);
    return u;
}
