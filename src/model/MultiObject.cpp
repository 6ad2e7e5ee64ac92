#include "model/MultiObject.h"

#include "model/RecordFields.h"
#include "platform/Clock.h"

void MultiObject::TimerDeleter::operator()(UITimer* t) const
{
    // The last tick may drop the last reference to the entry from inside the
    // timer's own signal.
    t->stop();
    t->deleteLater();
}

MultiObject::MultiObject(int ageingTicks, int tickMs)
    : m_ageingTicks(ageingTicks),
      m_timeOut(ageingTicks),
      m_alive(std::make_shared<bool>(true)),
      m_timer(new UITimer)
{
    // The timer outlives this object briefly (see TimerDeleter); its calls check m_alive.
    auto onTick = [this, alive = m_alive] {
        if (*alive)
            tick();
    };
    QObject::connect(m_timer.get(), &UITimer::timeout, m_timer.get(), onTick);
    m_timer->start(tickMs / 1000.0, true);
    // The first tick comes at once.
    QMetaObject::invokeMethod(m_timer.get(), onTick, Qt::QueuedConnection);
}

MultiObject::~MultiObject() { *m_alive = false; }

const RecordMeta& MultiObject::staticMeta()
{
    // The fields and the archive of a device.
    const RecordMeta& device = DeviceObject::staticMeta();
    static const RecordMeta meta =
        recordMeta<MultiObject>("MultiObject", device.fields, {}, {}, device.archiveKeys);
    return meta;
}

void MultiObject::refreshCount() { m_timeOut = m_ageingTicks; }

void MultiObject::setCompletion(Completion completion) { m_completion = std::move(completion); }

bool MultiObject::isAgeing() const { return m_timer->isActive(); }

void MultiObject::tick()
{
    if (!m_timer->isActive())
        return;
    if (m_timeOut > 0) {
        --m_timeOut;
        return;
    }
    m_timer->stop();
    // The completion may remove this entry from the last list that holds it.
    const std::shared_ptr<MultiObject> keep = weak_from_this().lock();
    const Completion done = std::move(m_completion);
    m_completion = nullptr;
    if (done)
        done(this);
}
