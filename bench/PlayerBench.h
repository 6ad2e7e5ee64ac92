// What the player's benchmarks share: a test stream served on loopback, bare
// libmpv to compare the player with, and the CPU of processes (the X server's too).
#pragma once

#include "../tests/player/TestStreams.h"
#include "player/MpvEngine.h"
#include "support/TestHttpServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <cstdio>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <mpv/client.h>
#include <mpv/render.h>
#include <mutex>
#include <unistd.h>
#include <vector>

// CPU seconds of a process (or of one of its threads) so far; -1 when it is gone.
inline double cpuSeconds(qint64 pid, qint64 tid = 0)
{
    const QString path = tid ? QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(tid)
                             : QStringLiteral("/proc/%1/stat").arg(pid);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    // Fields after the command's closing parenthesis; utime and stime are the 14th and 15th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The X server of $DISPLAY, from its lock file; 0 when unknown.
inline qint64 xServerPid()
{
    static const QRegularExpression number(QStringLiteral("^[^:]*:(\\d+)"));
    const auto match = number.match(qEnvironmentVariable("DISPLAY"));
    if (!match.hasMatch())
        return 0;
    QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(match.captured(1)));
    return lock.open(QIODevice::ReadOnly) ? lock.readAll().trimmed().toLongLong() : 0;
}

// Serves the first segments of a test stream as a programme on http; the
// playlist's URL, empty (and said why) when ffmpeg or the server failed.
inline QString serveTestStream(TestHttpServer& http, const TestStreams::Kind& kind, int segments)
{
    const QString folder = TestStreams::segmentsDir(QCoreApplication::applicationDirPath() + "/../test-streams", kind);
    if (folder.isEmpty()) {
        std::fprintf(stderr, "ffmpeg could not make the test stream\n");
        return {};
    }
    http.serveDirectory("/media", folder);
    TestHttpServer::Response playlist;
    playlist.contentType = "application/vnd.apple.mpegurl";
    playlist.body = TestStreams::playlist("/media/", 0, segments, true, kind.segmentSeconds);
    http.route("/vod/index.m3u8", playlist);
    if (!http.listen()) {
        std::fprintf(stderr, "no loopback server\n");
        return {};
    }
    return http.baseUrl() + "/vod/index.m3u8";
}

// Bare libmpv: the engine's options and libmpv's software renderer into
// memory, in the pixel format the player asks for, polled on the calling thread.
class BareLibmpv {
public:
    // Makes libmpv and starts playing url.
    explicit BareLibmpv(const QString& url)
    {
        std::setlocale(LC_NUMERIC, "C");
        m_mpv = mpv_create();
        for (const auto& [name, value] : MpvEngine::engineOptions(QStringLiteral("null")))
            mpv_set_option_string(m_mpv, name.constData(), value.constData());
        mpv_initialize(m_mpv);
        mpv_render_param create[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_create(&m_render, m_mpv, create);
        mpv_render_context_set_update_callback(m_render, &BareLibmpv::notify, this);
        const QByteArray path = url.toUtf8();
        const char* load[] = {"loadfile", path.constData(), nullptr};
        mpv_command(m_mpv, load);
        mpv_set_property_string(m_mpv, "pause", "no");
    }

    ~BareLibmpv()
    {
        mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
        mpv_render_context_free(m_render);
        mpv_terminate_destroy(m_mpv);
    }

    // Loads url on this core, replacing what it played, and plays it: what a
    // player that keeps its core (the client's, or a playlist's) does.
    void load(const QString& url)
    {
        m_fileLoaded = false;
        m_videoSinceLoad = false;
        const QByteArray path = url.toUtf8();
        const char* load[] = {"loadfile", path.constData(), nullptr};
        mpv_command(m_mpv, load);
        mpv_set_property_string(m_mpv, "pause", "no");
    }

    void pause() { mpv_set_property_string(m_mpv, "pause", "yes"); }

    // Whether the file loaded last has loaded and its video has been set up:
    // frames rendered from then on are its own. A kept core's first render
    // after the load may still be a frame of the file before, which libmpv
    // flags again when that file ends.
    bool fileLoaded() const { return m_fileLoaded && m_videoSinceLoad; }

    // Waits up to 50 ms for libmpv, takes its events, and renders a queued
    // frame at the given size; whether it rendered one.
    bool renderNext(int width, int height)
    {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_pending; });
            m_pending = false;
        }
        for (mpv_event* event; (event = mpv_wait_event(m_mpv, 0))->event_id != MPV_EVENT_NONE;) {
            if (event->event_id == MPV_EVENT_FILE_LOADED)
                m_fileLoaded = true;
            else if (event->event_id == MPV_EVENT_VIDEO_RECONFIG && m_fileLoaded)
                m_videoSinceLoad = true;
        }
        if (!(mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME))
            return false;
        m_pixels.resize(size_t(width) * size_t(height));
        int size[2] = {width, height};
        size_t stride = size_t(width) * 4;
        char format[] = "bgra";
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_SW_SIZE, size},
            {MPV_RENDER_PARAM_SW_FORMAT, format},
            {MPV_RENDER_PARAM_SW_STRIDE, &stride},
            {MPV_RENDER_PARAM_SW_POINTER, m_pixels.data()},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        return mpv_render_context_render(m_render, params) >= 0;
    }

    // The playing position in seconds.
    double position() const
    {
        double t = 0;
        mpv_get_property(m_mpv, "time-pos", MPV_FORMAT_DOUBLE, &t);
        return t;
    }

private:
    static void notify(void* context)
    {
        auto* self = static_cast<BareLibmpv*>(context);
        std::lock_guard lock(self->m_mutex);
        self->m_pending = true;
        self->m_changed.notify_one();
    }

    mpv_handle* m_mpv = nullptr;
    mpv_render_context* m_render = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_pending = false;
    bool m_fileLoaded = false;
    bool m_videoSinceLoad = false;
    std::vector<quint32> m_pixels;
};
