// What a player reports to its owner. Every method does nothing unless the
// owner overrides it. Calls arrive on the main thread.
#pragma once

#include <QtGlobal>

class PlayerDelegate {
public:
    virtual ~PlayerDelegate() = default;

    // A PlayerState code, on every change of state.
    virtual void showPlayerState(int state) { Q_UNUSED(state); }
    // The current whole second of the stream, once per changed second; 0 while live.
    virtual void videoCurrentPlayTime(qint64 seconds) { Q_UNUSED(seconds); }
    // The loaded end divided by the duration (a programme only).
    virtual void videoCurrentProgress(double fraction) { Q_UNUSED(fraction); }
    // The current item's first picture is on screen.
    virtual void firstPictureShown() {}
};
