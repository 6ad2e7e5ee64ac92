#include "home/WebViewModule.h"

#include "home/WebView.h"
#include "platform/LogCategories.h"
#include "uikit/View.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLibrary>

namespace {

constexpr const char* ModuleFileName = "vexo-hd-webengine.so";
constexpr int UnavailableCode = -2; // as Chromium's net::ERR_FAILED

// A view without a page engine: every load fails, after the caller's turn as
// a page's report comes.
class UnavailableWebView : public WebView {
public:
    UnavailableWebView()
    {
        setPageWidget(new View);
    }

    void loadRequest(const QUrl&) override
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                pageDidStartLoad();
                pageDidFailLoad({UnavailableCode, QStringLiteral("the web page engine could not be loaded")});
            },
            Qt::QueuedConnection);
    }
    bool canGoBack() const override { return false; }
    void goBack() override {}
    bool isPageAtTop() const override { return true; }
};

} // namespace

WebViewModule::WebViewModule(const QString& path)
    : m_path(path)
{
}

// The library stays loaded (PreventUnloadHint): its views may outlive this.
WebViewModule::~WebViewModule() = default;

WebViewModule& WebViewModule::shared()
{
    static WebViewModule module(defaultPath());
    return module;
}

QString WebViewModule::defaultPath()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(ModuleFileName);
}

WebView* WebViewModule::createWebView()
{
    if (load())
        if (WebView* view = m_factory())
            return view;
    return new UnavailableWebView;
}

bool WebViewModule::load()
{
    if (m_tried)
        return m_factory != nullptr;
    m_tried = true;
    QElapsedTimer timer;
    timer.start();
    // Only this file: a relative path would be looked up in the library path.
    if (!m_path.startsWith(QLatin1Char('/'))) {
        m_error = QStringLiteral("%1: not an absolute path").arg(m_path);
    } else {
        // Every symbol resolved now, so that one missing fails here and not in a call.
        m_library = std::make_unique<QLibrary>(m_path);
        m_library->setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
        if (!m_library->load())
            m_error = m_library->errorString();
        else if (!(m_factory = reinterpret_cast<Factory>(m_library->resolve(FactorySymbol))))
            m_error = QStringLiteral("%1: no symbol %2").arg(m_path, QLatin1String(FactorySymbol));
    }
    if (!m_factory) {
        qCWarning(lcWeb).noquote() << "web pages cannot be shown:" << m_error;
        return false;
    }
    qCInfo(lcWeb).noquote() << "web page engine loaded from" << m_path << "in" << timer.elapsed() << "ms";
    return true;
}
