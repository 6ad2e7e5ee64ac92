// The live tab against the demo CMS on loopback, in the application's own tab
// bar: the TV grid, the radio page, the favourites page logged out and in and
// its edit mode, with screenshots (written to <build>/screenshots/).
#include "DemoCms.h"
#include "app/TabBarViewController.h"
#include "live/LiveCell.h"
#include "live/LiveViewController.h"
#include "model/UserObect.h"
#include "net/NetRequestComData.h"
#include "net/PollingManager.h"
#include "platform/NotificationCenter.h"
#include "platform/Settings.h"
#include "support/Wait.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/NavigationController.h"
#include "uikit/Window.h"
#include "uikit/RefreshControls.h"

#include <gtest/gtest.h>

namespace {

const QString ScreenshotDir = QStringLiteral(VEXO_BUILD_DIR "/screenshots/");

// The client's shared session and CMS client pointed at a demo CMS in this process.
struct DemoLive {
    UIClockScope clock;
    std::unique_ptr<democms::DemoCms> cms;
    std::unique_ptr<Window> window;
    QPointer<TabBarViewController> tabs;

    DemoLive()
    {
        democms::CmsOptions options;
        options.port = 0;
        options.makeMissingStreams = false; // the grids need no streams
        cms = std::make_unique<democms::DemoCms>(options);
        EXPECT_TRUE(cms->start()) << cms->errorString().toStdString();
        const QByteArray host = QStringLiteral("127.0.0.1:%1").arg(cms->port()).toUtf8();
        qputenv("VEXO_CMS_IN_HOST", host);
        qputenv("VEXO_CMS_OUT_HOST", host);
        setCMSEntranceUrl(Settings::CMSInNetworkEntranceUrl());
    }

    ~DemoLive()
    {
        window.reset();
        UIClockScope::drain();
        qunsetenv("VEXO_CMS_IN_HOST");
        qunsetenv("VEXO_CMS_OUT_HOST");
    }

    void start()
    {
        window = std::make_unique<Window>();
        tabs = new TabBarViewController;
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        UITest::ensureWindow(window.get());
        ASSERT_TRUE(waitUntil([this] { return tabs->hasTabs(); }, 10000));
    }

    LiveViewController* live() const
    {
        auto* nav = qobject_cast<NavigationController*>(tabs->viewControllers().value(1));
        return nav ? qobject_cast<LiveViewController*>(nav->viewControllers().value(0)) : nullptr;
    }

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
                    if (!cell || ImageLoader::shared().cachedImage(cell->channelImageView()->imageURL()).isNull())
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

    void shoot(const QString& name) { EXPECT_TRUE(UITest::saveScreenshot(window.get(), ScreenshotDir + name)); }

    // Registers a demo account with favourites and logs the client's session in as it.
    void logIn(const QStringList& favourites)
    {
        democms::Accounts& accounts = cms->accounts();
        const QString phone = QStringLiteral("13800138000");
        QString codeId, code, token;
        ASSERT_TRUE(accounts.requestSmsCode(phone, "user_registe", &codeId, &code).ok());
        ASSERT_TRUE(accounts.registerUser("观众", phone, "secret123", code, codeId, &token).ok());
        for (const QString& videoId : favourites) {
            democms::Favourite f;
            f.videoId = videoId;
            f.videoName = cms->dataSet().channel(videoId)->name;
            democms::Favourite stored;
            ASSERT_TRUE(accounts.addFavourite(phone, f, &stored).ok());
        }
        auto user = std::make_shared<UserObect>();
        user->id = phone;
        user->name = QStringLiteral("观众");
        user->token = token;
        NetRequestComData::shareComData().setUserObject(user);
        NotificationCenter::defaultCenter().postNotificationName(ReloadCollectDataNotification);
    }
};

TEST(LiveDemo, TvGridRadioPageAndFavouritesPageAgainstTheDemoCms)
{
    DemoLive demo;
    ASSERT_NO_FATAL_FAILURE(demo.start());
    LiveViewController* live = demo.live();
    ASSERT_NE(live, nullptr);
    ASSERT_TRUE(waitUntil([&] { return live->grids().size() == 6; }, 10000));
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
