#include "Common/AppLinks.h"

#include "platform/LogCategories.h"
#include "uikit/ViewController.h"

#include <QCoreApplication>
#include <utility>

namespace {

AppLinks*& installed()
{
    static AppLinks* links = nullptr;
    return links;
}

} // namespace

AppLinks& AppLinks::current()
{
    static AppLinks none;
    AppLinks* links = installed();
    return links ? *links : none;
}

AppLinks* AppLinks::install(AppLinks* links) { return std::exchange(installed(), links); }

void AppLinks::missing(const char* link) { qCWarning(lcLinks, "no link installed: %s", link); }

ViewController* AppLinks::makeMenuScreen(const FancyItemObjectPtr&, NetRequestClient*)
{
    missing("makeMenuScreen");
    return nullptr;
}

ViewController* AppLinks::makeSearchScreen()
{
    missing("makeSearchScreen");
    return nullptr;
}

ViewController* AppLinks::makeRemoteControlScreen(const DeviceObjectPtr&)
{
    missing("makeRemoteControlScreen");
    return nullptr;
}

ViewController* AppLinks::makeLiveScreen(NetRequestClient*, const LiveScreenRequest&)
{
    missing("makeLiveScreen");
    return nullptr;
}

ViewController* AppLinks::makeSearchResults(NetRequestClient*, const QString&, const QString&)
{
    missing("makeSearchResults");
    return nullptr;
}

ViewController* AppLinks::presentLoginSheet(ViewController*, NetRequestClient*, ViewController*,
                                            std::function<void(ViewController*)>)
{
    missing("presentLoginSheet");
    return nullptr;
}

void AppLinks::closeLoginSheet(ViewController*) { missing("closeLoginSheet"); }

ShareSettings AppLinks::shareSettings()
{
    missing("shareSettings");
    return {};
}

ShareClient* AppLinks::shareClient()
{
    missing("shareClient");
    return nullptr;
}

WebView* AppLinks::makeWebView()
{
    missing("makeWebView");
    return nullptr;
}

void AppLinks::presentFeedback(ViewController*) { missing("presentFeedback"); }

bool AppLinks::qrCodeVisible()
{
    missing("qrCodeVisible");
    return true;
}

QString AppLinks::shortVersion()
{
    missing("shortVersion");
    return QCoreApplication::applicationVersion();
}

void LoginSheetHandle::present(ViewController* fromVC, NetRequestClient* client, ViewController* presenter,
                               QObject* owner, std::function<void()> onBack)
{
    m_sheet = AppLinks::current().presentLoginSheet(
        fromVC, client, presenter,
        [owner = QPointer<QObject>(owner), onBack = std::move(onBack)](ViewController* sheet) {
            if (owner && onBack)
                onBack();
            if (sheet)
                AppLinks::current().closeLoginSheet(sheet);
        });
}

void LoginSheetHandle::close()
{
    if (m_sheet)
        AppLinks::current().closeLoginSheet(m_sheet);
}

ViewController* LoginSheetHandle::sheet() const { return m_sheet; }

bool LoginSheetHandle::isPresented() const { return m_sheet && m_sheet->presentingViewController(); }
