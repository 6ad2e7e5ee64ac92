/*
 * Moves a child content widget by the negative of the scroll offset, so the viewport shows the
 * part of the content the offset names. Every offset change goes through applyOffset, which moves
 * the content, updates the indicator bars, calls the contentOffsetDidChange hook and then emits
 * didScroll and tells the delegate. A touch is tracked from touchBegan; it becomes a drag in
 * touchShouldBegin and touchTakenOver, and each touchMoved measures velocity and applies
 * rubber-banding. touchEnded picks a resting target and animates there. The wheel and the keys
 * move the offset at once through stepTo. Every new or stopped motion bumps m_motionToken, so the
 * completion callbacks of replaced animations do nothing.
 */
#include "uikit/ScrollView.h"

#include "uikit/Geometry.h"

#include "uikit/Animation.h"
#include "platform/Clock.h"
#include "uikit/ViewHelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <cmath>

namespace {
// A touch that has not moved past the tap slop can still be a tap, so it does not start a drag.
constexpr int DragSlop = TouchRouter::TapSlop;
// A fling travels velocity times this: 1000 points per second carries the content 325 points past
// the release point, before clamping.
constexpr double DecelerationTau = 0.325;  // seconds
// Above this release speed, paging moves to the next page in the direction of motion, even if less
// than half of it has been passed.
constexpr double PagingVelocity = 300;     // points per second that turn a page
// Matches a wheel notch: 120 angle units halved in wheelEvent give 60.
constexpr double LineStep = 60;            // an arrow key's step, as a wheel notch

// Whether the widget takes typed text (a field, a text view, a web page).
bool takesText(const QWidget* w)
{
    // The input-method attribute serves as the test for a widget that takes typed text.
    return w && w->testAttribute(Qt::WA_InputMethodEnabled);
}

// A translucent rounded bar that lets mouse presses through to the content beneath it, and stays
// hidden until a flash shows it.
class Indicator : public View {
public:
    explicit Indicator(QWidget* parent)
        : View(parent)
    {
        setBackgroundColor(QColor(0, 0, 0, 120));
        setCornerRadius(1.5);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
};
} // namespace

ScrollView::ScrollView(QWidget* parent)
    : View(parent)
{
    m_content = new QWidget(this);
    // A separate key object for the offset animations, so stopAll on it cancels only the scroll
    // motion.
    m_motionKey = new QObject(this);
    m_content->setObjectName(QStringLiteral("contentView"));
    m_vIndicator = new Indicator(this);
    m_hIndicator = new Indicator(this);
    // The timer hides both bars; each scroll step or release restarts it.
    m_indicatorTimer = new UITimer(this);
    m_indicatorTimer->action = [this] {
        m_vIndicator->hide();
        m_hIndicator->hide();
    };
    // Sizes the content widget to at least the viewport, even while the content size is still
    // empty.
    updateContentGeometry();
}

ScrollView::~ScrollView() = default;

void ScrollView::addSubview(QWidget* view)
{
    UI::addSubview(m_content, view);
}

void ScrollView::setContentSize(const QSize& size)
{
    // An equal size causes no relayout and no signal.
    if (m_contentSize == size)
        return;
    m_contentSize = size;
    updateContentGeometry();
    emit contentSizeChanged();
}

void ScrollView::setContentInset(const QMargins& inset)
{
    // Neither the offset nor the layout changes here; the new inset only shifts the range that
    // minimumOffset and maximumOffset report on their next use.
    m_inset = inset;
    emit contentInsetChanged();
}

QPointF ScrollView::minimumOffset() const
{
    // A top inset of 60 lets the content rest 60 points below the top, at offset y = -60.
    return QPointF(-m_inset.left(), -m_inset.top());
}

QPointF ScrollView::maximumOffset() const
{
    const QPointF lo = minimumOffset();
    // With content height 1000, bottom inset 44 and viewport height 600, the maximum y is 444;
    // with content height 300 it would be -256, so the minimum (0 without a top inset) is used.
    return QPointF(std::max(lo.x(), double(m_contentSize.width() + m_inset.right() - width())),
                   std::max(lo.y(), double(m_contentSize.height() + m_inset.bottom() - height())));
}

QPointF ScrollView::clamped(const QPointF& p) const
{
    const QPointF lo = minimumOffset();
    const QPointF hi = maximumOffset();
    return QPointF(std::clamp(p.x(), lo.x(), hi.x()), std::clamp(p.y(), lo.y(), hi.y()));
}

void ScrollView::clampRestingOffset()
{
    // A drag or fling in progress keeps its overshoot. The unanimated setContentOffset also stops
    // any running animation.
    if (isDragging() || isDecelerating())
        return;
    const QPointF c = clamped(contentOffset());
    if (c != contentOffset())
        setContentOffset(c, false);
}

bool ScrollView::canScrollHorizontally() const
{
    // Scrollable when the content plus both insets exceeds the viewport, or when bouncing is on
    // and always-bounce is set, so a short list can still be pulled.
    return m_scrollEnabled
        && (m_contentSize.width() + m_inset.left() + m_inset.right() > width() || (m_bounces && m_alwaysBounceH));
}

bool ScrollView::canScrollVertically() const
{
    return m_scrollEnabled
        && (m_contentSize.height() + m_inset.top() + m_inset.bottom() > height() || (m_bounces && m_alwaysBounceV));
}

int ScrollView::currentPage() const
{
    if (width() <= 0)
        return 0;
    // Adding half a width rounds to the nearest page: with width 400 and offset 250, floor(450 /
    // 400) gives page 1.
    return int(std::floor((m_offset.x() + width() / 2.0) / width()));
}

void ScrollView::setShowsVerticalScrollIndicator(bool on)
{
    m_showsV = on;
    if (!on)
        m_vIndicator->hide();
}

void ScrollView::setShowsHorizontalScrollIndicator(bool on)
{
    m_showsH = on;
    if (!on)
        m_hIndicator->hide();
}

void ScrollView::updateContentGeometry()
{
    // The widget sits at minus the rounded offset; a negative offset (pulled past the top) moves
    // it down, and the width still covers the viewport.
    const int ox = UI::roundEdge(m_offset.x());
    const int oy = UI::roundEdge(m_offset.y());
    // The content widget reaches as far as content or viewport, so subviews
    // placed beyond the content size still show, as on the platform.
    const int w = std::max({m_contentSize.width(), ox + width(), width()});
    const int h = std::max({m_contentSize.height(), oy + height(), height()});
    m_content->setGeometry(-ox, -oy, w, h);
}

void ScrollView::applyOffset(const QPointF& offset)
{
    // An unchanged offset returns before the hook and the signals run.
    if (offset == m_offset)
        return;
    m_offset = offset;
    updateContentGeometry();
    updateIndicators();
    // The hook, the signal or the delegate may delete this view, so each later step first checks
    // that it still exists.
    QPointer<ScrollView> self(this);
    contentOffsetDidChange();
    if (!self)
        return;
    emit didScroll();
    if (self && m_delegate)
        m_delegate->scrollViewDidScroll(this);
}

void ScrollView::setContentOffset(const QPointF& offset, bool animated)
{
    // Bumps the token, so a running animation's completion reports no end after it was replaced.
    stopMotion();
    if (!animated) {
        applyOffset(offset);
        return;
    }
    animateTo(offset, 0.3, false);
}

void ScrollView::scrollRectToVisible(const QRect& rect, bool animated)
{
    QPointF target = m_offset;
    // QRect's right and bottom are inclusive, hence the +1: a rect at x 900 with width 100 and a
    // viewport 400 wide at offset 0 gives target x 600.
    if (rect.left() < m_offset.x())
        target.setX(rect.left());
    else if (rect.right() + 1 > m_offset.x() + width())
        target.setX(rect.right() + 1 - width());
    if (rect.top() < m_offset.y())
        target.setY(rect.top());
    else if (rect.bottom() + 1 > m_offset.y() + height())
        target.setY(rect.bottom() + 1 - height());
    setContentOffset(clamped(target), animated);
}

void ScrollView::stopMotion()
{
    // Clears both motion flags without emitting an end signal; the bumped token silences the
    // completion callbacks of the stopped animations.
    ++m_motionToken;
    Animation::stopAll(m_motionKey);
    m_animating = false;
    m_decelerating = false;
}

void ScrollView::animateTo(const QPointF& target, double seconds, bool deceleration)
{
    // The completion callback acts only when the view still exists, no newer motion has started,
    // and the animation reports that it finished.
    const quint64 token = ++m_motionToken;
    Animation::stopAll(m_motionKey);
    const QPointF start = m_offset;
    if (deceleration)
        m_decelerating = true;
    else
        m_animating = true;
    QPointer<ScrollView> self(this);
    // Each step interpolates from the offset captured at the start; a deceleration eases out and
    // later reports didEndDecelerating, any other motion reports didEndScrollingAnimation.
    Animation::Group(seconds, deceleration ? QEasingCurve::OutCubic : QEasingCurve::InOutQuad)
        .step(m_motionKey, "contentOffset",
              [this, start, target](double p) { applyOffset(start + (target - start) * p); })
        .start([self, token, deceleration](bool finished) {
            if (!self || self->m_motionToken != token || !finished)
                return;
            if (deceleration) {
                self->m_decelerating = false;
                emit self->didEndDecelerating();
                if (self && self->m_delegate)
                    self->m_delegate->scrollViewDidEndDecelerating(self);
            } else {
                self->m_animating = false;
                emit self->didEndScrollingAnimation();
                if (self && self->m_delegate)
                    self->m_delegate->scrollViewDidEndScrollingAnimation(self);
            }
        });
}

double ScrollView::rubberBand(double raw, double lo, double hi, double) const
{
    // Past an edge the content follows half of the overshoot: with lo 0 and a raw value of -80 it
    // sits at -40. Without bouncing it stops at the edge.
    if (raw < lo)
        return m_bounces ? lo + (raw - lo) * 0.5 : lo;
    if (raw > hi)
        return m_bounces ? hi + (raw - hi) * 0.5 : hi;
    return raw;
}

bool ScrollView::touchesShouldCancelInContentView(QWidget* view) const
{
    return !UI::isControl(view);
}

void ScrollView::takeKeys()
{
    QWidget* focus = QApplication::focusWidget();
    // Takes no action when the keys are already here or in a descendant, or when a shown text
    // widget has them.
    if (focus == this || isAncestorOf(focus) || (takesText(focus) && focus->isVisible()))
        return;
    setFocus(Qt::OtherFocusReason);
}

bool ScrollView::touchBegan(const Touch& t)
{
    if (!m_scrollEnabled)
        return false;
    // The keyboard follows the list pressed last (the deepest one), but never
    // leaves a field being typed in.
    QWidget* focus = QApplication::focusWidget();
    // Only a vertical, non-paging list takes the keys on a press.
    if (canScrollVertically() && !m_paging && focus != this && !isAncestorOf(focus) && !takesText(focus))
        setFocus(Qt::MouseFocusReason);
    m_tracking = true;
    m_velocity = {};
    m_lastGlobal = t.global;
    m_lastMs = t.ms;
    // A touch stops a running deceleration where it is.
    if (m_decelerating || m_animating) {
        const bool wasDecelerating = m_decelerating;
        // Stops an animation too, but only a stopped deceleration reports its end.
        stopMotion();
        if (wasDecelerating) {
            QPointer<ScrollView> self(this);
            emit didEndDecelerating();
            if (self && m_delegate)
                m_delegate->scrollViewDidEndDecelerating(this);
        }
    }
    return true;
}

bool ScrollView::touchShouldBegin(const Touch& t)
{
    if (!t.movedBeyond(DragSlop))
        return false;
    // A drag starting on a control scrolls only when touchesShouldCancelInContentView allows it.
    if (t.startedOnControlIn(this) && !touchesShouldCancelInContentView(t.control))
        return false;
    const QPoint d = t.delta();
    const bool horizontal = std::abs(d.x()) > std::abs(d.y());
    // The larger component decides the axis: a delta of (12, 5) is horizontal, so a list that
    // scrolls only vertically returns false and leaves the touch to other handlers.
    return horizontal ? canScrollHorizontally() : canScrollVertically();
}

void ScrollView::touchTakenOver(const Touch& t)
{
    stopMotion();
    m_dragging = true;
    // The content point under the press stays under the pointer.
    m_dragStartOffset = m_offset;
    // Measuring from the press point rather than the current point lets the first touchMoved move
    // the content by the distance already travelled inside the slop.
    m_dragStartGlobal = t.pressGlobal;
    m_lastGlobal = t.global;
    m_lastMs = t.ms;
    QPointer<ScrollView> self(this);
    emit willBeginDragging();
    if (self && m_delegate)
        m_delegate->scrollViewWillBeginDragging(this);
    if (self)
        touchMoved(t);
}

void ScrollView::touchMoved(const Touch& t)
{
    if (!m_dragging)
        return;
    const qint64 dt = t.ms - m_lastMs;
    if (dt > 0) {
        // Finger motion is reversed because the offset moves opposite to the finger: the finger
        // moving up 10 pixels in 16 ms gives 625 points per second, blended 70/30 with the earlier
        // velocity.
        const QPointF v = QPointF(m_lastGlobal - t.global) * (1000.0 / double(dt));
        m_velocity = m_velocity.isNull() ? v : m_velocity * 0.3 + v * 0.7;
        m_lastGlobal = t.global;
        m_lastMs = t.ms;
    }
    // The offset derives from the total displacement since the press, not from per-move steps, so
    // the rubber-band factor does not compound: a 100-point pull past the top shows 50.
    const QPoint d = t.global - m_dragStartGlobal;
    const QPointF lo = minimumOffset();
    const QPointF hi = maximumOffset();
    QPointF next = m_offset;
    if (canScrollHorizontally())
        next.setX(rubberBand(m_dragStartOffset.x() - d.x(), lo.x(), hi.x(), width()));
    if (canScrollVertically())
        next.setY(rubberBand(m_dragStartOffset.y() - d.y(), lo.y(), hi.y(), height()));
    applyOffset(next);
}

QPointF ScrollView::restingTarget() const
{
    QPointF target = m_offset;
    if (m_paging && width() > 0 && height() > 0) {
        // The 0.0001 keeps an offset a hair past a page boundary from skipping a page: with width
        // 400, offset 440 and velocity 500, ceil(1.0999) gives 800.
        auto snap = [](double offset, double page, double v, double lo, double hi) {
            const double p = offset / page;
            double idx = std::round(p);
            if (v > PagingVelocity)
                idx = std::ceil(p - 0.0001);
            else if (v < -PagingVelocity)
                idx = std::floor(p + 0.0001);
            return std::clamp(idx * page, lo, hi);
        };
        const QPointF lo = minimumOffset();
        const QPointF hi = maximumOffset();
        if (canScrollHorizontally())
            target.setX(snap(m_offset.x(), width(), m_velocity.x(), lo.x(), hi.x()));
        if (canScrollVertically())
            target.setY(snap(m_offset.y(), height(), m_velocity.y(), lo.y(), hi.y()));
        return target;
    }
    const QPointF v(canScrollHorizontally() ? m_velocity.x() : 0, canScrollVertically() ? m_velocity.y() : 0);
    // Slower than 50 points per second there is no fling; only an overshoot is clamped back.
    if (std::hypot(v.x(), v.y()) > 50)
        target = m_offset + v * DecelerationTau;
    return clamped(target);
}

void ScrollView::touchEnded(const Touch& t)
{
    if (!m_dragging)
        return;
    // Applies the release position as a last move before measuring.
    touchMoved(t);
    m_dragging = false;
    // No movement in the last moments: no fling.
    if (t.ms - m_lastMs > 100)
        m_velocity = {};

    const QPointF released = m_offset;
    const quint64 token = m_motionToken;
    // Whether the delegate hears that deceleration follows is decided before any listener runs.
    const bool decelerate = restingTarget() != m_offset;
    QPointer<ScrollView> self(this);
    emit didEndDragging(decelerate);
    if (self && m_delegate)
        m_delegate->scrollViewDidEndDragging(this, decelerate);
    if (!self)
        return;
    m_indicatorTimer->start(0.5, false);
    // A listener may have moved the content or changed the insets (pull-to-refresh does).
    if (m_offset != released || m_motionToken != token)
        return;
    const QPointF target = restingTarget();
    if (target == m_offset)
        return;
    if (m_delegate)
        m_delegate->scrollViewWillBeginDecelerating(this);
    if (!self)
        return;
    const double distance = std::hypot(target.x() - m_offset.x(), target.y() - m_offset.y());
    // Distance sets the duration: a 325-point fling takes 325 / 600 + 0.2 ≈ 0.74 seconds, within
    // 0.25 to 1.5; a page takes 0.3.
    const double seconds = m_paging ? 0.3 : std::clamp(distance / 600.0 + 0.2, 0.25, 1.5);
    animateTo(target, seconds, true);
    // The bars stay until half a second after the motion ends.
    m_indicatorTimer->start(seconds + 0.5, false);
}

void ScrollView::touchCancelled()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // A cancelled drag does not fling; it only returns an overshoot to the range, as a
    // deceleration.
    const QPointF target = clamped(m_offset);
    if (target != m_offset)
        animateTo(target, 0.3, true);
}

void ScrollView::touchFinished()
{
    // Tracking lasts until the router finishes the touch, even after the drag ends.
    m_tracking = false;
}

void ScrollView::resizeEvent(QResizeEvent* e)
{
    View::resizeEvent(e);
    updateContentGeometry();
    updateIndicators();
}

void ScrollView::wheelEvent(QWheelEvent* e)
{
    // Pixel deltas are used when present; otherwise a notch of 120 angle units becomes 60 points.
    QPoint delta = e->pixelDelta();
    if (delta.isNull())
        delta = e->angleDelta() / 2; // 120 per notch: 60 points
    const bool vertical = std::abs(delta.y()) >= std::abs(delta.x());
    const bool can = vertical ? canScrollVertically() : canScrollHorizontally();
    if (!can || delta.isNull() || m_dragging) {
        // An ignored event goes on to the parent, so an outer scroll view can take the wheel.
        e->ignore();
        return;
    }
    const QPointF lo = minimumOffset();
    const QPointF hi = maximumOffset();
    if (m_paging) {
        m_wheelRemainder += vertical ? delta.y() : delta.x();
        // Paging collects wheel motion until it reaches a notch, then turns one page; a positive
        // delta (wheel toward the user's top) goes back a page.
        if (std::abs(m_wheelRemainder) < 60) {
            e->accept();
            return;
        }
        const int step = m_wheelRemainder > 0 ? -1 : 1;
        m_wheelRemainder = 0;
        QPointF target = m_offset;
        if (vertical)
            target.setY(std::clamp((std::round(m_offset.y() / height()) + step) * height(), lo.y(), hi.y()));
        else
            target.setX(std::clamp((std::round(m_offset.x() / width()) + step) * width(), lo.x(), hi.x()));
        if (target == m_offset) {
            // At the first or last page the event is ignored so the parent receives it.
            e->ignore();
            return;
        }
        e->accept();
        animateTo(target, 0.3, true);
        return;
    }
    const QPointF target = vertical ? QPointF(m_offset.x(), m_offset.y() - delta.y())
                                    : QPointF(m_offset.x() - delta.x(), m_offset.y());
    // Accepted only when the content moved, so at an end the wheel passes to the parent.
    e->setAccepted(stepTo(target));
}

void ScrollView::keyPressEvent(QKeyEvent* e)
{
    double y = m_offset.y();
    switch (e->key()) {
    case Qt::Key_Up:
        y -= LineStep;
        break;
    case Qt::Key_Down:
        y += LineStep;
        break;
    case Qt::Key_PageUp:
        y -= height();
        break;
    case Qt::Key_PageDown:
        y += height();
        break;
    case Qt::Key_Home:
        y = minimumOffset().y();
        break;
    case Qt::Key_End:
        y = maximumOffset().y();
        break;
    default:
        // Other keys go to the base class unhandled here.
        View::keyPressEvent(e);
        return;
    }
    // Only a vertical, non-paging list that is not being dragged handles these keys, and only a
    // key that moves the content is accepted; otherwise the parent receives it.
    e->setAccepted(canScrollVertically() && !m_paging && !m_dragging && stepTo(QPointF(m_offset.x(), y)));
}

bool ScrollView::stepTo(QPointF to)
{
    // Only the axis that moves is brought within the content.
    const QPointF lo = minimumOffset();
    const QPointF hi = maximumOffset();
    if (to.x() != m_offset.x())
        to.setX(std::clamp(to.x(), lo.x(), hi.x()));
    if (to.y() != m_offset.y())
        to.setY(std::clamp(to.y(), lo.y(), hi.y()));
    if (to == m_offset)
        return false;
    // Stopping motion first keeps a running deceleration from overwriting this step on its next
    // frame.
    stopMotion();
    applyOffset(to);
    m_indicatorTimer->start(0.5, false);
    return true;
}

void ScrollView::updateIndicators()
{
    // Only a drag, a deceleration or an animation shows the bars; other offset changes leave them
    // as they are.
    if (!m_dragging && !m_decelerating && !m_animating)
        return;
    flashIndicators();
}

void ScrollView::flashIndicators()
{
    const int thickness = 3;
    // Bars show only when the content is longer than the viewport on that axis; the insets are not
    // counted.
    if (m_showsV && m_contentSize.height() > height() && height() > 0) {
        const double visible = double(height()) / m_contentSize.height();
        // Length follows the visible fraction, at least 20: a viewport 600 high on content 2400
        // high gives 150, and offset 900 of a 1800 range puts it at y = 225.
        const int len = std::max(20, int(height() * visible));
        const double range = std::max(1.0, double(m_contentSize.height() - height()));
        const double frac = std::clamp(m_offset.y() / range, 0.0, 1.0);
        m_vIndicator->setGeometry(width() - thickness - 2, int((height() - len) * frac), thickness, len);
        m_vIndicator->show();
        m_vIndicator->raise();
    }
    if (m_showsH && m_contentSize.width() > width() && width() > 0) {
        const double visible = double(width()) / m_contentSize.width();
        const int len = std::max(20, int(width() * visible));
        const double range = std::max(1.0, double(m_contentSize.width() - width()));
        const double frac = std::clamp(m_offset.x() / range, 0.0, 1.0);
        m_hIndicator->setGeometry(int((width() - len) * frac), height() - thickness - 2, len, thickness);
        m_hIndicator->show();
        m_hIndicator->raise();
    }
}
