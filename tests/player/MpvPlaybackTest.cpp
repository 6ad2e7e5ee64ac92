// The player over the real libmpv engine, against HLS streams served on
// 127.0.0.1: a short programme, a live window, a missing playlist, a stream
// that breaks off, a silent server, seeking, the picture in the widget, the
// speed text, the position read at the clock rather than reported each
// frame, closing or destroying the player at any moment, the first
// engine on the libmpv core its library made beforehand, hostile playlists
// (naming themselves, naming other schemes), https servers that do not
// verify, and libav's log.
#include "TestStreams.h"
#include "TestTls.h"
#include "RecordingDelegate.h"
#include "player/MpvApi.h"
#include "player/MpvEngine.h"
#include "player/MpvRenderThread.h"
#include "player/ReAVPlayer.h"
#include "player/VideoSurface.h"
#include "support/LogCapture.h"
#include "support/StderrCapture.h"
#include "support/TestHttpServer.h"
#include "support/Wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QSet>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <unistd.h>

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

    // Engines without sound unless told otherwise.
    PlayerOptions options(const MpvEngine::Options& engineOptions = {QStringLiteral("null")})
    {
        PlayerOptions o;
        o.clockIntervalMs = 100; // reads the second often; reports still come once per second
        o.timeoutMs = kWait;
        o.engineFactory = [this, engineOptions] {
            auto made = std::make_unique<MpvEngine>(engineOptions);
            engine = made.get();
            return std::unique_ptr<MediaEngine>(std::move(made));
        };
        return o;
    }

    VideoSurface* surface() const { return view->findChild<VideoSurface*>(); }
    void endInsideEveryReport(bool destroy);

    void play(const QString& path)
    {
        player->setPlayUrl(server.baseUrl() + path);
        player->play();
    }

    // A new player whose URLs time out after timeoutMs.
    void replacePlayer(int timeoutMs)
    {
        PlayerOptions o = options();
        o.timeoutMs = timeoutMs;
        player = std::make_unique<ReAVPlayer>(view, o);
        player->setDelegate(&recorder);
    }

    static inline QString segments;
    TestHttpServer server;
    QWidget window;
    QWidget* view = nullptr;
    Recorder recorder;
    std::unique_ptr<ReAVPlayer> player;
    QPointer<MpvEngine> engine;
};

// Colours seen on a grid over a picture: a test pattern shows many, a blank picture one.
int colourCount(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

} // namespace

TEST_F(MpvPlayback, ProgrammePlaysToItsEnd)
{
    play("/vod/index.m3u8");
    ASSERT_TRUE(waitUntil([&] { return bool(recorder.states.contains(PlayerStateDidEnd)); }, kWait));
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
    ASSERT_TRUE(waitUntil([&] { return bool(recorder.times.size() >= 2); }, kWait));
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
    ASSERT_TRUE(waitUntil([&] { return bool(!recorder.states.isEmpty()); }, kWait));
    QTest::qWait(200);
    EXPECT_EQ(recorder.states, QList<int>{PlayerStateFailed});
}

TEST_F(MpvPlayback, ReplacedItemGoesQuiet)
{
    play("/missing/index.m3u8");
    play("/vod/index.m3u8");
    ASSERT_TRUE(waitUntil([&] { return bool(recorder.states.contains(PlayerStatePlaying)); }, kWait));
    EXPECT_EQ(recorder.states.first(), PlayerStateReadyToPlay);
    EXPECT_FALSE(recorder.states.contains(PlayerStateFailed)) << "the failure of the replaced URL is not reported";
    EXPECT_NEAR(player->duration(), 3.0, 0.5);
}

TEST_F(MpvPlayback, ItemOpenedRightAfterACancelPlays)
{
    // As a channel change does: the playing item cancelled, the next one opened at once.
    play("/vod6/index.m3u8");
    ASSERT_TRUE(waitUntil([&] { return bool(recorder.states.contains(PlayerStatePlaying)); }, kWait));
    for (int round = 0; round < 4; ++round) {
        recorder.states.clear();
        player->cancel();
        play(round % 2 ? QStringLiteral("/vod6/index.m3u8") : QStringLiteral("/vod/index.m3u8"));
        ASSERT_TRUE(waitUntil([&] { return bool(recorder.states.contains(PlayerStatePlaying)); }, kWait)) << qPrintable(QString::number(round));
    }
}

TEST_F(MpvPlayback, FirstPictureIsReportedOncePerItemAfterItIsReady)
{
    play("/vod6/index.m3u8");
    ASSERT_TRUE(waitUntil([&] { return bool(surface() && surface()->paintedFrames() >= 5); }, kWait));
    EXPECT_EQ(recorder.firstPictures, 1);
    // The next item's, not a late frame of the one before.
    player->cancel();
    play("/missing/index.m3u8");
    ASSERT_TRUE(waitUntil([&] { return bool(recorder.states.contains(PlayerStateFailed)); }, kWait));
    EXPECT_EQ(recorder.firstPictures, 1);
    play("/vod/index.m3u8");
    ASSERT_TRUE(waitUntil([&] { return recorder.firstPictures == 2; }, kWait));
    const int painted = surface()->paintedFrames();
    ASSERT_TRUE(waitUntil([&] { return surface()->paintedFrames() >= painted + 3; }, kWait));
    EXPECT_EQ(recorder.firstPictures, 2);
}

TEST_F(MpvPlayback, BrokenProgrammeIsNotItsEnd)
{
    play("/drop/index.m3u8");
    ASSERT_TRUE(waitUntil([&] { return bool(recorder.states.contains(PlayerStateError)); }, kWait));
    EXPECT_TRUE(recorder.states.contains(PlayerStateReadyToPlay));
    EXPECT_FALSE(recorder.states.contains(PlayerStateDidEnd));
}

TEST_F(MpvPlayback, SilentServerTimesOut)
{
    player = std::make_unique<ReAVPlayer>(view, [this] {
        PlayerOptions o = options();
        o.timeoutMs = 300;
        return o;
    }());
    player->setDelegate(&recorder);
    play("/silent/index.m3u8");
    ASSERT_TRUE(waitUntil([&] { return bool(!recorder.states.isEmpty()); }, kWait));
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
    waitUntil([&] { return recorder.states.count(PlayerStateBufferStart) == 2; }, kWait);
    ASSERT_EQ(recorder.states.count(PlayerStateBufferStart), 2);
    EXPECT_NEAR(player->currentTime(), 4.0, 1.0);
    ASSERT_TRUE(waitUntil([&] { return bool(recorder.states.contains(PlayerStatePlaying)); }, kWait));
    ASSERT_FALSE(recorder.times.isEmpty());
    EXPECT_GE(recorder.times.first(), 4);
}

TEST_F(MpvPlayback, SeekBeforeTheFileStartsIsApplied)
{
    play("/vod6/index.m3u8");
    player->seekToTime(4.0); // libmpv has not started the file yet
    waitUntil([&] { return recorder.states.count(PlayerStateBufferStart) == 2; }, kWait);
    ASSERT_EQ(recorder.states.count(PlayerStateBufferStart), 2);
    ASSERT_TRUE(waitUntil([&] { return bool(!recorder.times.isEmpty()); }, kWait));
    EXPECT_GE(recorder.times.first(), 4);
    EXPECT_GE(player->currentTime(), 3.5);
}

TEST_F(MpvPlayback, PositionIsReadAtTheClockNotReportedEachFrame)
{
    // Over a second of pictures the main thread wakes for libmpv's events a
    // few times, not once a frame, and the position still moves on.
    play("/vod6/index.m3u8");
    ASSERT_TRUE(waitUntil([&] { return bool(recorder.states.contains(PlayerStatePlaying)); }, kWait));
    ASSERT_TRUE(engine);
    const int framesBefore = engine->renderedFrames();
    const int drainsBefore = engine->eventDrains();
    const double timeBefore = player->currentTime();
    const int second = TestStreams::colourBars().framesPerSecond;
    ASSERT_TRUE(waitUntil([&] { return engine->renderedFrames() >= framesBefore + second; }, kWait));
    const int frames = engine->renderedFrames() - framesBefore;
    const int drains = engine->eventDrains() - drainsBefore;
    EXPECT_LE(drains, frames / 4) << drains << " wake-ups over " << frames << " frames";
    EXPECT_GT(player->currentTime(), timeBefore + 0.5);
    EXPECT_LT(player->currentTime(), timeBefore + 3.0);
}

TEST_F(MpvPlayback, PictureReachesTheWidgetAtItsSize)
{
    play("/vod6/index.m3u8");
    ASSERT_TRUE(waitUntil([&] { return bool(surface() && surface()->paintedFrames() > 0); }, kWait));
    EXPECT_EQ(surface()->frame().size(), QSize(640, 400) * surface()->devicePixelRatioF());
    const QImage grabbed = view->grab().toImage();
    EXPECT_GT(colourCount(grabbed), 5) << "the colour bars are drawn, not a blank picture";
    for (QPoint p : {QPoint(0, 0), QPoint(320, 200), QPoint(639, 399)})
        EXPECT_EQ(qAlpha(grabbed.pixel(p)), 255);

    // The picture follows the view when the owner moves and resizes it, and
    // when full screen moves the view to another window and back; paused
    // too, where no new frame comes to carry the new size.
    struct Step {
        const char* name;
        std::function<void()> change;
        QSize size;
    };
    QWidget fullScreen;
    fullScreen.resize(1024, 768);
    const QList<Step> steps = {
        {"small player", [&] { player->setPlayerViewFrame(QRect(25, 10, 635, 385)); }, QSize(635, 385)},
        {"pause", [&] { player->pause(); }, QSize(635, 385)},
        {"full screen", [&] {
             view->setParent(&fullScreen);
             player->setPlayerViewFrame(QRect(0, 0, 1024, 768));
             fullScreen.show();
             view->show();
         }, QSize(1024, 768)},
        {"back", [&] {
             view->setParent(&window);
             player->setPlayerViewFrame(QRect(25, 10, 635, 385));
             view->show();
         }, QSize(635, 385)},
        {"play on", [&] { player->play(); }, QSize(635, 385)},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(surface()->geometry(), QRect(QPoint(0, 0), step.size)) << step.name;
        waitUntil([&] { return surface()->frame().size() == step.size * surface()->devicePixelRatioF(); }, kWait);
        ASSERT_EQ(surface()->frame().size(), step.size * surface()->devicePixelRatioF());
        waitUntil([&] { return view->grab().size() == step.size; }, kWait);
        ASSERT_EQ(view->grab().size(), step.size);
        const QImage picture = view->grab().toImage();
        EXPECT_GT(colourCount(picture), 5) << step.name;
        EXPECT_EQ(qAlpha(picture.pixel(step.size.width() / 2, step.size.height() / 2)), 255) << step.name;
        // The blue bar of the pattern is blue: red and blue are not swapped.
        const QRgb bar = picture.pixel(step.size.width() * 7 / 16, step.size.height() / 4);
        EXPECT_TRUE(qBlue(bar) > 200 && qRed(bar) < 60 && qGreen(bar) < 60) << step.name << " " << std::hex << bar;
    }

    // Once the item is unloaded, a new size has no frame to draw: the picture
    // is black and opaque, not see-through.
    ASSERT_TRUE(engine);
    player->cancel();
    waitUntil([&] { return engine->propertyText("vo-configured") == QByteArray("no"); }, kWait);
    ASSERT_EQ(engine->propertyText("vo-configured"), QByteArray("no"));
    player->setPlayerViewFrame(QRect(25, 10, 600, 380));
    waitUntil([&] { return surface()->frame().size() == QSize(600, 380) * surface()->devicePixelRatioF(); }, kWait);
    ASSERT_EQ(surface()->frame().size(), QSize(600, 380) * surface()->devicePixelRatioF());
    const QImage blank = view->grab().toImage();
    for (QPoint p : {QPoint(0, 0), QPoint(300, 190), QPoint(599, 379)})
        EXPECT_EQ(blank.pixel(p), qRgb(0, 0, 0)) << std::hex << blank.pixel(p);
}

// The core a preload makes serves the first engine, set up as one made on
// the spot, and shows pictures; the next engine makes its own.
TEST_F(MpvPlayback, FirstEngineRunsOnThePreloadedCore)
{
    const int aliveBefore = MpvLibrary::coresAlive();
    MpvLibrary library(MpvLibrary::shared().fileName());
    library.preload(MpvEngine::engineOptions(QStringLiteral("null")));
    const PlayerOptions o = options({QStringLiteral("null"), &library});
    auto preloaded = std::make_unique<ReAVPlayer>(view, o);
    preloaded->setDelegate(&recorder);
    preloaded->prepareToPlay();
    ASSERT_TRUE(engine && engine->isValid());
    EXPECT_EQ(library.coresMade(), 1) << "no core besides the preloaded one";

    {
        MpvEngine fresh(MpvEngine::Options{QStringLiteral("null"), &library});
        ASSERT_TRUE(fresh.isValid());
        EXPECT_EQ(library.coresMade(), 2);
        EXPECT_EQ(MpvLibrary::coresAlive(), aliveBefore + 2);
        for (const auto& [name, value] : MpvEngine::engineOptions(QStringLiteral("null"))) {
            const QByteArray option = "options/" + name;
            const QByteArray running = engine->propertyText(option.constData());
            EXPECT_FALSE(running.isNull()) << option.constData();
            EXPECT_EQ(running, fresh.propertyText(option.constData())) << option.constData();
        }
        EXPECT_EQ(engine->propertyText("options/audio-client-name"), QCoreApplication::applicationName().toUtf8());
    }

    preloaded->setPlayUrl(server.baseUrl() + "/vod6/index.m3u8");
    preloaded->play();
    ASSERT_TRUE(waitUntil([&] { return bool(surface() && surface()->paintedFrames() > 0); }, kWait));
    ASSERT_TRUE(waitUntil([&] { return bool(recorder.states.contains(PlayerStatePlaying)); }, kWait));
    EXPECT_GT(colourCount(view->grab().toImage()), 5) << "the colour bars are drawn, not a blank picture";
    preloaded.reset();
    EXPECT_EQ(MpvLibrary::coresAlive(), aliveBefore);
}

TEST_F(MpvPlayback, EveryFrameIsRenderedAndPaintedOnce)
{
    play("/vod/index.m3u8");
    // Pausing and playing on makes libmpv ask for the frame on screen again;
    // that frame is not drawn a second time.
    ASSERT_TRUE(waitUntil([&] { return bool(recorder.states.contains(PlayerStatePlaying)); }, kWait));
    for (int i = 0; i < 3; ++i) {
        player->pause();
        settle(100);
        player->play();
        settle(100);
    }
    ASSERT_TRUE(waitUntil([&] { return bool(recorder.states.contains(PlayerStateDidEnd)); }, kWait));
    ASSERT_TRUE(engine && surface());
    // The last picture is painted after the end is reported.
    settle(300);
    // Every frame libmpv shows is rendered once and painted. On a busy
    // machine libmpv drops late frames, and a UI thread kept waiting for a
    // processor lets a few pictures be overtaken before they are painted.
    const int frames = 3 * TestStreams::colourBars().framesPerSegment();
    const int dropped = engine->propertyText("frame-drop-count").toInt() + engine->propertyText("decoder-frame-drop-count").toInt();
    const int rendered = engine->renderedFrames();
    const int painted = surface()->paintedFrames();
    EXPECT_LE(rendered, frames) << "no frame is rendered twice";
    EXPECT_GE(rendered + dropped, frames - 1);
    EXPECT_LE(painted, rendered);
    EXPECT_GE(painted, rendered * 9 / 10);

    player->close();
    EXPECT_EQ(MpvRenderThread::runningThreads(), 0) << "no picture is rendered after close";
    EXPECT_EQ(view->findChild<VideoSurface*>(), nullptr);
}

TEST_F(MpvPlayback, CloseDestroyAndResizeWhileRendering)
{
    // The player is torn down in the middle of playback, with the view
    // changing size all the time; the sanitizer build checks what is left.
    enum class End { Close, Destroy, DeleteViewThenClose };
    for (End end : {End::Close, End::Destroy, End::DeleteViewThenClose}) {
        if (!player) {
            player = std::make_unique<ReAVPlayer>(view, options());
            player->setDelegate(&recorder);
        }
        play("/vod6/index.m3u8");
        ASSERT_TRUE(waitUntil([&] { return bool(surface() && surface()->paintedFrames() >= 3); }, kWait));
        for (int i = 0; i < 40; ++i) {
            player->setPlayerViewFrame(QRect(0, 0, 200 + 17 * i, 120 + 9 * i));
            settle(5);
        }
        switch (end) {
        case End::Close:
            player->close();
            break;
        case End::Destroy:
            player.reset();
            break;
        case End::DeleteViewThenClose:
            delete view;
            settle(200); // the player plays on without a view
            player->close();
            view = new QWidget(&window);
            view->setGeometry(0, 0, 640, 400);
            view->show();
            break;
        }
        EXPECT_EQ(MpvRenderThread::runningThreads(), 0);
        settle(100);
        player.reset();
    }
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
    ASSERT_TRUE(waitUntil([&] { return bool(!recorder.times.isEmpty()); }, kWait));
    QFile::remove(config.fileName());
    EXPECT_EQ(recorder.times.first(), 1);
    EXPECT_TRUE(std::isnan(atReady) || atReady < 1.0);
}

TEST_F(MpvPlayback, CloseStopsEverything)
{
    play("/live/index.m3u8");
    ASSERT_TRUE(waitUntil([&] { return bool(recorder.states.contains(PlayerStateReadyToPlay)); }, kWait));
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

TEST_F(MpvPlayback, EngineRunsHardened)
{
    play("/vod/index.m3u8");
    ASSERT_TRUE(waitUntil([&] { return bool(recorder.states.contains(PlayerStatePlaying)); }, kWait));
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->propertyText("config"), "no");
    EXPECT_EQ(engine->propertyText("ytdl"), "no");
    EXPECT_EQ(engine->propertyText("load-scripts"), "no");
    EXPECT_EQ(engine->propertyText("demuxer-lavf-o"), "protocol_whitelist=http,https,tcp,tls,crypto");
    // Decoded in software: no hardware decoder is even probed.
    EXPECT_EQ(engine->propertyText("hwdec-current"), "no");
}

// libav's https reaches a proxy that the environment names through its
// "httpproxy" protocol. A playlist entry of that protocol connects only when
// an http proxy is named; the player's own fetches then go around it
// (no_proxy), so the entry is the only way to reach the listener.
TEST_F(MpvPlayback, ProxyEntryConnectsOnlyWithAnHttpProxy)
{
    struct SavedEnvironment {
        QList<QPair<const char*, std::optional<QByteArray>>> saved;
        explicit SavedEnvironment(std::initializer_list<const char*> names)
        {
            for (const char* name : names)
                saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        }
        ~SavedEnvironment()
        {
            for (const auto& [name, value] : saved)
                value ? qputenv(name, *value) : qunsetenv(name);
        }
    } restore({"http_proxy", "no_proxy"});

    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    const QByteArray entry = "httpproxy://127.0.0.1:" + QByteArray::number(listener.serverPort()) + "/seg.ts";
    server.route("/proxied/index.m3u8", playlistResponse("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n"
                                                         + entry + "\n#EXT-X-ENDLIST\n"));
    for (const bool proxyNamed : {false, true}) {
        SCOPED_TRACE(proxyNamed ? "http_proxy set" : "no http_proxy");
        if (proxyNamed) {
            qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(TestHttpServer::closedPort()));
            qputenv("no_proxy", "127.0.0.1");
        } else {
            qunsetenv("http_proxy");
            qunsetenv("no_proxy");
        }
        recorder = Recorder();
        server.clearRequests();
        replacePlayer(3000); // a new engine reads the environment
        play("/proxied/index.m3u8");
        ASSERT_TRUE(waitUntil([&] { return listener.hasPendingConnections() || !recorder.states.isEmpty(); }, kWait));
        settle(200);
        EXPECT_EQ(listener.hasPendingConnections(), proxyNamed);
        EXPECT_FALSE(server.requestsForPath("/proxied/index.m3u8").isEmpty()) << "the playlist came straight";
        while (listener.hasPendingConnections())
            delete listener.nextPendingConnection();
        player->close();
    }
}

// A live stream is read only a little ahead, so that its reader stays behind
// the live edge (where a stop would wait for it); a programme, once loaded,
// reads ahead as far as it can, and the next item starts short again.
TEST_F(MpvPlayback, ProgrammesReadFurtherAheadThanLiveStreams)
{
    auto readAhead = [this] { return engine ? engine->propertyText("cache-secs").toDouble() : -1.0; };
    play("/live/index.m3u8");
    ASSERT_TRUE(waitUntil([&] { return bool(recorder.states.contains(PlayerStatePlaying)); }, kWait));
    EXPECT_EQ(readAhead(), MpvEngine::LiveReadAheadSeconds);

    play("/vod6/index.m3u8");
    waitUntil([&] { return readAhead() == MpvEngine::ProgrammeReadAheadSeconds; }, kWait);
    ASSERT_EQ(readAhead(), MpvEngine::ProgrammeReadAheadSeconds);
    ASSERT_TRUE(waitUntil([&] { return bool(engine->propertyText("demuxer-cache-duration").toDouble()
                                 > MpvEngine::LiveReadAheadSeconds + 1.5); }, kWait));

    play("/live/index.m3u8");
    waitUntil([&] { return readAhead() == MpvEngine::LiveReadAheadSeconds; }, kWait);
    ASSERT_EQ(readAhead(), MpvEngine::LiveReadAheadSeconds);
}

// One line for the process, however many engines (one per live screen) play.
TEST_F(MpvPlayback, DecodingIsLoggedOncePerProcess)
{
    // As in a process where no engine played yet, whichever tests ran before.
    MpvEngine::forgetLoggedDecoding();
    QWidget otherView(&window);
    otherView.setGeometry(0, 0, 320, 200);
    Recorder otherRecorder;
    auto other = std::make_unique<ReAVPlayer>(&otherView, options());
    other->setDelegate(&otherRecorder);
    QStringList lines;
    {
        LogRules rules(QStringLiteral("vexo.player.info=true"));
        LogCapture log(LogCapture::category("vexo.player"));
        play("/vod/index.m3u8");
        other->setPlayUrl(server.baseUrl() + "/vod6/index.m3u8");
        other->play();
        ASSERT_TRUE(waitUntil([&] { return recorder.states.contains(PlayerStatePlaying)
                                           && otherRecorder.states.contains(PlayerStatePlaying); }, kWait));
        play("/vod6/index.m3u8");
        ASSERT_TRUE(waitUntil([&] { return bool(recorder.states.count(PlayerStatePlaying) == 2); }, kWait));
        lines = log.lines();
    }
    other->close();
    ASSERT_EQ(lines.size(), 1) << lines.join(" | ").toStdString();
    EXPECT_EQ(lines.first(), "video decoding: software");
}

// The console (stderr, and the log lines that print) gets nothing from the
// video drivers or the sound libraries while streams open and play with the
// system's default sound output, on a machine with sound or without: the
// first stream of the process, the next one on the same player, and the
// streams of a player made later (each audio output opens the sound
// libraries afresh).
TEST_F(MpvPlayback, OpeningStreamsPrintsNoDriverOrSoundLibraryLines)
{
    StderrCapture console;
    const bool hadAudio = qEnvironmentVariableIsSet("VEXO_AUDIO");
    const QByteArray audio = qgetenv("VEXO_AUDIO");
    qunsetenv("VEXO_AUDIO");
    QStringList lines;
    QByteArray hwdec;
    {
        // Every line that reaches the handler prints: its category let it through.
        LogCapture log;
        const PlayerOptions o = options(MpvEngine::Options{});
        for (int made = 0; made < 2; ++made) {
            player = std::make_unique<ReAVPlayer>(view, o);
            player->setDelegate(&recorder);
            for (const char* path : {"/vod/index.m3u8", "/vod6/index.m3u8"}) {
                SCOPED_TRACE(path);
                recorder = Recorder();
                play(path);
                EXPECT_TRUE(waitUntil([&] { return bool(recorder.states.contains(PlayerStatePlaying)); }, kWait));
            }
            hwdec = engine ? engine->propertyText("hwdec-current") : QByteArray();
            player->close();
            player.reset();
        }
        lines = log.lines();
    }
    const QString written = QString::fromLocal8Bit(console.lines().join('\n'));
    if (hadAudio)
        qputenv("VEXO_AUDIO", audio);

    EXPECT_EQ(hwdec, "no");
    // PipeWire's own logger names its topics ("pw.conf"), not the library.
    for (const char* word : {"cuda", "vdpau", "va-api", "vaapi", "alsa", "pipewire", "pw.", "pulse"}) {
        EXPECT_FALSE(written.contains(QLatin1String(word), Qt::CaseInsensitive)) << word << ": " << written.toStdString();
        for (const QString& line : lines)
            EXPECT_FALSE(line.contains(QLatin1String(word), Qt::CaseInsensitive)) << word << ": " << line.toStdString();
    }
}

// The bytes a speed text stands for: one eighth of a byte difference.
double bytesOfSpeedText(const QString& text)
{
    const QStringList parts = text.split(' ');
    if (parts.size() != 2)
        return -1;
    const double value = parts[0].toDouble() * 8;
    if (parts[1] == "B/s")
        return value;
    if (parts[1] == "KB/s")
        return value * 1024;
    if (parts[1] == "M/s")
        return value * 1024 * 1024;
    return -1;
}

TEST_F(MpvPlayback, SpeedTextFollowsTheBytesServed)
{
    // A programme whose segments come at a set pace; the speed is read once a
    // second, as the live screen does while buffering.
    qint64 total = 0;
    for (int i = 0; i < TestStreams::kSegmentCount; ++i)
        total += QFileInfo(QDir(segments).filePath(TestStreams::segmentName(i))).size();
    const int pace = int(total / TestStreams::kSegmentCount / 2); // half the stream's rate: it buffers
    server.route("/paced/index.m3u8", playlistResponse(TestStreams::playlist("/paced/", 0, TestStreams::kSegmentCount, true)));
    for (int i = 0; i < TestStreams::kSegmentCount; ++i) {
        QFile file(QDir(segments).filePath(TestStreams::segmentName(i)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        TestHttpServer::Response segment;
        segment.contentType = "video/mp2t";
        segment.body = file.readAll();
        segment.bytesPerSecond = pace;
        server.route("/paced/" + TestStreams::segmentName(i), segment);
    }
    play("/paced/index.m3u8");

    // libmpv measures its input rate over a second or two and reports it
    // late at first: once a reading comes within a quarter of the bytes
    // served in its second, it and the next three are compared.
    QList<double> shown;
    QList<double> served;
    qint64 sent = server.bodyBytesSent();
    QElapsedTimer clock;
    clock.start();
    for (int second = 1; second <= 16 && shown.size() < 4; ++second) {
        while (clock.elapsed() < second * 1000)
            QTest::qWait(int(second * 1000 - clock.elapsed()));
        const double text = bytesOfSpeedText(player->getNetworkSpeed());
        const qint64 now = server.bodyBytesSent();
        const double bytes = double(now - sent);
        sent = now;
        if (!shown.isEmpty() || std::abs(text - bytes) < bytes * 0.25) {
            shown << text;
            served << bytes;
        }
    }
    ASSERT_EQ(shown.size(), 4) << "the speed text never came near the bytes served";
    double shownSum = 0;
    double servedSum = 0;
    for (int i = 0; i < shown.size(); ++i) {
        EXPECT_NEAR(shown[i], served[i], served[i] * 0.4) << "reading " << i;
        shownSum += shown[i];
        servedSum += served[i];
    }
    EXPECT_NEAR(shownSum, servedSum, servedSum * 0.2);
}

// For each kind of report, the owner closes the player, or destroys it,
// from inside that report; nothing more arrives and nothing breaks.
void MpvPlayback::endInsideEveryReport(bool destroy)
{
    struct Case {
        const char* path;
        int state;                               // a state code; -1 the clock, -2 the loaded fraction
        std::function<void(ReAVPlayer&)> ready;  // what the owner does once the item is ready
    };
    auto seek = [](ReAVPlayer& p) { p.seekToTime(3); };
    const QList<Case> cases = {
        {"/vod/index.m3u8", PlayerStateReadyToPlay, {}},
        {"/vod/index.m3u8", PlayerStatePlaying, {}},
        {"/vod/index.m3u8", -1, {}},
        {"/vod/index.m3u8", -2, {}},
        {"/vod6/index.m3u8", PlayerStateBufferStart, seek},
        {"/vod6/index.m3u8", PlayerStateBufferEnd, seek},
        {"/vod6/index.m3u8", PlayerStatePaused, [](ReAVPlayer& p) { p.pause(); }},
        {"/vod6/index.m3u8", PlayerStateStopped, [](ReAVPlayer& p) { p.stop(); }},
        {"/vod/index.m3u8", PlayerStateDidEnd, {}},
        {"/missing/index.m3u8", PlayerStateFailed, {}},
        {"/drop/index.m3u8", PlayerStateError, {}},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.path) + " " + std::to_string(c.state);
        recorder = Recorder();
        player = std::make_unique<ReAVPlayer>(view, options());
        player->setDelegate(&recorder);
        bool done = false;
        auto end = [&] {
            if (std::exchange(done, true))
                return;
            if (destroy)
                player.reset();
            else
                player->close();
        };
        recorder.onState = [&](int state) {
            if (state == PlayerStateReadyToPlay && c.ready)
                QTimer::singleShot(0, player.get(), [&] {
                    if (!done)
                        c.ready(*player);
                });
            if (state == c.state)
                end();
        };
        recorder.onTime = [&] {
            if (c.state == -1)
                end();
        };
        recorder.onProgress = [&] {
            if (c.state == -2)
                end();
        };
        play(c.path);
        ASSERT_TRUE(waitUntil([&] { return done; }, kWait)) << name;
        EXPECT_EQ(MpvRenderThread::runningThreads(), 0) << name;
        EXPECT_EQ(view->findChild<VideoSurface*>(), nullptr) << name;
        const QList<int> states = recorder.states;
        const int times = recorder.times.size();
        const int progress = recorder.progress.size();
        settle(200);
        EXPECT_EQ(recorder.states, states) << name;
        EXPECT_EQ(recorder.times.size(), times) << name;
        EXPECT_EQ(recorder.progress.size(), progress) << name;
        player.reset();
    }
}

TEST_F(MpvPlayback, CloseInsideEveryReport)
{
    endInsideEveryReport(false);
}

TEST_F(MpvPlayback, DestroyInsideEveryReport)
{
    endInsideEveryReport(true);
}


TEST_F(MpvPlayback, UpperCaseSchemePlays)
{
    player->setPlayUrl("HTTP://" + server.hostAndPort() + "/vod/index.m3u8");
    player->play();
    ASSERT_TRUE(waitUntil([&] { return bool(recorder.states.contains(PlayerStatePlaying)); }, kWait));
    EXPECT_FALSE(recorder.states.contains(PlayerStateFailed));
}

// A plain list naming a stream: libmpv expands it, and the stream is the item.
TEST_F(MpvPlayback, ListNamingAStreamPlaysIt)
{
    server.route("/pointer/index.m3u8", playlistResponse("#EXTM3U\n" + (server.baseUrl() + "/vod/index.m3u8\n").toUtf8()));
    play("/pointer/index.m3u8");
    ASSERT_TRUE(waitUntil([&] { return bool(recorder.states.contains(PlayerStateDidEnd)); }, kWait));
    EXPECT_EQ(recorder.states.first(), PlayerStateReadyToPlay);
    EXPECT_NEAR(player->duration(), 3.0, 0.5);
}

// Playlists that name themselves. libmpv loads its own kind (a plain list)
// again for each entry, and the item fails as soon as it comes round again.
// libav follows HLS ones within one load: a master playlist naming itself as
// its variant is opened again and again, and fails once libav has opened more
// files than any stream needs before it plays; a media playlist naming itself
// as its segments is fetched at its reload interval, and fails at the
// time-out. Either way the URL is no longer fetched once the failure is
// reported.
TEST_F(MpvPlayback, SelfNamingPlaylistFailsAndIsNoLongerFetched)
{
    constexpr int timeoutMs = 2000;
    replacePlayer(timeoutMs);
    player->prepareToPlay(); // libmpv is loaded before the clock runs
    struct Case {
        const char* path;
        QByteArray head;    // before the playlist's own URL
        QByteArray tail;    // after it
        int maxRequests;    // 0: fails at the time-out
    };
    // libmpv's own probe of the URL comes before libav's opens, and a few
    // more go while the engine reads libmpv's trace. Answers come at a
    // distant server's pace, a few hundred a second.
    constexpr int inFlight = 20;
    const QList<Case> cases = {
        {"/self/list.m3u8", "#EXTM3U\n", "\n", MpvEngine::MaxLoadsOfOneUrl},
        {"/self/master.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=100000\n", "\n", MpvEngine::MaxFilesBeforeReady + inFlight},
        {"/self/media.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n", "\n#EXTINF:1.0,\nmedia.m3u8\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromLatin1(c.path);
        TestHttpServer::Response response = playlistResponse(c.head + (server.baseUrl() + path).toUtf8() + c.tail);
        response.delayMs = 3;
        server.route(path, response);
        recorder = Recorder();
        QElapsedTimer clock;
        clock.start();
        play(path);
        ASSERT_TRUE(waitUntil([&] { return bool(!recorder.states.isEmpty()); }, kWait));
        const qint64 failedAfter = clock.elapsed();
        const qsizetype atFailure = server.requestsForPath(path).size();
        settle(300);
        const qsizetype settled = server.requestsForPath(path).size();
        settle(700);
        ASSERT_EQ(recorder.states.size(), 1);
        const int state = recorder.states.first();
        EXPECT_TRUE(state == PlayerStateFailed || state == PlayerStateError) << state;
        if (c.maxRequests > 0) {
            EXPECT_EQ(state, PlayerStateFailed);
            EXPECT_LT(failedAfter, timeoutMs);
            EXPECT_LE(settled, c.maxRequests);
        } else {
            // libav's reader, stopped, still tries each playlist it
            // collected before the time-out once.
            EXPECT_LE(settled - atFailure, atFailure) << "requests after the failure";
        }
        EXPECT_EQ(server.requestsForPath(path).size(), settled) << "requests after the stop";
    }

    // Lists each naming the next, a new URL every time: the item fails once
    // libmpv has loaded more of them than any stream needs.
    const QString base = server.baseUrl();
    server.setHandler([base](const TestHttpServer::Request& request) {
        const int next = request.path.section('/', 2, 2).section('.', 0, 0).toInt() + 1;
        return playlistResponse("#EXTM3U\n" + (base + "/chain/" + QString::number(next) + ".m3u8\n").toUtf8());
    });
    recorder = Recorder();
    play("/chain/0.m3u8");
    ASSERT_TRUE(waitUntil([&] { return !recorder.states.isEmpty(); }, kWait));
    settle(500);
    EXPECT_EQ(recorder.states, QList<int>{PlayerStateFailed});
    const QList<TestHttpServer::Request> requests = server.requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const TestHttpServer::Request& r) { return r.path.startsWith("/chain/"); }),
              MpvEngine::MaxLoads);
}

// Streams at https play only from servers whose certificate verifies for
// their host: the server of the play URL, and the one its playlist names
// (an HLS playlist's segments, a plain list's stream) alike. The test's
// authority is given to the engine as a test may; the default is the
// system's trust store, which knows nothing of it. libav checks the
// certificate once TLS is set up, and a refused server is asked for
// nothing: the plain server behind the TLS fronts hears of no request that
// went through it.
TEST_F(MpvPlayback, HttpsStreamsPlayOnlyFromServersThatVerify)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    QTemporaryFile authority;
    ASSERT_TRUE(authority.open());
    authority.write(TestTls::CaCertificate);
    authority.close();

    enum Refused { None, FirstServer, NamedServer };
    enum Names { Segments, Stream };
    struct Case {
        const char* name;
        Names names; // what the play URL's playlist names on the second server
        const char* firstCertificate;
        const char* namedCertificate;
        bool trustTheTestAuthority;
        Refused refused;
    };
    const char* const trusted = TestTls::TrustedCertificate;
    const char* const selfSigned = TestTls::SelfSignedCertificate;
    const char* const otherHost = TestTls::OtherHostCertificate;
    const Case cases[] = {
        {"verified servers", Segments, trusted, trusted, true, None},
        {"a list's stream on a verified server", Stream, trusted, trusted, true, None},
        {"self-signed playlist server", Segments, selfSigned, trusted, true, FirstServer},
        {"playlist server certified for another host", Segments, otherHost, trusted, true, FirstServer},
        {"self-signed segments server", Segments, trusted, selfSigned, true, NamedServer},
        {"segments server certified for another host", Segments, trusted, otherHost, true, NamedServer},
        {"a list's stream on a self-signed server", Stream, trusted, selfSigned, true, NamedServer},
        {"the system's trust store", Segments, trusted, trusted, false, FirstServer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTls::Front first(server.port(), c.firstCertificate);
        TestTls::Front named(server.port(), c.namedCertificate);
        server.route("/secure/index.m3u8",
                     playlistResponse(c.names == Segments
                                          ? TestStreams::playlist(named.baseUrl() + "/media/", 0, 3, true)
                                          : "#EXTM3U\n" + (named.baseUrl() + "/vod/index.m3u8\n").toUtf8()));
        server.clearRequests();
        recorder = Recorder();
        MpvEngine::Options engineOptions{QStringLiteral("null")};
        if (c.trustTheTestAuthority)
            engineOptions.trustedCaFile = authority.fileName();
        player = std::make_unique<ReAVPlayer>(view, options(engineOptions));
        player->setDelegate(&recorder);
        player->setPlayUrl(first.baseUrl() + "/secure/index.m3u8");
        player->play();

        if (c.refused == None) {
            ASSERT_TRUE(waitUntil([&] { return bool(recorder.states.contains(PlayerStatePlaying)); }, kWait));
            EXPECT_EQ(recorder.states.first(), PlayerStateReadyToPlay);
            EXPECT_FALSE(server.requestsForPath("/media/" + TestStreams::segmentName(0)).isEmpty());
        } else {
            ASSERT_TRUE(waitUntil([&] { return !recorder.states.isEmpty(); }, kWait));
            EXPECT_EQ(recorder.states, QList<int>{PlayerStateFailed});
            EXPECT_GT((c.refused == FirstServer ? first : named).connections(), 0) << "the refused server was tried";
            const QList<TestHttpServer::Request> requests = server.requests();
            EXPECT_EQ(requests.isEmpty(), c.refused == FirstServer);
            for (const TestHttpServer::Request& request : requests)
                EXPECT_EQ(request.path, "/secure/index.m3u8") << "only the verified server was asked";
        }
        player->close();
        player.reset();
    }
}

// Entries of other schemes, in each kind of list, are refused before they
// connect: a listener on their port (TCP and UDP) sees nothing.
TEST_F(MpvPlayback, NonWebEntriesOfAPlaylistAreNeverOpened)
{
    replacePlayer(3000);
    QTcpServer tcp;
    ASSERT_TRUE(tcp.listen(QHostAddress::LocalHost));
    QUdpSocket udp;
    ASSERT_TRUE(udp.bind(QHostAddress::LocalHost, tcp.serverPort()));
    const QByteArray at = "127.0.0.1:" + QByteArray::number(tcp.serverPort());
    const QList<QByteArray> entries = {
        "rtmp://" + at + "/live/x", "rtsp://" + at + "/x", "rtsps://" + at + "/x", "srt://" + at,
        "gopher://" + at + "/x", "mmst://" + at + "/x", "mmsh://" + at + "/x",
        "RTMP://" + at + "/live/x", "ftp://" + at + "/x.ts",
        "httpproxy://" + at + "/x.m3u8",
    };
    const QList<QPair<QByteArray, QByteArray>> lists = {
        {"plain", "#EXTM3U\n"},
        {"media", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n"},
        {"master", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=100000\n"},
    };
    int n = 0;
    for (const QByteArray& entry : entries) {
        for (const auto& [kind, head] : lists) {
            const std::string name = kind.toStdString() + " " + entry.toStdString();
            const QString path = QStringLiteral("/other/%1.m3u8").arg(++n);
            server.route(path, playlistResponse(head + entry + "\n#EXT-X-ENDLIST\n"));
            recorder = Recorder();
            play(path);
            ASSERT_TRUE(waitUntil([&] { return bool(!recorder.states.isEmpty()); }, kWait)) << name.c_str();
            settle(200);
            EXPECT_TRUE(recorder.states == QList<int>{PlayerStateFailed} || recorder.states == QList<int>{PlayerStateError}) << name;
            EXPECT_FALSE(tcp.hasPendingConnections()) << name;
            EXPECT_FALSE(udp.hasPendingDatagrams()) << name;
            while (tcp.hasPendingConnections())
                delete tcp.nextPendingConnection();
            while (udp.hasPendingDatagrams())
                udp.receiveDatagram();
        }
    }
}

// libav logs through the first libmpv core of the process, and to stderr once
// that core is gone. Here the first engine's core goes while another plays:
// libav's lines still reach the libav category, never stderr, and the URLs
// in them carry no query.
TEST_F(MpvPlayback, LibavLogsToItsCategoryWithoutQueries)
{
    QByteArray list = TestStreams::playlist("/media/", 0, 3, true);
    list.replace(".ts\n", ".ts?token=s3cret\n");
    server.route("/token/index.m3u8", playlistResponse(list));

    StderrCapture console;
    QStringList lines;
    {
        LogRules rules(QStringLiteral("vexo.player.libav.debug=true"));
        LogCapture log(LogCapture::category("vexo.player.libav"));
        auto first = std::make_unique<MpvEngine>(MpvEngine::Options{QStringLiteral("null")});
        player->prepareToPlay();
        first.reset();
        play("/token/index.m3u8?token=s3cret");
        ASSERT_TRUE(waitUntil([&] { return bool(recorder.states.contains(PlayerStateDidEnd)); }, kWait));
        player->close();
        lines = log.lines();
    }
    const QByteArray written = console.lines().join('\n');
    EXPECT_FALSE(written.contains("Opening")) << written.constData();
    EXPECT_FALSE(written.contains("s3cret")) << written.constData();
    const QString segment = "Opening '" + server.baseUrl() + "/media/seg001.ts' for reading";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.endsWith(segment); }))
        << lines.join('\n').toStdString();
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains("s3cret")) << line.toStdString();
}
