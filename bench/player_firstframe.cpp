// Time from setPlayUrl to the first picture painted in the player's widget,
// beside bare libmpv (same options, same stream, same loopback server)
// rendering its first frame into memory. Both make their libmpv instance
// inside the timed span, as the player makes its engine at the first URL.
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
#include <condition_variable>
#include <mpv/client.h>
#include <mpv/render.h>
#include <mutex>
#include <vector>

namespace {

TestHttpServer* server = nullptr;
QString streamUrl;

void playerFirstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        QWidget window;
        window.resize(660, 405);
        auto* view = new QWidget(&window);
        view->setGeometry(25, 10, 635, 385);
        window.show();
        PlayerOptions options;
        options.engineFactory = [] { return std::make_unique<MpvEngine>(MpvEngine::Options{QStringLiteral("null")}); };
        ReAVPlayer player(view, options);

        QEventLoop loop;
        QTimer limit;
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(10000);
        QElapsedTimer clock;
        clock.start();
        player.setPlayUrl(streamUrl);
        player.play();
        auto* surface = view->findChild<VideoSurface*>();
        if (!surface) {
            state.SkipWithError("no video surface");
            return;
        }
        QObject::connect(surface, &VideoSurface::framePainted, &loop, &QEventLoop::quit);
        loop.exec();
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (surface->paintedFrames() == 0) {
            state.SkipWithError("no picture within 10 s");
            return;
        }
        state.SetIterationTime(seconds);
        player.close();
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
    const QByteArray url = streamUrl.toUtf8();
    std::vector<quint32> pixels(635 * 385);
    for (auto _ : state) {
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
        while (!drawn && clock.elapsed() < 10000) {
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
            state.SkipWithError("no frame within 10 s");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

} // namespace

BENCHMARK(bareLibmpvFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(playerFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    BenchApplication application(argc, argv);

    const QString segments = TestStreams::segmentsDir(QCoreApplication::applicationDirPath() + "/../test-streams");
    if (segments.isEmpty()) {
        fprintf(stderr, "ffmpeg could not make the test streams\n");
        return 1;
    }
    TestHttpServer http;
    http.serveDirectory("/media", segments);
    TestHttpServer::Response playlist;
    playlist.contentType = "application/vnd.apple.mpegurl";
    playlist.body = TestStreams::playlist("/media/", 0, 6, true);
    http.route("/vod/index.m3u8", playlist);
    if (!http.listen()) {
        fprintf(stderr, "no loopback server\n");
        return 1;
    }
    server = &http;
    streamUrl = http.baseUrl() + "/vod/index.m3u8";

    return runBenchmarks(argc, argv);
}
