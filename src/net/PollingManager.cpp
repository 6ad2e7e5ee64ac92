/*
 * Keeps the process-wide entry URL and the probe that chooses it. Function-local statics hold the
 * entry URL, the probe time-out and one lazily made HTTP client, each created on first use.
 * polling sends a single GET to the in-network entry; success stores the in-network entry and
 * failure the out-of-network one, then both run the caller's block, except when the probe was
 * cancelled.
 */
#include "net/PollingManager.h"

#include "platform/HttpClient.h"
#include "platform/LogCategories.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

QString& entranceUrl()
{
    // Read from Settings once, on the first call; later changes come only through
    // setCMSEntranceUrl.
    static QString url = Settings::CMSInNetworkEntranceUrl();
    return url;
}

double& timeoutSeconds()
{
    static double seconds = PollingManager::DefaultProbeTimeoutSeconds;
    return seconds;
}

HttpClient& probeClient()
{
    // Made once and parented to the application object, so every probe shares one client with a
    // small reply cap.
    static HttpClient* client = [] {
        auto* c = new HttpClient(ResponseDecoder::Xml, qApp);
        c->setMaximumReplyBytes(ReplyLimit::Small);
        return c;
    }();
    return *client;
}

} // namespace

QString CMSEntranceUrl() { return entranceUrl(); }

void setCMSEntranceUrl(const QString& url) { entranceUrl() = url; }

void PollingManager::setProbeTimeout(double seconds) { timeoutSeconds() = seconds; }

double PollingManager::probeTimeout() { return timeoutSeconds(); }

HttpOperationPtr PollingManager::polling(std::function<void()> block)
{
    return probeClient().GET(
        Settings::CMSInNetworkEntranceUrl(), {},
        [block](const HttpOperationPtr&, const QVariant& decoded) {
            // Nothing of the body: it is the server's text.
            qCInfo(lcNet).noquote() << "entry probe: in-network entry answers," << decoded.toByteArray().size() << "bytes";
            setCMSEntranceUrl(Settings::CMSInNetworkEntranceUrl());
            if (block)
                block();
        },
        [block](const HttpOperationPtr&, const NetError& error) {
            if (error.isCancelled())
                return; // nobody waits: the entry stays as it is
            qCInfo(lcNet).noquote() << "entry probe: out-of-network entry:" << error.description;
            setCMSEntranceUrl(Settings::CMSOutOfNetworkEntranceUrl());
            if (block)
                block();
        },
        timeoutSeconds());
}
