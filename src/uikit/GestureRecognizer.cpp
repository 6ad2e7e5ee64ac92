/*
 * Recognisers receive the touch hooks they inherit from TouchHandler and report progress through
 * setState. setState runs the action and then emits recognized for Began, Changed, Ended and
 * Cancelled, but stays silent for Possible and Failed. Each recogniser keeps the latest Touch in
 * m_touch for locationInView. Tap, pan and swipe all decline touches that start on a control in
 * their view. A tap ends on touchTapped, a pan begins when it is taken over after moving past its
 * hysteresis, and a swipe ends on takeover once its direction test passes; touchFinished returns
 * each to Possible.
 */
#include "uikit/GestureRecognizer.h"

#include "platform/Clock.h"

#include <QWidget>

GestureRecognizer::GestureRecognizer(QWidget* view, Action action)
    : QObject(view)
    , m_view(view)
    , m_action(std::move(action))
{
}

GestureRecognizer::~GestureRecognizer() = default;

QPointF GestureRecognizer::locationInView(const QWidget* view) const
{
    return m_touch.locationIn(view ? view : m_view.data());
}

void GestureRecognizer::setState(State s)
{
    m_state = s;
    if (s == State::Began || s == State::Changed || s == State::Ended || s == State::Cancelled) {
        // The action may delete the recogniser, so the signal is emitted only if it still exists.
        QPointer<GestureRecognizer> self(this);
        if (m_action)
            m_action(this);
        if (self)
            emit recognized(this);
    }
}

// ---------------------------------------------------------------------------

TapGestureRecognizer::TapGestureRecognizer(QWidget* view, Action action)
    : GestureRecognizer(view, std::move(action))
{
}

bool TapGestureRecognizer::touchBegan(const Touch& t)
{
    if (t.startedOnControlIn(view()))
        return false;
    m_touch = t;
    return true;
}

bool TapGestureRecognizer::touchTapped(const Touch& t)
{
    m_touch = t;
    setState(State::Ended);
    return true;
}

void TapGestureRecognizer::touchFinished()
{
    if (state() != State::Possible)
        setState(State::Possible);
}

// ---------------------------------------------------------------------------

PanGestureRecognizer::PanGestureRecognizer(QWidget* view, Action action)
    : GestureRecognizer(view, std::move(action))
{
}

QPointF PanGestureRecognizer::translationInView(const QWidget*) const
{
    return QPointF(m_touch.delta());
}

QPointF PanGestureRecognizer::velocityInView(const QWidget*) const
{
    return m_velocity;
}

bool PanGestureRecognizer::touchBegan(const Touch& t)
{
    if (t.startedOnControlIn(view()))
        return false;
    m_touch = t;
    m_velocity = {};
    m_lastGlobal = t.global;
    m_lastMs = t.ms;
    m_active = false;
    return true;
}

bool PanGestureRecognizer::touchShouldBegin(const Touch& t)
{
    m_touch = t;
    sample(t);
    // Returning true asks to take the touch over, once movedBeyond reports it past Hysteresis.
    return t.movedBeyond(Hysteresis);
}

void PanGestureRecognizer::sample(const Touch& t)
{
    // The speed since the last sample is taken: 10 points in 20 ms gives 500 points per second,
    // blended 70% new and 30% old to smooth it. The first sample is used as is. A sample with no
    // elapsed time keeps the old velocity but still moves the reference point.
    const qint64 dt = t.ms - m_lastMs;
    if (dt > 0) {
        const QPointF v = QPointF(t.global - m_lastGlobal) * (1000.0 / double(dt));
        m_velocity = m_velocity.isNull() ? v : m_velocity * 0.3 + v * 0.7;
    }
    m_lastGlobal = t.global;
    m_lastMs = t.ms;
}

void PanGestureRecognizer::touchTakenOver(const Touch& t)
{
    m_touch = t;
    m_active = true;
    setState(State::Began);
}

void PanGestureRecognizer::touchMoved(const Touch& t)
{
    // Moves before the takeover, or after an end or a cancel, are ignored.
    if (!m_active)
        return;
    m_touch = t;
    sample(t);
    setState(State::Changed);
}

void PanGestureRecognizer::touchEnded(const Touch& t)
{
    if (!m_active)
        return;
    m_touch = t;
    m_active = false;
    setState(State::Ended);
}

void PanGestureRecognizer::touchCancelled()
{
    if (!m_active)
        return;
    m_active = false;
    setState(State::Cancelled);
}

void PanGestureRecognizer::touchFinished()
{
    m_active = false;
    if (state() != State::Possible)
        setState(State::Possible);
}

// ---------------------------------------------------------------------------

SwipeGestureRecognizer::SwipeGestureRecognizer(QWidget* view, int directions, Action action)
    : GestureRecognizer(view, std::move(action))
    , m_directions(directions)
{
}

bool SwipeGestureRecognizer::touchBegan(const Touch& t)
{
    if (t.startedOnControlIn(view()))
        return false;
    m_touch = t;
    return true;
}

bool SwipeGestureRecognizer::touchShouldBegin(const Touch& t)
{
    m_touch = t;
    const QPoint d = t.delta();
    const int ax = std::abs(d.x());
    const int ay = std::abs(d.y());
    // One axis must reach MinimumDistance and be more than twice the other. A delta of (60, 25) is
    // a right swipe and (60, 35) is neither; a direction not in m_directions is declined.
    if (ax >= MinimumDistance && ax > 2 * ay) {
        const Direction dir = d.x() > 0 ? Right : Left;
        if (m_directions & dir) {
            m_recognized = dir;
            return true;
        }
    }
    if (ay >= MinimumDistance && ay > 2 * ax) {
        const Direction dir = d.y() > 0 ? Down : Up;
        if (m_directions & dir) {
            m_recognized = dir;
            return true;
        }
    }
    return false;
}

void SwipeGestureRecognizer::touchTakenOver(const Touch& t)
{
    m_touch = t;
    // A swipe has no Began or Changed phase; it reports Ended once, on takeover.
    setState(State::Ended);
}

void SwipeGestureRecognizer::touchFinished()
{
    if (state() != State::Possible)
        setState(State::Possible);
}
