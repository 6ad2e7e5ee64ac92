// The live screen's play flow against vexo-demo-cms (a process of its own) on
// loopback.
//
// tapAgainstKeptCore: rounds that take turns: a tap on a channel tile, timed
// to the first picture of that channel painted in the player (guide, video
// information and play URL requests included), alternating between two
// channels of the first grid; then bare libmpv rendering its first frame of
// the same channel's stream into memory on one core kept for the whole run
// (loadfile, as the client's player and a playlist user have it), while the
// client's player stands paused on another tab; then, for the record, bare
// libmpv on a core made for that round alone. Every round is printed; the
// figure is the median of the rounds' ratios (tap against kept core), with
// their range.
// liveChannelChanges: 100 channel changes in a row, each up to its first
// picture; the process's resident memory after the first and after the last,
// as it stands and after malloc_trim (the memory still in use).
#include "BenchMain.h"
#include "LiveBench.h"
#include "PlayerBench.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

LiveBench* bench = nullptr;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    if (v.empty())
        return 0;
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Milliseconds to the first frame of what bare shows next; nothing after 20 s.
std::optional<double> firstFrame(BareLibmpv& bare, const QElapsedTimer& clock)
{
    while (clock.elapsed() < 20000)
        if (bare.renderNext(635, 385) && bare.fileLoaded())
            return clock.nsecsElapsed() / 1e6;
    return std::nullopt;
}

void tapAgainstKeptCore(benchmark::State& state)
{
    const QString urls[] = {{}, bench->streamUrl(1), bench->streamUrl(2)};
    // The kept core, warmed up on the first channel as the client's is by its first one.
    BareLibmpv kept(urls[2]);
    {
        QElapsedTimer clock;
        clock.start();
        if (!firstFrame(kept, clock)) {
            state.SkipWithError("bare libmpv rendered no frame within 20 s");
            return;
        }
        kept.pause();
    }
    std::vector<double> taps, keptMs, freshMs, ratios;
    int item = 1;
    for (auto _ : state) {
        // The live tab again: its player goes on, and a tap changes the channel.
        bench->tabs()->tabTapped(1);
        const int before = bench->frames();
        waitUntil([before] { return bench->frames() > before; }, 20000);
        const auto tap = bench->tapChannel(item);
        if (!tap) {
            state.SkipWithError("no first picture within 20 s");
            return;
        }
        // The client's player pauses on another tab, so that it takes no CPU from bare libmpv.
        bench->tabs()->tabTapped(0);
        settle(200);
        QElapsedTimer clock;
        clock.start();
        kept.load(urls[item]);
        const auto onKept = firstFrame(kept, clock);
        kept.pause();
        std::optional<double> onFresh;
        {
            clock.start();
            BareLibmpv fresh(urls[item]);
            onFresh = firstFrame(fresh, clock);
        }
        if (!onKept || !onFresh) {
            state.SkipWithError("bare libmpv rendered no frame within 20 s");
            return;
        }
        state.SetIterationTime(*tap / 1000);
        taps.push_back(*tap);
        keptMs.push_back(*onKept);
        freshMs.push_back(*onFresh);
        ratios.push_back(*tap / *onKept);
        std::printf("round %zu: tap %.1f ms, kept core %.1f ms, new core %.1f ms, ratio %.2f\n", taps.size(), *tap,
                    *onKept, *onFresh, ratios.back());
        std::fflush(stdout);
        item = item == 1 ? 2 : 1;
    }
    state.counters["tap_median_ms"] = median(taps);
    state.counters["kept_core_median_ms"] = median(keptMs);
    state.counters["new_core_median_ms"] = median(freshMs);
    state.counters["ratio_median"] = median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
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

BENCHMARK(tapAgainstKeptCore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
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
