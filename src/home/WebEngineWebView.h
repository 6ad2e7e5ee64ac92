// The web view on Chromium (Qt WebEngine). Its reports follow the page's main
// frame: a load that another replaces or that is stopped ends as cancelled; a
// response that turns into a download is refused and ends as interrupted; an
// HTTP error status shows the server's own page and counts as a finished load;
// any other failure (no connection, DNS, TLS, ...) is a failure. Pages that ask
// for a new window open in this one; the page's console is not logged. The
// tab goes to web addresses only, and pages read no local files. Dialogs are
// answered at once and reported; no file chooser opens. The client has it
// from its module (WebViewModule), never linked in.
//
// Chromium's sandbox stays on, except in a process running as root, where
// Chromium cannot sandbox: there it is turned off, and the console says so.
// Where OpenGL is a software rasteriser (or missing), pages are composed in
// software: composing them through such a GL gains nothing, and under it the
// view can lose the page's paints and stay blank.
#pragma once

#include "home/WebView.h"

class QWebEngineView;
class QWebEngineLoadingInfo;
class QWebEngineDownloadRequest;

class WebEngineWebView : public WebView {
    Q_OBJECT
public:
    explicit WebEngineWebView(QWidget* parent = nullptr);
    ~WebEngineWebView() override;

    void loadRequest(const QUrl& url) override;
    bool canGoBack() const override;
    void goBack() override;
    bool isPageAtTop() const override;

    QWebEngineView* engineView() const { return m_view; }

    // Sets Chromium's sandbox for this process before its first page: off
    // (with a warning) when runningAsRoot, else on, whatever the environment
    // said (QTWEBENGINE_DISABLE_SANDBOX, --no-sandbox in the Chromium flags).
    // Returns whether the sandbox is on.
    static bool prepareSandbox(bool runningAsRoot);

    // Whether an OpenGL renderer's name is a software rasteriser; an empty
    // name (no OpenGL context) counts as one.
    static bool isSoftwareRenderer(const QByteArray& renderer);

private:
    void loadingChanged(const QWebEngineLoadingInfo& info);
    void downloadRequested(QWebEngineDownloadRequest* download);

    QWebEngineView* m_view = nullptr;
};
