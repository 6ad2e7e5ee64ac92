#include "home/WebEngineWebView.h"

#include "platform/LogCategories.h"

#include <QAction>
#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <functional>
#include <unistd.h>

namespace {

constexpr int ChromiumAborted = -3; // net::ERR_ABORTED

class Page : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

    // The text of every alert, confirm and prompt of the page.
    std::function<void(const QString&)> dialogOpened;

protected:
    // A link or script that opens a window loads here instead.
    QWebEnginePage* createWindow(WebWindowType) override { return this; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

    // The tab shows web addresses only; a frame inside the page may also hold
    // content of the page's own making.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (WebView::isWebAddress(url))
            return true;
        const QString scheme = url.scheme().toLower();
        if (!isMainFrame && (scheme == QLatin1String("about") || scheme == QLatin1String("data")
                             || scheme == QLatin1String("blob")))
            return true;
        if (!m_refusalLogged) {
            m_refusalLogged = true;
            qCInfo(lcWeb).noquote() << "a page's way to a non-web address is refused (scheme"
                                    << scheme.left(32) + QLatin1String(")");
        }
        return false;
    }

    // Dialogs never wait on the user (Qt's wait in a modal box over the whole
    // window): each is answered at once and its text shown by the tab.
    void javaScriptAlert(const QUrl&, const QString& message) override { opened(message); }
    bool javaScriptConfirm(const QUrl&, const QString& message) override
    {
        // Leaving a page that asks to be kept (beforeunload): the user chose to leave.
        if (message == QCoreApplication::translate("QWebEnginePage", "Are you sure you want to leave this page? "
                                                                      "Changes that you made may not be saved."))
            return true;
        opened(message);
        return false;
    }
    bool javaScriptPrompt(const QUrl&, const QString& message, const QString&, QString*) override
    {
        opened(message);
        return false;
    }
    // A page's source opens in a window of its own, past the check above.
    void triggerAction(WebAction action, bool checked) override
    {
        if (action != ViewSource)
            QWebEnginePage::triggerAction(action, checked);
    }
    // No file of the user's goes to a page (Qt's chooser is a modal box too).
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }

private:
    void opened(const QString& message)
    {
        if (dialogOpened)
            dialogOpened(message);
    }

    bool m_refusalLogged = false;
};

QLoggingCategory::CategoryFilter previousLogFilter = nullptr;

// Qt WebEngine's start-up dump (its GL set-up and Chromium's switches).
void withoutContextDump(QLoggingCategory* category)
{
    if (previousLogFilter)
        previousLogFilter(category);
    if (qstrcmp(category->categoryName(), "qt.webenginecontext") == 0) {
        category->setEnabled(QtInfoMsg, false);
        category->setEnabled(QtDebugMsg, false);
    }
}

// Before the engine starts: Chromium logs only what ends it, and Qt
// WebEngine's context dump is not shown, unless the environment asks for them.
bool quietEngineLogs()
{
    static const char* const Flags = "QTWEBENGINE_CHROMIUM_FLAGS";
    const QByteArray flags = qgetenv(Flags);
    if (!flags.contains("--log-level") && !flags.contains("--enable-logging"))
        qputenv(Flags, (flags + " --log-level=3").trimmed());
    if (!qgetenv("QT_LOGGING_RULES").contains("webenginecontext"))
        previousLogFilter = QLoggingCategory::installFilter(&withoutContextDump);
    return true;
}

// Pages of the profile read no local files, and local content reaches nothing.
bool closeLocalAccess()
{
    QWebEngineSettings* settings = QWebEngineProfile::defaultProfile()->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    return true;
}

// The name of the renderer behind a default OpenGL context; empty without one.
QByteArray openGLRenderer()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface))
        return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QByteArray renderer(name ? name : "");
    context.doneCurrent();
    return renderer;
}

// Before the first page: pages composed in software where OpenGL is a software rasteriser.
bool prepareComposition()
{
    const QByteArray renderer = openGLRenderer();
    if (!WebEngineWebView::isSoftwareRenderer(renderer))
        return false;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qCInfo(lcWeb) << "OpenGL renderer" << renderer << "is software: web pages are composed without it";
    return true;
}

} // namespace

bool WebEngineWebView::isSoftwareRenderer(const QByteArray& renderer)
{
    static const char* const Rasterisers[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader",
                                              "microsoft basic render"};
    const QByteArray name = renderer.trimmed().toLower();
    if (name.isEmpty())
        return true;
    for (const char* rasteriser : Rasterisers)
        if (name.contains(rasteriser))
            return true;
    return false;
}

bool WebEngineWebView::prepareSandbox(bool runningAsRoot)
{
    // Qt WebEngine prints a line of its own when its environment switch turns
    // the sandbox off: the switch goes, and Chromium's own flag says it.
    static const char* const Switch = "QTWEBENGINE_DISABLE_SANDBOX";
    static const char* const Flags = "QTWEBENGINE_CHROMIUM_FLAGS";
    static const QByteArray NoSandbox("--no-sandbox");
    const bool switchSet = qEnvironmentVariableIsSet(Switch);
    qunsetenv(Switch);
    QList<QByteArray> flags = qgetenv(Flags).simplified().split(' ');
    flags.removeAll(QByteArray());
    const bool flagSet = flags.removeAll(NoSandbox) > 0;
    if (runningAsRoot) {
        flags.append(NoSandbox);
        qCWarning(lcWeb) << "running as root, where Chromium cannot sandbox: web pages run without its sandbox";
    } else if (switchSet || flagSet) {
        qCWarning(lcWeb) << (switchSet ? Switch : "--no-sandbox")
                         << "is ignored: web pages run in Chromium's sandbox";
    }
    if (flags.isEmpty())
        qunsetenv(Flags);
    else
        qputenv(Flags, flags.join(' '));
    return !runningAsRoot;
}

WebEngineWebView::WebEngineWebView(QWidget* parent)
    : WebView(parent)
{
    static const bool sandboxed = prepareSandbox(::geteuid() == 0);
    Q_UNUSED(sandboxed);
    static const bool softwareComposition = prepareComposition();
    Q_UNUSED(softwareComposition);
    static const bool quiet = quietEngineLogs();
    Q_UNUSED(quiet);
    static const bool localClosed = closeLocalAccess();
    Q_UNUSED(localClosed);

    m_view = new QWebEngineView;
    m_view->setObjectName(QStringLiteral("webEngineView"));
    auto* page = new Page(QWebEngineProfile::defaultProfile(), m_view);
    m_view->setPage(page);
    page->setBackgroundColor(Qt::transparent);
    page->dialogOpened = [this](const QString& message) { pageDidOpenDialog(message); };
    page->action(QWebEnginePage::ViewSource)->setVisible(false);
    connect(page, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) { loadingChanged(info); });
    connect(QWebEngineProfile::defaultProfile(), &QWebEngineProfile::downloadRequested, this,
            [this](QWebEngineDownloadRequest* download) { downloadRequested(download); });
    setPageWidget(m_view);
}

WebEngineWebView::~WebEngineWebView()
{
    // The page goes before the view that shows it.
    if (m_view)
        delete m_view->page();
}

void WebEngineWebView::loadRequest(const QUrl& url)
{
    m_view->load(url);
}

bool WebEngineWebView::canGoBack() const
{
    return m_view->history()->canGoBack();
}

void WebEngineWebView::goBack()
{
    m_view->back();
}

bool WebEngineWebView::isPageAtTop() const
{
    return m_view->page()->scrollPosition().y() <= 0;
}

void WebEngineWebView::loadingChanged(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        pageDidStartLoad();
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        pageDidFinishLoad();
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        pageDidFailLoad({WebLoadError::Cancelled, info.errorString()});
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
            pageDidFinishLoad();
            return;
        }
        if (info.errorCode() == ChromiumAborted) {
            pageDidFailLoad({WebLoadError::Cancelled, info.errorString()});
            return;
        }
        // Chromium's network codes (negative), never one of the two above.
        qCInfo(lcWeb) << "page load failed:" << info.errorCode();
        pageDidFailLoad({info.errorCode(), info.errorString()});
        return;
    }
}

void WebEngineWebView::downloadRequested(QWebEngineDownloadRequest* download)
{
    if (!download || download->page() != m_view->page())
        return;
    download->cancel();
    pageDidFailLoad({WebLoadError::FrameLoadInterrupted, QStringLiteral("download refused")});
}
