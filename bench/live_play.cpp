// The live screen's play flow against the demo CMS on loopback.
//
// liveTapToFirstFrame: from a tap on a channel tile to the first frame of that
// channel painted in the player (guide, video information and play URL
// requests included), alternating between two channels of the first grid.
// bareLibmpvFirstFrame: bare libmpv rendering its first frame of the same
// live stream URLs into memory, in the same run.
// liveChannelChanges: 100 channel changes in a row, each up to its first
// frame; the process's resident memory after the first and after the last.
#include "BenchMain.h"
#include "DemoCms.h"
#include "app/TabBarViewController.h"
#include "live/LiveViewController.h"
#include "net/PollingManager.h"
#include "platform/Settings.h"
#include "player/BasePlayer.h"
#include "player/MpvEngine.h"
#include "player/PlayerManager.h"
#include "player/VideoSurface.h"
#include "support/Wait.h"
#include "uikit/NavigationController.h"
#include "uikit/Window.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <clocale>
#include <condition_variable>
#include <mpv/client.h>
#include <mpv/render.h>
#include <mutex>
#include <vector>

namespace {

std::unique_ptr<democms::DemoCms> cms;
std::unique_ptr<Window> window;
QPointer<TabBarViewController> tabs;

LiveViewController* live()
{
    auto* nav = tabs ? qobject_cast<NavigationController*>(tabs->viewControllers().value(1)) : nullptr;
    return nav ? qobject_cast<LiveViewController*>(nav->viewControllers().value(0)) : nullptr;
}

VideoSurface* surface()
{
    return live() && live()->playerView() ? live()->playerView()->findChild<VideoSurface*>() : nullptr;
}

int frames()
{
    return surface() ? surface()->paintedFrames() : 0;
}

// Taps channel item of the first grid's first section and waits for its first frame.
bool tapAndWaitForFrame(int item)
{
    LiveViewController* screen = live();
    const int before = frames();
    screen->didSelectItemAtIndexPath(screen->gridAt(0), IndexPath::forItem(item, 0));
    return waitUntil([&] { return frames() > before && screen->playerIsReady(); }, 20000);
}

QString liveUrl(int item)
{
    const ItemObjectPtr channel = LiveLogic::channelAt(live()->gridAt(0), 0, item);
    return QStringLiteral("%1/hls/live/%2/%3/index.m3u8").arg(cms->baseUrl(), channel->video_id, live()->mediaType());
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

void liveTapToFirstFrame(benchmark::State& state)
{
    int item = 1;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (!tapAndWaitForFrame(item)) {
            state.SkipWithError("no first frame within 20 s");
            return;
        }
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        item = item == 1 ? 2 : 1;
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

void bareLibmpvFirstFrame(benchmark::State& state)
{
    const QByteArray urls[] = {liveUrl(1).toUtf8(), liveUrl(2).toUtf8()};
    std::vector<quint32> pixels(635 * 385);
    int which = 0;
    for (auto _ : state) {
        const QByteArray& url = urls[which];
        which = 1 - which;
        QElapsedTimer clock;
        clock.start();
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

        bool drawn = false;
        while (!drawn && clock.elapsed() < 20000) {
            {
                std::unique_lock lock(wakeup.mutex);
                wakeup.changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return wakeup.pending; });
                wakeup.pending = false;
            }
            while (mpv_wait_event(mpv, 0)->event_id != MPV_EVENT_NONE) {
            }
            if (mpv_render_context_update(render) & MPV_RENDER_UPDATE_FRAME) {
                int size[2] = {635, 385};
                size_t stride = 635 * 4;
                char format[] = "bgr0";
                mpv_render_param params[] = {
                    {MPV_RENDER_PARAM_SW_SIZE, size},
                    {MPV_RENDER_PARAM_SW_FORMAT, format},
                    {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                    {MPV_RENDER_PARAM_SW_POINTER, pixels.data()},
                    {MPV_RENDER_PARAM_INVALID, nullptr},
                };
                drawn = mpv_render_context_render(render, params) >= 0;
            }
        }
        const double seconds = clock.nsecsElapsed() / 1e9;
        mpv_render_context_set_update_callback(render, nullptr, nullptr);
        mpv_render_context_free(render);
        mpv_terminate_destroy(mpv);
        if (!drawn) {
            state.SkipWithError("no frame within 20 s");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void liveChannelChanges(benchmark::State& state)
{
    for (auto _ : state) {
        if (!tapAndWaitForFrame(1)) {
            state.SkipWithError("no first frame");
            return;
        }
        const qint64 afterFirst = residentKiB();
        for (int i = 1; i < 100; ++i) {
            if (!tapAndWaitForFrame(i % 2 == 0 ? 1 : 2)) {
                state.SkipWithError("no first frame");
                return;
            }
        }
        const qint64 afterLast = residentKiB();
        state.counters["rss_after_first_MiB"] = afterFirst / 1024.0;
        state.counters["rss_after_100_MiB"] = afterLast / 1024.0;
        state.counters["growth_MiB"] = (afterLast - afterFirst) / 1024.0;
    }
}

} // namespace

BENCHMARK(bareLibmpvFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(liveTapToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(liveChannelChanges)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv)
{
    BenchApplication application(argc, argv);

    QTemporaryDir scratch;
    democms::CmsOptions options;
    options.port = 0;
    options.streamsDir = QCoreApplication::applicationDirPath() + "/../test-streams/demo-cms-4";
    options.streamsScript = QDir(scratch.path()).filePath("make.sh");
    QFile wrapper(options.streamsScript);
    if (!wrapper.open(QIODevice::WriteOnly))
        return 1;
    wrapper.write("exec bash '" + QByteArray(VEXO_DEMO_STREAMS_SCRIPT) + "' \"$@\" --segments 4\n");
    wrapper.close();
    cms = std::make_unique<democms::DemoCms>(options);
    QSignalSpy ready(cms.get(), &democms::DemoCms::streamsReady);
    if (!cms->start() || (cms->isMakingStreams() && !ready.wait(180000)) || !cms->streams().isReady()) {
        fprintf(stderr, "the demo CMS or its streams could not start\n");
        return 1;
    }
    const QByteArray host = QStringLiteral("127.0.0.1:%1").arg(cms->port()).toUtf8();
    qputenv("VEXO_CMS_IN_HOST", host);
    qputenv("VEXO_CMS_OUT_HOST", host);
    setCMSEntranceUrl(Settings::CMSInNetworkEntranceUrl());
    PlayerOptions player;
    player.engineFactory = [] { return std::make_unique<MpvEngine>(MpvEngine::Options{QStringLiteral("null")}); };
    PlayerManager::manager().setDefaultOptions(player);

    window = std::make_unique<Window>();
    tabs = new TabBarViewController;
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    // The tab plays its first channel; the bench starts from there.
    if (!waitUntil([] { return live() && live()->gridAt(0) && LiveLogic::gridHasData(live()->gridAt(0)); }, 20000)
        || !waitUntil([] { return frames() > 0; }, 20000)) {
        fprintf(stderr, "the live tab did not start playing\n");
        return 1;
    }

    const int result = runBenchmarks(argc, argv);
    window.reset();
    cms.reset();
    return result;
}
