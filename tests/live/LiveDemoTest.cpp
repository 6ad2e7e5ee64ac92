// The live tab against the demo CMS on loopback, in the application's own tab
// bar: the TV grid, the radio page, the favourites page logged out and in and
// its edit mode, with screenshots (written to <build>/screenshots/).
#include "app/TabBarViewController.h"
#include "live/LiveViewController.h"
#include "screenkit/LiveCell.h"
#include "support/DemoApp.h"
#include "support/Wait.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/ImageView.h"
#include "uikit/NavigationController.h"
#include "uikit/RefreshControls.h"
#include "uikit/UIImage.h"
#include "uikit/Window.h"

#include <gtest/gtest.h>

namespace {

// The tab bar against the demo CMS, which makes no streams: the grids need none.
struct DemoLive : DemoApp {
    DemoLive()
    {
        democms::CmsOptions options;
        options.makeMissingStreams = false;
        startCms(options);
    }

    void start() { ASSERT_TRUE(openTabs()); }

    // Lets the delayed refresh of a chosen page start and its list arrive.
    bool loadPage(int index)
    {
        clock.advance(LiveViewController::RefreshDelay + 0.05);
        return waitUntil([&] { return LiveLogic::gridHasData(live()->gridAt(index)); }, 10000);
    }

    // Waits until every visible tile of the grid shows its picture from the CMS.
    bool picturesLoaded(CustomCollectionView* grid)
    {
        return waitUntil(
            [grid] {
                for (CollectionViewCell* c : grid->visibleCells()) {
                    auto* cell = qobject_cast<LiveCell*>(c);
                    const qint64 placeholder = UIImage::imageNamed("channel_placeholder").cacheKey();
                    if (!cell || cell->channelImageView()->image().cacheKey() == placeholder)
                        return false;
                }
                return !grid->visibleCells().isEmpty();
            },
            10000);
    }

    void chooseCategory(int index)
    {
        // The bar shows five buttons: the user scrolls it to reach the sixth.
        LiveCategoryBar* bar = live()->liveTitleScroll();
        bar->setContentOffset(index >= 5 ? bar->maximumOffset() : bar->minimumOffset());
        UITest::tap(live()->liveTitleScroll()->buttonWithTag(LiveLogic::CategoryTagBase + index));
        clock.advance(0.1); // short of the delayed refresh, which loadPage() lets go
    }
};

TEST(LiveDemo, TvGridRadioPageAndFavouritesPageAgainstTheDemoCms)
{
    DemoLive demo;
    ASSERT_NO_FATAL_FAILURE(demo.start());
    LiveViewController* live = demo.live();
    ASSERT_NE(live, nullptr);
    ASSERT_TRUE(waitUntil([&] { return live->liveTitleScroll() && live->grids().size() == 2; }, 10000));
    EXPECT_EQ(live->liveTitleScroll()->count(), 6);
    EXPECT_EQ(live->liveTitleScroll()->contentSize().width(), qRound(6 * 69.6)) << "six categories: the bar scrolls";

    // The tab starts with the first channel of the first category.
    ASSERT_TRUE(demo.loadPage(0));
    ASSERT_NE(live->nowSelectedChannelObj(), nullptr);
    EXPECT_EQ(live->nowSelectedChannelObj()->name(), "CCTV-1");
    EXPECT_TRUE(live->hasPlayerArea());
    EXPECT_EQ(live->gridAt(0)->sectionsArr, QStringList{"C"});
    ASSERT_TRUE(demo.picturesLoaded(live->gridAt(0)));
    demo.shoot("live_tv_grid.png");

    // The radio page: a radio channel shows the radio picture.
    demo.chooseCategory(4);
    ASSERT_TRUE(demo.loadPage(4));
    ASSERT_TRUE(demo.picturesLoaded(live->gridAt(4)));
    CustomCollectionView* radio = live->gridAt(4);
    UITest::tap(radio, radio->frameForItem({0, 0}).center() - radio->contentOffset().toPoint());
    ASSERT_TRUE(LiveLogic::isRadio(live->nowSelectedChannelObj()));
    EXPECT_TRUE(live->broadCastImageView()->isVisible());
    demo.shoot("live_radio_page.png");

    // Favourites, logged out.
    demo.chooseCategory(5);
    EXPECT_FALSE(LiveLogic::gridHasData(live->collectGrid()));
    demo.shoot("live_favourites_logged_out.png");

    // Logged in with three favourites: the page fills and its footer shows.
    demo.logIn({"tv016", "tv001", "fm002"});
    ASSERT_TRUE(waitUntil([&] { return LiveLogic::gridHasData(live->collectGrid()); }, 10000));
    EXPECT_TRUE(live->collectFooterView()->isVisible());
    ASSERT_TRUE(demo.picturesLoaded(live->collectGrid()));
    demo.shoot("live_favourites_logged_in.png");

    UITest::tap(live->collectEditButton());
    EXPECT_TRUE(live->isEditCollectStauts());
    EXPECT_EQ(live->collectEditButton()->currentTitle(), "完成");
    demo.shoot("live_favourites_edit.png");
}

} // namespace
