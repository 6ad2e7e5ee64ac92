// The abstract player: common properties, the delegate, and pausing when the
// application resigns active (resuming when it becomes active again).
// Operations that only a concrete player can do are empty here.
#pragma once

#include "player/PlayerDelegate.h"
#include "player/PlayerState.h"

#include <QMetaObject>
#include <QObject>
#include <QRect>
#include <QString>

class BasePlayer : public QObject {
    Q_OBJECT
public:
    BasePlayer();
    ~BasePlayer() override;

    // Not owned. Cleared by close(); the owner clears it when it goes away first.
    PlayerDelegate* delegate() const { return m_delegate; }
    void setDelegate(PlayerDelegate* delegate) { m_delegate = delegate; }

    virtual double duration() const { return 0; }
    virtual double currentTime() const { return 0; }
    virtual bool isLive() const { return m_isLive; }
    bool isPlaying() const { return m_isPlaying; }
    void setIsPlaying(bool playing) { m_isPlaying = playing; }

    virtual void setPlayerViewFrame(const QRect& frame) { Q_UNUSED(frame); }
    // Sets up what playing needs ahead of the first URL; nothing is shown or reported.
    virtual void prepareToPlay() {}
    virtual void setPlayUrl(const QString& url) { Q_UNUSED(url); }
    virtual void play() {}
    virtual void pause() {}
    virtual void stop() {}
    virtual void replay() {}
    virtual void cancel() {}
    virtual void seekToTime(double seconds) { Q_UNUSED(seconds); }
    // The download speed text; null when there is none.
    virtual QString getNetworkSpeed() { return QString(); }
    // Final shutdown: no report reaches the delegate afterwards.
    virtual void close();

    void gotoBackground();
    void fromBackground();

    // The sound volume, 0.0 to 1.0 (the client's system volume).
    virtual double volume() const { return 0; }
    virtual void setVolume(double volume) { Q_UNUSED(volume); }

signals:
    void volumeChanged(double volume);

protected:
    PlayerDelegate* m_delegate = nullptr;
    bool m_isPlaying = false;
    bool m_isLive = false;

private:
    bool m_nowIsPlayStatus = false;
    QMetaObject::Connection m_resignConnection;
    QMetaObject::Connection m_activeConnection;
};
