// Reachability for the whole program: 0 not reachable, 1 reachable over Wi-Fi
// (a wired connection counts as Wi-Fi, DSL over PPP too), 2 reachable over the
// cellular network.
//
// The system's network information backend answers when one loads. Where none
// does, or it cannot tell, the network interfaces are read: an interface that
// is up and running, not loopback and not a host-side virtual one, with an
// address that is not link-local, makes the machine reachable; a mobile-
// broadband one counts as cellular, any other as Wi-Fi. A backend that says
// "disconnected" is overruled by an interface that also carries a default
// route (backends say so of interfaces they do not manage).
#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

enum NetworkStatus : unsigned {
    NotReachable = 0,
    ReachableViaWiFi = 1,
    ReachableViaWWAN = 2,
};

struct NetworkInterfaceInfo {
    QString name;
    bool up = false;
    bool running = false;
    bool loopback = false;
    bool hasAddress = false;      // a global address (not link-local, not loopback)
    bool wireless = false;        // the system says it is Wi-Fi
    bool mobileBroadband = false; // the system says it is a mobile-broadband (WWAN) device
    bool defaultRoute = false;    // a default route goes out through it
};

namespace NetworkStatusRules {

// The status the interfaces give; with routedOnly, only interfaces that carry
// a default route count.
NetworkStatus classifyInterfaces(const QList<NetworkInterfaceInfo>& interfaces, bool routedOnly = false);

// What the system backend said, folded with the interfaces.
enum class BackendReachability { Unavailable, Unknown, Disconnected, Local, Site, Online };
enum class BackendMedium { Unknown, Ethernet, Cellular, WiFi, Bluetooth };
NetworkStatus combine(BackendReachability reachability, BackendMedium medium,
                      const QList<NetworkInterfaceInfo>& interfaces);

// The interfaces that a usable default route (IPv4 or IPv6) goes out through,
// from the kernel's tables as /proc/net/route and /proc/net/ipv6_route print them.
QSet<QString> defaultRouteInterfaces(const QByteArray& ipv4Routes, const QByteArray& ipv6Routes);

// The machine's interfaces as they are now.
QList<NetworkInterfaceInfo> currentInterfaces();

} // namespace NetworkStatusRules
