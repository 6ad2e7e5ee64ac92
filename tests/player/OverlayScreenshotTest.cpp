// The overlay over a real libmpv picture of an HLS programme served on
// 127.0.0.1, driven as the live screen drives it, in the small and the full
// screen, with its curtains; screenshots go to the build folder's
// screenshots/ for a person to look at. Full screen moves the views and
// keeps the player's picture surface.
#include "OverlayTestSupport.h"
#include "TestStreams.h"
#include "player/PlayerBufferView.h"
#include "player/PlayerFullScreen.h"
#include "player/PlayerTopBar.h"
#include "player/ReAVPlayer.h"
#include "player/VideoSurface.h"
#include "support/TestHttpServer.h"
#include "support/Wait.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/Geometry.h"
#include "uikit/View.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// VEXO_BUILD_DIR is joined to the folder name by string-literal concatenation, so the path is
// fixed at compile time.
const QString Dir = QStringLiteral(VEXO_BUILD_DIR "/screenshots/");
// The player area in the small screen; leaving full screen hands this same rectangle back.
const QRect SmallFrame(25, 10, 635, 385);
// The upper bound passed to every waitUntil below, for playback to start and for the surface to
// resize.
constexpr int kWait = 20000;

// Passes the player's reports to the overlay, as the live screen does.
struct Owner : RecordingOwner, PlayerDelegate {
    PlayerControlView* overlay = nullptr;
    BasePlayer* player = nullptr;
    // Stays -1 until the first videoCurrentPlayTime; the test waits for it to reach 3.
    qint64 lastSecond = -1;

    void showPlayerState(int state) override
    {
        // Once ready, live flag and duration are known: the slider is hidden for live streams, the
        // status curtain cleared and the bars shown, which is why the test later finds the curtain
        // hidden.
        if (state == PlayerStateReadyToPlay) {
            overlay->setIsLive(player->isLive());
            overlay->setVideoDuration(player->duration());
            overlay->bottomBar()->hiddenVideoSliderOrNot(player->isLive());
            overlay->statuView()->setStatusBy(PlayerStatusTypeNone, QString());
            overlay->showTopAndBottomBar();
        } else if (state == PlayerStatePlaying || state == PlayerStatePaused) {
            // The play/pause button follows the state: true when playing, false when paused.
            overlay->bottomBar()->playOrPauseVideoBy(state == PlayerStatePlaying);
        }
    }
    void videoCurrentPlayTime(qint64 seconds) override
    {
        lastSecond = seconds;
        overlay->bottomBar()->setVideoCurrentTime(double(seconds), player->duration());
    }
    void videoCurrentProgress(double fraction) override { overlay->bottomBar()->updateProgressBy(fraction); }
};

class OverlayScreenshots : public ::testing::Test {
protected:
    // The stream segments are made once for the whole suite; if that yields nothing, every test
    // stops in SetUp.
    static void SetUpTestSuite() { segments = TestStreams::segmentsDir(QStringLiteral(VEXO_BUILD_DIR "/test-streams")); }

    void SetUp() override
    {
        ASSERT_FALSE(segments.isEmpty()) << "ffmpeg could not make the test streams";
        // The segments are served before listen(), and the test plays from server.baseUrl().
        serveProgramme(server, segments);
        ASSERT_TRUE(server.listen());

        // The window's root view and, in it, the screen with the player area.
        root = std::make_unique<View>();
        root->setBackgroundColor(QColor(242, 244, 246));
        root->resize(LandscapeScreenWidth, LandscapeScreenHeight);
        // The screen fills the root; the side view is a theme-coloured strip 348 wide and 42 high
        // at its top right.
        screen = new View(root.get());
        screen->setGeometry(0, 0, LandscapeScreenWidth, LandscapeScreenHeight);
        auto* side = new View(screen);
        side->setBackgroundColor(ThemeColor);
        side->setGeometry(LandscapeScreenWidth - 348, 0, 348, 42);

        // The player draws into this black view at SmallFrame; the overlay gets the same frame on
        // the screen, as a sibling of the player view, not as its child.
        playerView = new View(screen);
        playerView->setBackgroundColor(Qt::black);
        playerView->setGeometry(SmallFrame);
        overlay = new PlayerControlView(SmallFrame, screen, &volume);
        owner.own(overlay);
        PlayerOptions options;
        options.clockIntervalMs = 100;
        player = std::make_unique<ReAVPlayer>(playerView, options);
        owner.overlay = overlay;
        owner.player = player.get();
        // The delegate is set only after owner.overlay and owner.player, because the callbacks use
        // both.
        player->setDelegate(&owner);
        root->show();
        UITest::ensureWindow(root.get());
    }

    void TearDown() override
    {
        // A fatal failure in SetUp returns early and gtest still runs TearDown, so the player can
        // be null here.
        if (player)
            player->close();
    }

    // ASSERT in a void helper returns only from the helper; a failed save marks the test failed,
    // but the test body goes on.
    void shoot(const QString& name) { ASSERT_TRUE(UITest::saveScreenshot(root.get(), Dir + name)); }
    // Looked up among all of playerView's descendants on each call, so it is null until the player
    // creates the surface; the test compares results across full screen to show it is the same
    // object.
    VideoSurface* surface() const { return playerView->findChild<VideoSurface*>(); }

    static QString segments;
    UIClockScope clock{0.0};
    TestHttpServer server;
    FakeSystemVolume volume{0.6};
    Owner owner;
    std::unique_ptr<View> root;
    View* screen = nullptr;
    View* playerView = nullptr;
    PlayerControlView* overlay = nullptr;
    // Declared last so it is destroyed first, before the owner it reports to, the root that holds
    // its view and the server it reads from.
    std::unique_ptr<ReAVPlayer> player;
};

// The static member needs this definition outside the class.
QString OverlayScreenshots::segments;

TEST_F(OverlayScreenshots, SmallAndFullScreenWithCurtains)
{
    const QString title = QStringLiteral("即将播放：CCTV-1 综合");
    overlay->statuView()->setStatusBy(PlayerStatusTypeLoading, title);
    overlay->topBar()->setTitle(title);
    overlay->createLookBackButton();
    overlay->createChannelButton();
    overlay->createMultiScreenBtn();
    overlay->createDefinitionButtonWithOtherMedia({"std", "hd"}, "hd");
    overlay->createMultiScreenBtn();
    shoot("overlay_loading.png");

    player->setPlayUrl(server.baseUrl() + "/vod/index.m3u8");
    player->play();
    // Both the third reported second and at least one painted frame are needed, so the shot shows
    // a picture and not only the black view.
    ASSERT_TRUE(waitUntil([&] { return owner.lastSecond >= 3 && surface() && surface()->paintedFrames() > 0; }, kWait));
    EXPECT_TRUE(overlay->statuView()->isHidden());
    EXPECT_EQ(overlay->videoDuration(), TestStreams::kSegmentCount);
    // Paused and settled so the picture holds still for the screenshot.
    player->pause();
    settle(200);
    shoot("overlay_small.png");

    // Full screen: the same surface goes on painting, now at the window's size.
    QPointer<VideoSurface> before = surface();
    // The count is taken before entering full screen, so the wait below proves frames painted
    // after the move.
    const int painted = before->paintedFrames();
    PlayerFullScreen::enter(overlay, playerView, player.get(), root.get());
    overlay->showTopAndBottomBar();
    // frame() is in device pixels: at a device pixel ratio of 2 the target is 2048 by 1536; the
    // QPointer check ends the wait as false if the surface is destroyed.
    ASSERT_TRUE(waitUntil([&] { return before && before->frame().size() == QSize(1024, 768) * before->devicePixelRatioF(); }, kWait));
    EXPECT_EQ(surface(), before.data());
    EXPECT_TRUE(waitUntil([&] { return surface()->paintedFrames() > painted; }, kWait));
    EXPECT_EQ(surface()->geometry(), QRect(0, 0, 1024, 768));
    shoot("overlay_full.png");

    // A seek pan shows its tip.
    const QPoint p(500, 300);
    // A press and moves of 12, 40 and 46 points to the right with no vertical part, so the pan can
    // only lock as a seek; the shot is taken while the finger is still down.
    UITest::press(overlay->gestureSurface(), p);
    UITest::move(overlay->gestureSurface(), p + QPoint(12, 0));
    UITest::move(overlay->gestureSurface(), p + QPoint(40, 0));
    UITest::move(overlay->gestureSurface(), p + QPoint(46, 0));
    shoot("overlay_full_seek.png");
    UITest::release(overlay->gestureSurface(), p + QPoint(46, 0));
    // The owner records startSeek first and an endSeekTo entry last, on release.
    EXPECT_EQ(owner.calls.first(), "startSeek");
    EXPECT_TRUE(owner.calls.last().startsWith("endSeekTo"));

    // The buffer view is ended after its shot so it does not appear in the later screenshots.
    overlay->bufferView()->startBuffer();
    overlay->bufferView()->setBufferPercent("12.5 KB/s");
    shoot("overlay_full_buffering.png");
    overlay->bufferView()->endBuffer();

    overlay->statuView()->setStatusBy(PlayerStatusTypeRetry, QStringLiteral("播放错误，请点击重试"));
    shoot("overlay_full_retry.png");

    // Leaving takes the screen and SmallFrame back; the wait then expects the same surface to
    // shrink to SmallFrame in device pixels.
    PlayerFullScreen::leave(overlay, playerView, player.get(), screen, SmallFrame);
    ASSERT_TRUE(waitUntil([&] { return before && before->frame().size() == SmallFrame.size() * before->devicePixelRatioF(); }, kWait));
    EXPECT_EQ(surface(), before.data());
    shoot("overlay_retry.png");
    overlay->statuView()->setStatusBy(PlayerStatusTypeLogin, QStringLiteral("请登录"));
    shoot("overlay_login.png");
    overlay->statuView()->setStatusBy(PlayerStatusTypeNone, QString());
    overlay->showTopAndBottomBar();
    shoot("overlay_small_back.png");
}

} // namespace
