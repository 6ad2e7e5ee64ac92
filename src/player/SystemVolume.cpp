/*
 * Keeps one volume value for the process and mirrors it to the audio devices of the engines added.
 * setVolume stores the value and pushes it to every open device, or marks it pending when none is
 * open. Each device change either pushes the pending or shared value to a device that has just
 * opened, or reads the device's level back into the value. While any device is open, a timer asks
 * each open engine to refresh its device volume. store() emits volumeChanged only when the value
 * moved by at least Tolerance.
 */
#include "player/SystemVolume.h"

#include "player/MediaEngine.h"

#include <algorithm>
#include <cmath>

SystemVolume& SystemVolume::shared()
{
    // Both shared() functions return the same object.
    return AudioOutputVolume::shared();
}

AudioOutputVolume& AudioOutputVolume::shared()
{
    // Made on first use and never deleted, with no parent, so it stays valid for the whole life of
    // the process.
    static auto* volume = new AudioOutputVolume;
    return *volume;
}

AudioOutputVolume::AudioOutputVolume(QObject* parent)
    : SystemVolume(parent)
{
    m_poll.setInterval(500);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        for (MediaEngine* engine : std::as_const(m_open))
            engine->refreshDeviceVolume();
    });
}

void AudioOutputVolume::addOutput(MediaEngine* engine)
{
    if (!engine || m_outputs.contains(engine))
        return;
    m_outputs.append(engine);
    // The engine pointer is captured by value; outputGone drops it from both lists when the engine
    // is destroyed.
    connect(engine, &MediaEngine::audioDeviceChanged, this, [this, engine] { outputChanged(engine); });
    connect(engine, &QObject::destroyed, this, [this, engine] { outputGone(engine); });
    // An engine that already has a device is handled as if that device had just opened.
    if (engine->hasAudioDevice())
        outputChanged(engine);
}

void AudioOutputVolume::setPollInterval(int ms)
{
    // Never below 1 ms: 0 or a negative interval gives 1.
    m_poll.setInterval(std::max(1, ms));
}

bool AudioOutputVolume::hasOpenDevice() const
{
    return !m_open.isEmpty();
}

void AudioOutputVolume::setVolume(double volume)
{
    // NaN reads as 0, which mutes; out-of-range values are clamped, so 1.7 gives 1.0 and -0.2
    // gives 0.0.
    const double v = std::clamp(std::isnan(volume) ? 0.0 : volume, 0.0, 1.0);
    store(v);
    // With no open device, the value waits for the next device to open; otherwise it is delivered
    // now and nothing stays pending.
    m_pendingPush = m_open.isEmpty();
    for (MediaEngine* engine : std::as_const(m_open))
        push(engine);
}

void AudioOutputVolume::outputChanged(MediaEngine* engine)
{
    const bool wasOpen = m_open.contains(engine);
    if (!engine->hasAudioDevice()) {
        // A device that closes leaves the value as it was.
        m_open.removeAll(engine);
        updatePolling();
        return;
    }
    if (!wasOpen) {
        // Read before the append, so it tells whether some other device was open already.
        const bool othersOpen = !m_open.isEmpty();
        m_open.append(engine);
        updatePolling();
        // A value set meanwhile, or the one the other devices carry, goes to
        // the new device.
        if (m_pendingPush || othersOpen) {
            m_pendingPush = false;
            push(engine);
            return;
        }
    }
    // A device that was open already, or a first device with nothing pending, sets the value; a
    // muted device at 0.4 stores 0.0.
    store(engine->deviceMuted() ? 0.0 : engine->deviceVolume());
}

void AudioOutputVolume::outputGone(MediaEngine* engine)
{
    m_outputs.removeAll(engine);
    m_open.removeAll(engine);
    updatePolling();
}

void AudioOutputVolume::push(MediaEngine* engine)
{
    // 0 mutes and keeps the device's own level for when it is unmuted.
    if (m_value > 0)
        engine->setDeviceVolume(m_value, false);
    else
        engine->setDeviceVolume(engine->deviceVolume(), true);
}

// The timer runs just while a device is open; the isActive check avoids restarting it, which would
// reset its countdown.
void AudioOutputVolume::updatePolling()
{
    if (m_open.isEmpty())
        m_poll.stop();
    else if (!m_poll.isActive())
        m_poll.start();
}

void AudioOutputVolume::store(double value)
{
    // With 0.5 stored, a device reporting 0.5003 changes nothing and emits nothing, while 0.501 is
    // stored and signalled.
    if (std::abs(value - m_value) < Tolerance)
        return;
    m_value = value;
    emit volumeChanged(value);
}
