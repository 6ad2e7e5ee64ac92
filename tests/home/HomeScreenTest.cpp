// The home tab against a loopback CMS: the grid and its cards, what each
// card's action opens (the live screen with the card's channel and programme,
// the search results for its keyword and channel, or a toast), one opening per card until the screen shows anew, preset cards,
// refreshes that bring cards, none, or fail, and a reply after the screen is gone.
#include "app/AppTestSupport.h"

#include "Common/RemindPage.h"
#include "home/HomeCell.h"
#include "home/HomeViewController.h"
#include "live/LiveViewController.h"
#include "model/RecordMapper.h"
#include "search/SearchDataViewController.h"
#include "support/AwaitAnswers.h"
#include "support/ScreenLinks.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/NavigationController.h"
#include "uikit/ProgressHUD.h"
#include "uikit/RefreshControls.h"
#include "uikit/UIImage.h"
#include "uikit/Window.h"

#include <QApplication>
#include <QJsonArray>
#include <gtest/gtest.h>

using namespace apptest;

namespace {

// Builds one card's JSON by copying the given fields and then setting name and action, so a "name"
// or "action" key in fields is overwritten by the arguments.
QJsonObject card(const QString& name, const QString& action, const QJsonObject& fields = {})
{
    QJsonObject c = fields;
    c.insert("name", name);
    c.insert("action", action);
    return c;
}

// A home-page reply whose one group holds the cards.
QByteArray cardsReply(const QJsonArray& cards, const QString& group = QStringLiteral("pad_index_recom"))
{
    // Nests the cards as metadata.data.group[0].page[0].item, under the group id given. The
    // default id is the recommendations group; the tests pass "pad_index_menu" to build a reply
    // that lacks that group.
    const QJsonArray groups{QJsonObject{{"id", group}, {"page", QJsonArray{QJsonObject{{"item", cards}}}}}};
    return jsonBytes(QJsonObject{{"metadata", QJsonObject{{"data", QJsonObject{{"group", groups}}}}}});
}

// Turns card JSON into the records the home controller takes as a preset, so a grid can be filled
// without any request to the CMS.
QList<FancyItemObjectPtr> cardRecords(const QJsonArray& cards)
{
    return RecordMapper::map<FancyItemObject>(cards.toVariantList());
}

// The home tab in its own window over a loopback CMS. open() must run before grid, header, cell
// and the other helpers, since they dereference home. home is a QPointer, so it reads null once
// the controller is destroyed, which the last test relies on.
struct HomeStage {
    UIClockScope clock;
    LoopbackCms cms;
    std::unique_ptr<Window> window;
    NavigationController* nav = nullptr;
    QPointer<HomeViewController> home;

    // The window is reset first, while the CMS and clock scope still exist, so the view hierarchy
    // is torn down before its client goes; the drain then runs before the members are destroyed.
    ~HomeStage()
    {
        window.reset();
        UIClockScope::drain();
    }

    // The preset is set before the controller is shown. In the tests, an empty preset makes the
    // screen request the home page by itself, while a non-empty one sends nothing until a pull.
    void open(const QList<FancyItemObjectPtr>& preset = {})
    {
        window = std::make_unique<Window>();
        home = new HomeViewController(cms.client.get());
        home->setRecommendsDataArray(preset);
        nav = new NavigationController(home);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        UITest::ensureWindow(window.get());
    }

    CollectionView* grid() const { return home->homeCollectionView(); }
    RefreshHeader* header() const { return RefreshHeader::headerOf(grid()); }
    // Both conditions are needed: the request count rises when the request arrives, before the
    // reply is applied and the header stops refreshing.
    bool refreshed(int requests)
    {
        return waitUntil([&] { return cms.homeRequests() == requests && !header()->isRefreshing(); });
    }
    // Yields null when the item has no HomeCell on screen, so callers scroll the item into view
    // first.
    HomeCell* cell(int item) const { return qobject_cast<HomeCell*>(grid()->cellForItemAtIndexPath({0, item})); }
    void tapCard(int item)
    {
        // Scrolling without animation makes the cell exist at once. The tap point is the frame's
        // centre moved from content to view coordinates: item 0's frame (10,10,497,245) has centre
        // (258,132), and at offset 0 the tap lands there.
        grid()->scrollToItemAtIndexPath({0, item}, CollectionView::ScrollPosition::Top, false);
        UITest::tap(grid(), grid()->frameForItem({0, item}).center() - grid()->contentOffset().toPoint());
    }
    QStringList toasts() const
    {
        QStringList out;
        // Collects the text of every HUD on the home view, so each toast shown adds one entry and
        // repeated toasts can be counted.
        for (ProgressHUD* hud : ProgressHUD::allHUDsForView(home->view()))
            out << hud->labelText();
        return out;
    }
    bool retryShown() const
    {
        QWidget* page = RemindPage::remindPage(home->view());
        return page && page->isVisible();
    }
    QStringList titles() const
    {
        QStringList out;
        // Each item is scrolled to before its cell is read, because a cell off screen may not
        // exist.
        for (int i = 0; i < grid()->numberOfItemsInSection(0); ++i) {
            grid()->scrollToItemAtIndexPath({0, i}, CollectionView::ScrollPosition::Top, false);
            out << cell(i)->titleLabel()->text();
        }
        return out;
    }
};

TEST(HomeScreen, GridOfTwoColumnsWithPictureAndTitleStrip)
{
    HomeStage s;
    TestHttpServer::Response picture;
    picture.contentType = "image/png";
    picture.body = pngBytes(QSize(497, 245), Qt::red);
    s.cms.server.route("/img/card.png", picture);
    s.open(cardRecords({card("新闻联播", "play_playbill", {{"default_img", s.cms.server.baseUrl() + "/img/card.png"}}),
                        card("没有图片", "play_playbill", {{"default_img", s.cms.server.baseUrl() + "/img/none.png"}}),
                        card("第三张", "show_live_list")}));

    // 654 is the grid height the screen is expected to leave on a 1024-wide screen.
    EXPECT_EQ(s.grid()->geometry(), QRect(0, 0, 1024, 654)) << "the screen less status, navigation and tab bars";
    // Two columns: a 10 px margin, a 497 px card and a 10 px gap put the second column at 517,
    // ending at 1014, which leaves 10 px. Rows step by 245 + 10, so the third card sits at y 265.
    EXPECT_EQ(s.grid()->frameForItem({0, 0}), QRect(10, 10, 497, 245));
    EXPECT_EQ(s.grid()->frameForItem({0, 1}), QRect(517, 10, 497, 245));
    EXPECT_EQ(s.grid()->frameForItem({0, 2}), QRect(10, 265, 497, 245));

    HomeCell* first = s.cell(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->hotImageView()->geometry(), QRect(0, 0, 497, 245));
    // The strip is the card's bottom 30 px: 245 − 30 = 215.
    EXPECT_EQ(first->titleStrip()->geometry(), QRect(0, 215, 497, 30));
    EXPECT_EQ(first->titleStrip()->backgroundColor(), QColor(0, 0, 0, 204));
    Label* title = first->titleLabel();
    EXPECT_EQ(title->mapTo(first, QPoint(0, 0)), QPoint(10, 215));
    // The title is inset 10 px on each side: 497 − 20 = 477.
    EXPECT_EQ(title->size(), QSize(477, 30));
    EXPECT_EQ(title->text(), "新闻联播");
    EXPECT_EQ(title->textColor(), QColor(Qt::white));
    EXPECT_EQ(title->font().pixelSize(), 16);
    EXPECT_EQ(title->textAlignment(), Qt::AlignLeft);

    // The picture replaces the placeholder; a picture that fails leaves the placeholder.
    const QImage placeholder = UIImage::imageNamed("hot_placeholder").toImage();
    // Pictures load asynchronously, so the test waits for red at a pixel. settle() then gives the
    // failing load time to finish before the placeholders are compared.
    ASSERT_TRUE(waitUntil([&] { return s.cell(0)->hotImageView()->image().toImage().pixelColor(5, 5) == Qt::red; }));
    settle();
    EXPECT_EQ(s.cell(1)->hotImageView()->image().toImage(), placeholder);
    EXPECT_EQ(s.cell(2)->hotImageView()->image().toImage(), placeholder) << "a card without a picture";
}

enum class Opens { Live, SearchResults, Toast };

struct ActionCase {
    const char* action;
    Opens opens;
};

TEST(HomeScreen, CardActionsOpenTheLiveScreenWithTheCardsChannelAndProgrammeOrTheSearchResultsOrToast)
{
    // Four actions open the live screen, the playbill search opens the results, and every other
    // action, the empty one included, gives the unsupported toast.
    const ActionCase cases[] = {
        {"play_playbill", Opens::Live},
        {"show_live_list", Opens::Live},
        {"show_back_list", Opens::Live},
        {"show_shift_list", Opens::Live},
        {"show_playbill_search_list", Opens::SearchResults},
        {"show_asset_search_list", Opens::Toast},
        {"go_std_web", Opens::Toast},
        {"", Opens::Toast},
    };
    // One set of fields serves every case. The live screen is expected to build the channel from
    // video_id, data_name, asset_id and category_id, and the programme from qvs_day, begin_time,
    // time_len, playbill_name and started_time_len. "90s" is expected to come back as 90.
    const QJsonObject fields{{"video_id", "tv042"},       {"data_name", "湖南卫视"}, {"asset_id", "mobile_live_v2"},
                             {"category_id", "1002"},     {"qvs_day", "20240314"},   {"begin_time", "193000"},
                             {"time_len", "1800"},        {"playbill_name", "新闻联播"},
                             {"started_time_len", "90s"}, {"search_key", "新闻"}};
    // Each case gets a fresh stage, so no push or toast from an earlier case carries over.
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.action);
        HomeStage s;
        s.open(cardRecords({card("湖南卫视 · 新闻联播", c.action, fields)}));
        s.tapCard(0);
        if (c.opens == Opens::Toast) {
            EXPECT_EQ(s.toasts(), QStringList{HomeViewController::UnsupportedToast});
            // A toast leaves the navigation stack holding only the home screen.
            EXPECT_EQ(s.nav->viewControllers().size(), 1);
            continue;
        }
        EXPECT_TRUE(s.toasts().isEmpty());
        if (c.opens == Opens::SearchResults) {
            // The keyword searched within the card's channel.
            auto* results = qobject_cast<SearchDataViewController*>(s.nav->topViewController());
            ASSERT_NE(results, nullptr);
            EXPECT_EQ(results->search_key(), "新闻");
            EXPECT_EQ(results->video_id(), "tv042");
            EXPECT_TRUE(results->hidesBottomBarWhenPushed());
            continue;
        }
        auto* live = qobject_cast<LiveViewController*>(s.nav->topViewController());
        ASSERT_NE(live, nullptr);
        EXPECT_TRUE(live->isFromOtherVC());
        EXPECT_FALSE(live->isFromSearch());
        EXPECT_TRUE(live->hidesBottomBarWhenPushed());
        EXPECT_EQ(live->title(), "湖南卫视 · 新闻联播");
        const ItemObjectPtr channel = live->passChannelObj();
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->video_id, "tv042");
        EXPECT_EQ(channel->name(), "湖南卫视");
        EXPECT_EQ(channel->firstLetter, "H");
        EXPECT_EQ(channel->media_assets_id, "mobile_live_v2");
        EXPECT_EQ(channel->category_id, "1002");
        const ProgramObjectPtr programme = live->passProgromObj();
        ASSERT_NE(programme, nullptr);
        EXPECT_EQ(programme->day, "20240314");
        EXPECT_EQ(programme->begin, "193000");
        EXPECT_EQ(programme->time_len, "1800");
        EXPECT_EQ(programme->text, "新闻联播");
        EXPECT_EQ(programme->started_time_len, 90);
    }
}

// These cards carry no asset or category, yet the channel is expected to get mobile_live_v2 and
// 1000. A start and a length without a day still give no programme.
TEST(HomeScreen, ACardThatNamesNoDayPassesNoProgramme)
{
    // A channel card plays live: the live screen gets the channel alone, also
    // when the card carries a start or a length without a day.
    const QJsonObject cards[] = {
        {{"video_id", "tv013"}, {"data_name", "CCTV-13"}},
        {{"video_id", "tv013"}, {"data_name", "CCTV-13"}, {"qvs_day", ""}, {"begin_time", "193000"}, {"time_len", "1800"}},
    };
    for (const QJsonObject& fields : cards) {
        HomeStage s;
        s.open(cardRecords({card("CCTV-13 · 直播中", "show_live_list", fields)}));
        s.tapCard(0);
        auto* live = qobject_cast<LiveViewController*>(s.nav->topViewController());
        ASSERT_NE(live, nullptr);
        EXPECT_EQ(live->passChannelObj()->video_id, "tv013");
        EXPECT_EQ(live->passChannelObj()->media_assets_id, "mobile_live_v2");
        EXPECT_EQ(live->passChannelObj()->category_id, "1000");
        EXPECT_EQ(live->passProgromObj(), nullptr);
        EXPECT_EQ(live->playingProgramObj(), nullptr) << "live is chosen";
    }
}

TEST(HomeScreen, ATappedCardOpensOnceUntilTheScreenShowsAgain)
{
    HomeStage s;
    s.open(cardRecords({card("节目", "play_playbill", {{"video_id", "tv001"}}), card("电影", "show_asset_search_list"),
                        card("另一部电影", "show_asset_search_list")}));

    // A second selection of the same card before the screen shows again opens nothing more.
    s.tapCard(0);
    ASSERT_EQ(s.nav->viewControllers().size(), 2);
    // nowItemIndex holds the card that was opened. The direct didSelectItemAtIndexPath call then
    // checks the guard without going through a tap.
    EXPECT_EQ(s.home->nowItemIndex(), 0);
    s.home->didSelectItemAtIndexPath(s.grid(), {0, 0});
    EXPECT_EQ(s.nav->viewControllers().size(), 2);

    // Back on the home screen the same card opens again.
    s.nav->popViewControllerAnimated(false);
    UIClockScope::drain();
    // After the pop and the drain, the index is back to −1, so the same card can open again.
    EXPECT_EQ(s.home->nowItemIndex(), -1);
    s.tapCard(0);
    EXPECT_EQ(s.nav->viewControllers().size(), 2);
    s.nav->popViewControllerAnimated(false);
    UIClockScope::drain();

    // An unsupported card toasts once; another card answers at once.
    s.tapCard(1);
    // A repeated tap on card 1 adds no toast; tapping card 2 in between lets card 1 toast again,
    // giving three in all.
    s.tapCard(1);
    EXPECT_EQ(s.toasts().size(), 1);
    s.tapCard(2);
    EXPECT_EQ(s.toasts().size(), 2);
    s.tapCard(1);
    EXPECT_EQ(s.toasts().size(), 3);
}

TEST(HomeScreen, PresetCardsSendNothingUntilPulledDown)
{
    HomeStage s;
    s.cms.setHomePage(cardsReply({card("新的一", "play_playbill"), card("新的二", "show_live_list")}));
    s.open(cardRecords({card("预设", "play_playbill")}));
    settle();
    // With a preset, nothing is requested even after settling.
    EXPECT_EQ(s.cms.homeRequests(), 0);
    EXPECT_EQ(s.titles(), QStringList{"预设"});
    EXPECT_FALSE(s.retryShown());

    // A 300 px downward drag in 10 steps pulls the refresh header.
    UITest::drag(s.grid(), QPoint(500, 100), QPoint(500, 400), 10);
    ASSERT_TRUE(s.refreshed(1));
    EXPECT_EQ(s.titles(), QStringList({"新的一", "新的二"}));
    EXPECT_FALSE(s.retryShown());
}

TEST(HomeScreen, WithoutCardsTheScreenLoadsAndAReplyWithoutTheGroupShowsTheRetryPage)
{
    HomeStage s;
    // The reply holds only the menu group, so the recommendations group is missing.
    s.cms.setHomePage(cardsReply({menuItem("直播", "show_live_list")}, "pad_index_menu"));
    s.open();
    ASSERT_TRUE(s.refreshed(1));
    EXPECT_EQ(s.grid()->numberOfItemsInSection(0), 0);
    EXPECT_TRUE(s.retryShown());
    EXPECT_TRUE(s.toasts().isEmpty());

    // The retry page's tap pulls again.
    s.cms.setHomePage(cardsReply({card("一", "play_playbill"), card("二", "play_playbill"), card("三", "play_playbill")}));
    // Tapping the retry page sends the second request.
    UITest::tap(RemindPage::remindPage(s.home->view()));
    ASSERT_TRUE(s.refreshed(2));
    EXPECT_FALSE(s.retryShown());
    EXPECT_EQ(s.titles(), QStringList({"一", "二", "三"}));

    // A later reply without the group empties the grid again.
    s.cms.setHomePage(cardsReply({card("菜单", "go_std_web")}, "pad_index_menu"));
    // Starting the header in code sends the third request, with no drag.
    s.header()->beginRefreshing();
    ASSERT_TRUE(s.refreshed(3));
    EXPECT_EQ(s.grid()->numberOfItemsInSection(0), 0);
    EXPECT_TRUE(s.retryShown());
}

TEST(HomeScreen, AFailedRefreshToastsOverCardsAndShowsTheRetryPageWithout)
{
    for (const bool withCards : {true, false}) {
        SCOPED_TRACE(withCards ? "with cards" : "without cards");
        HomeStage s;
        // Every home request answers 503 with the body "busy".
        s.cms.setHomePage("busy", 503);
        s.open(withCards ? cardRecords({card("留下", "play_playbill")}) : QList<FancyItemObjectPtr>());
        // With preset cards no request goes out by itself, so the header is started by hand; both
        // branches end with exactly one request.
        if (withCards)
            s.header()->beginRefreshing();
        ASSERT_TRUE(s.refreshed(1));
        EXPECT_EQ(s.retryShown(), !withCards);
        EXPECT_EQ(s.toasts(), withCards ? QStringList{HomeViewController::RefreshFailedToast} : QStringList());
        // After the failure, the preset card stays, or the grid stays empty.
        EXPECT_EQ(s.grid()->numberOfItemsInSection(0), withCards ? 1 : 0) << "the cards stay";
    }
}

TEST(HomeScreen, AReplyAfterTheScreenIsGoneIsDropped)
{
    HomeStage s;
    auto slow = TestHttpServer::Response::json(cardsReply({card("晚到", "play_playbill")}));
    // The delay keeps the request in flight while the window is destroyed.
    slow.delayMs = 300;
    s.cms.server.route("/home", slow);
    s.open();
    // Waits until the server has counted the request, so the teardown happens mid-request.
    ASSERT_TRUE(waitUntil([&] { return s.cms.homeRequests() == 1; }));
    s.window.reset();
    UIClockScope::drain();
    EXPECT_TRUE(s.home.isNull());
    // The screen's going cancels its request; once the reply has come nothing
    // shows for it (a toast or a retry page without its screen would be a window of its own).
    ASSERT_TRUE(awaitAnswers(s.cms.server, s.cms.client->httpClient()));
    // Any top-level widget still visible here would be a stray toast or retry page; the class
    // names go into the failure message.
    QStringList windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->isHidden())
            windows << w->metaObject()->className();
    EXPECT_TRUE(windows.isEmpty()) << windows.join(", ").toStdString();
}

} // namespace
