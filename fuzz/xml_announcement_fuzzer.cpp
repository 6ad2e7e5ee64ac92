// Feeds arbitrary bytes to the XML parser and everything that reads its trees
// from the network: announcement acceptance, control addresses, box replies.
// Aborts when a tree or a built URL breaks its shape.
#include "multiscreen/AliveAnnouncement.h"
#include "multiscreen/BoxAddress.h"
#include "multiscreen/BoxReplies.h"
#include "net/XMLParser.h"

#include <QHostAddress>
#include <QUrl>

#include <cstdint>
#include <cstdlib>

namespace {

// Trees hold only maps, lists and strings.
void checkTree(const QVariant& v, int depth)
{
    if (depth > XMLParser::MaxDepth * 2 + 2)
        abort();
    switch (v.typeId()) {
    case QMetaType::QString:
        return;
    case QMetaType::QVariantMap: {
        const QVariantMap m = v.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            checkTree(it.value(), depth + 1);
        return;
    }
    case QMetaType::QVariantList: {
        const QVariantList l = v.toList();
        for (const QVariant& item : l)
            checkTree(item, depth + 1);
        return;
    }
    default:
        abort();
    }
}

// A usable control address always yields http://host[:port]/path, nothing
// else, and never names an unspecified, multicast or the broadcast address.
void checkAddress(const QString& ctrlIps)
{
    const auto address = BoxAddress::fromCtrlIps(ctrlIps);
    if (!address)
        return;
    const QHostAddress host(address->host);
    if (host.isMulticast() || host.isBroadcast() || (host.toIPv4Address() >> 24) == 0)
        abort();
    const QUrl url = address->url(QStringLiteral("/api/n32_a/v_key"));
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host() != address->host ||
        url.port() != address->port || url.path() != QLatin1String("/api/n32_a/v_key") ||
        url.hasQuery() || !url.userInfo().isEmpty() || QHostAddress(address->host).isNull())
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkAddress(QString::fromUtf8(bytes.left(64)));

    const XMLParser::Result result = XMLParser::parse(bytes);
    if (!result.ok)
        return 0;
    // A document that declares a document type is never read.
    if (XMLParser::declaresDocumentType(bytes))
        abort();
    if (result.tree.size() != 1)
        abort();
    checkTree(result.tree, 0);

    const auto announcement =
        AliveAnnouncement::accept(result.tree, QHostAddress::LocalHost, QStringLiteral("192.0.2.1"));
    if (announcement) {
        if (announcement->mac.isEmpty() || !BoxAddress::fromCtrlIps(announcement->ctrlIps))
            abort();
        checkAddress(announcement->ctrlIps);
    }
    // From a box on the network: never this host, nor the network's broadcast address.
    const QHostAddress lanBroadcast(QStringLiteral("192.0.2.255"));
    const auto fromLan = AliveAnnouncement::accept(result.tree, QHostAddress(QStringLiteral("192.0.2.7")),
                                                   QStringLiteral("192.0.2.1"), {lanBroadcast});
    if (fromLan) {
        const QHostAddress host(BoxAddress::fromCtrlIps(fromLan->ctrlIps)->host);
        if (host.isLoopback() || host == lanBroadcast)
            abort();
    }
    BoxReplies::playStateFrom(result.tree);
    BoxReplies::playAcceptedFrom(result.tree);
    return 0;
}
