// A player delegate that records every report, for the player tests.
#pragma once

#include "player/PlayerDelegate.h"

#include <QList>
#include <functional>

struct RecordingDelegate : PlayerDelegate {
    QList<int> states;
    QList<qint64> times;
    QList<double> progress;
    int firstPictures = 0;
    std::function<void(int)> onState;
    std::function<void()> onTime;
    std::function<void()> onProgress;

    void showPlayerState(int state) override
    {
        states << state;
        if (onState)
            onState(state);
    }
    void videoCurrentPlayTime(qint64 seconds) override
    {
        times << seconds;
        if (onTime)
            onTime();
    }
    void firstPictureShown() override { ++firstPictures; }
    void videoCurrentProgress(double fraction) override
    {
        progress << fraction;
        if (onProgress)
            onProgress();
    }
};
