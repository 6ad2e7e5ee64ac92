// A player delegate that records every report, for the player tests.
#pragma once

#include "player/PlayerDelegate.h"

#include <QList>
#include <functional>

struct RecordingDelegate : PlayerDelegate {
    QList<int> states;
    QList<qint64> times;
    QList<double> progress;
    std::function<void(int)> onState;

    void showPlayerState(int state) override
    {
        states << state;
        if (onState)
            onState(state);
    }
    void videoCurrentPlayTime(qint64 seconds) override { times << seconds; }
    void videoCurrentProgress(double fraction) override { progress << fraction; }
};
