/*
 * Lays the page widget over the whole view and keeps the content size equal to the view's, so the
 * scroll view has nothing of its own to scroll. It lets only a downward drag from the page's top
 * move it, and passes the engine's reports to the delegate when one is set.
 */
#include "home/WebView.h"

#include "uikit/RefreshControls.h"

#include <QPointer>
#include <QResizeEvent>
#include <QWheelEvent>
#include <cstdlib>

WebView::WebView(QWidget* parent)
    : ScrollView(parent)
{
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    layoutPage();
}

WebView::~WebView() = default;

void WebView::setPageWidget(QWidget* page)
{
    m_page = page;
    addSubview(page);
    layoutPage();
    page->show();
}

void WebView::layoutPage()
{
    // Content no larger than the view, so only the header pull can move it.
    setContentSize(size());
    if (m_page)
        m_page->setGeometry(0, 0, width(), height());
}

void WebView::resizeEvent(QResizeEvent* e)
{
    ScrollView::resizeEvent(e);
    layoutPage();
}

void WebView::wheelEvent(QWheelEvent* e)
{
    // The page scrolls itself; the wheel never pulls the header.
    e->ignore();
}

bool WebView::touchShouldBegin(const Touch& t)
{
    const QPoint d = t.delta();
    // Only drags that are down and mostly vertical qualify: a delta of (3, 10) passes, while (10,
    // 10) or (0, -5) does not.
    if (d.y() <= 0 || std::abs(d.x()) >= d.y())
        return false;
    RefreshHeader* header = RefreshHeader::headerOf(this);
    if (!header || header->isHidden() || !isPageAtTop())
        return false;
    return ScrollView::touchShouldBegin(t);
}

void WebView::pageDidStartLoad()
{
    // With no delegate set, the report is dropped.
    if (WebViewDelegate* d = m_webDelegate.get())
        d->webViewDidStartLoad(this);
}

void WebView::pageDidFinishLoad()
{
    if (WebViewDelegate* d = m_webDelegate.get())
        d->webViewDidFinishLoad(this);
}

void WebView::pageDidFailLoad(const WebLoadError& error)
{
    if (WebViewDelegate* d = m_webDelegate.get())
        d->didFailLoadWithError(this, error);
}

void WebView::pageDidOpenDialog(const QString& message)
{
    if (WebViewDelegate* d = m_webDelegate.get())
        d->webViewDidOpenDialog(this, message);
}

bool WebView::isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme();
    // A host is required, so an http address without one is refused; the scheme matches in any
    // case, e.g. HTTPS.
    return url.isValid() && !url.host().isEmpty()
        && (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
            || scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0);
}
