// Discovery of set-top boxes. While open, a UDP socket listens for the boxes'
// announcements (broadcast, and the multicast group 239.255.255.250) on port
// 3300, or on the next port when a bind fails (tried one after another, 1 s
// apart, up to a bound; a busy port is logged at the information level, and a
// warning comes only when no port binds). Each accepted announcement refreshes
// the box's entry in the device list or appends a new one; an entry ages out
// about 20 s after its last announcement. Every 5 s while open, and once at close, the list is
// handed to the one registered receiver. The tablet sends nothing.
//
// Main thread only. The device list must outlive the API.
#pragma once

#include "model/MultiObject.h"

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QTimer;
class QUdpSocket;

struct DiscoveryConfig {
    quint16 basePort = 3300;
    int maxBindTries = 10;       // ports basePort .. basePort + maxBindTries - 1
    int bindRetryMs = 1000;
    int handOverMs = 5000;
    int ageingTicks = MultiObject::DefaultAgeingTicks;
    int ageingTickMs = MultiObject::DefaultTickMs;
    int maxDevices = 64;         // further new boxes are dropped until some age out
    int maxPendingParses = 64;   // datagrams beyond this many in the parser are dropped
    int maxDatagramSize = 10240;
    QHostAddress multicastGroup = QHostAddress(QStringLiteral("239.255.255.250"));
    QNetworkInterface joinInterface;    // invalid: the system's choice
    std::optional<QString> ownAddress;  // unset: worked out from the interfaces
    // Broadcast addresses no box may name; unset: those of the up interfaces at open.
    std::optional<QList<QHostAddress>> localBroadcasts;
};

class API : public QObject {
    Q_OBJECT
public:
    using MultiCompletion = std::function<void(const QList<MultiObjectPtr>& devices)>;

    // The process-wide instance over NetRequestComData's mutltiDevices.
    static API& shareAPI();

    explicit API(QList<MultiObjectPtr>& devices, DiscoveryConfig config = DiscoveryConfig(),
                 QObject* parent = nullptr);
    ~API() override;

    // Replaces the one receiver of the list. It is called only while receiver
    // lives; a null receiver or an empty callback clears the slot.
    void setMultiCompletion(QObject* receiver, MultiCompletion completion);

    // One bind attempt on every local IPv4 address; when bound, broadcast and
    // the multicast group are set up, receiving starts and the hand-over timer runs.
    bool bindTOPort(quint16 port);
    // Hands the list to the receiver (the hand-over timer's action).
    void send();
    // Appends a new entry for the d dictionary of an announcement.
    void addNewDevicesWithDictionary(const QVariantMap& d);

    // The tablet's own IPv4 address: the first address of the second up
    // interface with one (the first is normally the loopback); "" when none.
    static QString deviceIPAdress();
    // The IPv4 broadcast addresses of the up interfaces.
    static QList<QHostAddress> localBroadcastAddresses();

    QString ipAddress() const { return m_ipAddress; }
    bool isOpen() const { return m_socket != nullptr; }
    bool succeedBindPort() const { return m_bound; }
    quint16 boundPort() const { return m_bound ? m_port : 0; }
    bool joinedMulticastGroup() const { return m_joined; }
    int pendingParseCount() const { return m_pendingParses; }
    const QList<MultiObjectPtr>& devices() const { return m_devices; }
    const DiscoveryConfig& config() const { return m_config; }

    // What a received datagram leads to once parsed: refresh, add or drop.
    void handleAnnouncement(const QVariantMap& root, const QHostAddress& sender);

public slots:
    // Starts discovery unless it runs (a socket exists, bound or still trying).
    void open();
    // Stops discovery and hands the list over once; the list is kept.
    void close();

private:
    void tryBind();
    void readDatagrams();
    void removeDevice(MultiObject* entry);

    QList<MultiObjectPtr>& m_devices;
    DiscoveryConfig m_config;
    QString m_ipAddress;
    QList<QHostAddress> m_localBroadcasts;
    quint16 m_port = 0;
    int m_bindTries = 0;
    bool m_bound = false;
    bool m_joined = false;
    int m_pendingParses = 0;
    QUdpSocket* m_socket = nullptr;
    QTimer* m_timerSend = nullptr;
    QTimer* m_retryTimer = nullptr;
    QPointer<QObject> m_receiver;
    MultiCompletion m_multiCompletion;
};
