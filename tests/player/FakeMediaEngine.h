// A scripted MediaEngine for player tests: records what the player asks of it
// and emits the item's events when the test says so.
#pragma once

#include "player/MediaEngine.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <cmath>

class FakeMediaEngine : public MediaEngine {
public:
    ~FakeMediaEngine() override { delete surface.data(); }

    void open(const QString& url) override
    {
        opened << url;
        itemDuration = std::nan("");
        time = std::nan("");
        log = {};
    }
    void play() override
    {
        ++playCalls;
        paused = false;
    }
    void pause() override
    {
        ++pauseCalls;
        paused = true;
    }
    void seek(double seconds) override { seeks << seconds; }
    void stop() override { ++stopCalls; }

    double duration() const override { return itemDuration; }
    double currentTime() const override { return time; }
    double rate() const override { return paused ? 0.0 : 1.0; }
    AccessLog accessLog() const override { return log; }

    double volume() const override { return engineVolume; }
    void setVolume(double volume) override { engineVolume = volume; }

    QWidget* createVideoSurface(QWidget* parent) override
    {
        surface = new QWidget(parent);
        return surface;
    }

    // The item becomes ready with this duration (NaN: live) at second 0.
    void becomeReady(double duration)
    {
        itemDuration = duration;
        time = 0;
        emit statusChanged(ItemStatus::ReadyToPlay);
    }

    // The current item's first picture is painted.
    void showFirstPicture() { emit firstPictureShown(); }

    QStringList opened;
    QList<double> seeks;
    int playCalls = 0;
    int pauseCalls = 0;
    int stopCalls = 0;
    bool paused = true;
    double itemDuration = std::nan("");
    double time = std::nan("");
    AccessLog log;
    double engineVolume = 1.0;
    QPointer<QWidget> surface;
};
