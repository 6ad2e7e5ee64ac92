// Reachability for the whole program: 0 not reachable, 1 reachable over Wi-Fi
// (a wired connection counts as Wi-Fi), 2 reachable over the cellular network.
//
// The system's network information backend answers when one loads. Where none
// does, or it cannot tell, the network interfaces are read: an interface that
// is up and running, not loopback and not a host-side virtual one, with an
// address that is not link-local, makes the machine reachable; a wireless one
// counts as Wi-Fi, a mobile-broadband one as cellular.
#pragma once

#include <QList>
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
    bool hasAddress = false;   // an address that is not link-local
    bool wireless = false;     // the system says it is Wi-Fi
    bool mobileBroadband = false; // PPP or the system says so
};

namespace NetworkStatusRules {

// The status the interfaces give.
NetworkStatus classifyInterfaces(const QList<NetworkInterfaceInfo>& interfaces);

// What the system backend said, folded with the interfaces' answer.
enum class BackendReachability { Unavailable, Unknown, Disconnected, Local, Site, Online };
enum class BackendMedium { Unknown, Ethernet, Cellular, WiFi, Bluetooth };
NetworkStatus combine(BackendReachability reachability, BackendMedium medium, NetworkStatus fromInterfaces);

// The machine's interfaces as they are now.
QList<NetworkInterfaceInfo> currentInterfaces();

} // namespace NetworkStatusRules
