/*
 * Shows and hides one loading overlay per view, found again by LoadingViewTag. It answers network
 * status from a test provider or from the system's QNetworkInformation backend. The status is kept
 * together with the UI-clock time it was read. keptNetworkStatus returns the kept value at once.
 * When that value is older than KeptStatusMaxAgeMs, or after a reachability or medium change
 * signal, it queues one refresh on the application's event loop instead of reading in place.
 */
#include "Common/AppConfig.h"

#include "Common/LoadingView.h"
#include "uikit/ViewHelpers.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QWidget>

AppConfig& AppConfig::shareConfig()
{
    static AppConfig config;
    return config;
}

LoadingView* AppConfig::show(QWidget* view, const QString& title)
{
    if (!view)
        return nullptr;
    // The tag lookup finds an overlay made by an earlier call, so repeated shows reuse it and keep
    // its first title.
    auto* overlay = qobject_cast<LoadingView*>(UI::viewWithTag(view, LoadingViewTag));
    if (!overlay) {
        overlay = new LoadingView(title, 1, view);
        UI::setTag(overlay, LoadingViewTag);
        overlay->setAnimationDuration(1.0);
    }
    // raise puts the existing overlay back above sibling views added since it was made.
    overlay->raise();
    overlay->show();
    return overlay;
}

LoadingView* AppConfig::showLoadingViewIntoSuperView(QWidget* view)
{
    return show(view, QStringLiteral("正在加载..."));
}

void AppConfig::showLoadingViewIntoSuperView(QWidget* view, const QString& word)
{
    show(view, word);
}

void AppConfig::hiddenLoadingViewBySuperView(QWidget* view)
{
    if (!view)
        return;
    if (auto* overlay = qobject_cast<LoadingView*>(UI::viewWithTag(view, LoadingViewTag)))
        overlay->hidden();
}

void AppConfig::setNetworkStatusProvider(std::function<NetworkStatus()> provider)
{
    m_provider = std::move(provider);
    // Dropping the kept status makes the next keptNetworkStatus read through the new provider at
    // once.
    m_kept.reset();
}

NetworkStatus AppConfig::nowNetworkStatus()
{
    m_kept = readNetworkStatus();
    m_keptAtMs = UIClock::nowMs();
    return *m_kept;
}

NetworkStatus AppConfig::keptNetworkStatus()
{
    if (!m_kept)
        return nowNetworkStatus();
    // Example: kept at 1000 ms and asked at 3500 ms gives an age of 2500, which is more than 2000.
    // A refresh is queued while the stale value is still returned now.
    if (UIClock::nowMs() - m_keptAtMs > KeptStatusMaxAgeMs)
        refreshKeptStatusLater();
    return *m_kept;
}

void AppConfig::refreshKeptStatusLater()
{
    // m_refreshQueued folds several requests made in one turn into a single read. Without an
    // application instance there is no loop to run it, so nothing is queued.
    if (m_refreshQueued || !QCoreApplication::instance())
        return;
    m_refreshQueued = true;
    UITimer::singleShot(0, QCoreApplication::instance(), [this] {
        m_refreshQueued = false;
        nowNetworkStatus();
    });
}

NetworkStatus AppConfig::readNetworkStatus()
{
    if (m_provider)
        return m_provider();
    using namespace NetworkStatusRules;
    // The backend is loaded and its two signals connected only on the first system read, so later
    // reads never connect again.
    if (!m_backendTried) {
        m_backendTried = true;
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
        if (QNetworkInformation* info = QNetworkInformation::instance()) {
            QObject::connect(info, &QNetworkInformation::reachabilityChanged, info,
                             [this] { refreshKeptStatusLater(); });
            QObject::connect(info, &QNetworkInformation::transportMediumChanged, info,
                             [this] { refreshKeptStatusLater(); });
        }
    }
    // Without a backend instance, reachability stays Unavailable and the medium stays Unknown, and
    // combine still receives the current interfaces.
    BackendReachability reach = BackendReachability::Unavailable;
    BackendMedium medium = BackendMedium::Unknown;
    if (QNetworkInformation* info = QNetworkInformation::instance()) {
        switch (info->reachability()) {
        case QNetworkInformation::Reachability::Unknown:
            reach = BackendReachability::Unknown;
            break;
        case QNetworkInformation::Reachability::Disconnected:
            reach = BackendReachability::Disconnected;
            break;
        case QNetworkInformation::Reachability::Local:
            reach = BackendReachability::Local;
            break;
        case QNetworkInformation::Reachability::Site:
            reach = BackendReachability::Site;
            break;
        case QNetworkInformation::Reachability::Online:
            reach = BackendReachability::Online;
            break;
        }
        switch (info->transportMedium()) {
        case QNetworkInformation::TransportMedium::Ethernet:
            medium = BackendMedium::Ethernet;
            break;
        case QNetworkInformation::TransportMedium::Cellular:
            medium = BackendMedium::Cellular;
            break;
        case QNetworkInformation::TransportMedium::WiFi:
            medium = BackendMedium::WiFi;
            break;
        case QNetworkInformation::TransportMedium::Bluetooth:
            medium = BackendMedium::Bluetooth;
            break;
        case QNetworkInformation::TransportMedium::Unknown:
            break;
        }
    }
    return combine(reach, medium, currentInterfaces());
}
