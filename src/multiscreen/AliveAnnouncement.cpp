#include "multiscreen/AliveAnnouncement.h"

#include "platform/Safe.h"
#include "multiscreen/BoxAddress.h"

namespace {

// The string under key, or a null string when absent or not a string.
QString stringAt(const QVariant& dict, const QString& key)
{
    const QVariant v = Safe::objectForKeyInSafe(dict, key);
    return Safe::isString(v) ? v.toString() : QString();
}

} // namespace

std::optional<AliveAnnouncement> AliveAnnouncement::accept(const QVariantMap& root,
                                                           const QHostAddress& sender,
                                                           const QString& ownAddress,
                                                           const QList<QHostAddress>& localBroadcasts)
{
    const QVariant m = root.value(QStringLiteral("m"));
    const QVariant h = Safe::objectForKeyInSafe(m, QStringLiteral("h"));
    if (stringAt(h, QStringLiteral("c")) != QLatin1String("alive_req"))
        return std::nullopt;
    const QVariant b = Safe::objectForKeyInSafe(m, QStringLiteral("b"));
    const QVariant d = Safe::objectForKeyInSafe(b, QStringLiteral("d"));
    if (!Safe::isDictionary(d))
        return std::nullopt;
    if (stringAt(d, QStringLiteral("type")).toLower() != QLatin1String("stb"))
        return std::nullopt;

    AliveAnnouncement a;
    a.id = stringAt(d, QStringLiteral("id"));
    const QHostAddress idAddress(a.id);
    if (idAddress.isNull() || !idAddress.isEqual(sender, QHostAddress::TolerantConversion))
        return std::nullopt;
    // The tablet's own, however the address is written.
    if (!ownAddress.isEmpty()) {
        const QHostAddress own(ownAddress);
        if (own.isNull() ? a.id == ownAddress : idAddress.isEqual(own, QHostAddress::TolerantConversion))
            return std::nullopt;
    }

    a.mac = stringAt(d, QStringLiteral("mac"));
    if (a.mac.isEmpty())
        return std::nullopt;
    a.ctrlIps = stringAt(d, QStringLiteral("ctrl_ips")).section(u',', 0, 0);
    const std::optional<BoxAddress> address = BoxAddress::fromCtrlIps(a.ctrlIps);
    if (!address)
        return std::nullopt;
    // Commands go to this address: a box elsewhere may not point them at this
    // host, nor at a broadcast address of the tablet's networks.
    const QHostAddress host(address->host);
    if (host.isLoopback() && !sender.isLoopback())
        return std::nullopt;
    for (const QHostAddress& broadcast : localBroadcasts)
        if (host.isEqual(broadcast, QHostAddress::TolerantConversion))
            return std::nullopt;
    a.name = stringAt(d, QStringLiteral("name"));
    return a;
}
