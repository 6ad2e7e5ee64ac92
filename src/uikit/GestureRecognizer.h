// Tap, pan and swipe recognisers driven by the mouse. A recogniser is attached
// to a view at construction (it becomes the view's child) and sees touches on
// the view and its subviews, except touches that start on a control.
//
//   auto* tap = new TapGestureRecognizer(surface, [this](GestureRecognizer*) { toggleBars(); });
#pragma once

#include "uikit/TouchRouter.h"

#include <QObject>
#include <QPointF>
#include <functional>

class GestureRecognizer : public QObject, public TouchHandler {
    Q_OBJECT
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    using Action = std::function<void(GestureRecognizer*)>;

    GestureRecognizer(QWidget* view, Action action);
    ~GestureRecognizer() override;

    QWidget* view() const { return m_view; }
    State state() const { return m_state; }
    void setEnabled(bool on) { setHandlerEnabled(on); }
    bool isEnabled() const { return isHandlerEnabled(); }
    // Current touch position in a view's coordinates (the recogniser's view for nullptr).
    QPointF locationInView(const QWidget* view = nullptr) const;

    void setAction(Action action) { m_action = std::move(action); }

    QWidget* handlerView() const override { return m_view; }

signals:
    void recognized(GestureRecognizer* recognizer);

protected:
    void setState(State s);
    Touch m_touch;

private:
    QPointer<QWidget> m_view;
    Action m_action;
    State m_state = State::Possible;
};

class TapGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    TapGestureRecognizer(QWidget* view, Action action = {});

    bool touchBegan(const Touch& t) override;
    bool touchTapped(const Touch& t) override;
    void touchFinished() override;
};

class PanGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    static constexpr int Hysteresis = 10;
    PanGestureRecognizer(QWidget* view, Action action = {});

    // Movement since the press, in the view's coordinates.
    QPointF translationInView(const QWidget* view = nullptr) const;
    // Points per second.
    QPointF velocityInView(const QWidget* view = nullptr) const;

    bool touchBegan(const Touch& t) override;
    bool touchShouldBegin(const Touch& t) override;
    void touchTakenOver(const Touch& t) override;
    void touchMoved(const Touch& t) override;
    void touchEnded(const Touch& t) override;
    void touchCancelled() override;
    void touchFinished() override;

private:
    void sample(const Touch& t);
    QPointF m_velocity;
    QPoint m_lastGlobal;
    qint64 m_lastMs = 0;
    bool m_active = false;
};

class SwipeGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    enum Direction { Right = 1, Left = 2, Up = 4, Down = 8 };
    static constexpr int MinimumDistance = 50;

    SwipeGestureRecognizer(QWidget* view, int directions, Action action = {});
    int direction() const { return m_directions; }
    // The direction of the last recognised swipe.
    Direction recognizedDirection() const { return m_recognized; }

    bool touchBegan(const Touch& t) override;
    bool touchShouldBegin(const Touch& t) override;
    void touchTakenOver(const Touch& t) override;
    void touchFinished() override;

private:
    int m_directions;
    Direction m_recognized = Right;
};
