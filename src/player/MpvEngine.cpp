#include "player/MpvEngine.h"

#include "platform/LogCategories.h"
#include "platform/Settings.h"
#include "player/MpvApi.h"
#include "player/MpvRenderThread.h"
#include "player/VideoSurface.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Replies: to seek commands, ids from kSeekReplyBase up; other commands carry
// 0. Reads of the audio device (the only reads sent) carry their serial, with
// the lowest bit telling the mute from the volume.
constexpr quint64 kSeekReplyBase = quint64(1) << 32;
constexpr quint64 kAoMuteRead = 0;
constexpr quint64 kAoVolumeRead = 1;
constexpr quint64 kLoadHook = 1;

enum Observed : quint64 {
    ObservedDuration = 1,
    ObservedPausedForCache,
    ObservedCacheTime,
    ObservedCacheSpeed,
    ObservedEofReached,
    ObservedVolume,
    ObservedHwdec,
    ObservedAudioOutput,
    ObservedIdle,
};

double nan() { return std::nan(""); }

std::atomic<int> handleCount{0};

// http or https, in any case.
bool isWebUrl(const QByteArray& url)
{
    const qsizetype colon = url.indexOf(':');
    const QByteArray scheme = url.left(colon).toLower();
    return (scheme == "http" || scheme == "https") && url.mid(colon, 3) == "://";
}

// The decoding last logged. Engines live on the main thread.
QByteArray& loggedDecoding()
{
    static QByteArray logged;
    return logged;
}

// Says which decoding libmpv chose: once in the process, and again only if
// another is chosen later.
void logDecoding(const QByteArray& hwdec)
{
    QByteArray& logged = loggedDecoding();
    if (hwdec.isEmpty() || hwdec == logged)
        return;
    logged = hwdec;
    if (hwdec == "no")
        qCInfo(lcPlayer, "video decoding: software");
    else
        qCInfo(lcPlayer, "video decoding: hardware (%s)", hwdec.constData());
}

} // namespace

QList<QPair<QByteArray, QByteArray>> MpvEngine::engineOptions(const QString& audioOutput, const QString& trustedCaFile)
{
    QByteArray ao = audioOutput.toUtf8();
    if (ao.isEmpty())
        ao = Settings::audioOutput().toUtf8();

    // libav's https reaches a proxy through "httpproxy", which is allowed
    // only when the environment names an http proxy: a playlist entry naming
    // it is no http(s) address.
    QByteArray protocols = "http,https,tcp,tls,crypto";
    if (qgetenv("http_proxy").startsWith("http://"))
        protocols += ",httpproxy";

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
        // Software decoding: the software renderer gains nothing from the
        // machine's decoder, and probing one loads its drivers (CUDA, VDPAU,
        // VA-API), which print to stderr where they are missing.
        {"hwdec", "no"},
        // Playlists name their segments; they are fetched over http(s) only.
        // libav's http needs tcp and tls allowed too, and the list holds for
        // every file libav opens: a master playlist's variant named tcp://
        // or tls:// still connects. libmpv passes this option on to every
        // such file and traces it there: the engine counts those opens by it.
        {"demuxer-lavf-o", "protocol_whitelist=[" + protocols + "]"},
        // libav's tls checks the certificate and the host name only when
        // asked; libmpv passes the setting on to every file libav opens.
        // Without a CA file libav uses the system's trust store.
        {"tls-verify", "yes"},
        {"keepaspect", "no"},
        // An item that reaches its end stays loaded, paused at the end.
        {"keep-open", "yes"},
        // A short read-ahead keeps a live stream's reader behind the live
        // edge. At the edge it waits for the next playlist and notices a
        // stop only every 0.1 s, which the next channel would wait for.
        // A programme reads further ahead once loaded.
        {"cache-secs", QByteArray::number(MpvEngine::LiveReadAheadSeconds)},
        {"demuxer-max-bytes", QByteArray::number(MpvEngine::ReadAheadBytes)},
        {"demuxer-max-back-bytes", QByteArray::number(MpvEngine::KeptBehindBytes)},
        {"pause", "yes"},
        {"audio-fallback-to-null", "yes"},
        // The desktop's mixer lists the sound under the program's name.
        {"audio-client-name", QCoreApplication::applicationName().toUtf8()},
        {"title", QCoreApplication::applicationName().toUtf8()},
    };
    if (!ao.isEmpty())
        options.append({"ao", ao});
    if (!trustedCaFile.isEmpty())
        options.append({"tls-ca-file", QFile::encodeName(trustedCaFile)});
    return options;
}

void MpvEngine::forgetLoggedDecoding()
{
    loggedDecoding().clear();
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

    // Waits for libmpv if it is still loading, and takes the core a preload
    // made when it has this engine's options. A library that cannot be
    // loaded was logged by the loader; the engine then stays invalid.
    m_library = options.library ? options.library : &MpvLibrary::shared();
    m_api = m_library->api();
    if (!m_api)
        return;
    const MpvCore core = m_library->makeCore(engineOptions(options.audioOutput, options.trustedCaFile));
    if (!core.mpv)
        return;
    mpv_handle* mpv = core.mpv;
    m_render = core.render;

    // The position is read when asked (currentTime()): libmpv would report
    // it about once a frame, each report waking the main thread.
    m_api->observe_property(mpv, ObservedDuration, "duration", MPV_FORMAT_DOUBLE);
    m_api->observe_property(mpv, ObservedPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    m_api->observe_property(mpv, ObservedCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    m_api->observe_property(mpv, ObservedCacheSpeed, "cache-speed", MPV_FORMAT_INT64);
    m_api->observe_property(mpv, ObservedEofReached, "eof-reached", MPV_FORMAT_FLAG);
    m_api->observe_property(mpv, ObservedVolume, "volume", MPV_FORMAT_DOUBLE);
    m_api->observe_property(mpv, ObservedHwdec, "hwdec-current", MPV_FORMAT_STRING);
    m_api->observe_property(mpv, ObservedAudioOutput, "current-ao", MPV_FORMAT_STRING);
    m_api->observe_property(mpv, ObservedIdle, "idle-active", MPV_FORMAT_FLAG);
    // Each item libmpv loads waits for itemLoading(), which the main thread
    // answers as it drains the events; libmpv still takes commands meanwhile.
    m_api->hook_add(mpv, kLoadHook, "on_load", 0);

    m_mpv = mpv;
    ++handleCount;
    m_api->set_wakeup_callback(m_mpv, &MpvEngine::onWakeup, this);
    if (m_render)
        m_renderThread = std::make_unique<MpvRenderThread>(*m_api, m_render);
}

MpvEngine::~MpvEngine()
{
    if (m_renderThread)
        m_renderThread->stop();
    m_renderThread.reset();
    if (m_mpv) {
        m_api->set_wakeup_callback(m_mpv, nullptr, nullptr);
        MpvCore core{std::exchange(m_mpv, nullptr), std::exchange(m_render, nullptr)};
        m_library->destroy(core);
        --handleCount;
    }
    delete m_surface.data();
}

int MpvEngine::handlesAlive()
{
    return handleCount;
}

// Called by libmpv on any of its threads: only queue the work.
void MpvEngine::onWakeup(void* context)
{
    auto* self = static_cast<MpvEngine*>(context);
    if (!self->m_drainQueued.exchange(true))
        QMetaObject::invokeMethod(self, &MpvEngine::drainEvents, Qt::QueuedConnection);
}

void MpvEngine::drainEvents()
{
    m_drainQueued = false;
    ++m_eventDrains;
    QPointer<MpvEngine> self(this);
    while (self && m_mpv) {
        mpv_event* event = m_api->wait_event(m_mpv, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MpvEngine::handleEvent(const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_START_FILE:
        fileStarted(static_cast<const mpv_event_start_file*>(event.data));
        break;
    case MPV_EVENT_FILE_LOADED:
        fileLoaded();
        break;
    case MPV_EVENT_VIDEO_RECONFIG:
        videoReconfigured();
        break;
    case MPV_EVENT_LOG_MESSAGE:
        logMessage(event);
        break;
    case MPV_EVENT_HOOK:
        if (event.reply_userdata == kLoadHook && event.data)
            itemLoading(static_cast<const mpv_event_hook*>(event.data)->id);
        break;
    case MPV_EVENT_END_FILE:
        fileEnded(static_cast<const mpv_event_end_file*>(event.data));
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        playbackRestarted();
        break;
    case MPV_EVENT_COMMAND_REPLY:
        if (event.reply_userdata >= kSeekReplyBase)
            seekReplied(event.reply_userdata, event.error >= 0);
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

void MpvEngine::fileStarted(const mpv_event_start_file* start)
{
    if (!start || start->playlist_entry_id != m_currentEntry)
        return;
    m_active = true;
    m_logEvents = 1;
    m_bytes = 0;
    m_rate = 0;
    m_rateSinceMs = m_elapsed.elapsed();
}

void MpvEngine::fileLoaded()
{
    if (!m_active || m_loaded)
        return;
    m_loaded = true;
    watchFileOpens(false);
    // A live stream cannot be sought by its demuxer and has no duration
    // of its own; libmpv may still estimate one from what it has read
    // so far, which is not the item's.
    double d = 0;
    int seekable = 0;
    const bool hasDuration = m_api->get_property(m_mpv, "duration", MPV_FORMAT_DOUBLE, &d) >= 0 && d > 0;
    const bool canSeek = m_api->get_property(m_mpv, "seekable", MPV_FORMAT_FLAG, &seekable) >= 0 && seekable;
    m_live = !(hasDuration && canSeek);
    m_duration = m_live ? nan() : d;
    if (!m_live) {
        // For this item only: the next one starts with the short read-ahead.
        double ahead = ProgrammeReadAheadSeconds;
        m_api->set_property_async(m_mpv, 0, "file-local-options/cache-secs", MPV_FORMAT_DOUBLE, &ahead);
    }
    // libmpv takes seeks only from here on; one asked for earlier goes now.
    if (m_queuedSeek) {
        const double target = *std::exchange(m_queuedSeek, std::nullopt);
        sendSeek(target, std::exchange(m_queuedSeekCalls, 0));
    }
    emit statusChanged(ItemStatus::ReadyToPlay);
}

void MpvEngine::videoReconfigured()
{
    // The item's video is set up: the pictures from here on are its own.
    if (m_loaded && m_renderThread)
        m_renderThread->showPictures();
}

void MpvEngine::fileEnded(const mpv_event_end_file* end)
{
    if (!end || end->playlist_entry_id != m_currentEntry)
        return;
    const bool wasLoaded = m_loaded;
    const bool alreadyEnded = m_ended;
    deactivate();
    m_currentEntry = 0;
    if (end->reason == MPV_END_FILE_REASON_REDIRECT && !wasLoaded) {
        // The URL was a playlist that libmpv expanded: the item is its
        // first entry, which libmpv plays next.
        if (end->playlist_insert_num_entries > 0) {
            m_currentEntry = end->playlist_insert_id;
            return;
        }
        watchFileOpens(false);
        finishPendingSeeks(false);
        emit statusChanged(ItemStatus::Failed);
        return;
    }
    watchFileOpens(false);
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
}

void MpvEngine::playbackRestarted()
{
    // Playback restarts after every seek libmpv accepted so far (and
    // after the start of the item, before any seek was accepted).
    int calls = 0;
    for (qsizetype i = 0; i < m_seekCommands.size();) {
        if (m_seekCommands[i].accepted) {
            calls += m_seekCommands[i].calls;
            m_seekCommands.removeAt(i);
        } else {
            ++i;
        }
    }
    completeSeeks(calls, true);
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
    case ObservedIdle:
        if (flag())
            reloadIfDropped();
        return;
    case ObservedHwdec:
        if (has && property->format == MPV_FORMAT_STRING)
            logDecoding(QByteArray(*static_cast<char**>(property->data)));
        return;
    default:
        break;
    }

    // Everything else belongs to the current item and is frozen once it ends.
    if (!m_active)
        return;
    switch (event.reply_userdata) {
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
    m_pictureShown = false;
    m_live = false;
    m_ended = false;
    m_duration = nan();
    m_timePos = nan();
    m_logEvents = 0;
    m_bytes = 0;
    m_rate = 0;
    m_currentEntry = 0;
    m_loads.clear();
    m_loadCount = 0;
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
    m_openPath = url.toUtf8();
    // The item before leaves no picture behind, nor one rendered as it ends.
    if (m_renderThread)
        m_renderThread->holdPictures();
    if (m_surface)
        m_surface->clear();
    // Lines traced for an earlier item are dropped with their buffer.
    watchFileOpens(false);
    m_fileOpens = 0;
    watchFileOpens(true);
    if (!loadEntry()) {
        watchFileOpens(false);
        fail();
    }
}

bool MpvEngine::loadEntry()
{
    const char* args[] = {"loadfile", m_openPath.constData(), "replace", nullptr};
    mpv_node result;
    if (m_api->command_ret(m_mpv, args, &result) < 0)
        return false;
    if (result.format == MPV_FORMAT_NODE_MAP && result.u.list) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0
                && result.u.list->values[i].format == MPV_FORMAT_INT64)
                m_currentEntry = result.u.list->values[i].u.int64;
        }
    }
    m_api->free_node_contents(&result);
    return true;
}

// A stop that libmpv has not finished when the next file is loaded wins
// over it once it finishes: libmpv goes idle with no current entry, the
// file never started. Loaded again, it starts.
void MpvEngine::reloadIfDropped()
{
    if (!m_mpv || m_currentEntry == 0 || m_active)
        return;
    int64_t current = 0;
    if (m_api->get_property(m_mpv, "playlist-current-pos", MPV_FORMAT_INT64, &current) < 0 || current >= 0)
        return;
    if (!loadEntry()) {
        m_currentEntry = 0;
        emit statusChanged(ItemStatus::Failed);
    }
}

void MpvEngine::itemLoading(quint64 hookId)
{
    const QByteArray url = propertyText("stream-open-filename");
    const char* refusal = nullptr;
    if (!isWebUrl(url))
        refusal = "not an http(s) address";
    else if (++m_loads[url] > MaxLoadsOfOneUrl)
        refusal = "loaded again and again";
    else if (++m_loadCount > MaxLoads)
        refusal = "too many entries";
    if (refusal) {
        qCWarning(lcPlayer, "not loading %s: %s", withoutUrlQueries(url.left(200)).constData(), refusal);
        // An empty stream in its place: the item fails without connecting
        // anywhere, and its failure is the open's when it is the item.
        m_api->set_property_string(m_mpv, "stream-open-filename", "null://");
    }
    m_api->hook_continue(m_mpv, hookId);
}

void MpvEngine::watchFileOpens(bool watch)
{
    if (!m_mpv || watch == m_watchingFileOpens)
        return;
    m_watchingFileOpens = watch;
    m_api->request_log_messages(m_mpv, watch ? "trace" : "no");
}

// libmpv's demuxer traces each option it passes on to a file libav opens;
// the protocol whitelist is among them at every open.
void MpvEngine::logMessage(const mpv_event& event)
{
    const auto* message = static_cast<const mpv_event_log_message*>(event.data);
    if (!m_watchingFileOpens || !message || qstrcmp(message->prefix, "lavf") != 0)
        return;
    const QByteArray text(message->text);
    if (!text.startsWith("Nested option: 'protocol_whitelist'")
        && !text.startsWith("Skipping nested option: 'protocol_whitelist'"))
        return;
    if (++m_fileOpens <= MaxFilesBeforeReady)
        return;
    qCWarning(lcPlayer, "not loading %s: more than %d files opened before it could play",
              withoutUrlQueries(m_openPath.left(200)).constData(), MaxFilesBeforeReady);
    stop();
    emit statusChanged(ItemStatus::Failed);
}

void MpvEngine::play()
{
    m_paused = false;
    if (!m_mpv)
        return;
    int flag = 0;
    m_api->set_property_async(m_mpv, 0, "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvEngine::pause()
{
    m_paused = true;
    if (!m_mpv)
        return;
    int flag = 1;
    m_api->set_property_async(m_mpv, 0, "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvEngine::seek(double seconds)
{
    if (!m_mpv || m_currentEntry == 0) {
        // No item to seek in.
        completeSeeks(1, false);
        return;
    }
    if (!m_loaded) {
        // The item is still opening: keep the target until it is loaded.
        m_queuedSeek = seconds;
        ++m_queuedSeekCalls;
        return;
    }
    sendSeek(seconds, 1);
}

void MpvEngine::sendSeek(double seconds, int calls)
{
    const QByteArray target = QByteArray::number(seconds, 'f', 3);
    const char* args[] = {"seek", target.constData(), "absolute+exact", nullptr};
    const quint64 id = kSeekReplyBase + ++m_seekSerial;
    if (m_api->command_async(m_mpv, id, args) < 0) {
        completeSeeks(calls, false);
        return;
    }
    m_seekCommands.append({id, calls, false});
}

void MpvEngine::seekReplied(quint64 id, bool accepted)
{
    for (qsizetype i = 0; i < m_seekCommands.size(); ++i) {
        if (m_seekCommands[i].id != id)
            continue;
        if (accepted) {
            m_seekCommands[i].accepted = true;
        } else {
            const int calls = m_seekCommands[i].calls;
            m_seekCommands.removeAt(i);
            completeSeeks(calls, false);
        }
        return;
    }
}

void MpvEngine::stop()
{
    deactivate();
    m_currentEntry = 0;
    watchFileOpens(false);
    if (m_mpv) {
        // At once: libmpv runs queued commands after a synchronous one, so
        // a queued stop would drop the item that open() loads next.
        const char* args[] = {"stop", nullptr};
        m_api->command(m_mpv, args);
    }
    finishPendingSeeks(false);
}

double MpvEngine::duration() const
{
    return m_live ? nan() : m_duration;
}

double MpvEngine::currentTime() const
{
    if (m_active)
        m_timePos = readTimePos();
    return m_timePos;
}

double MpvEngine::readTimePos() const
{
    double t = 0;
    return m_mpv && m_api->get_property(m_mpv, "time-pos", MPV_FORMAT_DOUBLE, &t) >= 0 ? t : nan();
}

MediaEngine::AccessLog MpvEngine::accessLog() const
{
    AccessLog log;
    log.eventCount = m_logEvents;
    log.bytesTransferred = m_bytes;
    if (m_active)
        log.bytesTransferred += m_rate * double(m_elapsed.elapsed() - m_rateSinceMs) / 1000.0;
    return log;
}

void MpvEngine::setVolume(double volume)
{
    const double v = std::clamp(volume, 0.0, 1.0);
    if (!m_mpv)
        return;
    double mpvVolume = v * 100.0;
    m_api->set_property_async(m_mpv, 0, "volume", MPV_FORMAT_DOUBLE, &mpvVolume);
}

void MpvEngine::setDeviceVolume(double volume, bool muted)
{
    if (!m_mpv || !m_deviceOpen)
        return;
    m_deviceVolume = std::clamp(std::isnan(volume) ? 0.0 : volume, 0.0, 1.0);
    m_deviceMuted = muted;
    // Reads sent before this show the device as it was.
    ++m_deviceSerial;
    double percent = m_deviceVolume * 100.0;
    int flag = muted ? 1 : 0;
    // Muting goes first and unmuting last, so the old volume is never heard.
    if (muted)
        m_api->set_property_async(m_mpv, 0, "ao-mute", MPV_FORMAT_FLAG, &flag);
    m_api->set_property_async(m_mpv, 0, "ao-volume", MPV_FORMAT_DOUBLE, &percent);
    if (!muted)
        m_api->set_property_async(m_mpv, 0, "ao-mute", MPV_FORMAT_FLAG, &flag);
}

void MpvEngine::refreshDeviceVolume()
{
    if (!m_mpv || !m_aoOpen || m_deviceReadPending)
        return;
    readDevice();
}

void MpvEngine::readDevice()
{
    // The mute first: a device that opens is reported with its volume, by
    // then with the right mute.
    m_deviceReadPending = true;
    const quint64 tag = m_deviceSerial << 1;
    m_api->get_property_async(m_mpv, tag | kAoMuteRead, "ao-mute", MPV_FORMAT_FLAG);
    m_api->get_property_async(m_mpv, tag | kAoVolumeRead, "ao-volume", MPV_FORMAT_DOUBLE);
}

void MpvEngine::audioOutputChanged(bool open)
{
    if (open == m_aoOpen)
        return;
    m_aoOpen = open;
    ++m_deviceSerial;
    if (open && m_mpv) {
        readDevice();
    } else if (!open && m_deviceOpen) {
        m_deviceOpen = false;
        emit audioDeviceChanged();
    }
}

void MpvEngine::deviceReply(const mpv_event& event)
{
    const bool volumeRead = (event.reply_userdata & 1) == kAoVolumeRead;
    if (volumeRead)
        m_deviceReadPending = false;
    // A reply to a read sent before the latest set or change of output, or
    // after the output closed, is stale.
    if (!m_aoOpen || event.reply_userdata >> 1 != m_deviceSerial)
        return;
    const auto* property = static_cast<const mpv_event_property*>(event.data);
    const bool ok = event.error >= 0 && property && property->data;
    if (!volumeRead) {
        const bool muted = ok && property->format == MPV_FORMAT_FLAG && *static_cast<int*>(property->data) != 0;
        if (muted != m_deviceMuted) {
            m_deviceMuted = muted;
            if (m_deviceOpen)
                emit audioDeviceChanged();
        }
        return;
    }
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
    connect(m_surface.data(), &VideoSurface::frameInPlace, this, [this] {
        if (m_loaded && !std::exchange(m_pictureShown, true))
            emit firstPictureShown();
    });
    if (m_renderThread)
        m_renderThread->setSurface(m_surface.data());
    return m_surface.data();
}

VideoSurface* MpvEngine::videoSurface() const
{
    return m_surface.data();
}

int MpvEngine::renderedFrames() const
{
    return m_renderThread ? m_renderThread->renderedFrames() : 0;
}

QByteArray MpvEngine::propertyText(const char* name) const
{
    if (!m_mpv)
        return {};
    char* text = m_api->get_property_string(m_mpv, name);
    if (!text)
        return {};
    QByteArray result(text);
    m_api->free(text);
    return result;
}

void MpvEngine::finishPendingSeeks(bool finished)
{
    int calls = std::exchange(m_queuedSeekCalls, 0);
    m_queuedSeek.reset();
    for (const SeekCommand& command : std::as_const(m_seekCommands))
        calls += command.calls;
    m_seekCommands.clear();
    completeSeeks(calls, finished);
}

void MpvEngine::completeSeeks(int calls, bool finished)
{
    // Completions arrive later on the main thread, never inside the call
    // that ended the seek.
    if (calls == 0)
        return;
    QTimer::singleShot(0, this, [this, calls, finished] {
        QPointer<MpvEngine> self(this);
        for (int i = 0; i < calls && self; ++i)
            emit seekCompleted(finished);
    });
}

void MpvEngine::deactivate()
{
    if (m_active) {
        addInputRate(0); // the item reads nothing more
        // The position stays where the item was last seen.
        const double t = readTimePos();
        if (!std::isnan(t))
            m_timePos = t;
    }
    m_active = false;
    m_stalled = false;
}

void MpvEngine::addInputRate(double bytesPerSecond)
{
    // The time since the previous report went at the rate reported then;
    // the new rate holds from now until the next report.
    const qint64 now = m_elapsed.elapsed();
    m_bytes += m_rate * double(now - m_rateSinceMs) / 1000.0;
    m_rate = std::max(0.0, bytesPerSecond);
    m_rateSinceMs = now;
}
