// The client's clock and timers. In normal runs a UITimer is a QTimer on the
// main thread. Tests switch the clock to manual: time then stands still until
// UIClock::advance() moves it, firing every timer that falls due on the way, in
// order. Toasts, fades, slides, hide timers, countdowns and the ageing of the
// device list all run on this clock, so a test never waits for real seconds.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class UIClock {
public:
    // Milliseconds since an arbitrary start; in manual mode the virtual time.
    static qint64 nowMs();
    static double nowSeconds() { return nowMs() / 1000.0; }

    static bool isManual();
    // Switching modes does not move timers that already run.
    static void setManual(bool manual);

    // Manual mode only: moves the virtual time forward, firing due timers.
    static void advance(qint64 ms);
    static void advanceSeconds(double seconds) { advance(qint64(seconds * 1000.0 + 0.5)); }
    // Fires what is due now (zero-delay timers), without moving the time.
    static void flush() { advance(0); }
};

class UITimer : public QObject {
    Q_OBJECT
public:
    explicit UITimer(QObject* parent = nullptr);
    ~UITimer() override;

    // Starts (or restarts) the timer. A repeating timer fires every interval.
    void start(double seconds, bool repeats);
    void stop();
    bool isActive() const { return m_active; }
    bool repeats() const { return m_repeats; }
    double interval() const { return m_intervalMs / 1000.0; }

    // Runs the action now; a repeating timer keeps its schedule, a one-shot
    // timer that is still active stops (as the platform's timer does).
    void fire();

    std::function<void()> action;

    // A timer owned by owner (destroyed with it), started at once.
    static UITimer* scheduledTimer(double seconds, bool repeats, QObject* owner, std::function<void()> fn);
    // Runs fn once after seconds unless context is gone by then.
    static void singleShot(double seconds, QObject* context, std::function<void()> fn);

signals:
    void timeout();

private:
    friend class UIClock;
    friend struct ManualClock;
    void trigger();

    QTimer m_qtimer;
    qint64 m_intervalMs = 0;
    qint64 m_dueMs = 0;
    quint64 m_sequence = 0;
    bool m_active = false;
    bool m_repeats = false;
    bool m_manual = false;
};
