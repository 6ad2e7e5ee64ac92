// The video surface: what it paints, that a new item never shows the
// picture of the item before, and the bounds of libmpv's stream cache as the
// running core has them.
#include "TestStreams.h"
#include "player/MpvEngine.h"
#include "player/VideoSurface.h"
#include "support/TestHttpServer.h"
#include "support/Wait.h"

#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

constexpr int kWait = 15000; // upper bound of every wait, ms

QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage grab(VideoSurface& surface) { return surface.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// A shown 200 x 100 surface, and a picture of its size: red on the left, blue on the right.
struct ShownSurface {
    QWidget window;
    VideoSurface surface{&window};
    ShownSurface()
    {
        window.resize(200, 100);
        surface.setGeometry(0, 0, 200, 100);
        window.show();
    }
    static QImage halves()
    {
        QImage picture = solid(QSize(200, 100), Qt::red);
        QPainter(&picture).fillRect(100, 0, 100, 100, Qt::blue);
        return picture;
    }
};

TEST(VideoSurface, PaintsThePictureAndIsBlackOnceCleared)
{
    ShownSurface fixture;
    VideoSurface& surface = fixture.surface;

    // A picture of the surface's size is copied; one of another size is stretched.
    const QImage halves = ShownSurface::halves();
    struct Case {
        const char* name;
        QImage picture;
    };
    const Case cases[] = {{"own size", halves}, {"stretched", halves.scaled(50, 20)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        surface.setFrame(c.picture);
        const QImage shown = grab(surface);
        EXPECT_EQ(shown.pixelColor(10, 50), QColor(Qt::red));
        EXPECT_EQ(shown.pixelColor(190, 50), QColor(Qt::blue));
    }

    const int painted = surface.paintedFrames();
    surface.clear();
    EXPECT_TRUE(surface.frame().isNull());
    const QImage shown = grab(surface);
    EXPECT_EQ(shown.pixelColor(10, 50), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(190, 50), QColor(Qt::black));
    EXPECT_EQ(surface.paintedFrames(), painted); // black is no picture
}

// A paint of part of the surface draws that part of the picture where it belongs.
TEST(VideoSurface, PartialPaintDrawsThatPartInPlace)
{
    ShownSurface fixture;
    VideoSurface& surface = fixture.surface;
    const QImage halves = ShownSurface::halves();
    surface.setFrame(halves);

    QImage target = solid(QSize(200, 100), Qt::green);
    surface.render(&target, QPoint(90, 10), QRegion(90, 10, 20, 20));
    EXPECT_EQ(target.pixelColor(95, 15), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(105, 15), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(50, 50), QColor(Qt::green)); // outside: untouched
}

class EngineSurface : public ::testing::Test {
protected:
    static void SetUpTestSuite() { segments = TestStreams::segmentsDir(QStringLiteral(VEXO_BUILD_DIR "/test-streams")); }

    void SetUp() override
    {
        ASSERT_FALSE(segments.isEmpty()) << "ffmpeg could not make the test streams";
        server.serveDirectory("/media", segments);
        TestHttpServer::Response playlist;
        playlist.contentType = "application/vnd.apple.mpegurl";
        playlist.body = TestStreams::playlist("/media/", 0, 6, true);
        server.route("/vod/index.m3u8", playlist);
        TestHttpServer::Response silent;
        silent.silent = true;
        server.route("/silent/index.m3u8", silent);
        ASSERT_TRUE(server.listen());

        window.resize(320, 240);
        engine = std::make_unique<MpvEngine>(MpvEngine::Options{QStringLiteral("null")});
        ASSERT_TRUE(engine->isValid());
        surface = static_cast<VideoSurface*>(engine->createVideoSurface(&window));
        surface->setGeometry(0, 0, 320, 240);
        window.show();
    }

    void open(const QString& path)
    {
        engine->open(server.baseUrl() + path);
        engine->play();
    }

    static inline QString segments;
    TestHttpServer server;
    QWidget window;
    std::unique_ptr<MpvEngine> engine;
    VideoSurface* surface = nullptr;
};

// The item before leaves no picture on the surface once a new one opens, nor
// does a picture libmpv renders of it afterwards (a redraw at a new size);
// the next item's pictures come as before, the same stream's too.
TEST_F(EngineSurface, NewItemShowsNoPictureOfTheOneBefore)
{
    open("/vod/index.m3u8");
    ASSERT_TRUE(waitUntil([&] { return surface->paintedFrames() >= 3; }, kWait));
    ASSERT_FALSE(surface->frame().isNull());

    open("/silent/index.m3u8");
    EXPECT_TRUE(surface->frame().isNull());
    const int painted = surface->paintedFrames();
    const int rendered = engine->renderedFrames();
    // libmpv redraws the frame it holds at the new size.
    surface->setGeometry(0, 0, 300, 200);
    ASSERT_TRUE(waitUntil([&] { return engine->renderedFrames() > rendered; }, kWait));
    ASSERT_TRUE(waitUntil([&] { return server.requestsForPath("/silent/index.m3u8").size() > 0; }, kWait));
    settle(50);
    EXPECT_TRUE(surface->frame().isNull());
    EXPECT_EQ(surface->paintedFrames(), painted);

    bool firstShown = false;
    QObject::connect(engine.get(), &MediaEngine::firstPictureShown, [&] { firstShown = true; });
    open("/vod/index.m3u8");
    EXPECT_TRUE(waitUntil([&] { return firstShown && surface->paintedFrames() > painted + 2; }, kWait));
    EXPECT_EQ(surface->frame().size(), QSize(300, 200));
}

// Under an opaque widget that hides all of it, the surface paints nothing
// while libmpv's frames keep coming, and the first of them counts as shown;
// once the cover goes, the latest picture is painted without waiting for the
// next frame.
TEST_F(EngineSurface, HiddenSurfacePaintsNothingAndShowsTheLatestPictureOnceUncovered)
{
    QWidget cover(&window);
    cover.setGeometry(window.rect());
    cover.setAutoFillBackground(true); // opaque
    cover.show();
    cover.raise();
    struct PaintCounter : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } paints;
    surface->installEventFilter(&paints);
    bool firstShown = false;
    QObject::connect(engine.get(), &MediaEngine::firstPictureShown, [&] { firstShown = true; });

    open("/vod/index.m3u8");
    ASSERT_TRUE(waitUntil([&] { return firstShown && engine->renderedFrames() >= 10; }, kWait));
    EXPECT_EQ(paints.count, 0);
    EXPECT_EQ(surface->paintedFrames(), 0);
    ASSERT_FALSE(surface->frame().isNull());

    engine->pause();
    cover.hide();
    QCoreApplication::processEvents();
    EXPECT_GE(surface->paintedFrames(), 1) << "painted as it shows again";
    const QImage latest = surface->frame().convertToFormat(QImage::Format_RGB32);
    const QImage shown = window.screen()->grabWindow(window.winId(), 0, 0, 320, 240).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), latest.size());
    for (const QPoint p : {QPoint(40, 30), QPoint(160, 120), QPoint(280, 200)})
        EXPECT_EQ(shown.pixel(p), latest.pixel(p));
}

// libmpv's stream cache is bounded in bytes, and the bounds hold on the core
// while a programme reads ahead as far as it may: 64 MiB ahead of what plays
// and 32 MiB behind it, as the README promises.
TEST_F(EngineSurface, StreamCacheIsBoundedOnTheCore)
{
    constexpr qint64 MiB = 1024 * 1024;
    auto bytes = [&](const char* name) { return engine->propertyText(name).toLongLong(); };
    open("/vod/index.m3u8");
    ASSERT_TRUE(waitUntil([&] { return engine->propertyText("cache-secs").toDouble()
                                       == MpvEngine::ProgrammeReadAheadSeconds; }, kWait));
    EXPECT_EQ(bytes("demuxer-max-bytes"), 64 * MiB);
    EXPECT_EQ(bytes("demuxer-max-back-bytes"), 32 * MiB);
}

} // namespace
