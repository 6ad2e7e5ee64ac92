// The web tab of a menu item ("go_std_web"): the item's page with the user's
// identity and the client version appended. While a page loads the loading
// overlay shows. The bar's left item is the logo while the page has no
// history and a back button (going back in the page) while it has; the
// pull-to-refresh header, hidden while the back button shows, starts over
// with a fresh web view. A failed load or an unreachable network drops the
// web view for the retry page, whose tap starts over too. An item whose url is
// not a web address (http or https) gets the retry page at once, and nothing
// is loaded. The page's dialogs show inside the tab, one at a time; after
// DialogsInARow of them in a row the page's further dialogs are dropped.
#pragma once

#include "Common/BaseViewController.h"
#include "home/WebView.h"
#include "model/FancyItemObject.h"

#include <QPointer>
#include <QStringList>

class NetRequestClient;
class RefreshHeader;

class DiscoverViewController : public BaseViewController, public WebViewDelegate {
    Q_OBJECT
public:
    // client: the CMS client whose session names the user (the shared one when null).
    explicit DiscoverViewController(NetRequestClient* client = nullptr, QObject* parent = nullptr);
    ~DiscoverViewController() override;

    // The menu item whose url the tab shows.
    FancyItemObjectPtr fanDiscoverItemObject() const { return m_item; }
    void setFanDiscoverItemObject(const FancyItemObjectPtr& item) { m_item = item; }

    // The web view of the current load; null after a failure dropped it.
    WebView* requestWebView() const { return m_requestWebView; }

    // Drops the web view and loads the item's page in a new one.
    void loadWebView();
    // url followed by "?" (or "&" when it has a "?") and the user's id and
    // token, the client version and user agent, each percent-encoded.
    QString wrapperUrl(const QString& url) const;
    // The logo as the only left item; the pull-to-refresh header shows again.
    void addLogo();

    // Goes back in the page when it has history; nothing otherwise (the tab is a root).
    void clickLeftButton() override;

    // WebViewDelegate
    void webViewDidStartLoad(WebView* webView) override;
    void webViewDidFinishLoad(WebView* webView) override;
    void didFailLoadWithError(WebView* webView, const WebLoadError& error) override;
    void webViewDidOpenDialog(WebView* webView, const QString& message) override;

    static inline const QString PageErrorToast = QStringLiteral("网页错误！");
    // Dialogs of a page shown or waiting while one shows, before the rest are dropped.
    static constexpr int DialogsInARow = 3;
    // Characters of a dialog's text shown.
    static constexpr int DialogTextLength = 300;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void dropWebView();
    void endPullToRefresh();
    RefreshHeader* pullHeader() const;
    void showPageDialog(const QString& message);
    void closePageDialogs();

    FancyItemObjectPtr m_item;
    QPointer<WebView> m_requestWebView;
    bool m_started = false;
    bool m_refusalLogged = false;
    QPointer<QWidget> m_dialog;
    QStringList m_waitingDialogs;
    bool m_dialogsDropped = false;
};
