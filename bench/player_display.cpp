// The picture path while a 1080p stream of 30 frames/s plays from loopback:
// pictures rendered, pictures painted, frames the stream has in the measured
// span, CPU seconds of the process and the UI thread's busy share. Once
// through the player at each size, and beside it bare libmpv with the same
// options rendering the same stream into memory at the same size and pixel
// format, polled; and, where there is a display (QT_QPA_PLATFORM=xcb under
// Xvfb), libmpv's own X11 output (vo=x11) in a window of that size: a player
// showing the stream by itself, the baseline of the player on X11. On X11 the
// X server's CPU in the same span is counted apart (x_cpu_s).
// Each run warms up for 1.5 s and measures the next 8 s.
// The second row is the whole client: the vexo-hd program against a demo CMS
// of this process serving the same stream as its live channels, its live
// screen in full screen (the bars faded), against libmpv's own X11 output as
// a process in a window of the whole screen on the same stream, measured
// before the client and again after it (the mean of the two); the CPU of
// each process and that of the X server during each (and of the client's UI
// thread, of its picture threads against libmpv's video output thread), the
// CPU of the client's UI thread and of the X server in the first 4 s of its
// start-up advertisement, and the pictures the client painted meanwhile.
//
//   QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" build/bench/bench_player_display
#include "BenchMain.h"
#ifdef VEXO_BENCH_WHOLE_CLIENT
#include "ClientOnX11.h"
#endif
#include "PlayerBench.h"
#include "player/ReAVPlayer.h"
#include "player/VideoSurface.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <sys/resource.h>

namespace {

constexpr int kWarmUpMs = 1500;
constexpr int kMeasureMs = 8000;

QString streamUrl;
QString streamSegments; // the stream's folder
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
    double xCpu = -1; // the X server's; -1 where there is none
};

// The X server's CPU seconds so far; -1 where there is none (offscreen).
double xServerCpu()
{
    const qint64 pid = QGuiApplication::platformName() == QLatin1String("xcb") ? xServerPid() : 0;
    return pid ? cpuSeconds(pid) : -1;
}
Measured measureBare(const std::function<void(qint64)>& poll, const std::function<double()>& position,
                     const std::function<void()>& atStart = {})
{
    poll(kWarmUpMs);
    if (atStart)
        atStart();
    const double startTime = position();
    const double startCpu = processCpuSeconds();
    const double startX = xServerCpu();
    QElapsedTimer wall;
    wall.start();
    poll(kWarmUpMs + kMeasureMs);
    Measured m;
    m.seconds = wall.nsecsElapsed() / 1e9;
    m.cpu = processCpuSeconds() - startCpu;
    if (startX >= 0)
        m.xCpu = xServerCpu() - startX;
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
        const double startX = xServerCpu();
        QElapsedTimer wall;
        wall.start();
        const double startBusy = timedApp->busySeconds();
        runEventLoop(kMeasureMs);
        const double busy = timedApp->busySeconds() - startBusy;
        if (startX >= 0)
            state.counters["x_cpu_s"] = xServerCpu() - startX;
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
        if (m.xCpu >= 0)
            state.counters["x_cpu_s"] = m.xCpu;
    }
}

#ifdef VEXO_BENCH_WHOLE_CLIENT
// libmpv's own X11 output in a window of the whole screen, until it is ended:
// the other side of the whole client's row, as a process of its own.
int runX11Player(const char* url)
{
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* mpv = mpv_create();
    for (const auto& [name, value] : MpvEngine::engineOptions(QStringLiteral("null")))
        mpv_set_option_string(mpv, name.constData(), value.constData());
    mpv_set_option_string(mpv, "vo", "x11");
    mpv_set_option_string(mpv, "geometry", "1024x768+0+0");
    mpv_set_option_string(mpv, "border", "no");
    mpv_initialize(mpv);
    const char* load[] = {"loadfile", url, nullptr};
    mpv_command(mpv, load);
    mpv_set_property_string(mpv, "pause", "no");
    for (;;) {
        const mpv_event* event = mpv_wait_event(mpv, 1.0);
        if (event->event_id == MPV_EVENT_SHUTDOWN || event->event_id == MPV_EVENT_END_FILE)
            break;
        double t = 0;
        if (mpv_get_property(mpv, "time-pos", MPV_FORMAT_DOUBLE, &t) >= 0) {
            std::printf("position %.3f\n", t);
            std::fflush(stdout);
        }
    }
    mpv_terminate_destroy(mpv);
    return 0;
}

// The whole client in full screen against libmpv's own X11 output, X server included.
void wholeClient(benchmark::State& state)
{
    using namespace clientx11;
    const qint64 xServer = xServerPid();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !xServer) {
        state.SkipWithError("needs QT_QPA_PLATFORM=xcb and an Xvfb display");
        return;
    }
    QTemporaryDir scratch;
    const QString pool = QDir(scratch.path()).filePath(QStringLiteral("pool"));
    if (!makePool(streamSegments, pool)) {
        state.SkipWithError("no stream pool");
        return;
    }
    democms::CmsOptions options;
    options.port = 0;
    options.streamsDir = pool;
    options.makeMissingStreams = false;
    democms::DemoCms cms(options);
    if (!cms.start() || !cms.streams().isReady()) {
        state.SkipWithError("the demo CMS does not start");
        return;
    }
    // Any live channel plays the same stream.
    QString channelUrl;
    for (const democms::Channel& channel : cms.dataSet().channels())
        if (channelUrl.isEmpty() && !channel.isRadio() && !channel.qualities.isEmpty())
            channelUrl = QStringLiteral("%1/hls/live/%2/%3/index.m3u8").arg(cms.baseUrl(), channel.videoId, channel.qualities.first());
    // libmpv's own X11 output on that stream: its CPU, its video output thread's, the X server's, its frames.
    struct Side {
        double cpu = 0, vo = 0, x = 0, frames = 0;
    };
    const auto measureMpv = [&]() -> Side {
        QProcess mpv;
        QByteArray out;
        QObject::connect(&mpv, &QProcess::readyReadStandardOutput, [&] { out += mpv.readAllStandardOutput(); });
        mpv.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--x11-player"), channelUrl});
        const auto position = [&]() -> double {
            const qsizetype at = out.lastIndexOf("position ");
            return at < 0 ? -1 : out.mid(at + 9, out.indexOf('\n', at) - at - 9).toDouble();
        };
        Side side;
        if (waitFor([&] { return position() > 0; }, 10000)) {
            runFor(kWarmUpMs);
            const double start = position();
            const double cpu0 = cpuSeconds(mpv.processId());
            const auto threads0 = threadSeconds(mpv.processId());
            const double x0 = cpuSeconds(xServer);
            runFor(kMeasureMs);
            side.cpu = cpuSeconds(mpv.processId()) - cpu0;
            side.vo = threadSeconds(mpv.processId()).value(QStringLiteral("mpv/vo")) - threads0.value(QStringLiteral("mpv/vo"));
            side.x = cpuSeconds(xServer) - x0;
            side.frames = std::round((position() - start) * framesPerSecond);
        }
        mpv.terminate();
        mpv.waitForFinished(3000);
        return side;
    };
    Pointer pointer;
    const QString host = QStringLiteral("127.0.0.1:%1").arg(cms.port());
    for (auto _ : state) {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("VEXO_TEST_PROBE"), QStringLiteral("1"));
        setClientSurroundings(env, home.path(), host);

        const Side before = measureMpv();

        // The start-up advertisement's first 4 s: the UI thread (the process's first) and the X server.
        std::optional<Client> running;
        Client& client = running.emplace();
        const double xAtStart = cpuSeconds(xServer);
        if (!client.start(QStringLiteral(VEXO_BUILD_DIR "/src/vexo-hd"), env)) {
            state.SkipWithError("vexo-hd does not start");
            return;
        }
        runFor(4000);
        const double adUi = cpuSeconds(client.pid(), client.pid());
        const double adX = cpuSeconds(xServer) - xAtStart;
        const bool pictureInPlace = client.pictureInPlace();
        const int adPainted = paintedFrames(client.shown());

        // Full screen once the advertisement has gone, then the bars fade.
        const bool gone = waitFor([&] {
            const QList<Shown> list = client.shown();
            return !list.isEmpty() && !find(list, [](const Shown& s) { return s.objectName == QLatin1String("startupAd"); });
        }, 15000);
        const auto overlayFills = [](const QList<Shown>& list) {
            return find(list, [](const Shown& s) {
                return s.objectName == QLatin1String("playerControlView") && s.rect == QRect(0, 0, 1024, 768);
            }) != nullptr;
        };
        bool full = false;
        for (int attempt = 0; gone && !full && attempt < 5; ++attempt) {
            QList<Shown> list = client.shown();
            if (!fullScreenButton(list)) {
                pointer.tap(QPoint(250, 260)); // the picture: the bars show
                waitFor([&] { return fullScreenButton(list = client.shown()).has_value(); }, 2000);
            }
            if (const auto button = fullScreenButton(list)) {
                pointer.tap(*button);
                full = waitFor([&] { return overlayFills(client.shown()); }, 3000);
            }
        }
        const bool barsGone = full && waitFor([&] {
            return !find(client.shown(), [](const Shown& s) { return s.className == QLatin1String("PlayerBottomBar"); });
        }, 10000);
        if (!barsGone) {
            state.SkipWithError("the client did not reach full screen with its bars faded");
            return;
        }
        runFor(kWarmUpMs);
        const int painted0 = paintedFrames(client.shown());
        const double client0 = cpuSeconds(client.pid());
        const auto clientThreads0 = threadSeconds(client.pid());
        const double ui0 = cpuSeconds(client.pid(), client.pid());
        const double x0 = cpuSeconds(xServer);
        runFor(kMeasureMs);
        const double clientCpu = cpuSeconds(client.pid()) - client0;
        const double clientUi = cpuSeconds(client.pid(), client.pid()) - ui0;
        const auto clientThreads = threadSeconds(client.pid());
        // What draws the pictures: the render thread and libmpv's video output thread.
        auto spent = [](const QMap<QString, double>& before, const QMap<QString, double>& after, const char* name) {
            return after.value(QLatin1String(name)) - before.value(QLatin1String(name));
        };
        const double clientRender = spent(clientThreads0, clientThreads, "vexo-render")
                                    + spent(clientThreads0, clientThreads, "mpv/vo");
        const double clientX = cpuSeconds(xServer) - x0;
        const int painted = paintedFrames(client.shown()) - painted0;
        running.reset();

        const Side after = measureMpv();
        const double mpvCpu = (before.cpu + after.cpu) / 2;
        const double mpvX = (before.x + after.x) / 2;
        const double mpvVo = (before.vo + after.vo) / 2;
        const double mpvFrames = std::min(before.frames, after.frames);

        state.SetIterationTime(double(kMeasureMs) / 1000);
        state.counters["ad_ui_cpu_s"] = adUi;
        state.counters["ad_x_cpu_s"] = adX;
        state.counters["ad_painted"] = adPainted;
        state.counters["ad_picture_in_place"] = pictureInPlace ? 1 : 0;
        state.counters["painted"] = painted;
        state.counters["mpv_frames"] = mpvFrames;
        state.counters["cpu_s"] = clientCpu;
        state.counters["x_cpu_s"] = clientX;
        state.counters["ui_cpu_s"] = clientUi;
        state.counters["render_cpu_s"] = clientRender;
        state.counters["mpv_vo_cpu_s"] = mpvVo;
        state.counters["mpv_cpu_s"] = mpvCpu;
        state.counters["mpv_x_cpu_s"] = mpvX;
        state.counters["ratio"] = mpvCpu > 0 ? clientCpu / mpvCpu : 0;
        state.counters["ratio_with_x"] = mpvCpu + mpvX > 0 ? (clientCpu + clientX) / (mpvCpu + mpvX) : 0;
    }
}

#endif

} // namespace

BENCHMARK(mpvX11Output)->Args({635, 385})->Args({1024, 768})->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(bareLibmpv)->Args({635, 385})->Args({1024, 768})->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(playerDisplay)->Args({635, 385})->Args({1024, 768})->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
#ifdef VEXO_BENCH_WHOLE_CLIENT
BENCHMARK(wholeClient)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
#endif

int main(int argc, char** argv)
{
#ifdef VEXO_BENCH_WHOLE_CLIENT
    if (argc == 3 && std::strcmp(argv[1], "--x11-player") == 0)
        return runX11Player(argv[2]);
#endif
    limitMallocArenas();
    TestEnvironment environment;
    TimedApplication app(argc, argv);
    QCoreApplication::setApplicationName("vexo-hd-bench");
    timedApp = &app;

    const TestStreams::Kind kind = TestStreams::fullHd();
    TestHttpServer http;
    streamUrl = serveTestStream(http, kind, kind.segmentCount);
    streamSegments = TestStreams::segmentsDir(QCoreApplication::applicationDirPath() + "/../test-streams", kind);
    if (streamUrl.isEmpty())
        return 1;
    framesPerSecond = kind.framesPerSecond;

    return runBenchmarks(argc, argv);
}
