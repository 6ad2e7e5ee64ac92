// Time from setPlayUrl to the first picture painted in the player's widget,
// beside bare libmpv (same options, same stream, same loopback server)
// rendering its first frame into memory. Both make their libmpv instance
// inside the timed span, as the player makes its engine at the first URL.
#include "BenchMain.h"
#include "PlayerBench.h"
#include "player/ReAVPlayer.h"
#include "player/VideoSurface.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace {

// Set once in main before any benchmark runs; both benchmarks read the same served stream.
QString streamUrl;

// Each iteration builds a fresh shown window and player, so the engine is made anew inside every
// timed span.
void playerFirstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        QWidget window;
        window.resize(660, 405);
        auto* view = new QWidget(&window);
        // The view is 635 by 385, the same size the bare run renders at, so both draw one picture
        // size.
        view->setGeometry(25, 10, 635, 385);
        window.show();
        PlayerOptions options;
        options.engineFactory = [] { return std::make_unique<MpvEngine>(MpvEngine::Options{QStringLiteral("null")}); };
        ReAVPlayer player(view, options);

        QEventLoop loop;
        QTimer limit;
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        // The loop ends at the first painted frame or after 10000 ms, whichever comes first.
        limit.start(10000);
        QElapsedTimer clock;
        clock.start();
        player.setPlayUrl(streamUrl);
        player.play();
        // The surface is looked up only after play; if the player made none, the run stops with an
        // error.
        auto* surface = view->findChild<VideoSurface*>();
        if (!surface) {
            state.SkipWithError("no video surface");
            return;
        }
        QObject::connect(surface, &VideoSurface::framePainted, &loop, &QEventLoop::quit);
        loop.exec();
        const double seconds = clock.nsecsElapsed() / 1e9;
        // A timeout also ends the loop, so the painted-frame count tells the two exits apart.
        if (surface->paintedFrames() == 0) {
            state.SkipWithError("no picture within 10 s");
            return;
        }
        // Only the span from setPlayUrl to the paint is reported; window setup and close fall
        // outside it.
        state.SetIterationTime(seconds);
        player.close();
    }
}

void bareLibmpvFirstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // The instance is built inside the span, then renderNext is polled until it reports a
        // frame or 10 s pass.
        BareLibmpv bare(streamUrl);
        bool drawn = false;
        while (!drawn && clock.elapsed() < 10000)
            drawn = bare.renderNext(635, 385);
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (!drawn) {
            state.SkipWithError("no frame within 10 s");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

} // namespace

// Manual time makes the reported figure the seconds passed to SetIterationTime, over 20 runs each.
BENCHMARK(bareLibmpvFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(playerFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    BenchApplication application(argc, argv);

    TestHttpServer http;
    streamUrl = serveTestStream(http, TestStreams::colourBars(), 6);
    // With no URL from the server, main exits with 1 before any benchmark runs.
    if (streamUrl.isEmpty())
        return 1;

    return runBenchmarks(argc, argv);
}
