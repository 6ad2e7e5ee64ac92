/*
 * Implements the UI clock and its timers in two modes. In real mode, time is a monotonic
 * QElapsedTimer started on first use, and each UITimer drives a precise QTimer. In manual mode,
 * time is a virtual counter, and started timers sit in a registry with a due time and a sequence
 * number. advance() fires them one at a time in due order until the target time. Both paths end in
 * trigger(), which runs the action and then emits timeout only if the action left the timer alive.
 */
#include "platform/Clock.h"

#include <QElapsedTimer>
#include <algorithm>
#include <vector>

struct ManualClock {
    bool manual = false;
    qint64 virtualNow = 0;
    quint64 nextSequence = 0;
    // Holds only timers started in manual mode and not yet stopped, fired or destroyed. add
    // ignores duplicates, so one timer is never fired twice per due time.
    std::vector<UITimer*> timers; // active manual timers

    static ManualClock& get()
    {
        static ManualClock c;
        return c;
    }
    void add(UITimer* t)
    {
        if (std::find(timers.begin(), timers.end(), t) == timers.end())
            timers.push_back(t);
    }
    void remove(UITimer* t) { timers.erase(std::remove(timers.begin(), timers.end(), t), timers.end()); }
};

static QElapsedTimer& realClock()
{
    static QElapsedTimer t;
    // Started lazily, so real time counts from the first clock or timer use.
    if (!t.isValid())
        t.start();
    return t;
}

qint64 UIClock::nowMs()
{
    auto& c = ManualClock::get();
    return c.manual ? c.virtualNow : realClock().elapsed();
}

bool UIClock::isManual()
{
    return ManualClock::get().manual;
}

void UIClock::setManual(bool manual)
{
    auto& c = ManualClock::get();
    if (c.manual == manual)
        return;
    if (manual)
        c.virtualNow = realClock().elapsed();
    c.manual = manual;
}

void UIClock::advance(qint64 ms)
{
    auto& c = ManualClock::get();
    if (!c.manual)
        return;
    // Negative steps count as zero, so advance(0) (flush) still fires timers that are due exactly
    // now.
    const qint64 target = c.virtualNow + std::max<qint64>(0, ms);
    // The registry is rescanned after every fire because an action may start, stop or delete
    // timers. The earliest due timer wins, and equal due times go in start order by sequence. For
    // example, two timers both due at 100 ms fire in the order they were started.
    for (;;) {
        UITimer* next = nullptr;
        for (UITimer* t : c.timers) {
            if (t->m_dueMs > target)
                continue;
            if (!next || t->m_dueMs < next->m_dueMs
                || (t->m_dueMs == next->m_dueMs && t->m_sequence < next->m_sequence))
                next = t;
        }
        if (!next)
            break;
        c.virtualNow = std::max(c.virtualNow, next->m_dueMs);
        if (next->m_repeats) {
            // Repeats are at least 1 ms apart, so a zero-interval timer cannot loop forever within
            // one advance. Going from 0 to 5 ms, it fires at 1, 2, 3, 4 and 5 ms. The fresh
            // sequence number puts it behind other timers due at the same moment.
            next->m_dueMs += std::max<qint64>(1, next->m_intervalMs);
            next->m_sequence = c.nextSequence++;
        } else {
            // The one-shot timer is deactivated and unregistered before its action runs, so the
            // action may restart it.
            next->m_active = false;
            c.remove(next);
        }
        next->trigger();
    }
    // Time always ends exactly at the target, even when nothing fell due.
    c.virtualNow = target;
}

UITimer::UITimer(QObject* parent)
    : QObject(parent)
{
    m_qtimer.setTimerType(Qt::PreciseTimer);
    connect(&m_qtimer, &QTimer::timeout, this, [this] {
        // Matches the manual path: a one-shot timer reads as inactive while its action runs.
        if (!m_repeats)
            m_active = false;
        trigger();
    });
}

UITimer::~UITimer()
{
    // Unregisters the timer so advance never reaches a destroyed timer.
    ManualClock::get().remove(this);
}

void UITimer::start(double seconds, bool repeats)
{
    stop();
    // Seconds are rounded half up to whole milliseconds; for example, 0.0015 s becomes 2 ms.
    // Negative durations become 0.
    m_intervalMs = std::max<qint64>(0, qint64(seconds * 1000.0 + 0.5));
    m_repeats = repeats;
    m_active = true;
    auto& c = ManualClock::get();
    m_manual = c.manual;
    if (m_manual) {
        // A zero-delay one-shot timer is due now and fires on the next flush. A repeating timer is
        // due at least 1 ms ahead.
        m_dueMs = c.virtualNow + (repeats ? std::max<qint64>(1, m_intervalMs) : m_intervalMs);
        m_sequence = c.nextSequence++;
        c.add(this);
    } else {
        m_qtimer.setSingleShot(!repeats);
        // QTimer takes an int, so very long intervals are clamped to INT_MAX milliseconds.
        m_qtimer.start(int(std::min<qint64>(m_intervalMs, INT_MAX)));
    }
}

void UITimer::stop()
{
    m_active = false;
    m_qtimer.stop();
    ManualClock::get().remove(this);
}

void UITimer::fire()
{
    // Only an active one-shot timer stops. A repeating timer keeps its schedule and registration.
    if (!m_repeats && m_active)
        stop();
    trigger();
}

void UITimer::trigger()
{
    // The action may destroy this timer, for instance by deleting its owner. The guard then skips
    // the signal.
    QPointer<UITimer> self(this);
    if (action)
        action();
    if (self)
        emit timeout();
}

UITimer* UITimer::scheduledTimer(double seconds, bool repeats, QObject* owner, std::function<void()> fn)
{
    auto* t = new UITimer(owner);
    t->action = std::move(fn);
    t->start(seconds, repeats);
    return t;
}

void UITimer::singleShot(double seconds, QObject* context, std::function<void()> fn)
{
    auto* t = new UITimer(context);
    // The timer is parented to context, so destroying context destroys the timer before it can
    // fire. deleteLater only schedules the deletion, so fn still runs with the timer alive.
    t->action = [t, fn = std::move(fn)] {
        t->deleteLater();
        if (fn)
            fn();
    };
    t->start(seconds, false);
}
