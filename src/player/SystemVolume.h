// The sound volume of this program as the desktop sees it, 0.0 to 1.0. The
// process has one (shared()); the player overlay's volume pan reads and sets
// it and follows its changes, whoever made them.
#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

class MediaEngine;

class SystemVolume : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The process's volume (an AudioOutputVolume), made on first use.
    static SystemVolume& shared();

    virtual double volume() const = 0;
    virtual void setVolume(double volume) = 0;

signals:
    // Only when the value really changed, whatever changed it.
    void volumeChanged(double volume);
};

// The volume of the open audio devices: the stream volume and mute of each
// engine's output (what the desktop's mixer shows and changes for this
// program), and a value of its own while no device is open. A value set while
// no device is open goes to the next device that opens; otherwise a device
// that opens brings its own. A muted device reads 0, and 0 mutes it.
class AudioOutputVolume : public SystemVolume {
    Q_OBJECT
public:
    // Differences below this are one value (a mixer rounds what it is given).
    static constexpr double Tolerance = 0.0005;

    explicit AudioOutputVolume(QObject* parent = nullptr);
    // The process's one.
    static AudioOutputVolume& shared();

    // Engines whose devices carry the volume; an engine leaves when destroyed.
    void addOutput(MediaEngine* engine);
    // How often open devices are asked again, in ms (a mixer reports nothing).
    void setPollInterval(int ms);
    bool hasOpenDevice() const;

    double volume() const override { return m_value; }
    void setVolume(double volume) override;

private:
    void outputChanged(MediaEngine* engine);
    void outputGone(MediaEngine* engine);
    void push(MediaEngine* engine);
    void updatePolling();
    void store(double value);

    QList<MediaEngine*> m_outputs;
    QList<MediaEngine*> m_open; // the outputs last seen with a device
    double m_value = 1.0;
    bool m_pendingPush = false;
    QTimer m_poll;
};
