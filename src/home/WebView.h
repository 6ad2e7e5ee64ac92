// A web page in a scroll view of its own, as the web tab uses it: the page
// scrolls itself, and the scroll view around it only moves for a drag down
// that starts while the page is at its top and the scroll view carries a
// visible pull-to-refresh header (so the header can be pulled into view).
//
// The page engine lies behind this class: the program's is Chromium
// (WebEngineWebView); tests put a page of their own in its place. A page
// reports each load's start and its end, a finish or a failure, to the
// delegate. It shows only web addresses (http and https): the engine refuses
// a page's way to any other. A page's alert, confirm and prompt are answered
// at once (a confirm as no, a prompt as cancelled) and their text goes to the
// delegate, so that no dialog waits on the user while the page holds the
// window.
#pragma once

#include "uikit/Delegate.h"
#include "uikit/ScrollView.h"

#include <QString>
#include <QUrl>

class WebView;

struct WebLoadError {
    // A load that was stopped or replaced by another one.
    static constexpr int Cancelled = -999;
    // A response the page cannot show (a download): the page stays as it was.
    static constexpr int FrameLoadInterrupted = 102;

    int code = 0;
    QString description;
};

class WebViewDelegate : public DelegateBase {
public:
    virtual void webViewDidStartLoad(WebView*) {}
    virtual void webViewDidFinishLoad(WebView*) {}
    virtual void didFailLoadWithError(WebView*, const WebLoadError&) {}
    // The text of a dialog the page opened (already answered).
    virtual void webViewDidOpenDialog(WebView*, const QString& /*message*/) {}
};

class WebView : public ScrollView {
    Q_OBJECT
public:
    explicit WebView(QWidget* parent = nullptr);
    ~WebView() override;

    void setWebDelegate(WebViewDelegate* delegate) { m_webDelegate = delegate; }
    WebViewDelegate* webDelegate() const { return m_webDelegate.get(); }

    // The scroll view that carries the page (this view).
    ScrollView* scrollView() { return this; }

    virtual void loadRequest(const QUrl& url) = 0;
    virtual bool canGoBack() const = 0;
    virtual void goBack() = 0;
    // Whether the page is scrolled to its top.
    virtual bool isPageAtTop() const = 0;

    // Whether the address is a web one (http or https, in any case).
    static bool isWebAddress(const QUrl& url);

    // ScrollView: only a pull down from the page's top moves the scroll view.
    bool touchShouldBegin(const Touch& t) override;

protected:
    // The widget that shows the page; it fills the view.
    void setPageWidget(QWidget* page);
    QWidget* pageWidget() const { return m_page; }

    // For the page engine: the delegate's calls.
    void pageDidStartLoad();
    void pageDidFinishLoad();
    void pageDidFailLoad(const WebLoadError& error);
    void pageDidOpenDialog(const QString& message);

    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void layoutPage();

    QWidget* m_page = nullptr;
    DelegatePtr<WebViewDelegate> m_webDelegate;
};
