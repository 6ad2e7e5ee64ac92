// Touches from the mouse, routed the platform's way. Every press on a window is
// offered to the handlers whose view holds the pressed widget (gesture
// recognisers, scroll views, the back-swipe of navigation stacks), deepest
// first. While the touch moves, the first handler that wants it takes it over:
// the widget under the press gets a cancel and sees nothing more of the touch.
// A touch that ends without moving is a tap, offered deepest first.
//
// A press that starts on a control (button, slider, text field) stays with the
// control: handlers inside which the control lies leave it alone, unless they
// say otherwise (a scroll view whose touchesShouldCancelInContentView says yes,
// the back-swipe at the screen's edge).
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <vector>

struct Touch {
    QPointer<QWidget> receiver;   // the widget under the press
    QPointer<QWidget> control;    // the control the press started on, if any
    QPoint pressGlobal;
    QPoint global;
    qint64 pressMs = 0;
    qint64 ms = 0;
    // Movement since the press.
    QPoint delta() const { return global - pressGlobal; }
    bool movedBeyond(int slop) const;
    // Position in a widget's coordinates.
    QPointF locationIn(const QWidget* w) const;
    QPointF pressLocationIn(const QWidget* w) const;
    // Whether the press started on a control that lies inside view.
    bool startedOnControlIn(const QWidget* view) const;
};

class TouchHandler {
public:
    TouchHandler();
    virtual ~TouchHandler();
    TouchHandler(const TouchHandler&) = delete;
    TouchHandler& operator=(const TouchHandler&) = delete;

    // The view whose touches (its own and its descendants') the handler sees.
    virtual QWidget* handlerView() const = 0;
    // Handlers of equal depth are asked in order of descending priority; the
    // back-swipe has a high one so it is asked first.
    virtual int handlerPriority() const { return 0; }

    // At the press: whether to follow this touch.
    virtual bool touchBegan(const Touch& t) = 0;
    // While nobody owns the touch: whether to take it now.
    virtual bool touchShouldBegin(const Touch&) { return false; }
    // The owner's calls.
    virtual void touchTakenOver(const Touch&) {}
    virtual void touchMoved(const Touch&) {}
    virtual void touchEnded(const Touch&) {}
    virtual void touchCancelled() {}
    // The touch ended without moving and nobody owned it: true if handled.
    virtual bool touchTapped(const Touch&) { return false; }
    // The touch is over (every follower is told, owner or not).
    virtual void touchFinished() {}

    bool isHandlerEnabled() const { return m_enabled; }
    void setHandlerEnabled(bool on) { m_enabled = on; }

private:
    bool m_enabled = true;
};

class TouchRouter : public QObject {
    Q_OBJECT
public:
    static TouchRouter& shared();
    static constexpr int TapSlop = 10;   // points a tap may move

    void add(TouchHandler* h);
    void remove(TouchHandler* h);
    // The handler that owns the current touch, if any.
    TouchHandler* owner() const { return m_owner; }
    bool isTracking() const { return m_tracking; }
    // Ends the current touch for every handler (e.g. a window goes away).
    void cancelCurrentTouch();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TouchRouter();
    void press(QWidget* top, const QPoint& windowPos, const QPoint& global);
    bool move(const QPoint& global);
    bool release(const QPoint& global);
    void finish();
    void cancelReceiver();

    std::vector<TouchHandler*> m_handlers;
    std::vector<TouchHandler*> m_followers;
    TouchHandler* m_owner = nullptr;
    Touch m_touch;
    bool m_tracking = false;
};
