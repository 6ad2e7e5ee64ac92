/*
 * Shows a menu item's web page in the tab. loadWebView always starts over: it drops any previous
 * web view and its dialogs, then checks that the url is a web address. It gets a web view from
 * AppLinks, attaches a pull-to-refresh header that reloads, and loads the url with the user's id,
 * token and version appended. The WebViewDelegate callbacks drive the loading overlay, the refresh
 * header, the back button or logo, and the fallback to the retry page. Page dialogs queue in
 * m_waitingDialogs and showPageDialog shows them one at a time. The first load waits for the tab's
 * first appearance.
 */
#include "home/DiscoverViewController.h"

#include "Common/AppConfig.h"
#include "Common/AppLinks.h"
#include "Common/RemindPage.h"
#include "Common/ShareMethods.h"
#include "model/UserObect.h"
#include "net/NetRequestClient.h"
#include "net/NetRequestComData.h"
#include "platform/HttpClient.h"
#include "platform/LogCategories.h"
#include "uikit/Control.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/Label.h"
#include "uikit/NavigationController.h"
#include "uikit/RefreshControls.h"
#include "uikit/TabBarController.h"
#include "uikit/ViewHelpers.h"

#include <algorithm>
#include <functional>

namespace {
// Status bar, navigation bar and tab bar.
constexpr int BarsHeight = NavigationBar::Height + TabBar::Height;

// The frame of the page in the tab's view.
QRect pageFrame()
{
    // The full landscape width, and the screen height less the navigation and tab bars.
    return QRect(0, 0, LandscapeScreenWidth, LandscapeScreenHeight - BarsHeight);
}

// A page's dialog over the page (and nothing else): a dimmed layer that keeps
// touches from the page, a box with the text and an OK button.
QWidget* makePageDialog(QWidget* tab, const QString& text, std::function<void()> ok)
{
    constexpr int BoxWidth = 270;
    constexpr int ButtonHeight = 44;
    // The message width is 270 - 32 = 238, which leaves 16 on each side.
    constexpr int Inner = BoxWidth - 32;
    auto* layer = new View(tab);
    layer->setObjectName(QStringLiteral("pageDialog"));
    layer->setBackgroundColor(QColor(0, 0, 0, 102));
    UI::setActsAsControl(layer, true);
    layer->setGeometry(pageFrame());

    auto* box = new View(layer);
    box->setBackgroundColor(QColor(248, 248, 248));
    box->setCornerRadius(8);
    auto* message = new Label(text, box);
    message->setObjectName(QStringLiteral("pageDialogMessage"));
    message->setFont(Font::system(14));
    message->setTextAlignment(Qt::AlignHCenter);
    message->setNumberOfLines(0);
    // The message height is capped at 360, so longer text is cut to the label's height.
    const int height = std::min(message->sizeThatFits(Inner).height(), 360);
    message->setGeometry(16, 20, Inner, height);
    // For example, a 60-high message puts the separator and the button at y 100, and the box is
    // 144 high.
    const int buttonY = 20 + height + 20;
    auto* line = new QWidget(box);
    UI::setBackgroundColor(line, QColor(200, 200, 204));
    // The separator lets touches through to the button under it.
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->setGeometry(0, buttonY, BoxWidth, 1);
    auto* button = new Button(box);
    button->setObjectName(QStringLiteral("pageDialogButton"));
    button->setTitle(QStringLiteral("确定"));
    button->setTitleColor(QColor(0, 122, 255));
    button->setTitleColor(QColor(0, 122, 255, 120), Control::Highlighted);
    button->setTitleFont(Font::boldSystem(17));
    button->setGeometry(0, buttonY, BoxWidth, ButtonHeight);
    // ok runs on every tap; the callback passed by showPageDialog checks m_dialog before acting.
    QObject::connect(button, &Control::touchUpInside, layer, std::move(ok));
    // Centres the box in the layer, which already has pageFrame's size here.
    box->setGeometry((layer->width() - BoxWidth) / 2, (layer->height() - buttonY - ButtonHeight) / 2, BoxWidth,
                     buttonY + ButtonHeight);
    layer->show();
    layer->raise();
    return layer;
}
} // namespace

DiscoverViewController::DiscoverViewController(NetRequestClient* client, QObject* parent)
    : BaseViewController(client, parent)
{
}

DiscoverViewController::~DiscoverViewController() = default;

void DiscoverViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setCustomRightButtonBy(QPixmap());
    QPointer<DiscoverViewController> self(this);
    // The retry page's tap starts over with a fresh load; the guarded pointer makes a tap after
    // destruction do nothing.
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
    // For example, "a?b=1" gets "&" and "a" gets "?".
    const QString separator = url.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?");
    return QStringLiteral("%1%2qvs_user_id=%3&qvs_token=%4&qvs_version=%5&qvs_user_agent=%6")
        .arg(url, separator, HttpClient::percentEncode(user ? user->id : QString()),
             HttpClient::percentEncode(user ? user->token : QString()),
             HttpClient::percentEncode(version.value(QStringLiteral("qvs_version")).toString()),
             HttpClient::percentEncode(version.value(QStringLiteral("qvs_user_agent")).toString()));
}

void DiscoverViewController::dropWebView()
{
    // Dialogs belong to the page being dropped, so they close with it and the limit on dropped
    // dialogs is reset.
    closePageDialogs();
    if (!m_requestWebView)
        return;
    // Clearing the delegate detaches this controller from the old view before that view is
    // deleted.
    m_requestWebView->setWebDelegate(nullptr);
    m_requestWebView->hide();
    // Later: this may run inside one of the web view's own calls.
    m_requestWebView->deleteLater();
    // Set now rather than waiting for the QPointer, so requestWebView() reads null at once.
    m_requestWebView = nullptr;
}

void DiscoverViewController::loadWebView()
{
    dropWebView();
    // Web pages only: the user's identity goes to nothing else.
    const QString url = m_item ? m_item->url : QString();
    if (!WebView::isWebAddress(QUrl(url))) {
        // Logged once per controller; the scheme is cut to 32 characters.
        if (!m_refusalLogged) {
            m_refusalLogged = true;
            qCWarning(lcWeb).noquote() << "the menu item's page is not a web address (scheme"
                                            << QUrl(url).scheme().left(32) + QLatin1String("): not loaded");
        }
        RemindPage::requestFailed(view());
        addLogo();
        return;
    }
    // The program's web views (Chromium's).
    WebView* web = AppLinks::current().makeWebView();
    // When no web view is available, the fallback is the same as for a refused url.
    if (!web) {
        RemindPage::requestFailed(view());
        addLogo();
        return;
    }
    web->setObjectName(QStringLiteral("requestWebView"));
    // Parented to the tab's view, so the web view goes with the view if it is never dropped.
    web->setParent(view());
    web->setGeometry(pageFrame());
    web->setBackgroundColor(Qt::transparent);
    web->setWebDelegate(this);
    web->show();
    m_requestWebView = web;
    QPointer<DiscoverViewController> self(this);
    // The pull header starts a full loadWebView with a new web view, not a reload of the current
    // one.
    RefreshHeader::attach(web->scrollView(), [self] {
        if (self)
            self->loadWebView();
    });
    // The check used the bare url; the loaded one carries the identity parameters.
    web->loadRequest(QUrl(wrapperUrl(url)));
}

RefreshHeader* DiscoverViewController::pullHeader() const
{
    return m_requestWebView ? RefreshHeader::headerOf(m_requestWebView->scrollView()) : nullptr;
}

void DiscoverViewController::endPullToRefresh()
{
    RefreshHeader* header = pullHeader();
    // Only a visible header is told to stop; a hidden one, in the back-button state, is left
    // alone.
    if (header && !header->isHidden())
        header->endRefreshing();
}

void DiscoverViewController::addLogo()
{
    addBaseElements();
    setCustomRightButtonBy(QPixmap());
    // The header shows again whenever the logo returns.
    if (RefreshHeader* header = pullHeader())
        header->setHidden(false);
}

void DiscoverViewController::clickLeftButton()
{
    // On the page's first entry the button does nothing, since the tab is a navigation root.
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
    // A finish while the network is unreachable is handled as a failure: the view is dropped and
    // the retry page shows.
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
    // A cancelled load changes nothing beyond the overlay and the header.
    if (error.code == WebLoadError::Cancelled)
        return;
    // An interrupted frame load keeps the page and only shows a toast.
    if (error.code == WebLoadError::FrameLoadInterrupted) {
        ShareMethods::showToastBy(PageErrorToast, view());
        return;
    }
    dropWebView();
    RemindPage::requestFailed(view());
    addLogo();
}

void DiscoverViewController::webViewDidOpenDialog(WebView* webView, const QString& message)
{
    // Dialogs from an older web view, or any after the limit was hit, are ignored until
    // dropWebView resets the state.
    if (webView != m_requestWebView || m_dialogsDropped)
        return;
    QString text = message.left(DialogTextLength);
    // Cut to 300 characters, with an ellipsis added when anything was cut.
    if (text.size() < message.size())
        text += QChar(0x2026);
    if (!m_dialog) {
        showPageDialog(text);
        return;
    }
    // With DialogsInARow at 3, the second and third dialogs wait while the first shows. The
    // fourth, with two waiting, trips the limit, and every later one is dropped.
    if (1 + m_waitingDialogs.size() >= DialogsInARow) {
        m_dialogsDropped = true;
        qCInfo(lcWeb) << "a page opened more than" << DialogsInARow << "dialogs in a row: the rest are dropped";
        return;
    }
    m_waitingDialogs << text;
}

void DiscoverViewController::showPageDialog(const QString& message)
{
    QPointer<DiscoverViewController> self(this);
    // The OK callback removes the dialog through m_dialog and then shows the next waiting text, so
    // dialogs appear in arrival order.
    m_dialog = makePageDialog(view(), message, [self] {
        if (!self || !self->m_dialog)
            return;
        self->m_dialog->hide();
        self->m_dialog->deleteLater();
        self->m_dialog = nullptr;
        if (!self->m_waitingDialogs.isEmpty())
            self->showPageDialog(self->m_waitingDialogs.takeFirst());
    });
}

void DiscoverViewController::closePageDialogs()
{
    if (m_dialog) {
        m_dialog->hide();
        m_dialog->deleteLater();
        m_dialog = nullptr;
    }
    m_waitingDialogs.clear();
    // Clearing the flag lets the next page open dialogs again.
    m_dialogsDropped = false;
}
