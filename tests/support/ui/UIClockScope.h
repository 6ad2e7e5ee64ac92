// For widget tests of the UI layer: the UI clock stands still until the test
// moves it, and animations run on it (instant when scale is 0). Restores
// the real clock and the normal speed at the end of the test.
#pragma once

#include "uikit/Animation.h"
#include "platform/Clock.h"

#include <QCoreApplication>

class UIClockScope {
public:
    explicit UIClockScope(double animationScale = 0.0)
    {
        UIClock::setManual(true);
        Animation::setDurationScale(animationScale);
    }
    ~UIClockScope()
    {
        Animation::finishAll();
        UIClock::setManual(false);
        Animation::setDurationScale(1.0);
    }
    UIClockScope(const UIClockScope&) = delete;
    UIClockScope& operator=(const UIClockScope&) = delete;

    void advance(double seconds) { UIClock::advanceSeconds(seconds); }
    // Deletes what was deleted later, delivers queued calls.
    static void drain()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};
