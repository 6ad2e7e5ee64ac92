// The picture path while a 1080p stream of 30 frames/s plays from loopback:
// pictures rendered, pictures painted, frames the stream has in the measured
// span, CPU seconds of the process and the UI thread's busy share. Once
// through the player at each size, and beside it bare libmpv with the same
// options rendering the same stream into memory at the same size and pixel
// format, polled.
// Each run warms up for 1.5 s and measures the next 8 s.
#include "BenchMain.h"
#include "../tests/player/TestStreams.h"
#include "player/MpvEngine.h"
#include "player/ReAVPlayer.h"
#include "player/VideoSurface.h"
#include "support/TestHttpServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <mpv/client.h>
#include <mpv/render.h>
#include <mutex>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kWarmUpMs = 1500;
constexpr int kMeasureMs = 8000;

QString streamUrl;
int framesPerSecond = 30;

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The application, timing the UI thread's handling of events (outermost
// deliveries only): the time it cannot answer the user.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        QElapsedTimer timer;
        timer.start();
        const bool handled = QApplication::notify(receiver, event);
        m_busyNs += timer.nsecsElapsed();
        --m_depth;
        return handled;
    }
    double busySeconds() const { return double(m_busyNs) / 1e9; }

private:
    int m_depth = 0;
    qint64 m_busyNs = 0;
};

TimedApplication* timedApp = nullptr;

void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void report(benchmark::State& state, double rendered, double painted, double frames, double cpu, double busy)
{
    state.counters["rendered"] = rendered;
    state.counters["painted"] = painted;
    state.counters["frames"] = frames;
    state.counters["rendered_pct"] = frames > 0 ? 100.0 * rendered / frames : 0;
    if (painted >= 0)
        state.counters["painted_pct"] = frames > 0 ? 100.0 * painted / frames : 0;
    state.counters["cpu_s"] = cpu;
    if (busy >= 0)
        state.counters["ui_busy_pct"] = 100.0 * busy;
}

void playerDisplay(benchmark::State& state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        QWidget window;
        window.resize(1024, 768);
        auto* view = new QWidget(&window);
        view->setGeometry(QRect(QPoint(0, 0), size));
        window.show();
        MpvEngine* engine = nullptr;
        PlayerOptions options;
        options.engineFactory = [&engine] {
            auto made = std::make_unique<MpvEngine>(MpvEngine::Options{QStringLiteral("null")});
            engine = made.get();
            return std::unique_ptr<MediaEngine>(std::move(made));
        };
        ReAVPlayer player(view, options);
        player.setPlayUrl(streamUrl);
        player.play();
        auto* surface = view->findChild<VideoSurface*>();
        if (!engine || !surface) {
            state.SkipWithError("no engine or surface");
            return;
        }
        runEventLoop(kWarmUpMs);

        const double startTime = player.currentTime();
        const int startRendered = engine->renderedFrames();
        const int startPainted = surface->paintedFrames();
        const double startCpu = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        const double startBusy = timedApp->busySeconds();
        runEventLoop(kMeasureMs);
        const double busy = timedApp->busySeconds() - startBusy;
        const double seconds = wall.nsecsElapsed() / 1e9;
        const double cpu = processCpuSeconds() - startCpu;
        const double frames = std::round((player.currentTime() - startTime) * framesPerSecond);
        const int rendered = engine->renderedFrames() - startRendered;
        const int painted = surface->paintedFrames() - startPainted;
        player.close();
        state.SetIterationTime(seconds);
        report(state, rendered, painted, frames, cpu, busy / seconds);
    }
}

struct BareWakeup {
    std::mutex mutex;
    std::condition_variable changed;
    bool pending = false;
    static void notify(void* context)
    {
        auto* self = static_cast<BareWakeup*>(context);
        std::lock_guard lock(self->mutex);
        self->pending = true;
        self->changed.notify_one();
    }
};

void bareLibmpv(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const QByteArray url = streamUrl.toUtf8();
    const size_t stride = size_t(width) * 4;
    std::vector<quint32> pixels(size_t(width) * height);
    for (auto _ : state) {
        std::setlocale(LC_NUMERIC, "C");
        mpv_handle* mpv = mpv_create();
        for (const auto& [name, value] : MpvEngine::engineOptions(QStringLiteral("null")))
            mpv_set_option_string(mpv, name.constData(), value.constData());
        mpv_initialize(mpv);
        mpv_render_param create[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context* render = nullptr;
        mpv_render_context_create(&render, mpv, create);
        BareWakeup wakeup;
        mpv_render_context_set_update_callback(render, &BareWakeup::notify, &wakeup);
        const char* load[] = {"loadfile", url.constData(), nullptr};
        mpv_command(mpv, load);
        mpv_set_property_string(mpv, "pause", "no");

        int rendered = 0;
        auto poll = [&](qint64 untilMs, const QElapsedTimer& clock) {
            while (clock.elapsed() < untilMs) {
                {
                    std::unique_lock lock(wakeup.mutex);
                    wakeup.changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return wakeup.pending; });
                    wakeup.pending = false;
                }
                while (mpv_wait_event(mpv, 0)->event_id != MPV_EVENT_NONE) {
                }
                if (mpv_render_context_update(render) & MPV_RENDER_UPDATE_FRAME) {
                    int size[2] = {width, height};
                    size_t lineBytes = stride;
                    char format[] = "bgra"; // as the player asks for
                    mpv_render_param params[] = {
                        {MPV_RENDER_PARAM_SW_SIZE, size},
                        {MPV_RENDER_PARAM_SW_FORMAT, format},
                        {MPV_RENDER_PARAM_SW_STRIDE, &lineBytes},
                        {MPV_RENDER_PARAM_SW_POINTER, pixels.data()},
                        {MPV_RENDER_PARAM_INVALID, nullptr},
                    };
                    if (mpv_render_context_render(render, params) >= 0)
                        ++rendered;
                }
            }
        };
        auto position = [&] {
            double t = 0;
            mpv_get_property(mpv, "time-pos", MPV_FORMAT_DOUBLE, &t);
            return t;
        };

        QElapsedTimer clock;
        clock.start();
        poll(kWarmUpMs, clock);
        const double startTime = position();
        const int startRendered = rendered;
        const double startCpu = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        poll(kWarmUpMs + kMeasureMs, clock);
        const double seconds = wall.nsecsElapsed() / 1e9;
        const double cpu = processCpuSeconds() - startCpu;
        const double frames = std::round((position() - startTime) * framesPerSecond);

        mpv_render_context_set_update_callback(render, nullptr, nullptr);
        mpv_render_context_free(render);
        mpv_terminate_destroy(mpv);
        state.SetIterationTime(seconds);
        report(state, rendered - startRendered, -1, frames, cpu, -1);
    }
}

} // namespace

BENCHMARK(bareLibmpv)->Args({635, 385})->Args({1024, 768})->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(playerDisplay)->Args({635, 385})->Args({1024, 768})->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv)
{
    TestEnvironment environment;
    TimedApplication app(argc, argv);
    QCoreApplication::setApplicationName("vexo-hd-bench");
    timedApp = &app;

    const TestStreams::Kind kind = TestStreams::fullHd();
    const QString segments = TestStreams::segmentsDir(QCoreApplication::applicationDirPath() + "/../test-streams", kind);
    if (segments.isEmpty()) {
        fprintf(stderr, "ffmpeg could not make the test stream\n");
        return 1;
    }
    TestHttpServer http;
    http.serveDirectory("/media", segments);
    TestHttpServer::Response playlist;
    playlist.contentType = "application/vnd.apple.mpegurl";
    playlist.body = TestStreams::playlist("/media/", 0, kind.segmentCount, true, kind.segmentSeconds);
    http.route("/vod/index.m3u8", playlist);
    if (!http.listen()) {
        fprintf(stderr, "no loopback server\n");
        return 1;
    }
    streamUrl = http.baseUrl() + "/vod/index.m3u8";
    framesPerSecond = kind.framesPerSecond;

    return runBenchmarks(argc, argv);
}
