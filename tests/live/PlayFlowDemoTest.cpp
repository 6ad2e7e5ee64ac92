// The live tab playing with real libmpv against the demo CMS on loopback: the
// first channel's first frame at start, a past programme from the look-back
// panel and one from the programme list with a seek, and a programme that
// ends going on to the next one. Screenshots go to <build>/screenshots/.
#include "app/TabBarViewController.h"
#include "live/LiveViewController.h"
#include "player/BasePlayer.h"
#include "player/GuideDays.h"
#include "player/MpvEngine.h"
#include "player/PlayerBottomBar.h"
#include "player/PlayerManager.h"
#include "player/VideoSurface.h"
#include "support/DemoApp.h"
#include "support/DemoStreams.h"
#include "support/Wait.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/NavigationController.h"
#include "uikit/Window.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// The demo CMS with small stream pools (four segments each, made once per build tree).
struct DemoPlay : DemoApp {
    DemoStreams streams;

    bool start()
    {
        democms::CmsOptions options;
        return streams.configure(options) && startCms(options) && DemoStreams::ready(*cms) && openTabs();
    }

    ~DemoPlay() { quit(); }

    VideoSurface* surface() const
    {
        return live()->playerView() ? live()->playerView()->findChild<VideoSurface*>() : nullptr;
    }

    // Waits until a new frame is painted after `before` frames, the curtain is gone and the clock runs.
    bool picture(int before)
    {
        return waitUntil(
            [&] {
                VideoSurface* s = surface();
                return s && s->paintedFrames() > before && live()->playerIsReady()
                    && live()->playerControlView()->statuView()->isHidden();
            },
            20000);
    }
    int frames() const { return surface() ? surface()->paintedFrames() : 0; }

    // The bar shows the playing state and a position from the start of what plays.
    bool playingFromStart()
    {
        PlayerBottomBar* bar = live()->playerControlView()->bottomBar();
        return waitUntil([bar] { return bar->isPlay() && bar->currentTimeLabelStr().startsWith("00:00:"); }, 10000);
    }

    // The picture in the player shows something other than black.
    bool pictureHasContent()
    {
        const QImage image = live()->playerView()->grab().toImage();
        int lit = 0;
        for (int y = 0; y < image.height(); y += 8)
            for (int x = 0; x < image.width(); x += 8)
                lit += qGray(image.pixel(x, y)) > 40 ? 1 : 0;
        return lit > 50;
    }
};

TEST(PlayFlowDemo, TabPlaysTheFirstChannelAndPastProgrammesWithSeekAndNext)
{
    if (!DemoStreams::available())
        GTEST_SKIP() << "ffmpeg is not installed";
    DemoPlay demo;
    ASSERT_TRUE(demo.start());
    LiveViewController* live = demo.live();
    ASSERT_NE(live, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !live->grids().isEmpty(); }, 10000));
    demo.clock.advance(LiveViewController::RefreshDelay + 0.05);

    // The first channel of the first category plays at start.
    ASSERT_TRUE(demo.picture(0)) << "no first frame of the first channel";
    EXPECT_EQ(live->nowSelectedChannelObj()->name(), "CCTV-1");
    EXPECT_EQ(live->playingProgramObj(), nullptr);
    EXPECT_TRUE(live->player()->isLive());
    ASSERT_TRUE(waitUntil([&] { return live->nowLookBackDayObjsArray().size() == 7; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return demo.pictureHasContent(); }, 10000));
    EXPECT_TRUE(demo.playingFromStart());
    demo.shoot("live_play_first_channel.png");

    // Yesterday's first programme, from the look-back panel.
    const QList<DayProgramsObjectPtr> guide = live->nowLookBackDayObjsArray();
    const DayProgramsObjectPtr yesterday = guide.at(5);
    ASSERT_GE(yesterday->item().size(), 3);
    ASSERT_TRUE(GuideDays::isPlayable(yesterday->item().at(0).get()));
    LookBackView* lookback = live->lookbackView();
    UITest::tap(lookback->dayButton(5));
    demo.clock.advance(0.5);
    int before = demo.frames();
    lookback->didSelectItemAtIndexPath(lookback->dayGrid(5), IndexPath::forItem(0, 0));
    EXPECT_EQ(live->playingProgramObj(), yesterday->item().at(0));
    ASSERT_TRUE(demo.picture(before)) << "no picture of the past programme";
    EXPECT_FALSE(live->player()->isLive());
    const double duration = live->player()->duration();
    ASSERT_GT(duration, 60);

    // Seek to the middle.
    live->playFlow()->startSeek();
    live->playFlow()->endSeekTo(0.5);
    ASSERT_TRUE(waitUntil(
        [&] {
            const double t = live->player()->currentTime();
            return live->player()->isPlaying() && t >= duration / 2 - 3 && t <= duration / 2 + 10;
        },
        20000))
        << "at " << live->player()->currentTime() << " of " << duration;
    demo.clock.advance(0.1);
    demo.shoot("live_play_lookback_seek.png");

    // Two days back, the second programme, from the overlay's programme list.
    const DayProgramsObjectPtr dayBefore = guide.at(4);
    before = demo.frames();
    PlayerTimeShifftView* list = live->playerControlView()->timeShifftTable();
    live->fullScreen(true);
    list->selectedDayBtn(4);
    list->didSelectRowAtIndexPath(list->dayTable(4), IndexPath::forRow(1, 0));
    EXPECT_EQ(live->playingProgramObj(), dayBefore->item().at(1));
    ASSERT_TRUE(demo.picture(before)) << "no picture of the programme from the list";
    demo.shoot("live_play_full_screen.png");
    live->fullScreen(false);

    // The end of it goes on to the next programme of that day.
    const ProgramObjectPtr next = dayBefore->item().at(2);
    live->playFlow()->startSeek();
    live->playFlow()->endSeekTo(1.0); // the player stops ten seconds short of the end
    ASSERT_TRUE(waitUntil([&] { return live->playingProgramObj() == next; }, 30000)) << "no next programme";
    before = demo.frames();
    ASSERT_TRUE(demo.picture(before)) << "no picture of the next programme";
    EXPECT_EQ(live->lookbackView()->nowPlayingProgramObj(), next);
    EXPECT_TRUE(demo.playingFromStart());
    demo.shoot("live_play_next_programme.png");
}

} // namespace
