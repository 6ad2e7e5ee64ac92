// A long run of the client's tabs in one process, with the real player and
// libmpv, against vexo-demo-cms (a process of its own) on loopback: in ten
// rounds, 500 channel changes (each tapped on its tile and waited for up to
// its first picture), 100 tab switches (away from the live tab and back, up to
// its next picture) and 50 openings of each of the player overlay's panels.
// Prints the process's resident memory after each round (as it stands, and
// after malloc_trim: the memory still in use), its open file descriptors and
// widgets before and after, and the libmpv handles alive.
//
// With "programmes", past programmes of an hour instead, one after the other
// in the live tab's player: each plays until libmpv has read ahead as far as
// it may (resident memory no longer growing), is sought forward and back
// within what was read (timed to the next picture painted there), and
// resident memory is printed after each.
//
//   build/bench/bench_app_longrun [rounds]
//   build/bench/bench_app_longrun programmes [count]
#include "BenchMain.h"
#include "LiveBench.h"
#include "home/DiscoverViewController.h"
#include "home/WebViewModule.h"
#include "player/BasePlayer.h"
#include "player/PlayerControlView.h"
#include "support/WebViewLinks.h"

#include <QApplication>
#include <QDate>
#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdio>

namespace {

constexpr int ChangesPerRound = 50;
constexpr int SwitchesPerRound = 10; // five away and five back
constexpr int OpeningsPerRound = 5;

const std::pair<PlayerPanel, const char*> Panels[] = {
    {PlayerPanel::Programmes, "programme list"},
    {PlayerPanel::Channels, "channels"},
    {PlayerPanel::Definition, "quality"},
    {PlayerPanel::Devices, "set-top boxes"},
};

struct Counts {
    int changes = 0;
    int switches = 0;
    int openings[std::size(Panels)] = {};
    int maxHandles = 0;
};

int panelSettleMs() { return int(PlayerControlView::PanelDuration * 1000) + 50; }

// Objects handed to deleteLater() go now, as the program's event loop would
// take them; this program waits in nested processEvents() calls only.
void deleteLaterObjects() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

int widgets()
{
    deleteLaterObjects();
    return int(QApplication::allWidgets().size());
}

bool oneRound(LiveBench& bench, int round, Counts& counts)
{
    // Channel changes over the first eight tiles after the first.
    for (int i = 0; i < ChangesPerRound; ++i) {
        const int item = 1 + (round * ChangesPerRound + i) % 8;
        if (!bench.tapChannel(item)) {
            std::fprintf(stderr, "channel change %d (tile %d): no first picture\n", counts.changes + 1, item);
            return false;
        }
        ++counts.changes;
        deleteLaterObjects();
        counts.maxHandles = std::max(counts.maxHandles, MpvEngine::handlesAlive());
    }
    // Tab switches: to another tab and back to the live tab, which plays again.
    for (int i = 0; i < SwitchesPerRound / 2; ++i) {
        const int other[] = {0, 2, 3};
        bench.tabs()->tabTapped(other[(round * SwitchesPerRound / 2 + i) % 3]);
        settle(200);
        const int before = bench.frames();
        bench.tabs()->tabTapped(1);
        if (!waitUntil([&] { return bench.frames() > before; }, 20000)) {
            std::fprintf(stderr, "tab switch %d: the live tab did not play again\n", counts.switches + 2);
            return false;
        }
        counts.switches += 2;
        deleteLaterObjects();
        counts.maxHandles = std::max(counts.maxHandles, MpvEngine::handlesAlive());
    }
    // Each panel of the player's overlay opened and closed.
    PlayerControlView* overlay = bench.live()->playerControlView();
    for (size_t p = 0; p < std::size(Panels); ++p) {
        if (!overlay->panelButton(Panels[p].first))
            continue;
        for (int i = 0; i < OpeningsPerRound; ++i) {
            overlay->pressPanelButton(Panels[p].first);
            settle(panelSettleMs());
            if (!overlay->isPanelOpen(Panels[p].first)) {
                std::fprintf(stderr, "the %s panel did not open\n", Panels[p].second);
                return false;
            }
            overlay->pressPanelButton(Panels[p].first);
            settle(panelSettleMs());
            deleteLaterObjects();
            ++counts.openings[p];
        }
    }
    return true;
}

// Milliseconds from a seek to target seconds to the first picture painted
// there; nothing when none came in 20 s.
std::optional<double> timedSeek(LiveBench& bench, double target)
{
    BasePlayer* player = bench.live()->player();
    QPointer<VideoSurface> surface = bench.surface();
    std::optional<double> painted;
    QElapsedTimer clock;
    const QMetaObject::Connection connection = QObject::connect(surface, &VideoSurface::framePainted, surface, [&] {
        if (!painted && std::abs(player->currentTime() - target) < 2)
            painted = clock.nsecsElapsed() / 1e6;
    });
    clock.start();
    player->seekToTime(target);
    waitUntil([&] { return painted.has_value(); }, 20000);
    QObject::disconnect(connection);
    return painted;
}

// Plays `count` past programmes of an hour in a row; see the top.
int programmes(LiveBench& bench, int count)
{
    const qint64 start = LiveBench::residentKiB();
    std::printf("programmes: %.1f MiB resident before the first\n", start / 1024.0);
    BasePlayer* player = bench.live()->player();
    const QString day = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyyMMdd"));
    std::vector<double> seeks;
    for (int i = 0; i < count; ++i) {
        // Another channel and hour each time, as a user's look-back would.
        const QString live = bench.streamUrl(1 + i % 8);
        const QString channelPart = live.section('/', -3, -2); // video id and quality
        const QString url = QStringLiteral("%1/hls/vod/%2/%3/%4/3600/index.m3u8")
                                .arg(bench.baseUrl(), channelPart, day,
                                     QStringLiteral("%1").arg(8 + i % 12, 2, 10, QChar('0')) + "0000");
        const int before = bench.frames();
        player->setPlayUrl(url);
        player->play();
        if (!waitUntil([&] { return bench.frames() > before + 5 && player->duration() > 0; }, 20000)) {
            std::fprintf(stderr, "programme %d did not play\n", i + 1);
            return 1;
        }
        // Reads ahead until resident memory stands still for two seconds (at most 30 s).
        QElapsedTimer filling;
        filling.start();
        qint64 last = LiveBench::residentKiB();
        int still = 0;
        while (still < 4 && filling.elapsed() < 30000) {
            settle(500);
            const qint64 now = LiveBench::residentKiB();
            still = now - last < 1024 ? still + 1 : 0;
            last = now;
        }
        const double at = player->currentTime();
        const auto forward = timedSeek(bench, at + 300);
        const auto back = timedSeek(bench, at + 5);
        if (!forward || !back) {
            std::fprintf(stderr, "programme %d: a seek brought no picture\n", i + 1);
            return 1;
        }
        seeks.push_back(*forward);
        seeks.push_back(*back);
        std::printf("programme %d: %.1f MiB resident after %.0f s of reading ahead; seeks %.0f ms ahead, %.0f ms "
                    "back\n",
                    i + 1, LiveBench::residentKiB() / 1024.0, filling.elapsed() / 1000.0, *forward, *back);
        std::fflush(stdout);
    }
    std::sort(seeks.begin(), seeks.end());
    const qint64 end = LiveBench::residentKiB();
    std::printf("after %d programmes: %.1f MiB resident (%.1f MiB after malloc_trim); %.1f MiB before the first "
                "(goal: under 450 MB); seeks within a programme: median %.0f ms, %.0f to %.0f ms\n",
                count, end / 1024.0, LiveBench::residentInUseKiB() / 1024.0, start / 1024.0,
                seeks[seeks.size() / 2], seeks.front(), seeks.back());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    BenchApplication application(argc, argv);
    // The program's web view module, from the client's build folder.
    WebViewModule webViews{QStringLiteral(VEXO_WEBENGINE_MODULE)};
    const bool programmeRun = argc > 1 && qstrcmp(argv[1], "programmes") == 0;
    const int rounds = argc > 1 && !programmeRun ? std::max(2, atoi(argv[1])) : 10;
    LiveBench bench;
    WebViewLinks links([&webViews] { return webViews.createWebView(); });
    if (!bench.start())
        return 1;
    if (programmeRun) {
        settle(1000);
        return programmes(bench, argc > 2 ? std::max(1, atoi(argv[2])) : 10);
    }
    settle(1000);
    std::printf("start: %.1f MiB resident, %d descriptors, %d widgets, %d libmpv handle(s)\n",
                LiveBench::residentKiB() / 1024.0, LiveBench::openDescriptors(), widgets(), MpvEngine::handlesAlive());
    // Every tab once, as the first round will: what their first visit opens stays.
    for (int tab : {0, 2, 3, 1}) {
        bench.tabs()->tabTapped(tab);
        settle(1500);
    }
    const int fdsBefore = LiveBench::openDescriptors();
    const int widgetsBefore = widgets();
    std::printf("after a first visit of every tab: %.1f MiB resident, %d descriptors, %d widgets\n",
                LiveBench::residentKiB() / 1024.0, fdsBefore, widgetsBefore);

    Counts counts;
    qint64 afterFirst = 0, inUseAfterFirst = 0;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < rounds; ++round) {
        if (!oneRound(bench, round, counts))
            return 1;
        const qint64 rss = LiveBench::residentKiB();
        const qint64 inUse = LiveBench::residentInUseKiB();
        if (round == 0) {
            afterFirst = rss;
            inUseAfterFirst = inUse;
        }
        std::printf("round %d: %.1f MiB resident, %.1f MiB after malloc_trim, %d descriptors, %d widgets, %d libmpv "
                    "handle(s)\n",
                    round + 1, rss / 1024.0, inUse / 1024.0, LiveBench::openDescriptors(), widgets(),
                    MpvEngine::handlesAlive());
        std::fflush(stdout);
    }
    settle(1000);
    const qint64 afterLast = LiveBench::residentKiB();
    const qint64 inUseAfterLast = LiveBench::residentInUseKiB();
    const int fdsAfter = LiveBench::openDescriptors();
    std::printf("%d channel changes, %d tab switches, panel openings:", counts.changes, counts.switches);
    for (size_t p = 0; p < std::size(Panels); ++p)
        std::printf(" %s %d%s", Panels[p].second, counts.openings[p], p + 1 < std::size(Panels) ? "," : "");
    std::printf(" (%.0f s)\n", clock.elapsed() / 1000.0);
    std::printf("resident memory: %.1f MiB after the first round, %.1f MiB after the last: growth %.1f MiB (goal: "
                "under 20)\n",
                afterFirst / 1024.0, afterLast / 1024.0, (afterLast - afterFirst) / 1024.0);
    std::printf("after malloc_trim: %.1f MiB after the first round, %.1f MiB after the last: growth %.1f MiB\n",
                inUseAfterFirst / 1024.0, inUseAfterLast / 1024.0, (inUseAfterLast - inUseAfterFirst) / 1024.0);
    std::printf("open descriptors: %d before, %d after (goal: no growth); widgets: %d before, %d after\n", fdsBefore,
                fdsAfter, widgetsBefore, widgets());
    std::printf("libmpv handles alive: %d at the end, at most %d during the run (goal: one)\n",
                MpvEngine::handlesAlive(), counts.maxHandles);
    return 0;
}
