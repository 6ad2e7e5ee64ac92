/*
 * Derives reachability from the system backend's answer and a snapshot of the network interfaces.
 * currentInterfaces reads Qt's interface list and the kernel's IPv4 and IPv6 routing tables. It
 * flags each interface by state, global address, wireless or mobile-broadband kind, and whether a
 * usable default route leaves through it. classifyInterfaces turns that list into a status,
 * preferring Wi-Fi or wired over cellular. combine trusts the backend where it states a medium and
 * otherwise falls back on the interfaces.
 */
#include "Common/NetworkStatus.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>

namespace NetworkStatusRules {

namespace {
bool isHostVirtual(const QString& name)
{
    // Any interface whose name begins with one of these prefixes is treated as host-side virtual
    // and never counts.
    static const char* prefixes[] = {"docker", "veth", "virbr", "br-", "vboxnet", "vmnet", "lxcbr", "lxdbr",
                                     "podman", "cni", "flannel", "tun", "tap", "wg", "tailscale", "zt"};
    for (const char* p : prefixes)
        if (name.startsWith(QLatin1String(p)))
            return true;
    return false;
}

// Modem interfaces by their kernel names. PPP is not among them: over PPP run
// DSL links as well as modems.
bool isMobileName(const QString& name)
{
    return name.startsWith(QLatin1String("wwan")) || name.startsWith(QLatin1String("rmnet"));
}

constexpr unsigned RouteUp = 0x0001;     // RTF_UP
constexpr unsigned RouteReject = 0x0200; // RTF_REJECT: an unreachable route

bool usableRoute(QByteArrayView flagsHex)
{
    bool ok = false;
    // The flags field is hex; "0003" has the up bit and is usable, "0201" carries the reject bit
    // and is not, and text that does not parse is never usable.
    const unsigned flags = flagsHex.toByteArray().toUInt(&ok, 16);
    return ok && (flags & RouteUp) && !(flags & RouteReject);
}

bool allZeros(QByteArrayView hex)
{
    for (char c : hex)
        if (c != '0')
            return false;
    // An empty field is not all zeros, so a missing column never looks like a default route.
    return !hex.isEmpty();
}

// The kernel marks modems' network devices as WWAN.
bool isMobileBroadbandDevice(const QString& name)
{
    QFile uevent(QStringLiteral("/sys/class/net/%1/uevent").arg(name));
    if (!uevent.open(QIODevice::ReadOnly))
        return false;
    // Only the first 4096 bytes are read, and the device type must stand as a whole line.
    const QList<QByteArray> lines = uevent.read(4096).split('\n');
    return lines.contains(QByteArrayLiteral("DEVTYPE=wwan"));
}

QByteArray readProcFile(const char* path)
{
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Up to 1 MiB is read; an unreadable file gives an empty table and so no default routes.
    return f.read(1 << 20);
}
} // namespace

NetworkStatus classifyInterfaces(const QList<NetworkInterfaceInfo>& interfaces, bool routedOnly)
{
    bool wifiOrWired = false;
    bool cellular = false;
    for (const NetworkInterfaceInfo& i : interfaces) {
        // Down, not-running, loopback, address-less and virtual interfaces are skipped before any
        // kind is decided.
        if (!i.up || !i.running || i.loopback || !i.hasAddress || isHostVirtual(i.name))
            continue;
        if (routedOnly && !i.defaultRoute)
            continue;
        // The wireless flag overrides a modem name or kind, so a Wi-Fi interface whose name starts
        // with "wwan" still counts as Wi-Fi.
        if (!i.wireless && (i.mobileBroadband || isMobileName(i.name)))
            cellular = true;
        else
            wifiOrWired = true;
    }
    // Any Wi-Fi or wired interface wins over cellular; eth0 and wwan0 both qualifying gives
    // ReachableViaWiFi.
    if (wifiOrWired)
        return ReachableViaWiFi;
    return cellular ? ReachableViaWWAN : NotReachable;
}

NetworkStatus combine(BackendReachability reachability, BackendMedium medium,
                      const QList<NetworkInterfaceInfo>& interfaces)
{
    // Worked out once up front; it serves both the no-answer case and the medium-unknown fallback
    // below.
    const NetworkStatus fromInterfaces = classifyInterfaces(interfaces);
    switch (reachability) {
    case BackendReachability::Unavailable:
    case BackendReachability::Unknown:
        return fromInterfaces;
    case BackendReachability::Disconnected:
        // Said also of interfaces the backend does not manage: a routed one wins.
        return classifyInterfaces(interfaces, true);
    case BackendReachability::Local:
    case BackendReachability::Site:
    case BackendReachability::Online:
        break;
    }
    switch (medium) {
    case BackendMedium::Cellular:
        // A stated medium decides the kind outright, even when no interface qualifies.
        return ReachableViaWWAN;
    case BackendMedium::WiFi:
    case BackendMedium::Ethernet:
        return ReachableViaWiFi;
    case BackendMedium::Bluetooth:
    case BackendMedium::Unknown:
        break;
    }
    // Reachable, medium untold: the interfaces tell it; reachable all the same.
    return fromInterfaces == NotReachable ? ReachableViaWiFi : fromInterfaces;
}

QSet<QString> defaultRouteInterfaces(const QByteArray& ipv4Routes, const QByteArray& ipv6Routes)
{
    QSet<QString> out;
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
    const QList<QByteArray> v4 = ipv4Routes.split('\n');
    for (const QByteArray& line : v4) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // The header and short lines are skipped; a default route has destination (field 1) and
        // mask (field 7) all zeros, so "eth0 00000000 <gateway> 0003 0 0 100 00000000" adds eth0.
        if (f.size() < 8 || f.at(0) == "Iface")
            continue;
        if (allZeros(f.at(1)) && allZeros(f.at(7)) && usableRoute(f.at(3)))
            out.insert(QString::fromLatin1(f.at(0)));
    }
    // Destination PrefixLength Source SourcePrefixLength NextHop Metric RefCnt Use Flags Iface
    const QList<QByteArray> v6 = ipv6Routes.split('\n');
    for (const QByteArray& line : v6) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // The IPv6 table has no header line; a default route has an all-zero destination and
        // prefix length, with flags in the ninth field and the interface name in the tenth.
        if (f.size() < 10)
            continue;
        if (allZeros(f.at(0)) && allZeros(f.at(1)) && usableRoute(f.at(8)))
            out.insert(QString::fromLatin1(f.at(9)));
    }
    return out;
}

QList<NetworkInterfaceInfo> currentInterfaces()
{
    const QSet<QString> routed =
        defaultRouteInterfaces(readProcFile("/proc/net/route"), readProcFile("/proc/net/ipv6_route"));
    QList<NetworkInterfaceInfo> out;
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& ni : all) {
        NetworkInterfaceInfo info;
        info.name = ni.name();
        const auto flags = ni.flags();
        info.up = flags.testFlag(QNetworkInterface::IsUp);
        info.running = flags.testFlag(QNetworkInterface::IsRunning);
        // Loopback is taken from either the flag or the interface type.
        info.loopback = flags.testFlag(QNetworkInterface::IsLoopBack) || ni.type() == QNetworkInterface::Loopback;
        for (const QNetworkAddressEntry& e : ni.addressEntries()) {
            const QHostAddress a = e.ip();
            // Only a global address counts, so an interface with just link-local or loopback
            // addresses keeps hasAddress false.
            if (a.isNull() || !a.isGlobal())
                continue;
            info.hasAddress = true;
            break;
        }
        // Wireless by Qt's interface type, or by the kernel exposing a wireless or phy80211 entry
        // for it in sysfs.
        info.wireless = ni.type() == QNetworkInterface::Wifi || ni.type() == QNetworkInterface::Ieee80211
            || QFileInfo::exists(QStringLiteral("/sys/class/net/%1/wireless").arg(ni.name()))
            || QFileInfo::exists(QStringLiteral("/sys/class/net/%1/phy80211").arg(ni.name()));
        info.mobileBroadband = ni.type() == QNetworkInterface::Phonet || isMobileBroadbandDevice(ni.name());
        // Interfaces are matched to routes by name only.
        info.defaultRoute = routed.contains(ni.name());
        out.append(info);
    }
    return out;
}

} // namespace NetworkStatusRules
