#include "Common/NetworkStatus.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>

namespace NetworkStatusRules {

namespace {
bool isHostVirtual(const QString& name)
{
    static const char* prefixes[] = {"docker", "veth", "virbr", "br-", "vboxnet", "vmnet", "lxcbr", "lxdbr",
                                     "podman", "cni", "flannel", "tun", "tap", "wg", "tailscale", "zt"};
    for (const char* p : prefixes)
        if (name.startsWith(QLatin1String(p)))
            return true;
    return false;
}

bool isMobileName(const QString& name)
{
    return name.startsWith(QLatin1String("wwan")) || name.startsWith(QLatin1String("rmnet"))
        || name.startsWith(QLatin1String("ppp"));
}
} // namespace

NetworkStatus classifyInterfaces(const QList<NetworkInterfaceInfo>& interfaces)
{
    bool wifiOrWired = false;
    bool cellular = false;
    for (const NetworkInterfaceInfo& i : interfaces) {
        if (!i.up || !i.running || i.loopback || !i.hasAddress || isHostVirtual(i.name))
            continue;
        if (!i.wireless && (i.mobileBroadband || isMobileName(i.name)))
            cellular = true;
        else
            wifiOrWired = true;
    }
    if (wifiOrWired)
        return ReachableViaWiFi;
    return cellular ? ReachableViaWWAN : NotReachable;
}

NetworkStatus combine(BackendReachability reachability, BackendMedium medium, NetworkStatus fromInterfaces)
{
    switch (reachability) {
    case BackendReachability::Unavailable:
    case BackendReachability::Unknown:
        return fromInterfaces;
    case BackendReachability::Disconnected:
        return NotReachable;
    case BackendReachability::Local:
    case BackendReachability::Site:
    case BackendReachability::Online:
        break;
    }
    switch (medium) {
    case BackendMedium::Cellular:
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

QList<NetworkInterfaceInfo> currentInterfaces()
{
    QList<NetworkInterfaceInfo> out;
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& ni : all) {
        NetworkInterfaceInfo info;
        info.name = ni.name();
        const auto flags = ni.flags();
        info.up = flags.testFlag(QNetworkInterface::IsUp);
        info.running = flags.testFlag(QNetworkInterface::IsRunning);
        info.loopback = flags.testFlag(QNetworkInterface::IsLoopBack) || ni.type() == QNetworkInterface::Loopback;
        for (const QNetworkAddressEntry& e : ni.addressEntries()) {
            const QHostAddress a = e.ip();
            if (a.isNull() || a.isLoopback() || a.isLinkLocal())
                continue;
            info.hasAddress = true;
            break;
        }
        info.wireless = ni.type() == QNetworkInterface::Wifi || ni.type() == QNetworkInterface::Ieee80211
            || QFileInfo::exists(QStringLiteral("/sys/class/net/%1/wireless").arg(ni.name()))
            || QFileInfo::exists(QStringLiteral("/sys/class/net/%1/phy80211").arg(ni.name()));
        info.mobileBroadband = ni.type() == QNetworkInterface::Ppp || ni.type() == QNetworkInterface::Phonet;
        out.append(info);
    }
    return out;
}

} // namespace NetworkStatusRules
