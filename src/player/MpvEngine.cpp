#include "player/MpvEngine.h"

#include "player/VideoSurface.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <utility>
#include <mpv/client.h>
#include <mpv/render.h>

namespace {

constexpr quint64 kSeekReply = 1;
constexpr quint64 kAoVolumeReply = 2;
constexpr quint64 kAoMuteReply = 3;

enum Observed : quint64 {
    ObservedTimePos = 1,
    ObservedDuration,
    ObservedPausedForCache,
    ObservedCacheTime,
    ObservedCacheSpeed,
    ObservedEofReached,
    ObservedVolume,
    ObservedAudioOutput,
};

double nan() { return std::nan(""); }

} // namespace

QList<QPair<QByteArray, QByteArray>> MpvEngine::engineOptions(const QString& audioOutput)
{
    QByteArray ao = audioOutput.toUtf8();
    if (ao.isEmpty())
        ao = qgetenv("VEXO_AUDIO");

    QList<QPair<QByteArray, QByteArray>> options = {
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"osc", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"input-terminal", "no"},
        {"terminal", "no"},
        {"resume-playback", "no"},
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"cover-art-auto", "no"},
        {"osd-level", "0"},
        {"idle", "yes"},
        {"vo", "libmpv"},
        {"hwdec", "no"},
        {"keepaspect", "no"},
        // An item that reaches its end stays loaded, paused at the end.
        {"keep-open", "yes"},
        {"pause", "yes"},
        {"audio-fallback-to-null", "yes"},
        // The desktop's mixer lists the sound under the program's name.
        {"audio-client-name", QCoreApplication::applicationName().toUtf8()},
        {"title", QCoreApplication::applicationName().toUtf8()},
    };
    if (!ao.isEmpty())
        options.append({"ao", ao});
    return options;
}

MpvEngine::MpvEngine()
    : MpvEngine(Options())
{
}

MpvEngine::MpvEngine(const Options& options)
    : m_duration(nan())
    , m_timePos(nan())
{
    m_elapsed.start();

    // libmpv needs the C locale for numbers; Qt sets the user's.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* mpv = mpv_create();
    if (!mpv) {
        qWarning("player: libmpv could not be created");
        return;
    }
    for (const auto& [name, value] : engineOptions(options.audioOutput)) {
        if (mpv_set_option_string(mpv, name.constData(), value.constData()) < 0)
            qWarning("player: libmpv refused option %s", name.constData());
    }
    if (mpv_initialize(mpv) < 0) {
        qWarning("player: libmpv could not be initialised");
        mpv_terminate_destroy(mpv);
        return;
    }

    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&m_render, mpv, params) < 0) {
        qWarning("player: libmpv software renderer unavailable");
        m_render = nullptr;
    }

    mpv_observe_property(mpv, ObservedTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv, ObservedDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv, ObservedPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv, ObservedCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv, ObservedCacheSpeed, "cache-speed", MPV_FORMAT_INT64);
    mpv_observe_property(mpv, ObservedEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv, ObservedVolume, "volume", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv, ObservedAudioOutput, "current-ao", MPV_FORMAT_STRING);

    m_mpv = mpv;
    mpv_set_wakeup_callback(m_mpv, &MpvEngine::onWakeup, this);
    if (m_render)
        mpv_render_context_set_update_callback(m_render, &MpvEngine::onRenderUpdate, this);
}

MpvEngine::~MpvEngine()
{
    if (m_render) {
        mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
        mpv_render_context_free(m_render);
        m_render = nullptr;
    }
    if (m_mpv) {
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
        mpv_terminate_destroy(m_mpv);
        m_mpv = nullptr;
    }
    delete m_surface.data();
}

// Called by libmpv on any of its threads: only queue the work.
void MpvEngine::onWakeup(void* context)
{
    auto* self = static_cast<MpvEngine*>(context);
    if (!self->m_drainQueued.exchange(true))
        QMetaObject::invokeMethod(self, &MpvEngine::drainEvents, Qt::QueuedConnection);
}

void MpvEngine::onRenderUpdate(void* context)
{
    auto* self = static_cast<MpvEngine*>(context);
    if (!self->m_renderQueued.exchange(true))
        QMetaObject::invokeMethod(self, [self] { self->renderFrame(false); }, Qt::QueuedConnection);
}

void MpvEngine::drainEvents()
{
    m_drainQueued = false;
    QPointer<MpvEngine> self(this);
    while (self && m_mpv) {
        mpv_event* event = mpv_wait_event(m_mpv, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MpvEngine::handleEvent(const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_START_FILE: {
        const auto* start = static_cast<const mpv_event_start_file*>(event.data);
        if (start && start->playlist_entry_id == m_currentEntry) {
            m_active = true;
            m_logEvents = 1;
            m_rateSinceMs = m_elapsed.elapsed();
        }
        break;
    }
    case MPV_EVENT_FILE_LOADED: {
        if (!m_active || m_loaded)
            break;
        m_loaded = true;
        // A live stream cannot be sought by its demuxer and has no duration
        // of its own; libmpv may still estimate one from what it has read
        // so far, which is not the item's.
        double d = 0;
        int seekable = 0;
        const bool hasDuration = mpv_get_property(m_mpv, "duration", MPV_FORMAT_DOUBLE, &d) >= 0 && d > 0;
        const bool canSeek = mpv_get_property(m_mpv, "seekable", MPV_FORMAT_FLAG, &seekable) >= 0 && seekable;
        m_live = !(hasDuration && canSeek);
        m_duration = m_live ? nan() : d;
        emit statusChanged(ItemStatus::ReadyToPlay);
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (!end || end->playlist_entry_id != m_currentEntry)
            break;
        const bool wasLoaded = m_loaded;
        const bool alreadyEnded = m_ended;
        deactivate();
        m_currentEntry = 0;
        finishPendingSeeks(false);
        if (end->reason == MPV_END_FILE_REASON_EOF) {
            if (!alreadyEnded)
                emit playedToEnd();
        } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
            if (wasLoaded)
                emit failedToPlayToEnd();
            else
                emit statusChanged(ItemStatus::Failed);
        }
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        finishPendingSeeks(true);
        break;
    case MPV_EVENT_COMMAND_REPLY:
        if (event.reply_userdata == kSeekReply && event.error < 0 && m_pendingSeeks > 0) {
            --m_pendingSeeks;
            emit seekCompleted(false);
        }
        break;
    case MPV_EVENT_PROPERTY_CHANGE:
        handlePropertyChange(event);
        break;
    case MPV_EVENT_GET_PROPERTY_REPLY:
        deviceReply(event);
        break;
    default:
        break;
    }
}

void MpvEngine::handlePropertyChange(const mpv_event& event)
{
    const auto* property = static_cast<const mpv_event_property*>(event.data);
    const bool has = property && property->data && property->format != MPV_FORMAT_NONE;
    auto number = [&] { return has && property->format == MPV_FORMAT_DOUBLE ? *static_cast<double*>(property->data) : nan(); };
    auto flag = [&] { return has && property->format == MPV_FORMAT_FLAG && *static_cast<int*>(property->data) != 0; };

    switch (event.reply_userdata) {
    case ObservedVolume:
        if (has) {
            const double v = std::clamp(number() / 100.0, 0.0, 1.0);
            if (v != m_volume) {
                m_volume = v;
                emit volumeChanged(v);
            }
        }
        return;
    case ObservedAudioOutput:
        audioOutputChanged(has && property->format == MPV_FORMAT_STRING
                           && *static_cast<char**>(property->data) && **static_cast<char**>(property->data));
        return;
    case ObservedCacheSpeed:
        if (m_active)
            addInputRate(has && property->format == MPV_FORMAT_INT64 ? double(*static_cast<int64_t*>(property->data)) : 0.0);
        return;
    default:
        break;
    }

    // Everything else belongs to the current item and is frozen once it ends.
    if (!m_active)
        return;
    switch (event.reply_userdata) {
    case ObservedTimePos:
        m_timePos = number();
        break;
    case ObservedDuration:
        if (m_loaded && !m_live && number() > 0)
            m_duration = number();
        break;
    case ObservedPausedForCache: {
        const bool stalled = flag();
        const bool began = stalled && !m_stalled;
        m_stalled = stalled;
        if (began && m_loaded)
            emit playbackStalled();
        break;
    }
    case ObservedCacheTime:
        if (m_loaded && has)
            emit loadedRangeChanged(number());
        break;
    case ObservedEofReached:
        if (flag()) {
            if (m_loaded && !m_ended) {
                m_ended = true;
                m_paused = true; // libmpv pauses at the end of a kept-open item
                emit playedToEnd();
            }
        } else {
            m_ended = false;
        }
        break;
    default:
        break;
    }
}

void MpvEngine::open(const QString& url)
{
    deactivate();
    m_loaded = false;
    m_live = false;
    m_ended = false;
    m_duration = nan();
    m_timePos = nan();
    m_logEvents = 0;
    m_bytes = 0;
    m_currentEntry = 0;
    const quint64 serial = ++m_openSerial;
    finishPendingSeeks(false);

    auto fail = [this, serial] {
        QTimer::singleShot(0, this, [this, serial] {
            if (m_openSerial == serial)
                emit statusChanged(ItemStatus::Failed);
        });
    };
    if (!m_mpv) {
        fail();
        return;
    }
    const QByteArray path = url.toUtf8();
    const char* args[] = {"loadfile", path.constData(), "replace", nullptr};
    mpv_node result;
    if (mpv_command_ret(m_mpv, args, &result) < 0) {
        fail();
        return;
    }
    if (result.format == MPV_FORMAT_NODE_MAP && result.u.list) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0
                && result.u.list->values[i].format == MPV_FORMAT_INT64)
                m_currentEntry = result.u.list->values[i].u.int64;
        }
    }
    mpv_free_node_contents(&result);
}

void MpvEngine::play()
{
    m_paused = false;
    if (!m_mpv)
        return;
    int flag = 0;
    mpv_set_property_async(m_mpv, 0, "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvEngine::pause()
{
    m_paused = true;
    if (!m_mpv)
        return;
    int flag = 1;
    mpv_set_property_async(m_mpv, 0, "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvEngine::seek(double seconds)
{
    const QByteArray target = QByteArray::number(seconds, 'f', 3);
    const char* args[] = {"seek", target.constData(), "absolute+exact", nullptr};
    if (!m_mpv || !m_active || mpv_command_async(m_mpv, kSeekReply, args) < 0) {
        QTimer::singleShot(0, this, [this] { emit seekCompleted(false); });
        return;
    }
    ++m_pendingSeeks;
}

void MpvEngine::stop()
{
    deactivate();
    m_currentEntry = 0;
    if (m_mpv) {
        const char* args[] = {"stop", nullptr};
        mpv_command_async(m_mpv, 0, args);
    }
    finishPendingSeeks(false);
}

double MpvEngine::duration() const
{
    return m_live ? nan() : m_duration;
}

double MpvEngine::currentTime() const
{
    return m_timePos;
}

MediaEngine::AccessLog MpvEngine::accessLog() const
{
    AccessLog log;
    log.eventCount = m_logEvents;
    log.bytesTransferred = m_bytes;
    return log;
}

void MpvEngine::setVolume(double volume)
{
    const double v = std::clamp(volume, 0.0, 1.0);
    if (!m_mpv)
        return;
    double mpvVolume = v * 100.0;
    mpv_set_property_async(m_mpv, 0, "volume", MPV_FORMAT_DOUBLE, &mpvVolume);
}

void MpvEngine::setDeviceVolume(double volume, bool muted)
{
    if (!m_mpv || !m_deviceOpen)
        return;
    m_deviceVolume = std::clamp(std::isnan(volume) ? 0.0 : volume, 0.0, 1.0);
    m_deviceMuted = muted;
    double percent = m_deviceVolume * 100.0;
    int flag = muted ? 1 : 0;
    // Muting goes first and unmuting last, so the old volume is never heard.
    if (muted)
        mpv_set_property_async(m_mpv, 0, "ao-mute", MPV_FORMAT_FLAG, &flag);
    mpv_set_property_async(m_mpv, 0, "ao-volume", MPV_FORMAT_DOUBLE, &percent);
    if (!muted)
        mpv_set_property_async(m_mpv, 0, "ao-mute", MPV_FORMAT_FLAG, &flag);
}

void MpvEngine::refreshDeviceVolume()
{
    if (!m_mpv || !m_aoOpen)
        return;
    // The mute first: a device that opens is reported with its volume, by
    // then with the right mute.
    mpv_get_property_async(m_mpv, kAoMuteReply, "ao-mute", MPV_FORMAT_FLAG);
    mpv_get_property_async(m_mpv, kAoVolumeReply, "ao-volume", MPV_FORMAT_DOUBLE);
}

void MpvEngine::audioOutputChanged(bool open)
{
    if (open == m_aoOpen)
        return;
    m_aoOpen = open;
    if (open) {
        refreshDeviceVolume();
    } else if (m_deviceOpen) {
        m_deviceOpen = false;
        emit audioDeviceChanged();
    }
}

void MpvEngine::deviceReply(const mpv_event& event)
{
    // A reply that comes after the output closed is stale.
    if (!m_aoOpen)
        return;
    const auto* property = static_cast<const mpv_event_property*>(event.data);
    const bool ok = event.error >= 0 && property && property->data;
    if (event.reply_userdata == kAoMuteReply) {
        const bool muted = ok && property->format == MPV_FORMAT_FLAG && *static_cast<int*>(property->data) != 0;
        if (muted != m_deviceMuted) {
            m_deviceMuted = muted;
            if (m_deviceOpen)
                emit audioDeviceChanged();
        }
        return;
    }
    if (event.reply_userdata != kAoVolumeReply)
        return;
    // An output without a volume control (the null one) has no device volume.
    if (!ok || property->format != MPV_FORMAT_DOUBLE) {
        if (m_deviceOpen) {
            m_deviceOpen = false;
            emit audioDeviceChanged();
        }
        return;
    }
    const double v = *static_cast<double*>(property->data);
    const double volume = std::clamp(std::isnan(v) ? 0.0 : v / 100.0, 0.0, 1.0);
    if (m_deviceOpen && volume == m_deviceVolume)
        return;
    m_deviceOpen = true;
    m_deviceVolume = volume;
    emit audioDeviceChanged();
}

QWidget* MpvEngine::createVideoSurface(QWidget* parent)
{
    delete m_surface.data();
    m_surface = new VideoSurface(parent);
    connect(m_surface.data(), &VideoSurface::resized, this, [this] {
        if (m_haveFrame)
            renderFrame(true);
    });
    return m_surface.data();
}

VideoSurface* MpvEngine::videoSurface() const
{
    return m_surface.data();
}

void MpvEngine::renderFrame(bool redraw)
{
    if (!redraw)
        m_renderQueued = false;
    if (!m_render)
        return;
    const uint64_t flags = mpv_render_context_update(m_render);
    if (!(flags & MPV_RENDER_UPDATE_FRAME) && !redraw)
        return;

    QSize size(16, 16);
    qreal ratio = 1.0;
    if (m_surface && !m_surface->size().isEmpty()) {
        ratio = m_surface->devicePixelRatioF();
        size = (QSizeF(m_surface->size()) * ratio).toSize();
    }
    // Two buffers in turn: the surface keeps the last picture while the next is drawn.
    QImage& image = m_buffers[m_nextBuffer];
    m_nextBuffer ^= 1;
    if (image.size() != size)
        image = QImage(size, QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0);

    int surfaceSize[2] = {size.width(), size.height()};
    size_t stride = size_t(image.bytesPerLine());
    // Format_RGB32 is 0xffRRGGBB, that is B, G, R, X in memory on little-endian machines.
    char format[] = "bgr0";
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, surfaceSize},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, image.bits()},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(m_render, params) < 0)
        return;
    // The fourth byte is left undefined by libmpv; Format_RGB32 wants it 0xff.
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] |= 0xff000000u;
    }
    image.setDevicePixelRatio(ratio);
    m_haveFrame = true;
    if (m_surface)
        m_surface->setFrame(image);
}

void MpvEngine::finishPendingSeeks(bool finished)
{
    // Completions arrive later on the main thread, never inside the call
    // that ended the seek.
    const int pending = std::exchange(m_pendingSeeks, 0);
    if (pending == 0)
        return;
    QTimer::singleShot(0, this, [this, pending, finished] {
        QPointer<MpvEngine> self(this);
        for (int i = 0; i < pending && self; ++i)
            emit seekCompleted(finished);
    });
}

void MpvEngine::deactivate()
{
    m_active = false;
    m_stalled = false;
}

void MpvEngine::addInputRate(double bytesPerSecond)
{
    // libmpv measures the rate over the time since its previous measurement,
    // so it counts for the time since the previous report.
    const qint64 now = m_elapsed.elapsed();
    m_bytes += std::max(0.0, bytesPerSecond) * double(now - m_rateSinceMs) / 1000.0;
    m_rateSinceMs = now;
}
