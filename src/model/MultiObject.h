// One announced box in the device list, with its ageing: from its creation a
// timer ticks at once and then every tick interval; each tick takes one from
// timeOut while it is above 0, and the tick that finds it at 0 stops the timer
// and calls the completion once. refreshCount puts timeOut back to the full
// count. Main thread only.
#pragma once

#include "model/DeviceObject.h"

#include <functional>
#include <memory>

class UITimer;
class MultiObject;
using MultiObjectPtr = std::shared_ptr<MultiObject>;

class MultiObject : public DeviceObject, public std::enable_shared_from_this<MultiObject> {
    VEXO_RECORD(MultiObject)
public:
    using Completion = std::function<void(MultiObject* entry)>;

    static constexpr int DefaultAgeingTicks = 20;
    static constexpr int DefaultTickMs = 1000;

    explicit MultiObject(int ageingTicks = DefaultAgeingTicks, int tickMs = DefaultTickMs);
    ~MultiObject() override;

    int timeOut() const { return m_timeOut; }
    void refreshCount();

    const Completion& completion() const { return m_completion; }
    void setCompletion(Completion completion);

    bool isAgeing() const; // the timer still runs

private:
    void tick();

    struct TimerDeleter {
        void operator()(UITimer* t) const;
    };

    int m_ageingTicks;
    int m_timeOut;
    Completion m_completion;
    std::shared_ptr<bool> m_alive;
    std::unique_ptr<UITimer, TimerDeleter> m_timer;
};
