// The tab bar against a loopback CMS: tabs from the home page's menu, the
// selected tab, the favourites fetch after the tabs, the retry page, the tab
// icons and the header buttons of the screens in the tabs.
#include "AppTestSupport.h"

#include "Common/AppConfig.h"
#include "Common/LoadingView.h"
#include "Common/RemindPage.h"
#include "account/AccountViewController.h"
#include "app/TabBarViewController.h"
#include "home/DiscoverViewController.h"
#include "home/HomeViewController.h"
#include "live/LiveViewController.h"
#include "model/UserObect.h"
#include "multiscreen/InteractiveViewController.h"
#include "platform/NotificationCenter.h"
#include "search/SearchViewController.h"
#include "support/ScreenLinks.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/NavigationController.h"
#include "uikit/ViewHelpers.h"
#include "uikit/Window.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace apptest;

namespace {

// Puts a tab bar on a fresh Window over the loopback CMS. Each test or case builds its own stage,
// so request counts and the reload counter start at zero.
struct TabStage {
    UIClockScope clock;
    LoopbackCms cms;
    std::unique_ptr<Window> window;
    QPointer<TabBarViewController> tabs;
    // This plain QObject serves only as the observer identity for the notification registration.
    QObject observer;
    // Counts posts of ReloadCollectDataNotification, which signal that a favourites list was
    // stored.
    int reloads = 0;

    TabStage()
    {
        // Registering in the constructor, before start(), means a post sent during the first load
        // is not missed.
        NotificationCenter::defaultCenter().addObserver(&observer, ReloadCollectDataNotification,
                                                        [this](const QVariant&) { ++reloads; });
    }

    void start()
    {
        window = std::make_unique<Window>();
        // The window owns the controller. The QPointer becomes null if the controller is
        // destroyed, and waitForTabs checks for that.
        tabs = new TabBarViewController(cms.client.get());
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        UITest::ensureWindow(window.get());
    }

    bool waitForTabs() { return waitUntil([this] { return tabs && tabs->hasTabs(); }); }

    QStringList titles() const
    {
        QStringList out;
        for (ViewController* tab : tabs->viewControllers())
            out.append(tab->tabBarItem()->title());
        return out;
    }

    NavigationController* tab(int index) const
    {
        // QList::value gives nullptr for an index out of range, and qobject_cast keeps nullptr, so
        // a missing tab reads as null instead of crashing.
        return qobject_cast<NavigationController*>(tabs->viewControllers().value(index));
    }

    // The tab bar's own overlay (the screens in the tabs have theirs).
    bool loadingShown() const
    {
        // Looks for a LoadingView carrying AppConfig::LoadingViewTag among the view's direct
        // subviews. If no such overlay exists, it counts as not shown.
        for (QWidget* child : UI::subviews(tabs->view()))
            if (auto* overlay = qobject_cast<LoadingView*>(child); overlay && UI::tag(child) == AppConfig::LoadingViewTag)
                return overlay->isShow();
        return false;
    }

    bool retryShown() const
    {
        // A retry page that exists but is hidden counts as not shown.
        QWidget* page = RemindPage::remindPage(tabs->view());
        return page && page->isVisible();
    }
};

TEST(TabBar, MenuBecomesTabsBetweenHomeAndAccountAndTheSecondIsSelected)
{
    struct Case {
        const char* name;
        std::optional<QJsonArray> menu;
        QStringList titles;
        int selected;
    };
    // Home ("精选") always comes first and account ("账户") last, with the menu's tabs between them in
    // menu order. Only show_live_list and go_std_web make tabs. Index 1 is selected in every case,
    // so with no menu tabs the account tab is the selected one.
    const Case cases[] = {
        {"live and web", QJsonArray{menuItem("直播", "show_live_list"), menuItem("发现", "go_std_web")},
         {"精选", "直播", "发现", "账户"}, 1},
        {"no menu group", std::nullopt, {"精选", "账户"}, 1},
        {"empty menu", QJsonArray{}, {"精选", "账户"}, 1},
        {"unknown actions left out",
         QJsonArray{menuItem("点播", "show_video_list"), menuItem("直播", "show_live_list"), menuItem("更多", "show_more_menu"),
                    menuItem("合作", "show_cp_list"), menuItem("其他", "no_such_action")},
         {"精选", "直播", "账户"}, 1},
        {"web first", QJsonArray{menuItem("发现", "go_std_web"), menuItem("直播", "show_live_list")},
         {"精选", "发现", "直播", "账户"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TabStage s;
        // The second argument gives the home page three recommends, which the home screen is
        // checked to hold below.
        s.cms.setHomePage(homePage(c.menu, 3));
        s.start();
        ASSERT_TRUE(s.waitForTabs());
        EXPECT_EQ(s.titles(), c.titles);
        EXPECT_EQ(s.tabs->selectedIndex(), c.selected);
        EXPECT_TRUE(s.tabs->tabBar()->isVisible());
        EXPECT_FALSE(s.loadingShown());
        EXPECT_FALSE(s.retryShown());

        // The screens behind the tabs, titled as their tabs.
        auto* home = qobject_cast<HomeViewController*>(s.tab(0)->topViewController());
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(home->title(), "精选");
        EXPECT_EQ(home->recommendsDataArray().size(), 3);
        // The account screen sits in the last tab, at the title count minus one, and the
        // controller also exposes it as accountVC.
        auto* account = qobject_cast<AccountViewController*>(s.tab(s.titles().size() - 1)->topViewController());
        ASSERT_NE(account, nullptr);
        EXPECT_EQ(s.tabs->accountVC(), account);
        EXPECT_EQ(account->title(), "账户");
        // The middle screens take their menu titles. The web screen also keeps the menu item it
        // was made from.
        for (int i = 1; i < s.titles().size() - 1; ++i) {
            ViewController* screen = s.tab(i)->topViewController();
            EXPECT_EQ(screen->title(), s.titles().at(i));
            if (s.titles().at(i) == "直播") {
                EXPECT_NE(qobject_cast<LiveViewController*>(screen), nullptr);
            }
            if (s.titles().at(i) == "发现") {
                auto* web = qobject_cast<DiscoverViewController*>(screen);
                ASSERT_NE(web, nullptr);
                ASSERT_TRUE(web->fanDiscoverItemObject());
                EXPECT_EQ(web->fanDiscoverItemObject()->name, "发现");
            }
        }
        // Building the tabs takes exactly one home-page request.
        EXPECT_EQ(s.cms.homeRequests(), 1);
    }
}

// Favourites are fetched after the tabs exist, and only for a logged-in user.
TEST(TabBar, FavouritesAreFetchedOnceForALoggedInUserOnly)
{
    {
        SCOPED_TRACE("logged out");
        TabStage s;
        s.start();
        ASSERT_TRUE(s.waitForTabs());
        settle();
        EXPECT_EQ(s.cms.collectRequests(), 0);
        EXPECT_EQ(s.reloads, 0);
    }
    // A "{}" reply still counts as a successful fetch and posts the reload notification once.
    for (const char* reply : {R"({"collect_list":[{"video_id":"v1","video_name":"CCTV-1","video_type":"1"}]})", "{}"}) {
        SCOPED_TRACE(reply);
        TabStage s;
        s.cms.server.route("/collect", TestHttpServer::Response::json(reply));
        s.cms.logIn();
        s.start();
        ASSERT_TRUE(s.waitForTabs());
        ASSERT_TRUE(waitUntil([&] { return s.reloads > 0; }));
        settle();
        EXPECT_EQ(s.reloads, 1);
        // The query asks for page 0 with a page size of 1000 and type collect, for the logged-in
        // user's id.
        const auto requests = s.cms.server.requestsForPath("/collect");
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].queryValue("qvs_func"), "get_collect_list");
        EXPECT_EQ(requests[0].queryValue("qvs_page_index"), "0");
        EXPECT_EQ(requests[0].queryValue("qvs_page_size"), "1000");
        EXPECT_EQ(requests[0].queryValue("qvs_collect_type"), "collect");
        EXPECT_EQ(requests[0].queryValue("qvs_user_id"), "13800000000");
    }
    {
        SCOPED_TRACE("a failed fetch is ignored");
        TabStage s;
        // A 500 answer is dropped silently: there is no reload, and the retry page stays reserved
        // for the home page.
        s.cms.server.route("/collect", TestHttpServer::Response::withStatus(500));
        s.cms.logIn();
        s.start();
        ASSERT_TRUE(s.waitForTabs());
        ASSERT_TRUE(waitUntil([&] { return s.cms.collectRequests() == 1; }));
        settle();
        EXPECT_EQ(s.reloads, 0);
        EXPECT_FALSE(s.retryShown());
    }
}

TEST(TabBar, AFavouritesListArrivingAfterItsUserLeftIsNotKept)
{
    // Answered late, so that the user can change while the list is on its way.
    TestHttpServer::Response late =
        TestHttpServer::Response::json(R"({"collect_list":[{"video_id":"v1","video_name":"CCTV-1","video_type":"1"}]})");
    // The 300 ms delay leaves time for the session's user to change before the answer lands.
    late.delayMs = 300;
    // A logged-in start, left while its favourites list is on its way.
    auto startAskingForTheList = [&late](TabStage& s) {
        s.cms.server.route("/collect", late);
        s.cms.logIn();
        s.start();
        ASSERT_TRUE(s.waitForTabs());
        // Waits until the request has reached the server, so the user change happens while the
        // answer is still pending.
        ASSERT_TRUE(waitUntil([&] { return s.cms.collectRequests() == 1; }));
    };
    {
        SCOPED_TRACE("logged out meanwhile");
        TabStage s;
        ASSERT_NO_FATAL_FAILURE(startAskingForTheList(s));
        s.cms.session->setUserObject(nullptr);
        // Waits past the answer's delay plus a margin, long enough that a kept answer would
        // already have been stored.
        settle(late.delayMs + 300);
        EXPECT_TRUE(s.cms.session->collectsArray().isEmpty());
        EXPECT_EQ(s.reloads, 0);
        EXPECT_EQ(s.cms.collectRequests(), 1);
    }
    {
        SCOPED_TRACE("another user meanwhile");
        TabStage s;
        ASSERT_NO_FATAL_FAILURE(startAskingForTheList(s));
        auto other = std::make_shared<UserObect>();
        other->id = QStringLiteral("13900000000");
        other->token = QStringLiteral("0th3r");
        s.cms.session->setUserObject(other);
        // The new user's own list is asked for, and only that one is announced.
        ASSERT_TRUE(waitUntil([&] { return s.reloads == 1; }));
        const auto requests = s.cms.server.requestsForPath("/collect");
        ASSERT_EQ(requests.size(), 2);
        EXPECT_EQ(requests[1].queryValue("qvs_user_id"), "13900000000");
    }
}

TEST(TabBar, FailedHomePageShowsTheRetryPageWhoseTapRequestsAgain)
{
    TabStage s;
    // Failing late, so that what shows between a tap and the answer can be seen.
    TestHttpServer::Response failing = TestHttpServer::Response::json("{}", 500);
    // The 200 ms delay keeps the loading overlay up long enough to check it right after start()
    // and after each tap.
    failing.delayMs = 200;
    s.cms.server.route("/home", failing);
    s.start();
    EXPECT_TRUE(s.loadingShown()) << "the overlay shows while the home page loads";
    EXPECT_FALSE(s.tabs->tabBar()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return s.retryShown(); }));
    EXPECT_FALSE(s.loadingShown());
    EXPECT_FALSE(s.tabs->hasTabs());
    EXPECT_FALSE(s.tabs->tabBar()->isVisible());
    EXPECT_EQ(s.cms.homeRequests(), 1);

    // Still failing: the tap hides the page, loads again and shows it again.
    UITest::tap(RemindPage::remindPage(s.tabs->view()));
    EXPECT_FALSE(s.retryShown());
    EXPECT_TRUE(s.loadingShown());
    ASSERT_TRUE(waitUntil([&] { return s.retryShown(); }));
    EXPECT_EQ(s.cms.homeRequests(), 2);

    // The next tap gets a working home page, so tabs replace the retry page and the overlay goes
    // away.
    s.cms.setHomePage(homePage(QJsonArray{menuItem("直播", "show_live_list")}));
    UITest::tap(RemindPage::remindPage(s.tabs->view()));
    ASSERT_TRUE(s.waitForTabs());
    EXPECT_EQ(s.cms.homeRequests(), 3);
    EXPECT_EQ(s.titles(), QStringList({"精选", "直播", "账户"}));
    EXPECT_FALSE(s.retryShown());
    EXPECT_FALSE(s.loadingShown());
}

TEST(TabBar, UnreachableCmsShowsTheRetryPage)
{
    TabStage s;
    // Both CMS hosts point at port 1 on the loopback address, where the connection is expected to
    // fail.
    const QString dead = QStringLiteral("127.0.0.1:1");
    qputenv("VEXO_CMS_IN_HOST", dead.toUtf8());
    qputenv("VEXO_CMS_OUT_HOST", dead.toUtf8());
    setCMSEntranceUrl(Settings::CMSInNetworkEntranceUrl());
    s.start();
    ASSERT_TRUE(waitUntil([&] { return s.retryShown(); }));
    EXPECT_FALSE(s.tabs->hasTabs());
}

// Only http icon URLs are fetched, and every fetched icon is scaled to 28 by 28.
TEST(TabBar, MenuIconsComeFromHttpOnlyAt28Points)
{
    TabStage s;
    const QString base = s.cms.server.baseUrl();
    TestHttpServer::Response icon;
    icon.contentType = "image/png";
    // The 64 by 64 red PNG is larger than a tab icon, so the scaling is visible in the result.
    icon.body = pngBytes(QSize(64, 64), Qt::red);
    s.cms.server.route("/icon/live.png", icon);
    s.cms.setHomePage(homePage(QJsonArray{
        menuItem("直播", "show_live_list", base + "/icon/live.png"),
        menuItem("发现", "go_std_web", base + "/icon/missing.png"),
        menuItem("本地", "show_live_list", "file:///etc/hostname"),
        menuItem("无图", "show_live_list", ""),
    }));
    s.start();
    ASSERT_TRUE(s.waitForTabs());
    ASSERT_EQ(s.titles(), QStringList({"精选", "直播", "发现", "本地", "无图", "账户"}));
    // Home and account icons are the program's own, at 28 x 28.
    EXPECT_EQ(s.tab(0)->tabBarItem()->image().size(), QSize(28, 28));
    EXPECT_EQ(s.tab(5)->tabBarItem()->image().size(), QSize(28, 28));

    // Icons arrive after the tabs, so the test waits for the live tab's icon instead of reading it
    // at once.
    ASSERT_TRUE(waitUntil([&] { return !s.tab(1)->tabBarItem()->image().isNull(); }));
    const QPixmap live = s.tab(1)->tabBarItem()->image();
    EXPECT_EQ(live.size(), QSize(28, 28));
    // The centre pixel is still red after scaling, which shows the served image was used.
    EXPECT_EQ(live.toImage().pixelColor(14, 14), QColor(Qt::red));
    // Waits for the missing icon's request, then settles so its failure is handled before the null
    // check.
    ASSERT_TRUE(waitUntil([&] { return s.cms.server.requestsForPath("/icon/missing.png").size() == 1; }));
    settle();
    EXPECT_TRUE(s.tab(2)->tabBarItem()->image().isNull()) << "an icon that fails leaves the tab without one";
    // The file: URL and the empty URL are never fetched, so those tabs keep no icon.
    EXPECT_TRUE(s.tab(3)->tabBarItem()->image().isNull());
    EXPECT_TRUE(s.tab(4)->tabBarItem()->image().isNull());
    // The selection indicator is SelectionIndicatorWidth wide and 23 points taller than the bar,
    // and the background image spans the window's width.
    EXPECT_EQ(s.tabs->tabBar()->selectionIndicatorImage().size(),
              QSize(TabBarViewController::SelectionIndicatorWidth, TabBar::Height + 23));
    EXPECT_EQ(s.tabs->tabBar()->backgroundImage().width(), s.window->width());
}

TEST(TabBar, HeaderButtonsOpenTheSearchAndRemoteControlScreens)
{
    TabStage s;
    s.start();
    ASSERT_TRUE(s.waitForTabs());
    // Uses the second tab of the default home page, whose navigation bar carries "search_btn" and
    // "multi_screen_btn".
    NavigationController* nav = s.tab(1);
    ViewController* live = nav->topViewController();
    QWidget* search = nav->navigationBar()->findChild<QWidget*>("search_btn");
    QWidget* multi = nav->navigationBar()->findChild<QWidget*>("multi_screen_btn");
    ASSERT_TRUE(search && multi);

    UITest::tap(search);
    // Search is presented modally in its own NavigationController rather than pushed onto the
    // tab's stack.
    auto* modal = qobject_cast<NavigationController*>(live->presentedViewController());
    ASSERT_NE(modal, nullptr);
    auto* searchScreen = qobject_cast<SearchViewController*>(modal->topViewController());
    ASSERT_NE(searchScreen, nullptr);
    // Its back button closes the modal.
    QWidget* back = modal->navigationBar()->findChild<QWidget*>("back");
    ASSERT_NE(back, nullptr);
    UITest::tap(back, QPoint(back->width() - 8, back->height() / 2));
    // drain() runs the dismissal's timed steps under the test clock, so the modal is gone before
    // the check.
    UIClockScope::drain();
    EXPECT_EQ(live->presentedViewController(), nullptr);

    UITest::tap(multi);
    // Remote control is pushed onto the tab's own stack, unlike search, and the tab bar hides
    // while it shows.
    ASSERT_EQ(nav->viewControllers().size(), 2);
    auto* remote = qobject_cast<InteractiveViewController*>(nav->topViewController());
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->title(), "多屏互动");
    EXPECT_FALSE(s.tabs->tabBar()->isVisible());
    // The left button pops back to the first screen, and the tab bar comes back.
    remote->clickLeftButton();
    UIClockScope::drain();
    EXPECT_EQ(nav->viewControllers().size(), 1);
    EXPECT_TRUE(s.tabs->tabBar()->isVisible());
}

} // namespace
