#include "home/WebEngineWebView.h"

#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcWeb, "vexo.web")

namespace {

constexpr int ChromiumAborted = -3; // net::ERR_ABORTED

class Page : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // A link or script that opens a window loads here instead.
    QWebEnginePage* createWindow(WebWindowType) override { return this; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
};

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
    static const char* const Switch = "QTWEBENGINE_DISABLE_SANDBOX";
    if (runningAsRoot) {
        if (qgetenv(Switch) != "1") {
            qputenv(Switch, "1");
            qCWarning(lcWeb) << "running as root, where Chromium cannot sandbox: web pages run without its sandbox";
        }
        return false;
    }
    if (qEnvironmentVariableIsSet(Switch)) {
        qunsetenv(Switch);
        qCWarning(lcWeb) << Switch << "is ignored: web pages run in Chromium's sandbox";
    }
    return true;
}

WebEngineWebView::WebEngineWebView(QWidget* parent)
    : WebView(parent)
{
    static const bool sandboxed = prepareSandbox(::geteuid() == 0);
    Q_UNUSED(sandboxed);
    static const bool softwareComposition = prepareComposition();
    Q_UNUSED(softwareComposition);

    m_view = new QWebEngineView;
    m_view->setObjectName(QStringLiteral("webEngineView"));
    auto* page = new Page(QWebEngineProfile::defaultProfile(), m_view);
    m_view->setPage(page);
    page->setBackgroundColor(Qt::transparent);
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
