#include "home/DiscoverViewController.h"

#include "Common/AppConfig.h"
#include "Common/RemindPage.h"
#include "Common/ShareMethods.h"
#include "home/WebViewModule.h"
#include "model/UserObect.h"
#include "net/NetRequestClient.h"
#include "net/NetRequestComData.h"
#include "platform/HttpClient.h"
#include "uikit/Geometry.h"
#include "uikit/RefreshControls.h"

namespace {
// Status bar, navigation bar and tab bar.
constexpr int BarsHeight = 20 + 44 + 50;
} // namespace

DiscoverViewController::DiscoverViewController(NetRequestClient* client, QObject* parent)
    : BaseViewController(parent)
    , m_client(client)
{
}

DiscoverViewController::~DiscoverViewController() = default;

NetRequestClient& DiscoverViewController::client() const
{
    return m_client ? *m_client : NetRequestClient::sharedClient();
}

void DiscoverViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setCustomRightButtonBy(QPixmap());
    QPointer<DiscoverViewController> self(this);
    RemindPage::setRemindPageClickBlock(view(), [self] {
        if (self)
            self->loadWebView();
    });
}

void DiscoverViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // The first page loads when the tab first shows, not when the tab bar
    // builds its tabs (which loads every tab's view).
    if (!m_started) {
        m_started = true;
        loadWebView();
    }
}

QString DiscoverViewController::wrapperUrl(const QString& url) const
{
    const UserObectPtr user = client().comData().userObject();
    const QVariantMap version = ClientVersionParameters();
    const QString separator = url.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?");
    return QStringLiteral("%1%2qvs_user_id=%3&qvs_token=%4&qvs_version=%5&qvs_user_agent=%6")
        .arg(url, separator, HttpClient::percentEncode(user ? user->id : QString()),
             HttpClient::percentEncode(user ? user->token : QString()),
             HttpClient::percentEncode(version.value(QStringLiteral("qvs_version")).toString()),
             HttpClient::percentEncode(version.value(QStringLiteral("qvs_user_agent")).toString()));
}

void DiscoverViewController::dropWebView()
{
    if (!m_requestWebView)
        return;
    m_requestWebView->setWebDelegate(nullptr);
    m_requestWebView->hide();
    // Later: this may run inside one of the web view's own calls.
    m_requestWebView->deleteLater();
    m_requestWebView = nullptr;
}

void DiscoverViewController::loadWebView()
{
    dropWebView();
    WebView* web = webViewFactory ? webViewFactory() : WebViewModule::shared().createWebView();
    web->setObjectName(QStringLiteral("requestWebView"));
    web->setParent(view());
    web->setGeometry(0, 0, LandscapeScreenWidth, LandscapeScreenHeight - BarsHeight);
    web->setBackgroundColor(Qt::transparent);
    web->setWebDelegate(this);
    web->show();
    m_requestWebView = web;
    QPointer<DiscoverViewController> self(this);
    RefreshHeader::attach(web->scrollView(), [self] {
        if (self)
            self->loadWebView();
    });
    web->loadRequest(QUrl(wrapperUrl(m_item ? m_item->url : QString())));
}

RefreshHeader* DiscoverViewController::pullHeader() const
{
    return m_requestWebView ? RefreshHeader::headerOf(m_requestWebView->scrollView()) : nullptr;
}

void DiscoverViewController::endPullToRefresh()
{
    RefreshHeader* header = pullHeader();
    if (header && !header->isHidden())
        header->endRefreshing();
}

void DiscoverViewController::addLogo()
{
    addBaseElements();
    setCustomRightButtonBy(QPixmap());
    if (RefreshHeader* header = pullHeader())
        header->setHidden(false);
}

void DiscoverViewController::clickLeftButton()
{
    if (m_requestWebView && m_requestWebView->canGoBack())
        m_requestWebView->goBack();
}

void DiscoverViewController::webViewDidStartLoad(WebView*)
{
    AppConfig::shareConfig().showLoadingViewIntoSuperView(view());
}

void DiscoverViewController::webViewDidFinishLoad(WebView* webView)
{
    AppConfig::shareConfig().hiddenLoadingViewBySuperView(view());
    endPullToRefresh();
    if (AppConfig::shareConfig().nowNetworkStatus() == NotReachable) {
        dropWebView();
        RemindPage::requestFailed(view());
        addLogo();
    } else if (webView->canGoBack()) {
        if (RefreshHeader* header = pullHeader())
            header->setHidden(true);
        needBackBtn();
    } else {
        addLogo();
    }
}

void DiscoverViewController::didFailLoadWithError(WebView*, const WebLoadError& error)
{
    AppConfig::shareConfig().hiddenLoadingViewBySuperView(view());
    endPullToRefresh();
    if (error.code == WebLoadError::Cancelled)
        return;
    if (error.code == WebLoadError::FrameLoadInterrupted) {
        ShareMethods::showToastBy(PageErrorToast, view());
        return;
    }
    dropWebView();
    RemindPage::requestFailed(view());
    addLogo();
}
