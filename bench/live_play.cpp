// The live screen's play flow against vexo-demo-cms (a process of its own) on
// loopback.
//
// liveTapToFirstFrame: from a tap on a channel tile to the first picture of
// that channel painted in the player (guide, video information and play URL
// requests included), alternating between two channels of the first grid.
// bareLibmpvFirstFrame: bare libmpv, made for each round, rendering its first
// frame of the same stream URLs into memory, in the same run, while the
// client's player stands paused on another tab.
// liveChannelChanges: 100 channel changes in a row, each up to its first
// picture; the process's resident memory after the first and after the last,
// as it stands and after malloc_trim (the memory still in use).
#include "BenchMain.h"
#include "LiveBench.h"
#include "PlayerBench.h"

#include <benchmark/benchmark.h>

namespace {

LiveBench* bench = nullptr;

void liveTapToFirstFrame(benchmark::State& state)
{
    int item = 1;
    for (auto _ : state) {
        const auto ms = bench->tapChannel(item);
        if (!ms) {
            state.SkipWithError("no first picture within 20 s");
            return;
        }
        state.SetIterationTime(*ms / 1000);
        item = item == 1 ? 2 : 1;
    }
}

void bareLibmpvFirstFrame(benchmark::State& state)
{
    const QString urls[] = {bench->streamUrl(1), bench->streamUrl(2)};
    // The client's player pauses on another tab, so that it takes no CPU from bare libmpv.
    bench->tabs()->tabTapped(0);
    settle(500);
    int which = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        bool drawn = false;
        {
            BareLibmpv bare(urls[which]);
            while (!drawn && clock.elapsed() < 20000)
                drawn = bare.renderNext(635, 385);
            state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        }
        if (!drawn) {
            state.SkipWithError("no frame within 20 s");
            return;
        }
        which = 1 - which;
    }
    bench->tabs()->tabTapped(1);
    const int before = bench->frames();
    waitUntil([before] { return bench->frames() > before; }, 20000);
}

void liveChannelChanges(benchmark::State& state)
{
    for (auto _ : state) {
        if (!bench->tapChannel(1)) {
            state.SkipWithError("no first picture");
            return;
        }
        const qint64 afterFirst = LiveBench::residentKiB();
        const qint64 inUseAfterFirst = LiveBench::residentInUseKiB();
        for (int i = 1; i < 100; ++i) {
            if (!bench->tapChannel(i % 2 == 0 ? 1 : 2)) {
                state.SkipWithError("no first picture");
                return;
            }
        }
        const qint64 afterLast = LiveBench::residentKiB();
        const qint64 inUseAfterLast = LiveBench::residentInUseKiB();
        state.counters["rss_after_first_MiB"] = afterFirst / 1024.0;
        state.counters["rss_after_100_MiB"] = afterLast / 1024.0;
        state.counters["growth_MiB"] = (afterLast - afterFirst) / 1024.0;
        state.counters["trimmed_growth_MiB"] = (inUseAfterLast - inUseAfterFirst) / 1024.0;
    }
}

} // namespace

BENCHMARK(bareLibmpvFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(liveTapToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(liveChannelChanges)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv)
{
    BenchApplication application(argc, argv);
    LiveBench live;
    if (!live.start())
        return 1;
    bench = &live;
    return runBenchmarks(argc, argv);
}
