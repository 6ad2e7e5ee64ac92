// A long run of the client's tabs in one process, with the real player and
// libmpv, against vexo-demo-cms (a process of its own) on loopback: in ten
// rounds, 500 channel changes (each tapped on its tile and waited for up to
// its first picture), 100 tab switches (away from the live tab and back, up to
// its next picture) and 50 openings of each of the player overlay's panels.
// Prints the process's resident memory after each round (as it stands, and
// after malloc_trim: the memory still in use), its open file descriptors and
// widgets before and after, and the libmpv handles alive.
//
//   build/bench/bench_app_longrun [rounds]
#include "BenchMain.h"
#include "LiveBench.h"
#include "home/DiscoverViewController.h"
#include "home/WebViewModule.h"
#include "player/PlayerControlView.h"
#include "support/WebViewLinks.h"

#include <QApplication>
#include <algorithm>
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

} // namespace

int main(int argc, char** argv)
{
    BenchApplication application(argc, argv);
    // The program's web view module, from the client's build folder.
    WebViewModule webViews{QStringLiteral(VEXO_WEBENGINE_MODULE)};
    const int rounds = argc > 1 ? std::max(2, atoi(argv[1])) : 10;
    LiveBench bench;
    WebViewLinks links([&webViews] { return webViews.createWebView(); });
    if (!bench.start())
        return 1;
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
