// The live screen against a loopback CMS: the start sequences of the tab and
// of an entry with a passed channel, the category and channel-list failures
// and their retry pages, paging between categories, choosing a channel (the
// playing one, radio, the first one), the favourites page and its edit mode,
// and replies that arrive after the screen is gone.
//
// The guide and play flow is not part of these tests: the screen's calls into
// it are recorded.
#include "LiveScreenSupport.h"
#include "app/AppTestSupport.h"

#include "Common/AppConfig.h"
#include "Common/LoadingView.h"
#include "Common/RemindPage.h"
#include "Common/ShareMethods.h"
#include "account/LoginSheet.h"
#include "live/LiveCategoryBar.h"
#include "live/LiveViewController.h"
#include "model/UserObect.h"
#include "multiscreen/InteractiveViewController.h"
#include "platform/IdleTimer.h"
#include "platform/NotificationCenter.h"
#include "player/PlayerStatusView.h"
#include "screenkit/LiveCell.h"
#include "screenkit/NoCollectView.h"
#include "support/CannedReplies.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/AlertView.h"
#include "uikit/Geometry.h"
#include "uikit/NavigationController.h"
#include "uikit/ProgressHUD.h"
#include "uikit/RefreshControls.h"
#include "uikit/ViewHelpers.h"
#include "uikit/Window.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace apptest;

namespace {

// Builds one channel as a list reply carries it. The same value goes into video_id and id, so a
// tile can match a passed channel by video id ("a1" is Ace). Mode "0" is a TV channel in these
// tests, "2" radio, and any other value such as "1" a channel that only asks for its video
// information.
QJsonObject channelJson(const QString& id, const QString& name, const QString& mode = "0")
{
    return QJsonObject{{"video_id", id}, {"id", id}, {"name", name}, {"channel_mode_value", mode},
                       {"video_type", "1"}, {"img_h", ""}};
}

// Channels sit under the "item" key; ChannelListFailures shows that a reply without that key, or
// with a non-array there, leaves a filled page as it was.
QByteArray listJson(const QJsonArray& items)
{
    return jsonBytes(QJsonObject{{"item", items}});
}

// Given out of order on purpose: the grid sorts them into sections A, B, C and Z and starts with
// Ace. Cue alone has mode "1", which tests use for the "other mode" path.
const QByteArray TvList = listJson({channelJson("z1", "Zed"), channelJson("b1", "Bee"), channelJson("a1", "Ace"),
                                    channelJson("c1", "Cue", "1")});
// Two server categories, ids "11" and "12". The screen adds radio (id "1000") and favourites after
// them, which gives four pages and four bar buttons.
const QByteArray TwoCategories = jsonBytes(QJsonObject{
    {"category", QJsonArray{QJsonObject{{"id", "11"}, {"name", "新闻"}}, QJsonObject{{"id", "12"}, {"name", "体育"}}}}});
// Both with mode "2", so choosing either of them goes down the radio path.
const QByteArray RadioList = listJson({channelJson("r1", "Radio One", "2"), channelJson("r2", "Radio Two", "2")});

// Favourites come under "collect_list"; an empty array is the default reply, so a logged-in user
// starts with no favourites.
QByteArray favouritesJson(const QJsonArray& items)
{
    return jsonBytes(QJsonObject{{"collect_list", items}});
}

// id is the favourite's own id, which the edit badge reports (e.g. "901"). video_id ties it to a
// channel, and the name travels as video_name rather than name.
QJsonObject favouriteJson(const QString& id, const QString& videoId, const QString& name)
{
    return QJsonObject{{"id", id}, {"video_id", videoId}, {"video_name", name}, {"video_type", "1"},
                       {"channel_mode_value", "0"}, {"video_img_h", ""}};
}

// The loopback CMS of the live screen: categories and channel lists under
// /assets, favourites under /favourites. Replies can change between requests.
class LiveCms : public LoopbackCms {
public:
    // Points both session endpoints at the loopback server and cans a reply for each request the
    // screen makes, so a test only has to change the one it is about.
    LiveCms()
    {
        // n3_a_d gets the base URL of the category and list requests, and n3_a_a that of the
        // favourites requests; the two route handlers below serve exactly those paths.
        session->n3_a_d = server.baseUrl() + "/assets";
        session->n3_a_a = server.baseUrl() + "/favourites";
        setCategories(TwoCategories);
        setList("11", TvList);
        setList("12", listJson({channelJson("s1", "Sport")}));
        setList("1000", RadioList);
        setFavourites(favouritesJson({}));
        // The server's thread may still answer while this object goes: the handlers hold the replies.
        server.routeHandler("/assets", [replies = m_replies](const TestHttpServer::Request& r) {
            // One path serves two requests. The category request is told apart by its qvs_func.
            // Every other request is treated as a list and keyed by qvs_category_id, so a category
            // with no canned list gets a 404.
            if (r.queryValue("qvs_func") == "get_media_assets_info")
                return replies.value("categories", TestHttpServer::Response::withStatus(404));
            return replies.value("list/" + r.queryValue("qvs_category_id"), TestHttpServer::Response::withStatus(404));
        });
        server.routeHandler("/favourites", [replies = m_replies](const TestHttpServer::Request&) {
            // Every favourites request gets the same canned reply, whatever its query says.
            return replies.value("favourites", TestHttpServer::Response::withStatus(404));
        });
    }

    // Replaces the canned category reply from the next request on. delayMs holds the reply back,
    // which keeps a request in flight while the clock moves or the screen is torn down.
    void setCategories(const QByteArray& body, int status = 200, int delayMs = 0)
    {
        m_replies.setJson("categories", body, status, delayMs);
    }
    // Keyed by category id, so one category's list can fail or be delayed while the others still
    // answer.
    void setList(const QString& categoryId, const QByteArray& body, int status = 200, int delayMs = 0)
    {
        m_replies.setJson("list/" + categoryId, body, status, delayMs);
    }
    void setFavourites(const QByteArray& body, int status = 200, int delayMs = 0)
    {
        m_replies.setJson("favourites", body, status, delayMs);
    }

    // Each count is the number of recorded requests whose qvs_func has that value. They are
    // cumulative since the server started, so tests compare them with a count taken earlier.
    int categoryRequests() const { return int(calls("get_media_assets_info").size()); }
    int listRequests() const { return int(calls("get_media_assets_item_list").size()); }
    int favouriteRequests() const { return int(calls("get_collect_list").size()); }

    // A fresh UserObect counts as logged out, and clearing the stored favourites matters as well:
    // FavouritesPageFromTheStore shows that a non-empty store fills the page without any request.
    void logOut()
    {
        session->setUserObject(std::make_shared<UserObect>());
        session->setCollectsArray(nullptr);
    }

private:
    // Shared with the route handlers through their captures. The tests' later set* calls change
    // what the server answers, which every retry test relies on.
    CannedReplies<> m_replies;
};

// The screen with its calls into the play flow recorded, each with the number
// of CMS requests sent before it.
class RecordingLive : public LiveViewController {
public:
    // Keeps a reference to the server so each recorded call can note how many requests had gone
    // out. LiveStage resets the window, which holds this screen, before the server goes away.
    RecordingLive(NetRequestClient* client, const TestHttpServer& server)
        : LiveViewController(client)
        , m_server(server)
    {
    }
    // Names of the intercepted play-flow calls, in order. Tests clear it to see only what a single
    // action triggers.
    QStringList calls;
    // Runs parallel to calls and holds the server's total request count at each call. {1, 1} means
    // only the category request had been sent.
    QList<int> requestsBefore;
    QStringList names() const { return calls; }
    // The three overrides stand in for the guide and play requests, so none of them reaches the
    // CMS; only their names and order are kept.
    void resetLookBackView() override { record("resetLookBackView"); }
    void requestVideoInfo() override { record("requestVideoInfo"); }
    void requestPlayString() override { record("requestPlayString"); }

private:
    void record(const QString& name)
    {
        calls << name;
        requestsBefore << m_server.requestCount();
    }
    const TestHttpServer& m_server;
};

// Says how the screen is entered: fromOther pushes it over another screen, and channel and
// programme are handed to it before it shows.
struct Entry {
    bool fromOther = false;
    bool fromSearch = false;
    ItemObjectPtr channel;
    ProgramObjectPtr programme;
};

// Member order matters. clock and cms are built first and destroyed last, so the screen they serve
// never outlives them; live is a QPointer because the window, not this struct, owns the screen.
struct LiveStage {
    UIClockScope clock;
    LiveCms cms;
    // Handed to the screen in open(), so tests can read whether it is holding the screensaver off,
    // as it does for radio.
    IdleTimer idle{std::nullopt};
    std::unique_ptr<Window> window;
    NavigationController* nav = nullptr;
    QPointer<RecordingLive> live;

    // The window goes first, deleting the navigation controller and the screen while the CMS and
    // clock still exist. drain() then runs whatever their teardown queued.
    ~LiveStage()
    {
        window.reset();
        UIClockScope::drain();
    }

    // Every setter runs before showLiveScreen, because showing the screen starts its category
    // request; TabStartsWith… sees the loading overlay right after open().
    void open(const Entry& entry = {})
    {
        window = std::make_unique<Window>();
        live = new RecordingLive(cms.client.get(), cms.server);
        live->setIdleTimer(&idle);
        live->setIsFromOtherVC(entry.fromOther);
        live->setIsFromSearch(entry.fromSearch);
        live->setPassChannelObj(entry.channel);
        live->setPassProgromObj(entry.programme);
        // Only a pushed entry hides the bottom bar, and such a screen reports a height of 704
        // against the tab's 654.
        live->setHidesBottomBarWhenPushed(entry.fromOther);
        nav = showLiveScreen(*window, live, entry.fromOther);
    }

    // Grids exist only once the categories have answered and the pages have been laid out, so this
    // is the point from which bar buttons can be chosen.
    bool waitForGrids() { return waitUntil([this] { return !live->grids().isEmpty(); }); }
    // Opens the tab and waits until its first page has answered.
    bool openWithFirstPage()
    {
        open();
        // Passes 0 as the earlier list count, since no list can be asked for before the screen
        // opens.
        return waitForGrids() && loadPage(0, 0);
    }
    // Favourites in the session's store, by name.
    void storeFavourites(const QStringList& names)
    {
        ItemList stored;
        for (const QString& name : names) {
            auto item = std::make_shared<ItemObject>();
            item->setVideo_name(name);
            // The video id is the lower-cased name, so "Bee" is stored as "bee" and does not match
            // any canned TV channel's id.
            item->video_id = name.toLower();
            item->video_type = "1";
            stored << item;
        }
        // Writes straight into the session, where the favourites page reads it when first shown.
        cms.session->setCollectsArray(&stored);
    }
    // Lets the delayed refresh of a chosen page start, and waits for its reply.
    bool loadPage(int index, int listsBefore = -1)
    {
        // Without listsBefore the count is taken now. It must therefore be called before the
        // page's request goes out, as after choose(); once the request has gone, pass the earlier
        // count or this waits for another one.
        const int before = listsBefore >= 0 ? listsBefore : cms.listRequests();
        // Moving the clock just past RefreshDelay fires the delayed refresh that choose() and the
        // tab's start leave pending.
        clock.advance(LiveViewController::RefreshDelay + 0.05);
        return waitUntil([&] {
            RefreshHeader* header = RefreshHeader::headerOf(live->gridAt(index));
            // Needs both a request beyond the earlier count and a finished header. The header is
            // null until the page's grid has been built, and a refresh in progress means the reply
            // is not in yet.
            return cms.listRequests() > before && header && !header->isRefreshing();
        });
    }
    void choose(int index)
    {
        // Short of the delayed refresh, which loadPage() lets go.
        live->chooseLiveCategory(live->liveTitleScroll()->buttonWithTag(LiveLogic::CategoryTagBase + index));
        // 0.1 s is enough for the bar and pages to react but stays short of RefreshDelay, so the
        // list request is still pending.
        clock.advance(0.1);
    }
    void tapItem(CustomCollectionView* grid, int section, int item)
    {
        // Scrolls first so the item's frame is on screen. The tap point then subtracts the content
        // offset, turning content coordinates into the grid's own coordinates.
        grid->scrollToItemAtIndexPath({section, item}, CollectionView::ScrollPosition::Top, false);
        UITest::tap(grid, grid->frameForItem({section, item}).center() - grid->contentOffset().toPoint());
    }
    QStringList toasts() const
    {
        QStringList out;
        // Only HUDs on the screen's own view count; the order is whatever allHUDsForView gives.
        for (ProgressHUD* hud : ProgressHUD::allHUDsForView(live->view()))
            out << hud->labelText();
        return out;
    }
    // Static because the view checked can be the whole screen or a single grid, and each can carry
    // its own retry page. The page must exist and also be visible.
    static bool retryShown(QWidget* view)
    {
        QWidget* page = RemindPage::remindPage(view);
        return page && page->isVisible();
    }
    bool loadingShown() const
    {
        // The loading overlay is found by its tag, and it counts only while isShow() says so.
        auto* overlay = qobject_cast<LoadingView*>(UI::viewWithTag(live->view(), AppConfig::LoadingViewTag));
        return overlay && overlay->isShow();
    }
    // The one notification behind both the favourites reload and the play-status check after a
    // login change.
    void post() { NotificationCenter::defaultCenter().postNotificationName(ReloadCollectDataNotification); }
};

QStringList channelNames(const ItemList& list)
{
    QStringList out;
    for (const auto& c : list)
        out << c->name();
    return out;
}

// Mode "0" by default, so a passed channel is TV unless a test says otherwise; the name shows
// which channel a failure is about.
ItemObjectPtr passed(const QString& videoId, const QString& mode = "0")
{
    auto c = std::make_shared<ItemObject>();
    c->video_id = videoId;
    c->setName("Passed " + videoId);
    c->channel_mode_value = mode;
    return c;
}

TEST(LiveScreen, TabStartsWithTheFirstChannelOfTheFirstCategory)
{
    LiveStage s;
    // Holding the categories back 300 ms keeps the loading overlay up long enough to be checked
    // right after open().
    s.cms.setCategories(TwoCategories, 200, 300);
    s.open();
    EXPECT_TRUE(s.loadingShown()) << "while the categories load";
    ASSERT_TRUE(s.waitForGrids());
    EXPECT_FALSE(s.loadingShown());

    const auto categories = s.cms.calls("get_media_assets_info");
    ASSERT_EQ(categories.size(), 1);
    // The tab asks for the "mobile_live_v2" assets; only the radio list asks for "radio_live".
    EXPECT_EQ(categories[0].queryValue("qvs_media_assets_id"), "mobile_live_v2");

    // Server categories, then radio and favourites; one bar button and one grid each.
    QStringList names;
    for (const auto& c : s.live->liveCategorysArray())
        names << c->name;
    EXPECT_EQ(names, QStringList({"新闻", "体育", "广播", "收藏"}));
    // Radio has the fixed id "1000" and favourites has none, so neither is requested as a server
    // category.
    EXPECT_EQ(s.live->liveCategorysArray()[2]->id, "1000");
    EXPECT_EQ(s.live->liveCategorysArray()[3]->id, "");
    // The tab's height; the bar takes 42 of it and the pages the remaining 612.
    EXPECT_EQ(s.live->selfViewHeight(), 654);
    EXPECT_EQ(s.live->liveTitleScroll()->geometry(), QRect(676, 0, 348, 42));
    EXPECT_EQ(s.live->liveTitleScroll()->contentSize().width(), 348) << "four buttons: the bar does not scroll";
    EXPECT_EQ(s.live->liveContentScroll()->geometry(), QRect(676, 42, 348, 612));
    // One page per category, each as wide as the bar: 4 × 348.
    EXPECT_EQ(s.live->liveContentScroll()->contentSize().width(), 4 * 348);
    // Grids stand for the page shown and its neighbour; the others come when shown.
    ASSERT_EQ(s.live->grids().size(), 2);
    // The second grid stands one page width to the right of the first.
    EXPECT_EQ(s.live->gridAt(1)->geometry(), QRect(348, 0, 348, 612));
    EXPECT_EQ(s.live->collectGrid(), nullptr);
    // The first category's button is selected before any list has arrived.
    EXPECT_EQ(UI::tag(s.live->selectedLiveCategoryBtn()), 1000);
    EXPECT_TRUE(s.live->collectBtn()->isHidden());
    EXPECT_TRUE(s.live->shareButton()->isHidden());

    // The first page is asked for a quarter second after the bar is built.
    s.clock.advance(0.2);
    // 0.2 s is short of the quarter-second delay, and settle() gives a request time to arrive, so
    // zero list requests shows nothing was sent early.
    settle(50);
    EXPECT_EQ(s.cms.listRequests(), 0);
    ASSERT_TRUE(s.loadPage(0, 0));
    const auto list = s.cms.calls("get_media_assets_item_list").first();
    EXPECT_EQ(list.queryValue("qvs_media_assets_id"), "mobile_live_v2");
    EXPECT_EQ(list.queryValue("qvs_category_id"), "11");
    EXPECT_EQ(list.queryValue("qvs_page_index"), "0");
    // The whole list comes in one page of up to 1000 channels, starting at index 0.
    EXPECT_EQ(list.queryValue("qvs_page_size"), "1000");

    CustomCollectionView* grid = s.live->gridAt(0);
    // Sections are the first letters of the sorted names; Ace is the first channel, and it is the
    // one chosen.
    EXPECT_EQ(grid->sectionsArr, QStringList({"A", "B", "C", "Z"}));
    EXPECT_EQ(s.live->sectionIndexTitlesForCustomCollectionView(grid), grid->sectionsArr);
    EXPECT_EQ(channelNames(s.live->allChannelObjsArray()), QStringList({"Ace", "Bee", "Cue", "Zed"}));
    ASSERT_NE(s.live->nowSelectedChannelObj(), nullptr);
    EXPECT_EQ(s.live->nowSelectedChannelObj()->name(), "Ace");
    EXPECT_TRUE(s.live->hasPlayerArea());
    EXPECT_EQ(s.live->playerView()->geometry(), QRect(25, 10, 635, 385));
    EXPECT_NE(s.live->player(), nullptr);
    EXPECT_TRUE(s.live->broadCastImageView()->isHidden());
    // Starting on a TV channel resets the look-back view first, then asks for video information.
    EXPECT_EQ(s.live->calls, QStringList({"resetLookBackView", "requestVideoInfo"}));
    EXPECT_FALSE(LiveStage::retryShown(grid));

    // A refresh of the first page later does not change the choice.
    RefreshHeader::headerOf(grid)->beginRefreshing();
    ASSERT_TRUE(waitUntil([&] { return s.cms.listRequests() == 2 && !RefreshHeader::headerOf(grid)->isRefreshing(); }));
    EXPECT_EQ(s.live->nowSelectedChannelObj()->name(), "Ace");
    EXPECT_EQ(s.live->calls.size(), 2);

    // The radio page asks the radio assets.
    s.choose(2);
    // Showing the radio page builds its right-hand neighbour, the favourites grid, which did not
    // exist at start.
    ASSERT_NE(s.live->collectGrid(), nullptr) << "the neighbour of the radio page";
    EXPECT_EQ(s.live->collectGrid()->geometry(), QRect(3 * 348, 0, 348, 542)) << "70 shorter for the footer";
    // The favourites page is index 3, so its grid's tag is one more than that of the radio page's
    // button.
    EXPECT_EQ(UI::tag(s.live->collectGrid()), 1003);
    // Two list requests so far: the first page's and its refresh.
    ASSERT_TRUE(s.loadPage(2, 2));
    const auto radio = s.cms.calls("get_media_assets_item_list").last();
    EXPECT_EQ(radio.queryValue("qvs_media_assets_id"), "radio_live");
    EXPECT_EQ(radio.queryValue("qvs_category_id"), "1000");
    EXPECT_EQ(channelNames(LiveLogic::channelsOf(s.live->gridAt(2))), QStringList({"Radio One", "Radio Two"}));
    EXPECT_EQ(channelNames(s.live->allChannelObjsArray()), QStringList({"Ace", "Bee", "Cue", "Zed"}))
        << "the channel panel keeps the first category";
}

TEST(LiveScreen, PassedChannelStartsRightAfterTheCategories)
{
    struct Case {
        const char* name;
        QString mode;
        bool withProgramme;
        bool idleDisabled;
    };
    const Case cases[] = {
        {"tv live", "0", false, false},
        {"tv programme", "0", true, false},
        {"radio programme", "2", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveStage s;
        // Pushed over another screen but not from search, so the navigation bar has the back
        // button.
        Entry entry{true, false, passed("p1", c.mode), nullptr};
        if (c.withProgramme) {
            entry.programme = std::make_shared<ProgramObject>();
            // day goes into the look-back day and started_time_len into the play flow, both
            // checked below.
            entry.programme->day = "20240315";
            entry.programme->begin = "193000";
            entry.programme->started_time_len = 95;
        }
        s.open(entry);
        // Chosen before the categories arrive.
        EXPECT_EQ(s.live->nowSelectedChannelObj(), entry.channel);
        EXPECT_EQ(s.live->playingProgramObj(), entry.programme);
        if (c.withProgramme) {
            ASSERT_NE(s.live->playingLookBackDayObj(), nullptr);
            EXPECT_EQ(s.live->playingLookBackDayObj()->day, "20240315");
            EXPECT_EQ(s.live->playFlow()->startedTimeLen(), 95);
        }
        EXPECT_EQ(s.idle.isIdleTimerDisabled(), c.idleDisabled);
        // Taller than the tab's 654 because this entry hides the bottom bar.
        EXPECT_EQ(s.live->selfViewHeight(), 704);
        EXPECT_EQ(s.live->navigationItem()->leftBarButtonItems().size(), 2) << "the back button";

        ASSERT_TRUE(s.waitForGrids());
        // For a passed channel the video information is asked for before the look-back view
        // resets, the reverse of the tab's order.
        EXPECT_EQ(s.live->calls, QStringList({"requestVideoInfo", "resetLookBackView"}));
        EXPECT_EQ(s.live->requestsBefore, QList<int>({1, 1})) << "right after the categories, before any list";
        EXPECT_TRUE(s.live->hasPlayerArea());
        // The passed channel is dropped once used, so a later category retry cannot start it
        // again.
        EXPECT_EQ(s.live->passChannelObj(), nullptr);
        EXPECT_EQ(s.live->broadCastImageView()->isVisible(), c.mode == "2");
        // Page height is the screen height less the 42 of the bar.
        EXPECT_EQ(s.live->gridAt(0)->height(), 704 - 42);

        // The first category's list arrives later and does not change the choice.
        ASSERT_TRUE(s.loadPage(0, 0));
        EXPECT_EQ(s.live->nowSelectedChannelObj(), entry.channel);
        EXPECT_EQ(s.live->calls.size(), 2);
        EXPECT_EQ(channelNames(s.live->allChannelObjsArray()), QStringList({"Ace", "Bee", "Cue", "Zed"}));
    }
}

TEST(LiveScreen, PassedChannelWithoutVideoIdOnlyShowsTheToast)
{
    // An empty video id and no channel at all take the same path.
    for (const ItemObjectPtr& channel : {passed(""), ItemObjectPtr()}) {
        LiveStage s;
        s.open({true, false, channel, nullptr});
        settle(100);
        EXPECT_EQ(s.toasts(), QStringList({"频道不存在，请查看数据是否配置正确"}));
        // Not even the categories are asked for: the screen stops at the toast.
        EXPECT_EQ(s.cms.server.requestCount(), 0);
        EXPECT_TRUE(s.live->grids().isEmpty());
        EXPECT_FALSE(s.live->hasPlayerArea());
        EXPECT_FALSE(LiveStage::retryShown(s.live->view()));
    }
}

TEST(LiveScreen, CategoryFailuresShowTheScreenRetryPageWhoseTapStartsAgain)
{
    struct Case {
        const char* name;
        QByteArray body;
        int status;
    };
    // Covers a failing status, a missing key, an empty array and a non-array; all four end on the
    // screen's retry page.
    const Case cases[] = {
        {"server error", "{}", 500},
        {"no category key", "{}", 200},
        {"empty list", R"({"category":[]})", 200},
        {"not a list", R"({"category":{"id":"11"}})", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveStage s;
        s.cms.setCategories(c.body, c.status);
        s.open();
        ASSERT_TRUE(waitUntil([&] { return LiveStage::retryShown(s.live->view()); }));
        EXPECT_FALSE(s.loadingShown());
        EXPECT_TRUE(s.live->grids().isEmpty());
        // No bar is built until categories arrive.
        EXPECT_EQ(s.live->liveTitleScroll(), nullptr);

        // A single category is enough: with radio and favourites that gives three pages, of which
        // two get grids at once.
        s.cms.setCategories(jsonBytes(QJsonObject{{"category", QJsonArray{QJsonObject{{"id", "11"}, {"name", "新闻"}}}}}));
        UITest::tap(RemindPage::remindPage(s.live->view()));
        ASSERT_TRUE(s.waitForGrids());
        // The tap asked again, giving one failed and one successful category request.
        EXPECT_EQ(s.cms.categoryRequests(), 2);
        EXPECT_EQ(s.live->grids().size(), 2) << "the first page and its neighbour";
        EXPECT_FALSE(LiveStage::retryShown(s.live->view()));
    }
}

TEST(LiveScreen, RetryAfterThePassedChannelStartedAsksOnlyForTheCategories)
{
    LiveStage s;
    // A 200 reply without a category key counts as a failure.
    s.cms.setCategories("{}");
    const ItemObjectPtr channel = passed("p1");
    s.open({true, false, channel, nullptr});
    ASSERT_TRUE(waitUntil([&] { return LiveStage::retryShown(s.live->view()); }));
    // The passed channel starts all the same; the retry page stays reachable beside the player.
    EXPECT_TRUE(s.live->hasPlayerArea());
    EXPECT_EQ(s.live->calls, QStringList({"requestVideoInfo", "resetLookBackView"}));

    s.cms.setCategories(R"({"category":[{"id":"11","name":"新闻"}]})");
    // Runs the retry page's click block directly, the same action a tap on it would take.
    RemindPage::remindPageClickBlock(s.live->view())();
    ASSERT_TRUE(s.waitForGrids());
    EXPECT_TRUE(s.toasts().isEmpty()) << "not the missing-channel toast";
    EXPECT_EQ(s.live->nowSelectedChannelObj(), channel);
    EXPECT_EQ(s.live->calls.size(), 2) << "the playing channel is not started again";
}

TEST(LiveScreen, ChannelListFailures)
{
    // An empty page: its own retry page, whose tap asks again.
    {
        LiveStage s;
        // The first list fails with a 500, so the first page has nothing to show.
        s.cms.setList("11", "{}", 500);
        ASSERT_TRUE(s.openWithFirstPage());
        CustomCollectionView* grid = s.live->gridAt(0);
        EXPECT_TRUE(LiveStage::retryShown(grid));
        EXPECT_FALSE(LiveStage::retryShown(s.live->view()));
        EXPECT_TRUE(s.toasts().isEmpty());
        // With no channel on the first page nothing is chosen, so no player area is built.
        EXPECT_FALSE(s.live->hasPlayerArea());

        s.cms.setList("11", TvList);
        UITest::tap(RemindPage::remindPage(grid));
        ASSERT_TRUE(waitUntil([&] { return LiveLogic::gridHasData(grid); }));
        EXPECT_EQ(s.cms.listRequests(), 2);
        EXPECT_EQ(s.cms.categoryRequests(), 1) << "only this page is asked again";
        EXPECT_FALSE(LiveStage::retryShown(grid));
        EXPECT_EQ(s.live->nowSelectedChannelObj()->name(), "Ace");
    }
    // A page with channels keeps them.
    struct Case {
        const char* name;
        QByteArray body;
        int status;
        QStringList toasts;
    };
    // Only a failing status shows a toast; a malformed 200 reply is dropped silently. Either way
    // the channels already on the page stay.
    const Case cases[] = {
        {"server error", "{}", 500, {"请求失败，请检查您的网络！"}},
        {"no item list", "{}", 200, {}},
        {"item not a list", R"({"item":"none"})", 200, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveStage s;
        ASSERT_TRUE(s.openWithFirstPage());
        CustomCollectionView* grid = s.live->gridAt(0);
        s.cms.setList("11", c.body, c.status);
        // The first page is already filled here, so the failure comes from a pull-to-refresh
        // rather than the first load.
        RefreshHeader::headerOf(grid)->beginRefreshing();
        ASSERT_TRUE(waitUntil([&] { return s.cms.listRequests() == 2 && !RefreshHeader::headerOf(grid)->isRefreshing(); }));
        EXPECT_EQ(s.toasts(), c.toasts);
        EXPECT_EQ(channelNames(LiveLogic::channelsOf(grid)), QStringList({"Ace", "Bee", "Cue", "Zed"}));
        EXPECT_FALSE(LiveStage::retryShown(grid));
    }
    // The first page answered with no channels: no player, the page's retry page.
    {
        LiveStage s;
        // A 200 reply with an empty item array gives a page with no channels, which gets the same
        // retry page as a failure.
        s.cms.setList("11", listJson({}));
        ASSERT_TRUE(s.openWithFirstPage());
        EXPECT_TRUE(LiveStage::retryShown(s.live->gridAt(0)));
        EXPECT_FALSE(s.live->hasPlayerArea());
        EXPECT_EQ(s.live->nowSelectedChannelObj(), nullptr);
        EXPECT_TRUE(s.live->calls.isEmpty());
    }
}

TEST(LiveScreen, SwipingChoosesThePageMostlyInViewAndAButtonChoosesOnce)
{
    LiveStage s;
    s.open();
    ASSERT_TRUE(s.waitForGrids());
    ScrollView* pages = s.live->liveContentScroll();

    // A swipe of more than half a page to the left.
    UITest::drag(pages, QPoint(300, 300), QPoint(80, 300), 10, [&] { s.clock.advance(0.016); });
    s.clock.advance(1.0);
    EXPECT_EQ(pages->contentOffset().x(), 348);
    EXPECT_EQ(UI::tag(s.live->selectedLiveCategoryBtn()), 1001);

    // A button tap scrolls across page 2 to page 3 without choosing page 2 on the way.
    Animation::setDurationScale(1.0);
    s.live->chooseLiveCategory(s.live->liveTitleScroll()->buttonWithTag(1003));
    // Set while a button drives the scroll, so pages passed on the way are not chosen.
    EXPECT_TRUE(s.live->isClickLiveCategoryDayBtn());
    QList<int> seen;
    for (int i = 0; i < 40; ++i) {
        s.clock.advance(0.02);
        seen << UI::tag(s.live->selectedLiveCategoryBtn());
    }
    EXPECT_EQ(pages->contentOffset().x(), 3 * 348);
    // Every sampled tick already shows the target page's button, so the page passed on the way
    // never became the choice.
    EXPECT_EQ(seen, QList<int>(40, 1003));
    EXPECT_TRUE(s.live->liveTitleScroll()->buttonWithTag(1003)->isSelected());
    EXPECT_FALSE(s.live->liveTitleScroll()->buttonWithTag(1001)->isSelected());
    // Unselected buttons carry the theme colour and the selected one is white.
    EXPECT_EQ(s.live->liveTitleScroll()->buttonWithTag(1001)->backgroundColor(), ThemeColor);
    EXPECT_EQ(s.live->liveTitleScroll()->buttonWithTag(1003)->backgroundColor(), QColor(Qt::white));

    // The chosen button again does nothing.
    s.live->chooseLiveCategory(s.live->selectedLiveCategoryBtn());
    EXPECT_EQ(pages->contentOffset().x(), 3 * 348);
}

TEST(LiveScreen, ManyCategoriesBuildOnlyTheShownGridsAndTheirNeighbours)
{
    // A hostile CMS lists 10,000 categories: the bar lists them all, but a grid
    // (with its refresh header) stands only for a page shown and its neighbours.
    constexpr int ServerCategories = 10000;
    QJsonArray categories;
    for (int i = 0; i < ServerCategories; ++i)
        categories.append(QJsonObject{{"id", QString::number(100 + i)}, {"name", QStringLiteral("分类%1").arg(i)}});
    LiveStage s;
    s.cms.setCategories(jsonBytes(QJsonObject{{"category", categories}}));
    s.cms.setList("100", TvList);
    s.cms.setList("101", listJson({channelJson("s1", "Sport")}));
    s.open();
    ASSERT_TRUE(s.waitForGrids());
    // The server's categories plus radio and favourites.
    const int count = ServerCategories + 2;
    ScrollView* pages = s.live->liveContentScroll();
    auto built = [&] {
        return std::pair(int(pages->findChildren<CustomCollectionView*>().size()),
                         int(pages->findChildren<RefreshHeader*>().size()));
    };
    auto builtIndexes = [&] {
        QList<int> out;
        for (CustomCollectionView* grid : s.live->grids())
            out << UI::tag(grid) - LiveLogic::CategoryTagBase;
        return out;
    };
    LiveCategoryBar* bar = s.live->liveTitleScroll();
    EXPECT_EQ(bar->count(), count) << "the bar lists every category";
    // 69.6 points per button, across all 10,002 categories.
    EXPECT_EQ(bar->contentSize().width(), qRound(count * 69.6));
    EXPECT_LE(bar->findChildren<Button*>().size(), 20) << "buttons are made as they come into view";
    EXPECT_EQ(s.live->liveContentScroll()->contentSize().width(), count * 348);
    // Only page 0 and its neighbour exist at start.
    EXPECT_EQ(builtIndexes(), QList<int>({0, 1}));
    // Each built grid has exactly one refresh header, so headers grow with the grids and not with
    // the categories.
    EXPECT_EQ(built(), std::pair(2, 2));
    ASSERT_TRUE(s.loadPage(0, 0));

    // A swipe to the next page shows its grid, and builds the one after it.
    const int listsBeforeSwipe = s.cms.listRequests();
    UITest::drag(pages, QPoint(300, 300), QPoint(80, 300), 10, [&] { s.clock.advance(0.016); });
    s.clock.advance(1.0);
    EXPECT_EQ(pages->contentOffset().x(), 348);
    EXPECT_EQ(UI::tag(s.live->selectedLiveCategoryBtn()), 1001);
    ASSERT_TRUE(s.loadPage(1, listsBeforeSwipe));
    EXPECT_EQ(channelNames(LiveLogic::channelsOf(s.live->gridAt(1))), QStringList{"Sport"});
    EXPECT_EQ(builtIndexes(), QList<int>({0, 1, 2}));

    // The last button (favourites) far along the bar: its grid and its neighbour.
    s.choose(count - 1);
    s.clock.advance(1.0);
    EXPECT_EQ(pages->contentOffset().x(), (count - 1) * 348);
    // The grids built earlier stay. At the last page only the left-hand neighbour is added, since
    // there is none to the right.
    EXPECT_EQ(builtIndexes(), QList<int>({0, 1, 2, count - 2, count - 1}));
    EXPECT_EQ(built(), std::pair(5, 5));
    ASSERT_NE(s.live->collectGrid(), nullptr);
    EXPECT_EQ(s.live->collectGrid()->geometry(), QRect((count - 1) * 348, 0, 348, 542));
    EXPECT_EQ(s.live->gridAt(count - 2)->geometry(), QRect((count - 2) * 348, 0, 348, 612));
    // The page two before the end was never shown or next to a shown page, so it has no grid.
    EXPECT_EQ(s.live->gridAt(count - 3), nullptr);

    // The bar scrolled to its end shows the last categories' buttons.
    bar->setContentOffset(bar->maximumOffset());
    for (int i = count - 5; i < count; ++i) {
        Button* button = bar->buttonWithTag(LiveLogic::CategoryTagBase + i);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->currentTitle(), s.live->liveCategorysArray()[i]->name);
    }
    EXPECT_TRUE(bar->buttonWithTag(LiveLogic::CategoryTagBase + count - 1)->isSelected());
    // Tags stop at the last category.
    EXPECT_EQ(bar->buttonWithTag(LiveLogic::CategoryTagBase + count), nullptr);
    // Scrolling to the end adds buttons only around the new position, keeping the count far below
    // the category count.
    EXPECT_LE(bar->findChildren<Button*>().size(), 40);
}

TEST(LiveScreen, TapOnThePlayingChannelSaysSoPerMode)
{
    struct Case {
        QString mode;
        QStringList toasts;
    };
    // Mode "1" gets no toast at all.
    const Case cases[] = {{"0", {"您正在观看该直播频道"}}, {"2", {"您正在收听该广播频道"}}, {"1", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        LiveStage s;
        // Ace sorts first, so it is the channel playing after the first load, and tapping item (0,
        // 0) taps the playing channel.
        s.cms.setList("11", listJson({channelJson("a1", "Ace", c.mode), channelJson("b1", "Bee")}));
        ASSERT_TRUE(s.openWithFirstPage());
        const QStringList before = s.live->calls;
        const ItemObjectPtr playing = s.live->nowSelectedChannelObj();
        s.tapItem(s.live->gridAt(0), 0, 0);
        EXPECT_EQ(s.toasts(), c.toasts);
        EXPECT_EQ(s.live->calls, before) << "nothing else happens";
        EXPECT_EQ(s.live->nowSelectedChannelObj(), playing);
    }
}

TEST(LiveScreen, ChoosingTvRadioAndOtherChannels)
{
    LiveStage s;
    ASSERT_TRUE(s.openWithFirstPage());
    s.live->calls.clear();
    // A toast already showing, so the check after the radio tap can see that choosing a channel
    // clears it.
    ShareMethods::showToastBy("old toast", s.live->view());

    PlayerChannelView* panel = s.live->playerControlView()->channelPan();
    ASSERT_NE(panel, nullptr);
    // The player's channel panel lists the first category's channels in grid order, with the
    // playing one marked.
    EXPECT_EQ(panel->dataArray(), QStringList({"Ace", "Bee", "Cue", "Zed"}));
    EXPECT_EQ(panel->currentSelectedChannel(), 0);

    // Radio: the radio picture and panel, and the screensaver held off.
    s.choose(2);
    ASSERT_TRUE(s.loadPage(2));
    s.tapItem(s.live->gridAt(2), 0, 0);
    EXPECT_EQ(s.live->nowSelectedChannelObj()->name(), "Radio One");
    EXPECT_EQ(s.live->calls, QStringList({"requestVideoInfo"}));
    EXPECT_TRUE(s.live->broadCastImageView()->isVisible());
    ASSERT_NE(s.live->broadCastInfoView(), nullptr);
    EXPECT_TRUE(s.live->broadCastInfoView()->isVisible());
    EXPECT_EQ(s.live->broadCastInfoView()->broadcastNameLab()->text(), "Radio One");
    EXPECT_FALSE(s.live->broadCastInfoView()->playPauseBtn()->isEnabled());
    EXPECT_EQ(s.live->broadCastInfoView()->geometry(), QRect(20, 440, 650, 200));
    EXPECT_EQ(s.live->lookbackView()->geometry(), s.live->broadCastInfoView()->geometry());
    EXPECT_TRUE(s.live->collectBtn()->isVisible()) << "with the look-back panel";
    EXPECT_TRUE(s.live->shareButton()->isVisible());
    EXPECT_EQ(panel->currentSelectedChannel(), -1) << "a channel the panel does not list is not marked";
    EXPECT_TRUE(s.idle.isIdleTimerDisabled());
    EXPECT_TRUE(s.toasts().isEmpty()) << "toasts go at once";

    // A TV channel: the guide and the video information; the radio picture goes.
    s.choose(0);
    s.live->calls.clear();
    // Section 1 is B, so this taps Bee.
    s.tapItem(s.live->gridAt(0), 1, 0);
    EXPECT_EQ(s.live->nowSelectedChannelObj()->name(), "Bee");
    EXPECT_EQ(s.live->calls, QStringList({"resetLookBackView", "requestVideoInfo"}));
    EXPECT_TRUE(s.live->broadCastImageView()->isHidden());
    EXPECT_TRUE(s.live->broadCastInfoView()->isHidden());
    EXPECT_EQ(panel->currentSelectedChannel(), 1);
    EXPECT_FALSE(s.idle.isIdleTimerDisabled());

    // Any other mode: only the video information.
    s.live->calls.clear();
    // Section 2 is C: Cue, whose mode is "1".
    s.tapItem(s.live->gridAt(0), 2, 0);
    EXPECT_EQ(s.live->nowSelectedChannelObj()->name(), "Cue");
    EXPECT_EQ(s.live->calls, QStringList({"requestVideoInfo"}));

    // Leaving the screen while radio plays gives the screensaver back; coming back holds it again.
    s.choose(2);
    // Item 1 of the radio page is Radio Two, so radio is playing again before the push.
    s.tapItem(s.live->gridAt(2), 0, 1);
    EXPECT_TRUE(s.idle.isIdleTimerDisabled());
    // Pushing another screen hands the screensaver back, and popping back to this screen holds it
    // off again.
    s.nav->pushViewController(new BaseViewController, false);
    EXPECT_FALSE(s.idle.isIdleTimerDisabled());
    s.nav->popViewControllerAnimated(false);
    EXPECT_TRUE(s.idle.isIdleTimerDisabled());
}

TEST(LiveScreen, TapOnTheChannelOfAPlayingProgrammeRestartsItLive)
{
    LiveStage s;
    auto programme = std::make_shared<ProgramObject>();
    programme->day = "20240315";
    // The passed channel's video id "a1" is Ace's, so tapping Ace taps the channel the programme
    // belongs to.
    s.open({true, false, passed("a1"), programme});
    ASSERT_TRUE(s.waitForGrids());
    ASSERT_TRUE(s.loadPage(0, 0));
    s.live->calls.clear();
    s.tapItem(s.live->gridAt(0), 0, 0); // "Ace", video id a1
    EXPECT_TRUE(s.toasts().isEmpty());
    // Instead of the "already playing" toast, the programme and its look-back day are dropped and
    // the channel starts live.
    EXPECT_EQ(s.live->playingProgramObj(), nullptr);
    EXPECT_EQ(s.live->playingLookBackDayObj(), nullptr);
    EXPECT_EQ(s.live->nowSelectedChannelObj()->name(), "Ace");
    EXPECT_EQ(s.live->calls, QStringList({"resetLookBackView", "requestVideoInfo"}));
}

TEST(LiveScreen, RetryPagesOfTheGuidePanelsAskForTheGuideAgain)
{
    LiveStage s;
    ASSERT_TRUE(s.openWithFirstPage());
    // Called twice to show that a second call builds nothing more.
    s.live->createLookBackViews();
    s.live->createLookBackViews();
    EXPECT_EQ(s.live->view()->findChildren<LookBackView*>().size(), 1) << "built once";
    QWidget* programmes = s.live->playerControlView()->timeShifftTable()->lookbackContentScroll();
    // The programme list of the player's panel and the look-back view each get their own retry
    // page.
    for (QWidget* view : {programmes, static_cast<QWidget*>(s.live->lookbackView())}) {
        s.live->calls.clear();
        // Marking the view as failed installs the retry page whose click block the next lines run.
        RemindPage::requestFailed(view);
        ASSERT_TRUE(RemindPage::remindPageClickBlock(view));
        RemindPage::remindPageClickBlock(view)();
        EXPECT_EQ(s.live->calls, QStringList({"resetLookBackView"}));
    }
}

TEST(LiveScreen, FirstChosenChannelBuildsThePlayerAreaWhateverItsPage)
{
    LiveStage s;
    // The first list fails, so nothing is chosen and there is no player area until a tile is
    // tapped.
    s.cms.setList("11", "{}", 500);
    ASSERT_TRUE(s.openWithFirstPage());
    EXPECT_FALSE(s.live->hasPlayerArea());
    s.choose(2);
    ASSERT_TRUE(s.loadPage(2));
    s.tapItem(s.live->gridAt(2), 0, 0);
    ASSERT_TRUE(s.live->hasPlayerArea());
    EXPECT_NE(s.live->player(), nullptr);
    EXPECT_TRUE(s.live->broadCastImageView()->isVisible());
    View* player = s.live->playerView();
    // A second channel uses the player view already built.
    s.tapItem(s.live->gridAt(2), 0, 1);
    EXPECT_EQ(s.live->playerView(), player) << "built once";
}

TEST(LiveScreen, FavouritesAreAskedForOnlyWhenLoggedIn)
{
    LiveStage s;
    s.open();
    ASSERT_TRUE(s.waitForGrids());
    // Index 3 is the favourites page.
    s.choose(3);
    // Logged out, the notification sends no request.
    s.post();
    settle(100);
    EXPECT_EQ(s.cms.favouriteRequests(), 0) << "logged out";
    EXPECT_TRUE(s.live->collectFooterView()->isHidden());
    NoCollectView* placeholder = s.live->noCollectView();
    ASSERT_NE(placeholder, nullptr);
    // The placeholder covers the favourites grid exactly.
    EXPECT_EQ(placeholder->geometry(), s.live->collectGrid()->geometry());
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_TRUE(placeholder->noLoginView()->isVisible()) << "the login invitation";

    // A login posts the notification: the empty store is filled from the CMS.
    s.cms.setFavourites(favouritesJson({favouriteJson("901", "b1", "Bee"), favouriteJson("902", "a1", "Ace")}));
    s.cms.logIn();
    s.post();
    ASSERT_TRUE(waitUntil([&] { return LiveLogic::gridHasData(s.live->collectGrid()); }));
    const auto request = s.cms.calls("get_collect_list").first();
    EXPECT_EQ(request.queryValue("qvs_page_index"), "0");
    EXPECT_EQ(request.queryValue("qvs_page_size"), "1000");
    EXPECT_EQ(request.queryValue("qvs_collect_type"), "collect");
    // The reply lists Bee before Ace; the page sorts them like any channel page.
    EXPECT_EQ(channelNames(LiveLogic::channelsOf(s.live->collectGrid())), QStringList({"Ace", "Bee"}));
    EXPECT_EQ(s.live->collectGrid()->sectionsArr, QStringList({"A", "B"}));
    EXPECT_TRUE(s.live->collectFooterView()->isVisible());
    // The reply also fills the session's store, which later page loads read from.
    EXPECT_EQ(s.cms.session->collectsArray().size(), 2);
    EXPECT_FALSE(placeholder->isVisible());

    // A logout: the page empties and nothing is asked.
    s.cms.logOut();
    s.post();
    settle(100);
    // Still the single request from the login, since a logout asks for nothing.
    EXPECT_EQ(s.cms.favouriteRequests(), 1);
    EXPECT_FALSE(LiveLogic::gridHasData(s.live->collectGrid()));
    EXPECT_TRUE(s.live->collectFooterView()->isHidden());
    EXPECT_TRUE(placeholder->noLoginView()->isVisible());

    // Its login button opens the login sheet over the live screen.
    UITest::tap(placeholder->loginButton());
    s.clock.advance(1.0);
    EXPECT_NE(qobject_cast<LoginSheet*>(s.live->presentedViewController()), nullptr);
    // The sheet is dismissed and its animations drained so it cannot cover the screen in the next
    // step.
    placeholder->dismissPresentLoginVC();
    s.clock.advance(1.0);
    UIClockScope::drain();

    // A list on its way at the logout does not fill the store again.
    s.cms.setFavourites(favouritesJson({favouriteJson("901", "b1", "Bee")}), 200, 300);
    s.cms.logIn();
    s.post();
    ASSERT_TRUE(waitUntil([&] { return s.cms.favouriteRequests() == 2; }));
    s.cms.logOut();
    s.post();
    // 600 ms is past the delay, so the late reply has arrived and been ignored.
    settle(600);
    EXPECT_TRUE(s.cms.session->collectsArray().isEmpty());
    EXPECT_FALSE(LiveLogic::gridHasData(s.live->collectGrid()));
    // The late reply also leaves no refresh running on the page.
    EXPECT_FALSE(RefreshHeader::headerOf(s.live->collectGrid())->isRefreshing());
}

TEST(LiveScreen, FavouritesPageFromTheStoreAndItsFailures)
{
    // Stored favourites fill the page without a request.
    {
        LiveStage s;
        s.cms.logIn();
        // A stored favourite while logged in; the page reads it from the session.
        s.storeFavourites({"Bee"});
        s.open();
        ASSERT_TRUE(s.waitForGrids());
        s.choose(3);
        EXPECT_TRUE(LiveLogic::gridHasData(s.live->collectGrid()));
        EXPECT_TRUE(s.live->collectFooterView()->isVisible());
        EXPECT_TRUE(s.live->collectGrid()->indexColumn()->isVisible());
        settle(100);
        // The page filled from the store and sent no request.
        EXPECT_EQ(s.cms.favouriteRequests(), 0);
    }
    struct Case {
        const char* name;
        bool stored;
        QStringList toasts;
        bool retry;
    };
    // With nothing stored, a failed request shows the page's retry page and no toast. With
    // favourites stored it shows a toast and keeps them.
    const Case cases[] = {
        {"nothing stored", false, {}, true},
        {"favourites stored", true, {"网络请求失败，请检查您的网络"}, false},
    };
    // Logged in without favourites: the placeholder says so and lets the grid take the touches.
    {
        LiveStage s;
        s.cms.logIn();
        s.open();
        ASSERT_TRUE(s.waitForGrids());
        s.choose(3);
        // The default favourites reply is empty, so the logged-in placeholder shows its no-data
        // view.
        ASSERT_TRUE(waitUntil([&] { return s.cms.favouriteRequests() == 1 && s.live->noCollectView()->isVisible(); }));
        EXPECT_TRUE(s.live->noCollectView()->noDataView()->isVisible());
        EXPECT_FALSE(LiveStage::retryShown(s.live->collectGrid()));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveStage s;
        s.cms.logIn();
        // Every favourites request fails in these cases.
        s.cms.setFavourites("{}", 500);
        if (c.stored)
            s.storeFavourites({"Bee"});
        s.open();
        ASSERT_TRUE(s.waitForGrids());
        s.choose(3);
        CustomCollectionView* grid = s.live->collectGrid();
        RefreshHeader::headerOf(grid)->beginRefreshing();
        ASSERT_TRUE(waitUntil([&] { return s.cms.favouriteRequests() == 1 && !RefreshHeader::headerOf(grid)->isRefreshing(); }));
        EXPECT_EQ(s.toasts(), c.toasts);
        EXPECT_EQ(LiveStage::retryShown(grid), c.retry);
        EXPECT_EQ(LiveLogic::gridHasData(grid), c.stored);
        EXPECT_FALSE(s.live->noCollectView()->isVisible());
    }
}

TEST(LiveScreen, LoginChangeRepeatsThePlayRequestWhenThePlayerStatusNoLongerFits)
{
    struct Case {
        const char* name;
        bool loggedIn;
        int status;
        bool repeats;
    };
    // A repeat happens when the status no longer fits the login state: logged in while the status
    // asks for a login, or logged out while it does not.
    const Case cases[] = {
        {"logged in, login asked", true, PlayerStatusTypeLogin, true},
        {"logged in, loading", true, PlayerStatusTypeLoading, false},
        {"logged out, login asked", false, PlayerStatusTypeLogin, false},
        {"logged out, loading", false, PlayerStatusTypeLoading, true},
        {"logged out, playing", false, PlayerStatusTypeNone, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveStage s;
        s.open();
        ASSERT_TRUE(s.waitForGrids());
        // Before any channel plays, the notification triggers no play request.
        s.post();
        EXPECT_TRUE(s.live->calls.isEmpty()) << "nothing plays yet";
        ASSERT_TRUE(s.loadPage(0, 0));
        ASSERT_NE(s.live->playerControlView(), nullptr);
        EXPECT_EQ(s.live->playerControlView()->geometry(), QRect(25, 10, 635, 385));
        // Sets the status directly, as a play reply would.
        s.live->playerControlView()->statuView()->setStatusBy(c.status, "");
        if (c.loggedIn)
            s.cms.logIn();
        s.live->calls.clear();
        s.post();
        EXPECT_EQ(s.live->calls.contains("requestPlayString"), c.repeats);
    }
}

TEST(LiveScreen, EditModeShowsBadgesTakesNoChoiceAndReportsTheBadge)
{
    LiveStage s;
    s.cms.logIn();
    s.cms.setFavourites(favouritesJson({favouriteJson("901", "b1", "Bee"), favouriteJson("902", "a1", "Ace")}));
    ASSERT_TRUE(s.openWithFirstPage());
    s.choose(3);
    CustomCollectionView* grid = s.live->collectGrid();
    ASSERT_TRUE(waitUntil([&] { return LiveLogic::gridHasData(grid); }));

    Button* edit = s.live->collectEditButton();
    EXPECT_EQ(edit->currentTitle(), "编辑");
    UITest::tap(edit);
    EXPECT_TRUE(s.live->isEditCollectStauts());
    EXPECT_EQ(edit->currentTitle(), "完成");
    // The favourites sort to sections A and B, so section 1 item 0 is Bee.
    auto* cell = qobject_cast<LiveCell*>(grid->cellForItemAtIndexPath({1, 0}));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->delBtn(), nullptr);
    // In edit mode each tile shows its delete badge at full opacity.
    EXPECT_DOUBLE_EQ(UI::alpha(cell->delBtn()), 1.0);

    // A tap on a tile chooses nothing; its badge names the favourite.
    s.live->calls.clear();
    s.tapItem(grid, 1, 0);
    EXPECT_TRUE(s.live->calls.isEmpty());
    // Still Ace from the first page, so the edit-mode tap changed nothing.
    EXPECT_EQ(s.live->nowSelectedChannelObj()->name(), "Ace");
    UITest::tap(cell->delBtn());
    ASSERT_NE(s.live->collectViewDelObj(), nullptr);
    // The badge reports Bee's favourite id, not its video id.
    EXPECT_EQ(s.live->collectViewDelObj()->id, "901");
    // The badge asks first; "取消" keeps the favourite.
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    AlertView::visibleAlerts().first()->tapButton(0);

    UITest::tap(edit);
    EXPECT_FALSE(s.live->isEditCollectStauts());
    EXPECT_EQ(edit->currentTitle(), "编辑");
    // Leaving edit mode hides the badge again.
    EXPECT_DOUBLE_EQ(UI::alpha(cell->delBtn()), 0.0);
    s.tapItem(grid, 1, 0);
    // Out of edit mode a tap chooses the channel once more.
    EXPECT_EQ(s.live->nowSelectedChannelObj()->name(), "Bee");
}

TEST(LiveScreen, RepliesAfterTheScreenIsGoneReachNothing)
{
    // Tears the screen down first while the categories are in flight, then while the first list
    // is.
    for (const bool duringList : {false, true}) {
        LiveStage s;
        // When the list is the target, the categories answer at once so the list request can go
        // out.
        if (!duringList)
            s.cms.setCategories(R"({"category":[{"id":"11","name":"新闻"}]})", 200, 300);
        s.cms.setList("11", TvList, 200, 300);
        s.open();
        if (duringList) {
            ASSERT_TRUE(s.waitForGrids());
            // Past the quarter-second delay, so the first list request goes out.
            s.clock.advance(0.3);
            ASSERT_TRUE(waitUntil([&] { return s.cms.listRequests() == 1; }));
        } else {
            ASSERT_TRUE(waitUntil([&] { return s.cms.categoryRequests() == 1; }));
        }
        // The screen goes while its request is still held back by the delay.
        s.window.reset();
        UIClockScope::drain();
        // The window's teardown deleted the screen.
        EXPECT_TRUE(s.live.isNull());
        settle(500); // the reply arrives
        // The test expects nothing past this point: it passes when the late reply and the clock's
        // timers run without touching the deleted screen.
        s.clock.advance(1.0);
    }
}

TEST(LiveScreen, EntryFromSearchHasTheMultiScreenButtonAlone)
{
    LiveStage s;
    // Pushed from search with a passed channel.
    s.open({true, true, passed("p1"), nullptr});
    const auto right = s.live->navigationItem()->rightBarButtonItems();
    ASSERT_EQ(right.size(), 1);
    EXPECT_EQ(right.first()->kind(), BarButtonItem::Kind::Image);
    ASSERT_TRUE(right.first()->action);
    // The button's action pushes the multi-screen controller onto the same navigation stack.
    right.first()->action();
    s.clock.advance(1.0);
    auto* pushed = qobject_cast<InteractiveViewController*>(s.nav->topViewController());
    ASSERT_NE(pushed, nullptr);
    // The pushed screen hides the bottom bar as well.
    EXPECT_TRUE(pushed->hidesBottomBarWhenPushed());

    // A tab entry opened for comparison, with its three bar items.
    LiveStage tab;
    tab.open();
    EXPECT_EQ(tab.live->navigationItem()->rightBarButtonItems().size(), 3) << "search, gap and multi-screen";
}

} // namespace
