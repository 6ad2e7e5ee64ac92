// The picture path while a 1080p stream of 30 frames/s plays from loopback:
// pictures rendered, pictures painted, frames the stream has in the measured
// span, CPU seconds of the process and the UI thread's busy share. Once
// through the player at each size, and beside it bare libmpv with the same
// options rendering the same stream into memory at the same size and pixel
// format, polled; and, where there is a display (QT_QPA_PLATFORM=xcb under
// Xvfb), libmpv's own X11 output (vo=x11) in a window of that size: a player
// showing the stream by itself, the baseline of the player on X11.
// Each run warms up for 1.5 s and measures the next 8 s.
//
//   QT_QPA_PLATFORM=xcb build/bench/bench_player_display
#include "BenchMain.h"
#include "PlayerBench.h"
#include "player/ReAVPlayer.h"
#include "player/VideoSurface.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cmath>
#include <functional>
#include <sys/resource.h>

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
    if (rendered >= 0) {
        state.counters["rendered"] = rendered;
        state.counters["rendered_pct"] = frames > 0 ? 100.0 * rendered / frames : 0;
    }
    if (painted >= 0)
        state.counters["painted"] = painted;
    state.counters["frames"] = frames;
    if (painted >= 0)
        state.counters["painted_pct"] = frames > 0 ? 100.0 * painted / frames : 0;
    state.counters["cpu_s"] = cpu;
    if (busy >= 0)
        state.counters["ui_busy_pct"] = 100.0 * busy;
}

// The measured window of a bare player: poll(untilMs) plays until that many ms
// after its start; the frames count from the position it plays at; atStart
// runs as the window opens.
struct Measured {
    double seconds = 0;
    double cpu = 0;
    double frames = 0;
};
Measured measureBare(const std::function<void(qint64)>& poll, const std::function<double()>& position,
                     const std::function<void()>& atStart = {})
{
    poll(kWarmUpMs);
    if (atStart)
        atStart();
    const double startTime = position();
    const double startCpu = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    poll(kWarmUpMs + kMeasureMs);
    Measured m;
    m.seconds = wall.nsecsElapsed() / 1e9;
    m.cpu = processCpuSeconds() - startCpu;
    m.frames = std::round((position() - startTime) * framesPerSecond);
    return m;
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

void bareLibmpv(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    for (auto _ : state) {
        BareLibmpv bare(streamUrl);
        int rendered = 0;
        QElapsedTimer clock;
        clock.start();
        auto poll = [&](qint64 untilMs) {
            while (clock.elapsed() < untilMs)
                rendered += bare.renderNext(width, height) ? 1 : 0;
        };
        int startRendered = 0;
        const Measured m = measureBare(poll, [&] { return bare.position(); }, [&] { startRendered = rendered; });
        state.SetIterationTime(m.seconds);
        report(state, rendered - startRendered, -1, m.frames, m.cpu, -1);
    }
}

// libmpv with the engine's options but its own X11 output in a window of the
// given size, on the display the player uses.
void mpvX11Output(benchmark::State& state)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs QT_QPA_PLATFORM=xcb and a display");
        return;
    }
    const QByteArray geometry = QByteArray::number(state.range(0)) + 'x' + QByteArray::number(state.range(1)) + "+0+0";
    for (auto _ : state) {
        mpv_handle* mpv = mpv_create();
        for (const auto& [name, value] : MpvEngine::engineOptions(QStringLiteral("null")))
            mpv_set_option_string(mpv, name.constData(), value.constData());
        mpv_set_option_string(mpv, "vo", "x11");
        mpv_set_option_string(mpv, "geometry", geometry.constData());
        mpv_set_option_string(mpv, "border", "no");
        mpv_initialize(mpv);
        const QByteArray path = streamUrl.toUtf8();
        const char* load[] = {"loadfile", path.constData(), nullptr};
        mpv_command(mpv, load);
        mpv_set_property_string(mpv, "pause", "no");
        auto position = [mpv] {
            double t = 0;
            mpv_get_property(mpv, "time-pos", MPV_FORMAT_DOUBLE, &t);
            return t;
        };
        QElapsedTimer clock;
        clock.start();
        auto poll = [&](qint64 untilMs) {
            while (clock.elapsed() < untilMs)
                mpv_wait_event(mpv, 0.05);
        };
        const Measured m = measureBare(poll, position);
        mpv_terminate_destroy(mpv);
        state.SetIterationTime(m.seconds);
        report(state, -1, -1, m.frames, m.cpu, -1);
    }
}

} // namespace

BENCHMARK(mpvX11Output)->Args({635, 385})->Args({1024, 768})->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(bareLibmpv)->Args({635, 385})->Args({1024, 768})->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(playerDisplay)->Args({635, 385})->Args({1024, 768})->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv)
{
    limitMallocArenas();
    TestEnvironment environment;
    TimedApplication app(argc, argv);
    QCoreApplication::setApplicationName("vexo-hd-bench");
    timedApp = &app;

    const TestStreams::Kind kind = TestStreams::fullHd();
    TestHttpServer http;
    streamUrl = serveTestStream(http, kind, kind.segmentCount);
    if (streamUrl.isEmpty())
        return 1;
    framesPerSecond = kind.framesPerSecond;

    return runBenchmarks(argc, argv);
}
