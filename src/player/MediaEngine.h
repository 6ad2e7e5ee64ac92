// The media engine under the player: loads one URL at a time (the "item"),
// plays, pauses, seeks, and reports what happens to the item through signals.
// Signals are emitted on the main thread only, and only for the item of the
// latest open(); an item replaced by open() or dropped by stop() goes quiet.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

class MediaEngine : public QObject {
    Q_OBJECT
public:
    enum class ItemStatus { ReadyToPlay, Failed, Unknown };

    // The engine's stand-in for an access log: how many log events the
    // current item has, and the bytes transferred in the last one.
    struct AccessLog {
        qint64 eventCount = 0;
        double bytesTransferred = 0;
    };

    using QObject::QObject;
    ~MediaEngine() override = default;

    // Makes url the current item. Keeps the play/pause state: a paused engine
    // loads the item without starting it.
    virtual void open(const QString& url) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Exact seek within the current item; seekCompleted() follows every call.
    virtual void seek(double seconds) = 0;
    // Cancels loading and unloads the item. Duration and current time keep
    // the values they had until the next open().
    virtual void stop() = 0;

    // Seconds; NaN when unknown, and always NaN for a live item.
    virtual double duration() const = 0;
    // Seconds; NaN when there is no item.
    virtual double currentTime() const = 0;
    // 0 while paused, 1 while playing (or waiting to play).
    virtual double rate() const = 0;
    virtual AccessLog accessLog() const = 0;

    // 0.0 to 1.0.
    virtual double volume() const = 0;
    virtual void setVolume(double volume) = 0;

    // The audio device: whether one is open with a volume control, and that
    // control's stream volume (0.0 to 1.0) and mute, as the desktop's mixer
    // shows them for this program. No device by default.
    virtual bool hasAudioDevice() const { return false; }
    virtual double deviceVolume() const { return 1.0; }
    virtual bool deviceMuted() const { return false; }
    virtual void setDeviceVolume(double volume, bool muted)
    {
        Q_UNUSED(volume);
        Q_UNUSED(muted);
    }
    // Asks the device again (its mixer tells nobody of a change);
    // audioDeviceChanged() follows when something changed.
    virtual void refreshDeviceVolume() {}

    // A child widget of parent showing the picture, stretched to fill it;
    // nullptr when the engine draws nothing. The engine owns it.
    virtual QWidget* createVideoSurface(QWidget* parent) = 0;

signals:
    void statusChanged(MediaEngine::ItemStatus status);
    void playbackStalled();
    void playedToEnd();
    void failedToPlayToEnd();
    // The end of the first loaded range, in seconds; NaN when the range is unusable.
    void loadedRangeChanged(double loadedEnd);
    void seekCompleted(bool finished);
    // The current item's first picture is in place: painted, or kept to paint
    // at once while opaque widgets cover the player.
    void firstPictureShown();
    void volumeChanged(double volume);
    // A device opened or closed, or its volume or mute changed.
    void audioDeviceChanged();
};
