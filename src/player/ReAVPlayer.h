// The concrete player: plays one HLS URL at a time through a MediaEngine
// (libmpv unless told otherwise) into a child widget of the player view, and
// turns the engine's events, a once-a-second clock and a time-out into
// PlayerState reports.
#pragma once

#include "player/BasePlayer.h"
#include "player/MediaEngine.h"
#include "player/NetworkSpeed.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

struct PlayerOptions {
    // The clock reading the current second.
    int clockIntervalMs = 1000;
    // A URL that brings no report within this time reports PlayerStateError.
    int timeoutMs = 60000;
    // An end this many seconds or more before a programme's duration is a
    // broken stream (PlayerStateError), not the end of the programme.
    double earlyEndMargin = 3.0;
    // Makes the engine at the first URL; empty means libmpv with the default output.
    std::function<std::unique_ptr<MediaEngine>()> engineFactory;
};

class ReAVPlayer : public BasePlayer {
    Q_OBJECT
public:
    // playerView is where the picture goes; it is not owned.
    explicit ReAVPlayer(QWidget* playerView, PlayerOptions options = PlayerOptions());
    ~ReAVPlayer() override;

    QWidget* playerView() const { return m_playerView; }

    double duration() const override;
    double currentTime() const override;
    bool isLive() const override;

    void setPlayerViewFrame(const QRect& frame) override;
    void prepareToPlay() override;
    void setPlayUrl(const QString& url) override;
    void play() override;
    void pause() override;
    void stop() override;
    void replay() override;
    void cancel() override;
    void seekToTime(double seconds) override;
    QString getNetworkSpeed() override;
    void close() override;

    // The process's system volume (SystemVolume::shared()).
    double volume() const override;
    void setVolume(double volume) override;

    bool isBufferLoading() const { return m_isBufferLoading; }
    void setIsBufferLoading(bool loading) { m_isBufferLoading = loading; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ensureEngine();
    void releaseEngine();
    void startTimeout();
    void installClock();
    void clockTick();
    // The one path of every state report. Returns false when the player was
    // destroyed by the delegate meanwhile.
    bool updateVideoStateToTheCaller(int code);
    // Stops loading the item, then reports a failure or an error.
    void reportFailure(int code);

    void itemStatusChanged(MediaEngine::ItemStatus status);
    void itemStalled();
    void itemPlayedToEnd();
    void itemFailedToPlayToEnd();
    void itemLoadedRangeChanged(double loadedEnd);
    void itemSeekCompleted();

    PlayerOptions m_options;
    QPointer<QWidget> m_playerView;
    QPointer<QWidget> m_videoSurface;
    std::unique_ptr<MediaEngine> m_engine;
    bool m_hasItem = false;
    QString m_url;
    quint64 m_itemSerial = 0;
    qint64 m_nowPlayedTime = 0;
    QTimer m_timeoutTimer;
    QTimer m_clock;
    bool m_isClose = false;
    bool m_isBufferLoading = false;
    NetworkSpeedMeter m_speed;
};
