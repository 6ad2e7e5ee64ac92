/*
 * Runs set-top box discovery over a UDP socket and keeps the shared device list current. open
 * creates the socket, and tryBind walks up from the base port, one try per retry tick, until
 * bindTOPort succeeds or the tries run out. Each datagram is parsed by XMLParser;
 * handleAnnouncement then refreshes a matching entry, or addNewDevicesWithDictionary appends one
 * whose ageing completion later removes it. send passes the list to the registered receiver on
 * each hand-over tick and once in close.
 */
#include "multiscreen/API.h"

#include "multiscreen/AliveAnnouncement.h"
#include "net/XMLParser.h"
#include "platform/LogCategories.h"

#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <sys/socket.h>

API::API(QList<MultiObjectPtr>& devices, DiscoveryConfig config, QObject* parent)
    : QObject(parent),
      m_devices(devices),
      m_config(std::move(config)),
      m_timerSend(new QTimer(this)),
      m_retryTimer(new QTimer(this))
{
    // The own address is worked out once here, while the broadcast list is recomputed on each
    // open, so interfaces that came up later are known.
    m_ipAddress = m_config.ownAddress ? *m_config.ownAddress : deviceIPAdress();
    m_localBroadcasts = m_config.localBroadcasts ? *m_config.localBroadcasts : localBroadcastAddresses();
    m_timerSend->setInterval(m_config.handOverMs);
    connect(m_timerSend, &QTimer::timeout, this, &API::send);
    // Single-shot, so each failed bind schedules exactly one further attempt.
    m_retryTimer->setSingleShot(true);
    m_retryTimer->setInterval(m_config.bindRetryMs);
    connect(m_retryTimer, &QTimer::timeout, this, &API::tryBind);
}

API::~API() = default;

QString API::deviceIPAdress()
{
    // One entry per up interface with an IPv4 address, in the system's order.
    QStringList table;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        if (!(iface.flags() & QNetworkInterface::IsUp))
            continue;
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry& e : entries) {
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                table << e.ip().toString();
                // Only the first IPv4 address of an interface counts, so each interface adds at
                // most one row.
                break;
            }
        }
        if (table.size() == 32)
            break;
    }
    // Index 1 is the second row. With a loopback first and one wireless interface second, the
    // wireless address is returned; a single interface gives "".
    return table.size() > 1 ? table.at(1) : QString();
}

QList<QHostAddress> API::localBroadcastAddresses()
{
    QList<QHostAddress> out;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        if (!(iface.flags() & QNetworkInterface::IsUp))
            continue;
        const auto entries = iface.addressEntries();
        // Unlike deviceIPAdress, every IPv4 entry with a broadcast address is taken from all up
        // interfaces.
        for (const QNetworkAddressEntry& e : entries)
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.broadcast().isNull())
                out << e.broadcast();
    }
    return out;
}

void API::open()
{
    if (m_socket)
        return;
    m_localBroadcasts = m_config.localBroadcasts ? *m_config.localBroadcasts : localBroadcastAddresses();
    m_socket = new QUdpSocket(this);
    connect(m_socket, &QUdpSocket::readyRead, this, &API::readDatagrams);
    m_port = m_config.basePort;
    m_bindTries = 0;
    tryBind();
}

void API::tryBind()
{
    // The retry timer can still fire after close or after a successful bind, so it must do nothing
    // then.
    if (!m_socket || m_bound)
        return;
    ++m_bindTries;
    if (bindTOPort(m_port))
        return;
    // With basePort 3300 and maxBindTries 10, ports 3300 to 3309 are tried and the tenth failure
    // gives up. Stopping at 65535 also keeps the quint16 port from wrapping to 0.
    if (m_bindTries >= m_config.maxBindTries || m_port == 65535) {
        qCWarning(lcDiscovery).noquote() << "error===>>" << m_socket->errorString() << "- no free port from"
                                         << m_config.basePort << "to" << m_port
                                         << "- box discovery is off until it is opened again";
        // Dropping the socket makes isOpen false, so a later open starts a fresh search.
        m_socket->disconnect(this);
        m_socket->deleteLater();
        m_socket = nullptr;
        return;
    }
    ++m_port;
    m_retryTimer->start();
}

bool API::bindTOPort(quint16 port)
{
    if (!m_socket)
        return false;
    // A busy port is no fault while a later one binds (a second client does).
    if (!m_socket->bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress)) {
        qCInfo(lcDiscovery).noquote() << "error===>>" << m_socket->errorString() << "on UDP port" << port;
        return false;
    }
    m_bound = true;
    m_port = port;
    qCInfo(lcDiscovery) << "listening for set-top boxes on UDP port" << port;

    const int one = 1;
    // SO_BROADCAST is set on the raw descriptor; a failure only skips the log line, and the bind
    // still counts as a success.
    if (::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_BROADCAST, &one,
                     sizeof one) == 0)
        qCInfo(lcDiscovery) << "enableBroadcast=== YES";
    m_joined = m_config.joinInterface.isValid()
                   ? m_socket->joinMulticastGroup(m_config.multicastGroup, m_config.joinInterface)
                   : m_socket->joinMulticastGroup(m_config.multicastGroup);
    if (m_joined)
        qCInfo(lcDiscovery) << "joinMulticastGroup=== YES";

    m_timerSend->start();
    return true;
}

void API::close()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->close();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    // Resetting the flags and stopping both timers ends any pending bind retry; the device list is
    // left as it is.
    m_bound = false;
    m_joined = false;
    m_timerSend->stop();
    m_retryTimer->stop();
    // send runs after everything is stopped, handing the receiver the list one last time.
    send();
}

void API::setMultiCompletion(QObject* receiver, MultiCompletion completion)
{
    // m_receiver is a QPointer, so it becomes null when the receiver is destroyed, and send then
    // stops calling the callback.
    if (!receiver || !completion) {
        m_receiver.clear();
        m_multiCompletion = nullptr;
        return;
    }
    m_receiver = receiver;
    m_multiCompletion = std::move(completion);
}

void API::send()
{
    if (!m_receiver || !m_multiCompletion)
        return;
    // The receiver may register another one while it runs.
    const MultiCompletion completion = m_multiCompletion;
    completion(m_devices);
}

void API::readDatagrams()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram(m_config.maxDatagramSize);
        if (!datagram.isValid())
            break;
        if (datagram.data().isEmpty())
            continue;
        // Boxes never declare a document type; such a datagram costs many
        // times a plain one to parse, so it goes before it takes a parse slot.
        if (XMLParser::declaresDocumentType(datagram.data()))
            continue;
        if (m_pendingParses >= m_config.maxPendingParses)
            continue; // a flood: drop until the parser catches up
        // The count rises before parsing and falls in either callback, so it tracks parses still
        // in flight. self makes both callbacks do nothing once the API is gone.
        ++m_pendingParses;
        const QPointer<API> self(this);
        const QHostAddress sender = datagram.senderAddress();
        XMLParser().parseData(
            datagram.data(),
            [self, sender](const QVariantMap& root) {
                if (!self)
                    return;
                --self->m_pendingParses;
                self->handleAnnouncement(root, sender);
            },
            [self](const XMLParserError&) {
                if (self)
                    --self->m_pendingParses;
            });
    }
}

void API::handleAnnouncement(const QVariantMap& root, const QHostAddress& sender)
{
    // A datagram that accept rejects is dropped without touching the list.
    const std::optional<AliveAnnouncement> a = AliveAnnouncement::accept(root, sender, m_ipAddress, m_localBroadcasts);
    if (!a)
        return;
    for (const MultiObjectPtr& entry : std::as_const(m_devices)) {
        // An entry matches only when both mac and ctrl_ips agree, so a box that reports new
        // control addresses gets a new entry while its old one ages out.
        if (entry->mac == a->mac && entry->ctrl_ips() == a->ctrlIps) {
            entry->refreshCount();
            return;
        }
    }
    addNewDevicesWithDictionary({{QStringLiteral("ctrl_ips"), a->ctrlIps},
                                 {QStringLiteral("mac"), a->mac},
                                 {QStringLiteral("name"), a->name}});
}

void API::addNewDevicesWithDictionary(const QVariantMap& d)
{
    // At the cap a new box is ignored, while known boxes are still refreshed in
    // handleAnnouncement.
    if (m_devices.size() >= m_config.maxDevices)
        return;
    auto entry = std::make_shared<MultiObject>(m_config.ageingTicks, m_config.ageingTickMs);
    for (const QString& key : {QStringLiteral("ctrl_ips"), QStringLiteral("mac"), QStringLiteral("name")})
        entry->setValue(d.value(key, QString()), key);
    const QPointer<API> self(this);
    // When the entry ages out, its completion removes it from the list, unless the API is already
    // gone.
    entry->setCompletion([self](MultiObject* aged) {
        if (self)
            self->removeDevice(aged);
    });
    m_devices.append(entry);
}

void API::removeDevice(MultiObject* entry)
{
    // Removal is by pointer identity, since two entries may share a mac.
    m_devices.removeIf([entry](const MultiObjectPtr& p) { return p.get() == entry; });
}
