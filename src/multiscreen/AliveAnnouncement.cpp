#include "multiscreen/AliveAnnouncement.h"

#include "Common/Safe.h"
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
                                                           const QString& ownAddress)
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
    if (!ownAddress.isEmpty() && a.id == ownAddress)
        return std::nullopt;
    const QHostAddress idAddress(a.id);
    if (idAddress.isNull() || !idAddress.isEqual(sender, QHostAddress::TolerantConversion))
        return std::nullopt;

    a.mac = stringAt(d, QStringLiteral("mac"));
    if (a.mac.isEmpty())
        return std::nullopt;
    a.ctrlIps = stringAt(d, QStringLiteral("ctrl_ips")).section(u',', 0, 0);
    if (!BoxAddress::fromCtrlIps(a.ctrlIps))
        return std::nullopt;
    a.name = stringAt(d, QStringLiteral("name"));
    return a;
}
