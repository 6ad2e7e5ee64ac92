/*
 * Adds pull-to-refresh and load-more to a ScrollView. RefreshHeader is a direct child of the
 * scroll view and follows the content offset, so it sits just above the content's top. Dragging it
 * past its own height sets Pulling, and letting go starts Refreshing, which adds Height to the top
 * inset, scrolls the header into view and runs the action until endRefreshing takes the inset
 * back. LoadMoreFooter is a child of the content view, placed just below the content, with Height
 * added to the bottom inset. It loads when the view is scrolled fully past the end or when it is
 * tapped. attach keeps at most one of each per scroll view and only swaps the action on repeat
 * calls.
 */
#include "uikit/RefreshControls.h"

#include "uikit/ActivityIndicatorView.h"
#include "uikit/Animation.h"
#include "uikit/Font.h"
#include "uikit/Label.h"
#include "uikit/ScrollView.h"
#include "uikit/ViewHelpers.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

RefreshHeader* RefreshHeader::attach(ScrollView* scrollView, std::function<void()> action)
{
    if (!scrollView)
        return nullptr;
    // A second attach reuses the existing header and only replaces its action.
    if (RefreshHeader* old = headerOf(scrollView)) {
        old->setAction(std::move(action));
        return old;
    }
    return new RefreshHeader(scrollView, std::move(action));
}

RefreshHeader* RefreshHeader::headerOf(ScrollView* scrollView)
{
    // Only direct children are searched, so a header belonging to a nested scroll view is not
    // found.
    return scrollView ? scrollView->findChild<RefreshHeader*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void RefreshHeader::beginRefreshingOf(ScrollView* scrollView)
{
    if (RefreshHeader* header = headerOf(scrollView))
        header->beginRefreshing();
}

void RefreshHeader::endRefreshingOf(ScrollView* scrollView)
{
    if (RefreshHeader* header = headerOf(scrollView))
        header->endRefreshing();
}

QString RefreshHeader::textFor(State state)
{
    switch (state) {
    case State::Idle:
        return QStringLiteral("下拉可以刷新");
    case State::Pulling:
        return QStringLiteral("松开立即刷新");
    case State::Refreshing:
        return QStringLiteral("正在刷新数据中...");
    }
    // Reached only for a value outside the enum.
    return QString();
}

RefreshHeader::RefreshHeader(ScrollView* scrollView, std::function<void()> action)
    : View(scrollView)
    , m_scroll(scrollView)
    , m_action(std::move(action))
{
    // Mouse events pass through to the scroll view so drags still start on the header.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label = new Label(textFor(State::Idle), this);
    m_label->setFont(Font::boldSystem(13));
    m_label->setTextColor(QColor(90, 90, 90));
    m_label->setTextAlignment(Qt::AlignHCenter);
    m_indicator = new ActivityIndicatorView(ActivityIndicatorView::Style::Gray, this);
    // Lets the view bounce even when the content is shorter than the view, so it can still be
    // pulled.
    scrollView->setAlwaysBounceVertical(true);
    scrollView->installEventFilter(this);
    connect(scrollView, &ScrollView::didScroll, this, [this] { scrolled(); });
    connect(scrollView, &ScrollView::didEndDragging, this, [this](bool) { dragEnded(); });
    place();
    show();
}

void RefreshHeader::place()
{
    if (!m_scroll)
        return;
    const int w = m_scroll->width();
    // Above the content's top edge, which moves with the offset.
    setGeometry(0, int(-m_scroll->contentOffset().y()) - Height, w, Height);
    // Example: with an offset y of -30, the header's top is at 30 - Height, so its bottom edge
    // meets the content top at 30.
    m_label->setGeometry(0, 0, w, Height);
    // The spinner sits left of centre, near where paintEvent draws the arrow (70 points left).
    m_indicator->move(w / 2 - 80, (Height - m_indicator->height()) / 2);
    raise();
}

bool RefreshHeader::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: the pointer's check reads the scroll view's type, which a
    // view that is being destroyed (and still gets events) has lost.
    if (event->type() == QEvent::Resize && watched == m_scroll)
        place();
    return View::eventFilter(watched, event);
}

void RefreshHeader::setState(State state)
{
    m_state = state;
    m_label->setText(textFor(state));
    if (state == State::Refreshing)
        m_indicator->startAnimating();
    else
        m_indicator->stopAnimating();
    update();
}

void RefreshHeader::scrolled()
{
    // Placed on every scroll because the header's position depends on the offset.
    place();
    // The state changes only during a drag, and never while refreshing.
    if (!m_scroll || m_state == State::Refreshing || !m_scroll->isDragging())
        return;
    // Measures how far the view is pulled beyond its resting position. With a top inset of 0 and
    // an offset y of -70, pulled is 70, and the state becomes Pulling once that exceeds Height.
    const double pulled = -(m_scroll->contentOffset().y() + m_scroll->contentInset().top());
    setState(pulled > Height ? State::Pulling : State::Idle);
}

void RefreshHeader::dragEnded()
{
    // Letting go while Idle does nothing. Letting go while Pulling starts the refresh.
    if (m_state == State::Pulling)
        beginRefreshing();
}

void RefreshHeader::beginRefreshing()
{
    // Guarding here prevents the action from running twice for one refresh.
    if (!m_scroll || m_state == State::Refreshing)
        return;
    setState(State::Refreshing);
    QMargins inset = m_scroll->contentInset();
    // The larger inset makes the header's row the new resting position while the refresh runs.
    inset.setTop(inset.top() + Height);
    m_scroll->setContentInset(inset);
    // Reveal the header while the action runs.
    ScrollView* scroll = m_scroll;
    const QPointF start = scroll->contentOffset();
    const QPointF target(start.x(), -inset.top());
    Animation::Group(0.25)
        .step(this, "reveal",
              [scroll, start, target](double p) {
                  // The animation skips its steps while the user drags, so it does not fight the
                  // finger.
                  if (!scroll->isDragging())
                      scroll->setContentOffset(start + (target - start) * p);
              })
        .start();
    // A copy: the action may end the refresh or replace the action.
    const std::function<void()> action = m_action;
    if (action)
        action();
}

void RefreshHeader::endRefreshing()
{
    if (!m_scroll || m_state != State::Refreshing)
        return;
    // A reveal still running would pull the header back into view.
    Animation::stopAll(this);
    setState(State::Idle);
    QMargins inset = m_scroll->contentInset();
    // Clamped so the top inset never goes below zero.
    inset.setTop(std::max(0, inset.top() - Height));
    m_scroll->setContentInset(inset);
    const QPointF start = m_scroll->contentOffset();
    // The view is only scrolled back, never further down. With a top inset of 0 after removal, an
    // offset of -60 animates to 0, while an offset of 200 stays and returns early.
    const QPointF target(start.x(), std::max(start.y(), double(-inset.top())));
    if (target == start || m_scroll->isDragging())
        return;
    ScrollView* scroll = m_scroll;
    Animation::Group(0.25)
        .step(this, "reveal",
              [scroll, start, target](double p) {
                  if (!scroll->isDragging())
                      scroll->setContentOffset(start + (target - start) * p);
              })
        .start();
}

void RefreshHeader::paintEvent(QPaintEvent*)
{
    // While refreshing, the spinner takes the arrow's place.
    if (m_state == State::Refreshing)
        return;
    // A small arrow beside the text: down while idle, up when letting go refreshes.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 120, 120), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c(width() / 2.0 - 70, height() / 2.0);
    // The sign flips every y offset, so one drawing serves both arrow directions.
    const double dir = m_state == State::Pulling ? -1 : 1;
    p.drawLine(c + QPointF(0, -10 * dir), c + QPointF(0, 10 * dir));
    QPainterPath head;
    head.moveTo(c + QPointF(-6, 4 * dir));
    head.lineTo(c + QPointF(0, 10 * dir));
    head.lineTo(c + QPointF(6, 4 * dir));
    p.drawPath(head);
}

// ---------------------------------------------------------------------------

LoadMoreFooter* LoadMoreFooter::attach(ScrollView* scrollView, std::function<void()> action)
{
    if (!scrollView)
        return nullptr;
    if (LoadMoreFooter* old = footerOf(scrollView)) {
        old->setAction(std::move(action));
        return old;
    }
    return new LoadMoreFooter(scrollView, std::move(action));
}

LoadMoreFooter* LoadMoreFooter::footerOf(ScrollView* scrollView)
{
    // Searches the content view, because the footer is parented there (unlike the header).
    return scrollView ? scrollView->contentView()->findChild<LoadMoreFooter*>(QString(), Qt::FindDirectChildrenOnly)
                      : nullptr;
}

QString LoadMoreFooter::idleText()
{
    return QStringLiteral("点击或上拉加载更多");
}

QString LoadMoreFooter::loadingText()
{
    return QStringLiteral("正在加载更多的数据...");
}

LoadMoreFooter::LoadMoreFooter(ScrollView* scrollView, std::function<void()> action)
    : View(scrollView->contentView())
    , m_scroll(scrollView)
    , m_action(std::move(action))
{
    m_label = new Label(idleText(), this);
    m_label->setFont(Font::boldSystem(13));
    m_label->setTextColor(QColor(90, 90, 90));
    m_label->setTextAlignment(Qt::AlignHCenter);
    m_indicator = new ActivityIndicatorView(ActivityIndicatorView::Style::Gray, this);
    connect(scrollView, &ScrollView::didScroll, this, [this] { scrolled(); });
    // Content size changes move the footer so it stays just below the last content.
    connect(scrollView, &ScrollView::contentSizeChanged, this, [this] { place(); });
    // Records what was added to the bottom inset, so setFooterHidden removes exactly that amount.
    m_insetAdded = Height;
    QMargins inset = scrollView->contentInset();
    inset.setBottom(inset.bottom() + Height);
    scrollView->setContentInset(inset);
    place();
    show();
}

void LoadMoreFooter::place()
{
    if (!m_scroll)
        return;
    const int w = m_scroll->width();
    // Placed at the content's height in content-view coordinates, so it sits directly below the
    // content.
    setGeometry(0, m_scroll->contentSize().height(), w, Height);
    m_label->setGeometry(0, 0, w, Height);
    m_indicator->move(w / 2 - 100, (Height - m_indicator->height()) / 2);
}

void LoadMoreFooter::setFooterHidden(bool hidden)
{
    if (m_hidden == hidden || !m_scroll)
        return;
    m_hidden = hidden;
    setVisible(!hidden);
    QMargins inset = m_scroll->contentInset();
    const int want = hidden ? 0 : Height;
    // Example: a bottom inset of 10+Height, with Height recorded as added, becomes 10 when hidden
    // and 10+Height again when shown.
    inset.setBottom(std::max(0, inset.bottom() - m_insetAdded + want));
    m_insetAdded = want;
    m_scroll->setContentInset(inset);
    if (hidden)
        endRefreshing();
}

void LoadMoreFooter::scrolled()
{
    if (!m_scroll || m_hidden || m_refreshing)
        return;
    // Only once there is content; a list that reaches its end by any means
    // (drag, wheel, keys) loads.
    if (m_scroll->contentSize().height() <= 0)
        return;
    const double bottomEdge = m_scroll->contentOffset().y() + m_scroll->height();
    // The load starts only once the footer is fully visible and the content is at least the view's
    // height less Height, so a short list does not load by itself. For example, with content 1000
    // high in a view 500 high, the offset y must reach 500 + Height.
    if (bottomEdge >= m_scroll->contentSize().height() + Height && m_scroll->contentSize().height() >= m_scroll->height() - Height)
        beginRefreshing();
}

void LoadMoreFooter::beginRefreshing()
{
    if (m_refreshing || m_hidden)
        return;
    // The flag is set before the action runs, so the action can call endRefreshing at once, and
    // extra scrolls do not trigger it again.
    m_refreshing = true;
    m_label->setText(loadingText());
    m_indicator->startAnimating();
    if (m_action)
        m_action();
}

void LoadMoreFooter::endRefreshing()
{
    // Does nothing unless a load is running, so extra calls have no effect.
    if (!m_refreshing)
        return;
    m_refreshing = false;
    m_label->setText(idleText());
    m_indicator->stopAnimating();
}

void LoadMoreFooter::mousePressEvent(QMouseEvent* e)
{
    // Accepting the press makes the release arrive here too.
    e->accept();
}

void LoadMoreFooter::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    // A release outside the footer (finger dragged away) does not load.
    if (rect().contains(e->position().toPoint()))
        beginRefreshing();
}
