/*
 * A single router, installed as an application-wide event filter, turns left-button mouse input on
 * windows into touches. A press picks the widget under the cursor and the nearest control above
 * it, then asks every enabled, visible handler whose view contains that widget whether it wants to
 * follow. Moves go to the owner once there is one; until then, the followers are asked in turn
 * until one claims the touch. A release ends the owner's touch or, if the touch stayed within
 * TapSlop, offers a tap, and finish then tells every follower that the touch is over. Handlers
 * register and unregister themselves on construction and destruction, so the lists never hold a
 * destroyed handler.
 */
#include "uikit/TouchRouter.h"

#include "platform/Clock.h"
#include "uikit/Control.h"
#include "uikit/ViewHelpers.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>
#include <algorithm>

bool Touch::movedBeyond(int slop) const
{
    const QPoint d = delta();
    // Either axis is enough. With slop 10, a delta of (8, 11) counts as moved, while (10, 10) does
    // not.
    return std::abs(d.x()) > slop || std::abs(d.y()) > slop;
}

QPointF Touch::locationIn(const QWidget* w) const
{
    // A null widget gives global coordinates.
    return w ? QPointF(w->mapFromGlobal(global)) : QPointF(global);
}

QPointF Touch::pressLocationIn(const QWidget* w) const
{
    return w ? QPointF(w->mapFromGlobal(pressGlobal)) : QPointF(pressGlobal);
}

bool Touch::startedOnControlIn(const QWidget* view) const
{
    // True for the control itself as well as for a control anywhere below view.
    return control && view && (control == view || view->isAncestorOf(control));
}

TouchHandler::TouchHandler()
{
    TouchRouter::shared().add(this);
}

TouchHandler::~TouchHandler()
{
    TouchRouter::shared().remove(this);
}

TouchRouter& TouchRouter::shared()
{
    // Allocated once and never deleted, so handlers destroyed late can still unregister. The first
    // call needs qApp to exist, because the constructor installs the filter on it.
    static TouchRouter* router = new TouchRouter;
    return *router;
}

TouchRouter::TouchRouter()
{
    qApp->installEventFilter(this);
}

void TouchRouter::add(TouchHandler* h)
{
    m_handlers.push_back(h);
}

void TouchRouter::remove(TouchHandler* h)
{
    m_handlers.erase(std::remove(m_handlers.begin(), m_handlers.end(), h), m_handlers.end());
    m_followers.erase(std::remove(m_followers.begin(), m_followers.end(), h), m_followers.end());
    if (m_owner == h)
        m_owner = nullptr;
}

static int depthOf(const QWidget* w)
{
    // Counts the widget and each of its ancestors: null gives 0 and a top-level widget gives 1.
    int d = 0;
    for (; w; w = w->parentWidget())
        ++d;
    return d;
}

static QWidget* topLevelFor(QWindow* window)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window)
            return w;
    // A window that no top-level widget uses gives nullptr, and the press is then ignored.
    return nullptr;
}

bool TouchRouter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseButtonDblClick)
        return false;
    auto* window = qobject_cast<QWindow*>(watched);
    // Mouse events reach the QWindow before its widgets, so filtering only windows handles each
    // event once.
    if (!window)
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint global = me->globalPosition().toPoint();
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (me->button() != Qt::LeftButton)
            return false;
        // A press while a touch is still tracked, such as the double-click that follows its own
        // press, finishes the old touch first.
        if (m_tracking)
            finish();
        if (QWidget* top = topLevelFor(window))
            press(top, me->position().toPoint(), global);
        // The press is never swallowed, so the widget under it still gets it.
        return false;
    case QEvent::MouseMove:
        if (!m_tracking || !(me->buttons() & Qt::LeftButton))
            return false;
        return move(global);
    case QEvent::MouseButtonRelease:
        if (!m_tracking || me->button() != Qt::LeftButton)
            return false;
        return release(global);
    default:
        return false;
    }
}

void TouchRouter::press(QWidget* top, const QPoint& windowPos, const QPoint& global)
{
    // The position is relative to the window, which matches the top-level widget's own
    // coordinates.
    QWidget* receiver = top->childAt(windowPos);
    if (!receiver)
        receiver = top;
    m_touch = Touch();
    m_touch.receiver = receiver;
    for (QWidget* w = receiver; w; w = w->parentWidget()) {
        if (UI::isControl(w)) {
            m_touch.control = w;
            break;
        }
        // The search for a control stops at the window boundary, so a control in a parent window
        // is never taken.
        if (w->isWindow())
            break;
    }
    m_touch.pressGlobal = m_touch.global = global;
    m_touch.pressMs = m_touch.ms = UIClock::nowMs();
    m_owner = nullptr;
    m_followers.clear();
    m_tracking = true;

    std::vector<TouchHandler*> candidates;
    for (TouchHandler* h : m_handlers) {
        QWidget* v = h->handlerView();
        if (!h->isHandlerEnabled() || !v || !v->isVisible())
            continue;
        if (v == receiver || v->isAncestorOf(receiver))
            candidates.push_back(h);
    }
    // Priority outranks depth; among equal priorities the deeper view is asked first, and
    // stable_sort keeps registration order for full ties.
    std::stable_sort(candidates.begin(), candidates.end(), [](TouchHandler* a, TouchHandler* b) {
        if (a->handlerPriority() != b->handlerPriority())
            return a->handlerPriority() > b->handlerPriority();
        return depthOf(a->handlerView()) > depthOf(b->handlerView());
    });
    for (TouchHandler* h : candidates) {
        // A handler may go away while the others are asked.
        if (std::find(m_handlers.begin(), m_handlers.end(), h) == m_handlers.end())
            continue;
        if (h->touchBegan(m_touch))
            m_followers.push_back(h);
    }
}

void TouchRouter::cancelReceiver()
{
    // The control takes precedence over the plain receiver.
    QWidget* target = m_touch.control ? m_touch.control.data() : m_touch.receiver.data();
    if (!target)
        return;
    if (qobject_cast<Control*>(target)) {
        UI::TouchCancelEvent cancel;
        QCoreApplication::sendEvent(target, &cancel);
    } else {
        // Widgets of Qt's own: a release far away ends their press without a click.
        const QPoint far(-100000, -100000);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(far), QPointF(target->mapToGlobal(far)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    }
}

bool TouchRouter::move(const QPoint& global)
{
    m_touch.global = global;
    m_touch.ms = UIClock::nowMs();
    // Once a handler owns the touch, every move goes to it and is swallowed, so the widget under
    // the press sees none of it.
    if (m_owner) {
        m_owner->touchMoved(m_touch);
        return true;
    }
    // Iterates a copy, because a callback may unregister handlers, and checks each entry against
    // the live list before using it.
    const auto followers = m_followers;
    for (TouchHandler* h : followers) {
        if (std::find(m_followers.begin(), m_followers.end(), h) == m_followers.end())
            continue;
        if (h->touchShouldBegin(m_touch)) {
            // The owner is set before the cancels go out; the other followers stay listed, so each
            // of them still receives touchFinished.
            m_owner = h;
            cancelReceiver();
            for (TouchHandler* other : followers)
                if (other != h && std::find(m_followers.begin(), m_followers.end(), other) != m_followers.end())
                    other->touchCancelled();
            if (std::find(m_followers.begin(), m_followers.end(), h) != m_followers.end())
                h->touchTakenOver(m_touch);
            return true;
        }
    }
    // An unclaimed move passes through to the widget.
    return false;
}

bool TouchRouter::release(const QPoint& global)
{
    m_touch.global = global;
    m_touch.ms = UIClock::nowMs();
    bool consumed = false;
    // Only a release that an owner ends is swallowed; for a tap, handlers see touchTapped before
    // the widget receives its release.
    if (m_owner) {
        TouchHandler* owner = m_owner;
        owner->touchEnded(m_touch);
        consumed = true;
    } else if (!m_touch.movedBeyond(TapSlop)) {
        const auto followers = m_followers;
        for (TouchHandler* h : followers) {
            if (std::find(m_followers.begin(), m_followers.end(), h) == m_followers.end())
                continue;
            // The first handler that reports the tap as handled stops the rest; a touch that moved
            // beyond the slop without an owner gets no tap.
            if (h->touchTapped(m_touch))
                break;
        }
    }
    finish();
    return consumed;
}

void TouchRouter::finish()
{
    // The state is cleared before any callback runs, so a touchFinished handler sees an idle
    // router. Entries are checked against m_handlers because the follower list is already empty.
    const auto followers = m_followers;
    m_followers.clear();
    m_owner = nullptr;
    m_tracking = false;
    for (TouchHandler* h : followers)
        if (std::find(m_handlers.begin(), m_handlers.end(), h) != m_handlers.end())
            h->touchFinished();
}

void TouchRouter::cancelCurrentTouch()
{
    if (!m_tracking)
        return;
    // Only the owner is cancelled; the other followers get just touchFinished.
    if (m_owner)
        m_owner->touchCancelled();
    finish();
}
