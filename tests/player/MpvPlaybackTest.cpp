// The player over the real libmpv engine, against HLS streams served on
// 127.0.0.1: a short programme, a live window, a missing playlist, a stream
// that breaks off, a silent server, seeking and the picture in the widget.
#include "TestStreams.h"
#include "RecordingDelegate.h"
#include "player/MpvEngine.h"
#include "player/ReAVPlayer.h"
#include "player/VideoSurface.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr int kWait = 15000; // upper bound of every wait, ms

using Recorder = RecordingDelegate;

TestHttpServer::Response playlistResponse(const QByteArray& body)
{
    TestHttpServer::Response response;
    response.contentType = "application/vnd.apple.mpegurl";
    response.body = body;
    return response;
}

class MpvPlayback : public ::testing::Test {
protected:
    static void SetUpTestSuite() { segments = TestStreams::segmentsDir(QStringLiteral(VEXO_BUILD_DIR "/test-streams")); }

    void SetUp() override
    {
        ASSERT_FALSE(segments.isEmpty()) << "ffmpeg could not make the test streams";
        server.serveDirectory("/media", segments);
        server.route("/vod/index.m3u8", playlistResponse(TestStreams::playlist("/media/", 0, 3, true)));
        server.route("/vod6/index.m3u8", playlistResponse(TestStreams::playlist("/media/", 0, 6, true)));
        server.route("/missing/index.m3u8", TestHttpServer::Response::withStatus(404));
        TestHttpServer::Response silent;
        silent.silent = true;
        server.route("/silent/index.m3u8", silent);

        // A live window of three segments that moves on by one every second.
        QElapsedTimer sinceStart;
        sinceStart.start();
        server.routeHandler("/live/index.m3u8", [sinceStart](const TestHttpServer::Request&) {
            const int first = std::min(int(sinceStart.elapsed() / 1000), TestStreams::kSegmentCount - 3);
            return playlistResponse(TestStreams::playlist("/media/", first, 3, false));
        });

        // A programme whose connection breaks in its third segment, and
        // whose later segments are gone.
        server.route("/drop/index.m3u8", playlistResponse(TestStreams::playlist("/drop/", 0, 6, true)));
        for (int i = 0; i < 6; ++i) {
            QFile file(QDir(segments).filePath(TestStreams::segmentName(i)));
            file.open(QIODevice::ReadOnly);
            TestHttpServer::Response segment;
            segment.contentType = "video/mp2t";
            segment.body = file.readAll();
            if (i == 2)
                segment.dropAfterBytes = 2000;
            server.route("/drop/" + TestStreams::segmentName(i),
                         i > 2 ? TestHttpServer::Response::withStatus(404) : segment);
        }
        ASSERT_TRUE(server.listen());

        window.resize(640, 400);
        view = new QWidget(&window);
        view->setGeometry(0, 0, 640, 400);
        window.show();
        player = std::make_unique<ReAVPlayer>(view, options());
        player->setDelegate(&recorder);
    }

    static PlayerOptions options()
    {
        PlayerOptions o;
        o.clockIntervalMs = 100; // reads the second often; reports still come once per second
        o.timeoutMs = kWait;
        o.engineFactory = [] { return std::make_unique<MpvEngine>(MpvEngine::Options{QStringLiteral("null")}); };
        return o;
    }

    void play(const QString& path)
    {
        player->setPlayUrl(server.baseUrl() + path);
        player->play();
    }

    static inline QString segments;
    TestHttpServer server;
    QWidget window;
    QWidget* view = nullptr;
    Recorder recorder;
    std::unique_ptr<ReAVPlayer> player;
};

} // namespace

TEST_F(MpvPlayback, ProgrammePlaysToItsEnd)
{
    play("/vod/index.m3u8");
    QTRY_VERIFY_WITH_TIMEOUT(recorder.states.contains(PlayerStateDidEnd), kWait);
    const QList<int>& s = recorder.states;
    ASSERT_TRUE(s.contains(PlayerStateReadyToPlay) && s.contains(PlayerStatePlaying));
    EXPECT_LT(s.indexOf(PlayerStateReadyToPlay), s.indexOf(PlayerStatePlaying));
    EXPECT_LT(s.indexOf(PlayerStatePlaying), s.indexOf(PlayerStateDidEnd));
    EXPECT_FALSE(s.contains(PlayerStateError));
    EXPECT_FALSE(player->isLive());
    EXPECT_NEAR(player->duration(), 3.0, 0.5);
    ASSERT_FALSE(recorder.times.isEmpty());
    EXPECT_GE(recorder.times.last(), 2);
    for (int i = 1; i < recorder.times.size(); ++i)
        EXPECT_GT(recorder.times[i], recorder.times[i - 1]);
    ASSERT_FALSE(recorder.progress.isEmpty());
    EXPECT_NEAR(recorder.progress.last(), 1.0, 0.05);
}

TEST_F(MpvPlayback, LiveStreamIsLive)
{
    play("/live/index.m3u8");
    QTRY_VERIFY_WITH_TIMEOUT(recorder.times.size() >= 2, kWait);
    EXPECT_EQ(recorder.states.first(), PlayerStateReadyToPlay);
    EXPECT_TRUE(recorder.states.contains(PlayerStatePlaying));
    EXPECT_TRUE(player->isLive());
    EXPECT_EQ(player->duration(), 0);
    EXPECT_EQ(QSet<qint64>(recorder.times.begin(), recorder.times.end()), QSet<qint64>{0});
    EXPECT_TRUE(recorder.progress.isEmpty());
}

TEST_F(MpvPlayback, MissingPlaylistFails)
{
    play("/missing/index.m3u8");
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.states.isEmpty(), kWait);
    QTest::qWait(200);
    EXPECT_EQ(recorder.states, QList<int>{PlayerStateFailed});
}

TEST_F(MpvPlayback, ReplacedItemGoesQuiet)
{
    play("/missing/index.m3u8");
    play("/vod/index.m3u8");
    QTRY_VERIFY_WITH_TIMEOUT(recorder.states.contains(PlayerStatePlaying), kWait);
    EXPECT_EQ(recorder.states.first(), PlayerStateReadyToPlay);
    EXPECT_FALSE(recorder.states.contains(PlayerStateFailed)) << "the failure of the replaced URL is not reported";
    EXPECT_NEAR(player->duration(), 3.0, 0.5);
}

TEST_F(MpvPlayback, BrokenProgrammeIsNotItsEnd)
{
    play("/drop/index.m3u8");
    QTRY_VERIFY_WITH_TIMEOUT(recorder.states.contains(PlayerStateError), kWait);
    EXPECT_TRUE(recorder.states.contains(PlayerStateReadyToPlay));
    EXPECT_FALSE(recorder.states.contains(PlayerStateDidEnd));
}

TEST_F(MpvPlayback, SilentServerTimesOut)
{
    player = std::make_unique<ReAVPlayer>(view, [] {
        PlayerOptions o = options();
        o.timeoutMs = 300;
        return o;
    }());
    player->setDelegate(&recorder);
    play("/silent/index.m3u8");
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.states.isEmpty(), kWait);
    EXPECT_EQ(recorder.states, QList<int>{PlayerStateError});
}

TEST_F(MpvPlayback, SeekLandsNearItsTarget)
{
    // As the live screen does with a start offset: seek when ready.
    recorder.onState = [this](int state) {
        if (state == PlayerStateReadyToPlay)
            player->seekToTime(4.0);
    };
    play("/vod6/index.m3u8");
    QTRY_COMPARE_WITH_TIMEOUT(recorder.states.count(PlayerStateBufferStart), 2, kWait);
    EXPECT_NEAR(player->currentTime(), 4.0, 1.0);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.states.contains(PlayerStatePlaying), kWait);
    ASSERT_FALSE(recorder.times.isEmpty());
    EXPECT_GE(recorder.times.first(), 4);
}

TEST_F(MpvPlayback, PictureReachesTheWidget)
{
    play("/vod/index.m3u8");
    QTRY_VERIFY_WITH_TIMEOUT(view->findChild<VideoSurface*>() && view->findChild<VideoSurface*>()->paintedFrames() > 0, kWait);
    const QImage grabbed = view->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < grabbed.height(); y += 8)
        for (int x = 0; x < grabbed.width(); x += 8)
            colours.insert(grabbed.pixel(x, y));
    EXPECT_GT(colours.size(), 5) << "the colour bars are drawn, not a blank picture";
    EXPECT_EQ(qAlpha(grabbed.pixel(0, 0)), 255);

    // The picture follows the view when the owner moves and resizes it.
    player->setPlayerViewFrame(QRect(10, 10, 200, 120));
    auto* surface = view->findChild<VideoSurface*>();
    EXPECT_EQ(surface->geometry(), QRect(0, 0, 200, 120));
    QTRY_COMPARE_WITH_TIMEOUT(surface->frame().size(), QSize(200, 120) * surface->devicePixelRatioF(), kWait);
}

TEST_F(MpvPlayback, UserConfigurationIsNotRead)
{
    // A user's libmpv configuration that would start every file at 3 s.
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + "/mpv";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile config(folder + "/mpv.conf");
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("start=3\nkeep-open=no\n");
    config.close();

    double atReady = -1;
    recorder.onState = [&](int state) {
        if (state == PlayerStateReadyToPlay)
            atReady = player->currentTime();
    };
    play("/vod/index.m3u8");
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.times.isEmpty(), kWait);
    QFile::remove(config.fileName());
    EXPECT_EQ(recorder.times.first(), 1);
    EXPECT_TRUE(std::isnan(atReady) || atReady < 1.0);
}

TEST_F(MpvPlayback, CloseStopsEverything)
{
    play("/live/index.m3u8");
    QTRY_VERIFY_WITH_TIMEOUT(recorder.states.contains(PlayerStateReadyToPlay), kWait);
    player->setVolume(0.3);
    EXPECT_DOUBLE_EQ(player->volume(), 0.3);
    player->close();
    EXPECT_EQ(view->findChild<VideoSurface*>(), nullptr);
    const QList<int> before = recorder.states;
    const int times = recorder.times.size();
    const int requests = server.requestCount();
    QTest::qWait(1500);
    EXPECT_EQ(recorder.states, before);
    EXPECT_EQ(recorder.times.size(), times);
    EXPECT_EQ(server.requestCount(), requests) << "the stream is no longer fetched";
}
