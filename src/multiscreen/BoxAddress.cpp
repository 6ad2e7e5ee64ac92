/*
 * Parses the first announced control address into a BoxAddress and turns one back into an HTTP
 * URL. fromCtrlIps matches a strict dotted-quad pattern with an optional port, checks every number
 * through readNumber, rejects ranges no box can use, and rebuilds the host from the parsed
 * numbers; url sets scheme, host, port, path and query one field at a time through QUrl.
 */
#include "multiscreen/BoxAddress.h"

#include <QRegularExpression>

namespace {

// A decimal number without sign or leading zeros, at most max.
bool readNumber(const QString& text, int max, int* out)
{
    // A leading zero is refused so each number has one spelling: "0" passes, "010" fails.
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
    int octets[4] = {};
    for (int i = 1; i <= 4; ++i) {
        if (!readNumber(m.captured(i), 255, &octets[i - 1]))
            return std::nullopt;
        // Rebuilt from the parsed value, so the stored host is exactly the four checked numbers
        // joined by dots.
        parts << QString::number(octets[i - 1]);
    }
    // No box answers at an unspecified (0.0.0.0/8), multicast (224.0.0.0/4) or
    // the broadcast address; 0.0.0.0 would even reach this host.
    if (octets[0] == 0 || (octets[0] >= 224 && octets[0] <= 239)
        || (octets[0] == 255 && octets[1] == 255 && octets[2] == 255 && octets[3] == 255))
        return std::nullopt;
    BoxAddress address;
    address.host = parts.join(u'.');
    if (m.hasCaptured(5)) {
        int port = 0;
        // Port 0 matches the pattern but is refused; "08080" fails the leading-zero rule.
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
