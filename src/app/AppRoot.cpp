/*
 * Implements the program's links for the screens. Constructing it installs it as the current links
 * and remembers the links it replaced. Each make method builds and configures a fresh screen,
 * while the service methods forward to what the launch lent in Services. When something is absent,
 * they return null or warn.
 */
#include "app/AppRoot.h"

#include "account/LoginSheet.h"
#include "app/AppDelegate.h"
#include "app/AppSettings.h"
#include "app/ServiceClients.h"
#include "home/DiscoverViewController.h"
#include "home/WebViewModule.h"
#include "live/LiveViewController.h"
#include "multiscreen/InteractiveViewController.h"
#include "search/SearchDataViewController.h"
#include "search/SearchViewController.h"

#include <QHash>
#include <QPointer>

QString getViewControllerNameByAction(const QString& action)
{
    // Five actions are known. For example, "show_cp_list" gives "CpListViewController", while any
    // other action falls back to the empty default and gives "".
    static const QHash<QString, QString> table = {
        {QStringLiteral("show_video_list"), QStringLiteral("VideoViewController")},
        {QStringLiteral("show_live_list"), QStringLiteral("LiveViewController")},
        {QStringLiteral("show_cp_list"), QStringLiteral("CpListViewController")},
        {QStringLiteral("show_more_menu"), QStringLiteral("MoreTypeViewController")},
        {QStringLiteral("go_std_web"), QStringLiteral("DiscoverViewController")},
    };
    return table.value(action, QStringLiteral(""));
}

AppRoot::AppRoot() : AppRoot(Services()) {}

// install returns the previous links; they are kept so the destructor can put them back.
AppRoot::AppRoot(Services services) : m_services(std::move(services)), m_replaced(AppLinks::install(this)) {}

AppRoot::~AppRoot()
{
    // The old links are restored only while this root is still current, so a root installed later
    // keeps its place.
    if (&AppLinks::current() == this)
        AppLinks::install(m_replaced);
}

ViewController* AppRoot::makeMenuScreen(const FancyItemObjectPtr& item, NetRequestClient* client)
{
    if (!item)
        return nullptr;
    // Only the live and discover names build a screen here; every other name, known or unknown,
    // gives null.
    const QString className = getViewControllerNameByAction(item->action);
    if (className == QLatin1String("LiveViewController"))
        return new LiveViewController(client);
    if (className == QLatin1String("DiscoverViewController")) {
        auto* discover = new DiscoverViewController(client);
        discover->setFanDiscoverItemObject(item);
        return discover;
    }
    return nullptr; // the other actions name screens this program does not have
}

ViewController* AppRoot::makeSearchScreen() { return new SearchViewController; }

ViewController* AppRoot::makeRemoteControlScreen(const DeviceObjectPtr& pushedTo)
{
    auto* remote = new InteractiveViewController;
    remote->setHidesBottomBarWhenPushed(true);
    // With a device, the screen opens as if reached from playback and is already bound to that
    // device.
    if (pushedTo) {
        remote->setFromPlayVideoVC(true);
        remote->setSelectedDeviceObj(pushedTo);
    }
    return remote;
}

ViewController* AppRoot::makeLiveScreen(NetRequestClient* client, const LiveScreenRequest& request)
{
    auto* live = new LiveViewController(client);
    live->setIsFromOtherVC(true);
    live->setIsFromSearch(request.fromSearch);
    live->setHidesBottomBarWhenPushed(true);
    live->setTitle(request.title);
    live->setPassChannelObj(request.channel);
    live->setPassProgromObj(request.programme);
    return live;
}

ViewController* AppRoot::makeSearchResults(NetRequestClient* client, const QString& videoId, const QString& searchKey)
{
    auto* results = new SearchDataViewController(client);
    results->setVideo_id(videoId);
    results->setSearch_key(searchKey);
    results->setHidesBottomBarWhenPushed(true);
    return results;
}

ViewController* AppRoot::presentLoginSheet(ViewController* fromVC, NetRequestClient* client, ViewController* presenter,
                                           std::function<void(ViewController* sheet)> back)
{
    auto* sheet = new LoginSheet(fromVC, client);
    QPointer<LoginSheet> weakSheet(sheet);
    // The sheet is held weakly, so the back callback receives null if the sheet was deleted before
    // it ran.
    sheet->onBack = [back = std::move(back), weakSheet] {
        if (back)
            back(weakSheet);
    };
    sheet->presentFrom(presenter);
    return sheet;
}

void AppRoot::closeLoginSheet(ViewController* sheet)
{
    if (auto* login = qobject_cast<LoginSheet*>(sheet))
        login->close();
}

ShareSettings AppRoot::shareSettings() { return {AppSettings::appKey(), AppSettings::shareUrl()}; }

ShareClient* AppRoot::shareClient()
{
    // missing() warns about the absent service, but the null pointer is still returned to the
    // caller.
    if (!m_services.share)
        missing("shareClient");
    return m_services.share;
}

WebView* AppRoot::makeWebView() { return WebViewModule::shared().createWebView(); }

void AppRoot::presentFeedback(ViewController* presenter)
{
    if (m_services.feedback)
        m_services.feedback->presentModalFeedbackViewController(presenter, true);
    else
        missing("presentFeedback");
}

// With no function lent, the code counts as shown; otherwise the launch's current answer is read
// on each call.
bool AppRoot::qrCodeVisible() { return !m_services.qrCodeVisible || m_services.qrCodeVisible(); }

QString AppRoot::shortVersion() { return AppDelegate::shortVersion(); }
