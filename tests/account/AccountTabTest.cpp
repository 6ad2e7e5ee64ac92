// The account tab: its menu and pages, the favourites grid (grouping, the
// list request and its failures, deleting one or all favourites, opening one
// on the live screen) and the About page, against a CMS whose replies each
// test chooses.
#include "AccountTestSupport.h"

#include "Common/RemindPage.h"
#include "account/AboutView.h"
#include "account/AlreadyLoginView.h"
#include "account/LoginSheet.h"
#include "app/AppRoot.h"
#include "live/LiveViewController.h"
#include "screenkit/CollectEditing.h"
#include "screenkit/LiveCell.h"
#include "uikit/AlertView.h"
#include "uikit/RefreshControls.h"
#include "uikit/UIImage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace accounttest;

namespace {

// The same phone number is the account of every user made in these tests; demoUser registers it at
// the demo CMS, and favourites at the CMS are read back under it.
const QString Phone = QStringLiteral("13800000001");

// Builds a favourite whose video_id is "tv" followed by its id, so id "3" gives "tv3"; video_type
// is always "1". The name goes through setName rather than a field because the grid groups by the
// firstLetter that setName derives: a later test relies on an empty name leaving the letter empty
// and "8频道" giving "#".
ItemObjectPtr favourite(const QString& id, const QString& name)
{
    auto item = std::make_shared<ItemObject>();
    item->id = id;
    item->video_id = QStringLiteral("tv") + id;
    item->video_type = QStringLiteral("1");
    item->setName(name);
    return item;
}

// Favourites named so that they fall under B, B, C, Z ("北京卫视", "北京新闻", "CCTV-1", "浙江卫视").
ItemList fourFavourites()
{
    // The list order 1, 2, 3, 4 differs from the grid's order 1, 3, 2, 4: the two names under B
    // come first, keeping their relative order, then C, then Z. Tests that pick a tile by section
    // and item rely on this.
    return {favourite("1", "北京卫视"), favourite("2", "CCTV-1"), favourite("3", "北京新闻"), favourite("4", "浙江卫视")};
}

// Shapes the canned get_collect_list reply as the account code reads it: state 0 and a
// collect_list array with one object per item. An empty list still sends an empty array, which the
// "none" case uses to reach the placeholder. video_type is written as "1" whatever the item holds.
QByteArray collectListReply(const ItemList& items)
{
    QJsonArray list;
    for (const ItemObjectPtr& item : items)
        list.append(QJsonObject{{"id", item->id}, {"video_id", item->video_id}, {"video_name", item->name()},
                                {"video_type", "1"}});
    return QJsonDocument(QJsonObject{{"state", 0}, {"collect_list", list}}).toJson(QJsonDocument::Compact);
}

// A null entry yields a null string rather than being skipped, so a missing item shows up as a gap
// and the other ids keep their positions in the comparison.
QStringList idsOf(const ItemList& items)
{
    QStringList ids;
    for (const ItemObjectPtr& item : items)
        ids << (item ? item->id : QString());
    return ids;
}

// The tab in the program's frame over a CMS: a canned one that answers the
// favourites requests as each test chooses, or the demo CMS in this process.
template <class Cms>
struct TabOver {
    // Declared before host so it is built first and destroyed last; host is given cms.client and
    // must not outlive it.
    Cms cms;
    std::unique_ptr<Host> host;

    // Both arguments default, so Tab tab; is a logged-out user with nothing stored.
    explicit TabOver(const UserObectPtr& user = nullptr, const ItemList& stored = {})
    {
        // The canned server needs no request: n3_a_a is set straight to its /account path. The
        // demo CMS instead has to be asked for the home page before n3_a_a holds anything.
        if constexpr (std::is_same_v<Cms, CannedCms>) {
            cms.session->n3_a_a = cms.server.baseUrl() + QStringLiteral("/account");
        } else {
            // The home page names the favourites URL (the tab bar fetched it long before).
            bool learnt = false;
            // Only the success callback sets learnt; the failure callback does nothing, so a
            // failed home-page request shows up as the wait timing out and the EXPECTs below
            // failing.
            cms.client->requestAPIType(
                RequestAPITypeHomePage, {}, nullptr, [&](const HttpOperationPtr&, const QVariant&) { learnt = true; },
                [](const HttpOperationPtr&, const NetError&) {});
            EXPECT_TRUE(waitUntil([&] { return learnt; }));
            EXPECT_FALSE(cms.session->n3_a_a.isEmpty());
        }
        // The user is set before the host exists, so the tab is built already logged in or out;
        // the logged-in start test depends on the profile and title being there from the first
        // frame.
        cms.session->setUserObject(user);
        // setCollectsArray takes a pointer, so a local copy is passed. An empty list is passed as
        // nullptr, which leaves nothing stored and makes opening the favourites page send a list
        // request instead of showing a stored list.
        ItemList copy = stored;
        cms.session->setCollectsArray(stored.isEmpty() ? nullptr : &copy);
        // The host comes last so that it reads the session state set above.
        host = std::make_unique<Host>(*cms.client);
    }

    AccountViewController* account() const { return host->account; }
    OtherMenuView* menu() const { return account()->menuView(); }
    CustomCollectionView* grid() const { return account()->collectCollectionView(); }
    QWidget* view() const { return account()->view(); }
    ItemList stored() const { return cms.session->collectsArray(); }

    // Unlike the journey tests, no drain follows the tap; callers drain through finishRefresh or
    // settle when they need queued work to have run.
    void tapRow(int row) { UITest::tap(menu()->cellForRowAtIndexPath(IndexPath::forRow(row, 0))); }
    // Finds the row's title label by its tag and returns its colour as "#rrggbb". A missing or
    // non-Label view gives a null string, so the comparison fails instead of crashing. The
    // selected row reads "#ffffff" and the others "#000000".
    QString titleColourOf(int row) const
    {
        auto* title = qobject_cast<Label*>(
            UI::viewWithTag(menu()->cellForRowAtIndexPath(IndexPath::forRow(row, 0)), OtherMenuView::TitleTag));
        return title ? title->textColor().name() : QString();
    }
    // Which pages show.
    QString pages() const
    {
        // Names are appended in a fixed order (personal, grid, bar, placeholder, about), so a test
        // can compare against one string such as "grid bar". noCollectView is checked for null
        // because it is only made the first time the favourites row is chosen.
        QStringList shown;
        if (account()->personalInfoView()->isVisible())
            shown << "personal";
        if (grid()->isVisible())
            shown << "grid";
        if (account()->headerCollectView()->isVisible())
            shown << "bar";
        if (account()->noCollectView() && account()->noCollectView()->isVisible())
            shown << "placeholder";
        if (account()->aboutView()->isVisible())
            shown << "about";
        return shown.join(' ');
    }
    // The favourites page, with its list request answered when it sends one.
    void openFavourites()
    {
        // If something is stored, the page shows it without a request and finishRefresh returns at
        // once because no refresh is running.
        tapRow(AccountViewController::CollectRow);
        finishRefresh();
    }
    // Lets a refresh that runs send its request and hear the reply.
    void finishRefresh()
    {
        // The first drain lets a refresh queued on the UI clock start before the header is
        // checked; the last one runs whatever the reply scheduled.
        UIClockScope::drain();
        RefreshHeader* header = RefreshHeader::headerOf(grid());
        EXPECT_TRUE(waitUntil([header] { return !header->isRefreshing(); }));
        UIClockScope::drain();
    }
    AlertView* alert() const
    {
        // Returns null unless exactly one alert is up, so ASSERT_TRUE(alert) also fails when
        // alerts stack.
        const QList<AlertView*> alerts = AlertView::visibleAlerts();
        return alerts.size() == 1 ? alerts.first() : nullptr;
    }
    LiveCell* tile(int section, int item) const
    {
        // IndexPath::forItem takes the item first and the section second, the reverse of this
        // helper's arguments.
        return qobject_cast<LiveCell*>(grid()->cellForItemAtIndexPath(IndexPath::forItem(item, section)));
    }
};

using Tab = TabOver<CannedCms>;
using DemoTab = TabOver<DemoCmsSession>;

} // namespace

// joinedCollectIds joins ids with "|" and gives "" for an empty list. removeFirstCollect drops
// only the first match: from 1, 2, 1, removing "1" leaves 2, 1; an unknown id returns false and
// leaves the list as it was.
TEST(CollectGrouping, JoinedIdsAndRemovingTheFirstMatch)
{
    EXPECT_EQ(CollectEditing::joinedCollectIds({}), "");
    EXPECT_EQ(CollectEditing::joinedCollectIds({favourite("7", "a")}), "7");
    EXPECT_EQ(CollectEditing::joinedCollectIds({favourite("1", "a"), favourite("2", "b"), favourite("3", "c")}),
              "1|2|3");

    ItemList items{favourite("1", "a"), favourite("2", "b"), favourite("1", "c")};
    EXPECT_TRUE(CollectEditing::removeFirstCollect(items, "1"));
    EXPECT_EQ(idsOf(items), (QStringList{"2", "1"}));
    EXPECT_FALSE(CollectEditing::removeFirstCollect(items, "9"));
    EXPECT_EQ(idsOf(items), (QStringList{"2", "1"}));
}

// The layout must not depend on the login state, so both states run through the same checks.
TEST(AccountTab, StartsOnThePersonalPageWithTheMenuBesideIt)
{
    for (const bool loggedIn : {false, true}) {
        SCOPED_TRACE(loggedIn ? "logged in at start" : "logged out");
        Tab tab(loggedIn ? makeUser(Phone, "张三") : nullptr);
        AccountViewController* account = tab.account();

        QWidget* container = UI::viewWithTag(tab.view(), AccountViewController::MenuContainerTag);
        ASSERT_EQ(container, account->menuContainer());
        // The menu is 260 wide and the pages start at x 260 and are 764 wide, 260 + 764 = 1024
        // across. Rows are 70 high, so row 1 starts at y 70.
        EXPECT_EQ(container->geometry(), QRect(0, 0, 260, 906));
        // The last subview is drawn on top, so the menu container lies over the pages.
        EXPECT_EQ(UI::subviews(tab.view()).last(), container) << "the menu lies over the pages";
        EXPECT_EQ(tab.menu()->contentData(),
                  (QStringList{"个人资料", "收        藏", "反        馈", "关        于"}));
        EXPECT_EQ(tab.menu()->rectForRowAtIndexPath(IndexPath::forRow(1, 0)), QRect(0, 70, 260, 70));
        EXPECT_EQ(tab.menu()->selectedRow(), 0);
        EXPECT_EQ(tab.titleColourOf(0), "#ffffff");
        EXPECT_EQ(tab.titleColourOf(1), "#000000");

        EXPECT_EQ(tab.pages(), "personal");
        EXPECT_EQ(account->personalInfoView()->geometry(), QRect(260, 0, 764, 654));
        EXPECT_EQ(account->personalInfoView()->accountVC(), account);
        EXPECT_EQ(account->noCollectView(), nullptr) << "made when the favourites row is first chosen";
        // A user logged in at start keeps the logout item that the form put there.
        EXPECT_EQ(tab.host->accountRightItems(), loggedIn ? QStringList{"退出登录"} : QStringList{});
        EXPECT_EQ(account->navigationItem()->title(), loggedIn ? "张三" : "账户");
        EXPECT_EQ(UI::alpha(account->personalInfoView()->alreadyLoginView()), loggedIn ? 1.0 : 0.0);
    }
}

// Links replaces the feedback presentation with a plain form sheet and records who presented it,
// so the test can check that the account screen does the presenting.
TEST(AccountTab, MenuChoosesPagesAndComesBackFromTheFeedbackScreen)
{
    struct Links : AppRoot {
        QPointer<ViewController> presenter;
        void presentFeedback(ViewController* p) override
        {
            presenter = p;
            auto* sheet = new ViewController;
            sheet->setModalPresentationStyle(ViewController::PresentationStyle::FormSheet);
            p->presentViewController(sheet, true);
        }
    };
    auto links = std::make_unique<Links>();
    QPointer<ViewController>& presenter = links->presenter;
    // The tab is made after links exists, and links stays alive until the feedback row has been
    // handled.
    DemoTab tab;
    TextField* phone = tab.account()->personalInfoView()->login_phoneText();
    // A field is focused first so that each later row tap shows whether choosing a page takes the
    // keyboard away.
    UITest::tap(phone);
    ASSERT_TRUE(phone->hasFocus());

    // The highlighted row again: nothing happens, the field keeps the keyboard.
    tab.tapRow(0);
    EXPECT_TRUE(phone->hasFocus());
    EXPECT_EQ(tab.pages(), "personal");

    tab.tapRow(AccountViewController::AboutRow);
    EXPECT_FALSE(phone->hasFocus());
    EXPECT_EQ(tab.pages(), "about");
    EXPECT_EQ(tab.menu()->selectedRow(), 3);
    EXPECT_EQ(tab.titleColourOf(3), "#ffffff");
    EXPECT_EQ(tab.titleColourOf(0), "#000000");

    // Feedback: its screen comes over the tab, and the menu goes back to the personal page.
    tab.tapRow(AccountViewController::FeedbackRow);
    UIClockScope::drain();
    EXPECT_EQ(presenter, tab.account());
    EXPECT_NE(tab.account()->presentedViewController(), nullptr);
    EXPECT_EQ(tab.menu()->selectedRow(), 0);
    EXPECT_EQ(tab.menu()->indexPathForSelectedRow(), IndexPath::forRow(0, 0));
    EXPECT_EQ(tab.titleColourOf(0), "#ffffff");
    EXPECT_EQ(tab.titleColourOf(2), "#000000");
    EXPECT_EQ(tab.titleColourOf(3), "#000000");
    EXPECT_EQ(tab.pages(), "personal");
    // Links is destroyed once presentation has been checked; the presented sheet is dismissed from
    // the account screen next.
    links.reset();

    // Favourites while logged out: the login prompt, no grid, nothing asked.
    tab.account()->dismissViewControllerAnimated(false);
    UIClockScope::drain();
    // Counts the requests served so far, so any request caused by the favourites row while logged
    // out would show up as a difference.
    const qsizetype served = tab.cms.served.size();
    tab.tapRow(AccountViewController::CollectRow);
    // A fixed wait gives a request, if one were sent, time to reach the CMS before the count is
    // compared.
    settle(50);
    EXPECT_EQ(tab.pages(), "placeholder");
    EXPECT_TRUE(tab.account()->noCollectView()->noLoginView()->isVisible());
    // The placeholder is centred in the page across: 260 + (764 - 690) / 2 = 297.
    EXPECT_EQ(tab.account()->noCollectView()->geometry(), QRect(297, 0, 690, 594));
    // indexColumn may be null while no grid has been filled, hence the null check before
    // isVisible.
    EXPECT_FALSE(tab.grid()->indexColumn() && tab.grid()->indexColumn()->isVisible());
    EXPECT_EQ(tab.cms.served.size(), served);
}

// Three replies to the first list request: favourites give the grid under its bar, an empty list
// gives the grid with the placeholder, and a server error gives the grid with its retry page. None
// of them raises a toast.
TEST(AccountTabFavourites, TheListIsAskedForWhenNothingIsStoredAndShownInFourColumns)
{
    struct Case {
        const char* name;
        TestHttpServer::Response reply;
        QString pages;
        bool retryPage;
    };
    const std::vector<Case> cases = {
        {"favourites", TestHttpServer::Response::json(collectListReply(fourFavourites())), "grid bar", false},
        {"none", TestHttpServer::Response::json(collectListReply({})), "grid placeholder", false},
        {"failure", TestHttpServer::Response::withStatus(500), "grid", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tab tab(makeUser(Phone, "张三"));
        tab.cms.reply("get_collect_list", c.reply);
        tab.openFavourites();

        // Exactly one list request is sent, asking for page 0 with up to 1000 items of type
        // collect.
        ASSERT_EQ(tab.cms.requests("get_collect_list").size(), 1);
        const TestHttpServer::Request request = tab.cms.requests("get_collect_list").first();
        EXPECT_EQ(request.queryValue("qvs_page_index"), "0");
        EXPECT_EQ(request.queryValue("qvs_page_size"), "1000");
        EXPECT_EQ(request.queryValue("qvs_collect_type"), "collect");
        EXPECT_EQ(tab.pages(), c.pages);
        EXPECT_EQ(RemindPage::remindPage(tab.grid())->isVisible(), c.retryPage);
        EXPECT_TRUE(toasts(tab.view()).isEmpty());
        if (c.pages.contains("placeholder")) {
            EXPECT_TRUE(tab.account()->noCollectView()->noDataView()->isVisible());
        }
        // Without the bar the grid fills the whole page; with it the grid starts 100 lower, 100 +
        // 554 = 654.
        if (!c.pages.contains("bar")) {
            EXPECT_EQ(tab.grid()->geometry(), QRect(260, 0, 764, 654));
            continue;
        }
        // Under the bar, grouped by letter, four tiles to a row, the letters beside it.
        EXPECT_EQ(tab.grid()->geometry(), QRect(260, 100, 764, 554));
        EXPECT_EQ(tab.account()->headerCollectView()->geometry(), QRect(260, 0, 764, 100));
        EXPECT_EQ(tab.grid()->sectionsArr, (QStringList{"B", "C", "Z"}));
        EXPECT_EQ(idsOf(LiveLogic::channelsOf(tab.grid())), (QStringList{"1", "3", "2", "4"}));
        EXPECT_EQ(tab.stored().size(), 4);
        QWidget* column = tab.grid()->indexColumn();
        ASSERT_TRUE(column);
        EXPECT_TRUE(column->isVisible());
        // The letter column is 25 wide at the right edge: 1024 - 25 = 999.
        EXPECT_EQ(column->geometry(), QRect(999, 100, 25, 554));

        // Five names all under B make one section with five tiles, enough to show where a row
        // wraps.
        tab.cms.reply("get_collect_list",
                      collectListReply({favourite("1", "北京卫视"), favourite("2", "北京新闻"), favourite("3", "北京台"),
                                        favourite("4", "北京体育"), favourite("5", "北京影视")}));
        RefreshHeader::headerOf(tab.grid())->beginRefreshing();
        tab.finishRefresh();
        ASSERT_EQ(tab.grid()->numberOfItemsInSection(0), 5);
        const QRect first = tab.grid()->frameForItem(IndexPath::forItem(0, 0));
        EXPECT_EQ(tab.grid()->frameForItem(IndexPath::forItem(3, 0)).top(), first.top());
        EXPECT_GT(tab.grid()->frameForItem(IndexPath::forItem(4, 0)).top(), first.top());
        // Item 3 ends left of the letter column, measured in grid coordinates: 999 - 260 = 739.
        // The tiles therefore never run under the letters.
        EXPECT_LT(tab.grid()->frameForItem(IndexPath::forItem(3, 0)).right(), column->x() - tab.grid()->x());
    }
}

// A stored list is shown without asking. A failed refresh only raises a toast and keeps the
// groups, the stored list and the hidden retry page.
TEST(AccountTabFavourites, StoredFavouritesShowAtOnceAndAFailedRefreshKeepsThem)
{
    Tab tab(makeUser(Phone, "张三"), fourFavourites());
    tab.cms.reply("get_collect_list", TestHttpServer::Response::withStatus(500));
    tab.openFavourites();
    EXPECT_EQ(tab.cms.requests("get_collect_list").size(), 0) << "the stored list is shown without asking";
    EXPECT_EQ(tab.pages(), "grid bar");
    EXPECT_EQ(tab.grid()->sectionsArr, (QStringList{"B", "C", "Z"}));

    RefreshHeader::headerOf(tab.grid())->beginRefreshing();
    tab.finishRefresh();
    EXPECT_EQ(lastToast(tab.view()), "网络请求失败，请检查您的网络");
    EXPECT_EQ(tab.grid()->sectionsArr, (QStringList{"B", "C", "Z"}));
    EXPECT_FALSE(RemindPage::remindPage(tab.grid())->isVisible());
    EXPECT_EQ(tab.stored().size(), 4);

    // Away and back: the grid keeps its groups.
    tab.tapRow(AccountViewController::AboutRow);
    EXPECT_FALSE(tab.grid()->indexColumn()->isVisible());
    tab.openFavourites();
    EXPECT_EQ(tab.pages(), "grid bar");
    // The one request recorded is the manual refresh above; coming back to the page shows the
    // stored list without asking again.
    EXPECT_EQ(tab.cms.requests("get_collect_list").size(), 1);
}

// The reply to a list request arrives after its user has left. When nobody is logged in it is
// dropped; when another user logs in, that user's own list is requested and kept.
TEST(AccountTabFavourites, AListThatArrivesAfterItsUserLeftIsNotKept)
{
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another user logged in" : "logged out");
        Tab tab(makeUser(Phone, "张三"));
        tab.cms.reply("get_collect_list", collectListReply(fourFavourites()));
        // The tab is put on the About page, so the list request comes from requestCollect alone
        // and not from choosing the favourites row.
        tab.account()->didMenuItem(AccountViewController::AboutRow);
        tab.account()->requestCollect();
        tab.cms.session->setUserObject(another ? makeUser("13900000002", "李四") : nullptr);
        ASSERT_TRUE(waitUntil([&] { return tab.cms.requests("get_collect_list").size() == 1; }));
        if (another) {
            // The new user's own list is asked for.
            ASSERT_TRUE(waitUntil([&] { return tab.cms.requests("get_collect_list").size() == 2; }));
            // The second request carries the new user's id, not the one the first request was sent
            // for.
            EXPECT_EQ(tab.cms.requests("get_collect_list").last().queryValue("qvs_user_id"), "13900000002");
            tab.finishRefresh();
            EXPECT_EQ(tab.stored().size(), 4);
        } else {
            settle(300);
            EXPECT_TRUE(tab.stored().isEmpty());
            EXPECT_FALSE(LiveLogic::gridHasData(tab.grid()));
        }
    }
}

// Clearing asks first, then sends every stored id joined with "|" in one delete_collect request.
// The code 200 counts as success both as a number and as text; a refusal or a server error keeps
// the list and shows the retry toast.
TEST(AccountTabFavourites, ClearAllSendsEveryIdInOneRequest)
{
    struct Case {
        const char* name;
        ItemList stored;
        int answer; // alert button
        std::optional<TestHttpServer::Response> reply;
        QString sent;   // qvs_collect_id, or null when nothing is sent
        QString toast;
        bool cleared;
    };
    const ItemList three{favourite("1", "北京卫视"), favourite("2", "CCTV-1"), favourite("3", "浙江卫视")};
    const std::vector<Case> cases = {
        {"nothing to clear", {}, 1, {}, QString(), QString(), false},
        {"cancelled", three, 0, {}, QString(), QString(), false},
        {"accepted as a number", three, 1, TestHttpServer::Response::json(R"({"code":200,"state":0})"), "1|2|3",
         "清空收藏成功", true},
        {"accepted as a text", three, 1, TestHttpServer::Response::json(R"({"code":"200"})"), "1|2|3", "清空收藏成功",
         true},
        {"refused", three, 1, TestHttpServer::Response::json(R"({"code":404,"state":6,"reasion":"没有收藏"})"), "1|2|3",
         "清空收藏失败，请重试", false},
        {"server error", three, 1, TestHttpServer::Response::withStatus(500), "1|2|3", "清空收藏失败，请重试", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tab tab(makeUser(Phone, "张三"), c.stored);
        if (c.reply)
            tab.cms.reply("delete_collect", *c.reply);
        // The empty list answers the first case's initial request and the refresh that follows a
        // successful clear.
        tab.cms.reply("get_collect_list", collectListReply({}));
        tab.openFavourites();
        // Made after the page is open, so it counts only what the clear posts.
        NotificationCount notifications;

        tab.account()->clearAllCollects();
        AlertView* alert = tab.alert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "清空");
        EXPECT_EQ(alert->message(), "你确定清空收藏记录吗？");
        EXPECT_EQ(alert->tag(), AccountViewController::ClearAllAlertTag);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "取消");
        EXPECT_EQ(alert->buttonTitleAtIndex(1), "确定");
        alert->tapButton(c.answer);
        // A toast is waited for when one is expected; otherwise a fixed 100 ms settle lets any
        // request arrive before the counts are read.
        if (!c.toast.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return !toasts(tab.view()).isEmpty(); }));
        } else {
            settle(100);
        }

        const auto sent = tab.cms.requests("delete_collect");
        // A null sent value means no request is expected, which differs from an empty id string.
        if (c.sent.isNull()) {
            EXPECT_TRUE(sent.isEmpty());
        } else {
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent.first().queryValue("qvs_collect_id"), c.sent);
        }
        EXPECT_EQ(toasts(tab.view()), c.toast.isEmpty() ? QStringList{} : QStringList{c.toast});
        EXPECT_EQ(tab.stored().size(), c.cleared ? 0 : c.stored.size());
        EXPECT_EQ(notifications.count, c.cleared ? 1 : 0);
        if (c.cleared) {
            // The page heard of it: the grid is empty and the list was asked for again.
            tab.finishRefresh();
            EXPECT_TRUE(tab.grid()->sectionsArr.isEmpty());
            EXPECT_EQ(tab.pages(), "grid placeholder");
        }
    }
}

// A user registered at the demo CMS and logged in here, holding the channels
// named as favourites at the CMS (the newest first, as the CMS lists them).
UserObectPtr demoUser(DemoTab& tab, const QStringList& channels)
{
    democms::Accounts& accounts = tab.cms.cms->accounts();
    QString codeId, code, token;
    EXPECT_TRUE(accounts.requestSmsCode(Phone, "user_registe", &codeId, &code).ok());
    EXPECT_TRUE(accounts.registerUser("张三", Phone, "secret1", code, codeId, &token).ok());
    for (const QString& name : channels) {
        const democms::Channel* channel = tab.cms.cms->dataSet().channelNamed(name);
        EXPECT_TRUE(channel) << name.toStdString();
        if (!channel)
            continue;
        democms::Favourite favourite;
        favourite.videoId = channel->videoId;
        favourite.videoName = channel->name;
        EXPECT_TRUE(accounts.addFavourite(Phone, favourite, nullptr).ok());
    }
    UserObectPtr user = makeUser(Phone, "张三", token);
    tab.cms.session->setUserObject(user);
    return user;
}

// Collects the key's value from every served request with that qvs_func, in the order served, so
// the result has one entry per matching request.
QStringList requestsOf(const DemoCmsSession& cms, const QString& function, const QString& key)
{
    QStringList values;
    for (const democms::HttpRequest& request : cms.served)
        if (request.value(QStringLiteral("qvs_func")) == function)
            values << request.value(key);
    return values;
}

// Against the demo CMS the ids are sent in the order the CMS listed them, newest first, not in the
// grid's letter order B, C, Z.
TEST(AccountTabAgainstDemoCms, ClearAllSendsTheListsIdsInOneRequest)
{
    struct Case {
        const char* name;
        QStringList atTheCms;
        bool goneFromTheCms; // deleted elsewhere after the list was fetched
        QStringList sent;    // qvs_collect_id of each deletion request
        QString toast;
        int storedAfter;
        int notifications;
    };
    const QStringList three{"CCTV-1", "北京卫视", "浙江卫视"};
    const std::vector<Case> cases = {
        {"nothing to clear", {}, false, {}, QString(), 0, 0},
        {"three, in list order", three, false, {"fav1003|fav1002|fav1001"}, "清空收藏成功", 0, 1},
        {"refused: the CMS no longer holds them", three, true, {"fav1003|fav1002|fav1001"}, "清空收藏失败，请重试", 3,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoTab tab;
        demoUser(tab, c.atTheCms);
        tab.openFavourites();
        ASSERT_EQ(tab.stored().size(), c.atTheCms.size());
        // Deleting them all at the CMS before the clear makes the CMS refuse it; the tab then
        // keeps its three and its groups.
        if (c.goneFromTheCms)
            tab.cms.cms->accounts().deleteFavourites(Phone, {"fav1001", "fav1002", "fav1003"}, nullptr);
        NotificationCount notifications;

        tab.account()->clearAllCollects();
        ASSERT_TRUE(tab.alert());
        tab.alert()->tapButton(1);
        if (!c.toast.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return !toasts(tab.view()).isEmpty(); }));
        } else {
            settle(100);
        }
        EXPECT_EQ(requestsOf(tab.cms, "delete_collect", "qvs_collect_id"), c.sent);
        EXPECT_EQ(toasts(tab.view()), c.toast.isEmpty() ? QStringList{} : QStringList{c.toast});
        EXPECT_EQ(tab.stored().size(), c.storedAfter);
        EXPECT_EQ(notifications.count, c.notifications);
        // In every case the CMS ends up holding no favourites, whether through the tab's request
        // or the earlier deletion.
        EXPECT_TRUE(tab.cms.cms->accounts().favourites(Phone).isEmpty());
        if (c.storedAfter) {
            EXPECT_EQ(tab.grid()->sectionsArr, (QStringList{"B", "C", "Z"}));
        }
    }
}

// A failed fetch keeps a list that is already shown, with only a toast; with nothing stored the
// retry page appears and no toast is shown.
TEST(AccountTabAgainstDemoCms, AFailedFetchKeepsWhatShowsOrOffersTheRetryPage)
{
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "favourites stored" : "nothing stored");
        DemoTab tab;
        demoUser(tab, {"CCTV-1", "北京卫视"});
        if (stored) {
            tab.openFavourites();
            ASSERT_EQ(tab.grid()->sectionsArr, (QStringList{"B", "C"}));
            tab.tapRow(AccountViewController::AboutRow);
        }
        // Destroying the demo CMS makes every later request fail.
        tab.cms.cms.reset(); // the CMS goes away
        clearToasts(tab.view());

        if (stored) {
            tab.openFavourites(); // shows what is stored without asking
            RefreshHeader::headerOf(tab.grid())->beginRefreshing();
            tab.finishRefresh();
            EXPECT_EQ(toasts(tab.view()), QStringList{"网络请求失败，请检查您的网络"});
            EXPECT_EQ(tab.grid()->sectionsArr, (QStringList{"B", "C"}));
            EXPECT_EQ(tab.stored().size(), 2);
            EXPECT_EQ(tab.pages(), "grid bar");
            EXPECT_FALSE(RemindPage::remindPage(tab.grid())->isVisible());
        } else {
            tab.openFavourites();
            EXPECT_TRUE(toasts(tab.view()).isEmpty());
            EXPECT_EQ(tab.pages(), "grid");
            EXPECT_TRUE(RemindPage::remindPage(tab.grid())->isVisible());
        }
    }
}

// The badge opens an alert and records the favourite in delCollectObj. An accepted delete removes
// it from the stored list and posts one notification; a cancel, refusal or server error leaves
// four, and delCollectObj is cleared in every case.
TEST(AccountTabFavourites, DeletingOneFromItsBadge)
{
    struct Case {
        const char* name;
        int answer;
        std::optional<TestHttpServer::Response> reply;
        bool goneBeforeReply; // the favourite left the stored list while the alert was up
        QString toast;
        QStringList storedAfter;
        int notifications;
    };
    const std::vector<Case> cases = {
        {"cancelled", 0, {}, false, QString(), {"1", "2", "3", "4"}, 0},
        {"accepted", 1, TestHttpServer::Response::json(R"({"code":200})"), false, "取消收藏成功", {"1", "2", "4"}, 1},
        {"accepted after it had gone", 1, TestHttpServer::Response::json(R"({"code":"200"})"), true, "取消收藏成功",
         {"1", "2", "4"}, 1},
        {"refused", 1, TestHttpServer::Response::json(R"({"code":404,"reasion":"不存在"})"), false,
         "取消收藏失败，请重试", {"1", "2", "3", "4"}, 0},
        {"server error", 1, TestHttpServer::Response::withStatus(500), false, "取消收藏失败，请重试",
         {"1", "2", "3", "4"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tab tab(makeUser(Phone, "张三"), fourFavourites());
        if (c.reply)
            tab.cms.reply("delete_collect", *c.reply);
        tab.openFavourites();

        // Edit mode puts the badges on; the second tile of "B" is favourite 3.
        UITest::tap(tab.account()->editButton());
        EXPECT_TRUE(tab.account()->isEditCollect());
        EXPECT_TRUE(tab.account()->editButton()->isSelected());
        // The grid order is 1, 3, 2, 4, so the second tile of section 0 (B) holds id 3.
        LiveCell* tile = tab.tile(0, 1);
        ASSERT_TRUE(tile && tile->delBtn());
        // Queued edit-mode work runs before the badge is tapped.
        UIClockScope::drain();
        UITest::tap(tile->delBtn());
        AlertView* alert = tab.alert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "删除收藏");
        EXPECT_EQ(alert->message(), "您确定要删除此频道吗？");
        EXPECT_EQ(alert->tag(), AccountViewController::DeleteOneAlertTag);
        ASSERT_TRUE(tab.account()->delCollectObj());
        EXPECT_EQ(tab.account()->delCollectObj()->id, "3");
        // Removes id 3 from the stored list while the alert is up; the delete still succeeds, and
        // the stored list stays at 1, 2, 4 without a second removal.
        if (c.goneBeforeReply) {
            ItemList without = tab.stored();
            CollectEditing::removeFirstCollect(without, "3");
            tab.cms.session->setCollectsArray(&without);
        }
        NotificationCount notifications;
        alert->tapButton(c.answer);
        if (!c.toast.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return !toasts(tab.view()).isEmpty(); }));
            ASSERT_EQ(tab.cms.requests("delete_collect").size(), 1);
            EXPECT_EQ(tab.cms.requests("delete_collect").first().queryValue("qvs_collect_id"), "3");
        } else {
            settle(100);
            EXPECT_EQ(tab.cms.requests("delete_collect").size(), 0);
        }
        EXPECT_EQ(toasts(tab.view()), c.toast.isEmpty() ? QStringList{} : QStringList{c.toast});
        EXPECT_EQ(idsOf(tab.stored()), c.storedAfter);
        EXPECT_EQ(notifications.count, c.notifications);
        EXPECT_EQ(tab.account()->delCollectObj(), nullptr);
        // The grid shows the stored list, still in edit mode.
        EXPECT_EQ(idsOf(LiveLogic::channelsOf(tab.grid())).size(), c.goneBeforeReply || c.notifications ? 3 : 4);
        EXPECT_TRUE(tab.tile(0, 0)->isEdit());
    }
}

// Ids 1 to 4 end up in order 1, 2, 3, 4, with tile (1, 0) holding id 2. So only "Alpha" is under
// A, and the empty letter, the forced lowercase "a" and "#" all fall under "#".
TEST(AccountTabFavourites, AFavouriteWithoutALetterIsListedUnderHashAndCanBeDeleted)
{
    // An empty name gives no letter; a stored list may carry any letter at all.
    ItemList stored{favourite("1", "Alpha"), favourite("2", ""), favourite("3", "x"), favourite("4", "8频道")};
    stored[2]->firstLetter = QStringLiteral("a");
    ASSERT_EQ(stored[1]->firstLetter, "");
    ASSERT_EQ(stored[3]->firstLetter, "#");
    Tab tab(makeUser(Phone, "张三"), stored);
    tab.cms.reply("delete_collect", TestHttpServer::Response::json(R"({"code":200})"));
    tab.openFavourites();
    EXPECT_EQ(tab.grid()->sectionsArr, (QStringList{"A", "#"}));
    EXPECT_EQ(idsOf(LiveLogic::channelsOf(tab.grid())), (QStringList{"1", "2", "3", "4"}));

    UITest::tap(tab.account()->editButton());
    LiveCell* tile = tab.tile(1, 0);
    ASSERT_TRUE(tile && tile->delBtn());
    UIClockScope::drain();
    UITest::tap(tile->delBtn());
    ASSERT_TRUE(tab.alert());
    ASSERT_TRUE(tab.account()->delCollectObj());
    EXPECT_EQ(tab.account()->delCollectObj()->id, "2");
    tab.alert()->tapButton(1);
    ASSERT_TRUE(waitUntil([&] { return !toasts(tab.view()).isEmpty(); }));
    EXPECT_EQ(lastToast(tab.view()), "取消收藏成功");
    EXPECT_EQ(tab.cms.requests("delete_collect").first().queryValue("qvs_collect_id"), "2");
    EXPECT_EQ(idsOf(LiveLogic::channelsOf(tab.grid())), (QStringList{"1", "3", "4"}));
}

// Opening a tile is blocked while edit mode is on and while the same tile is already selected.
// Returning to the tab clears nowSelectedItemIndex so that the tile opens again.
TEST(AccountTabFavourites, ATileOpensTheLiveScreenOnceUntilTheTabShowsAgain)
{
    Tab tab(makeUser(Phone, "张三"), fourFavourites());
    tab.openFavourites();
    NavigationController* nav = tab.account()->navigationController();
    ASSERT_TRUE(nav);

    // Edit mode: a tap opens nothing.
    tab.account()->editCollects(tab.account()->editButton());
    UITest::tap(tab.tile(1, 0));
    EXPECT_EQ(nav->topViewController(), tab.account());
    tab.account()->editCollects(tab.account()->editButton());

    // Two quick taps on one tile open one screen; the first of another letter has the same
    // item index and still opens.
    tab.account()->didSelectItemAtIndexPath(tab.grid(), IndexPath::forItem(0, 1));
    tab.account()->didSelectItemAtIndexPath(tab.grid(), IndexPath::forItem(0, 1));
    EXPECT_EQ(nav->viewControllers().size(), 2);
    tab.account()->didSelectItemAtIndexPath(tab.grid(), IndexPath::forItem(0, 2));
    EXPECT_EQ(nav->viewControllers().size(), 3);
    auto* first = qobject_cast<LiveViewController*>(nav->viewControllers().value(1));
    auto* second = qobject_cast<LiveViewController*>(nav->viewControllers().value(2));
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->isFromOtherVC());
    EXPECT_TRUE(first->hidesBottomBarWhenPushed());
    EXPECT_EQ(first->title(), "CCTV-1");
    EXPECT_EQ(second->title(), "浙江卫视");
    EXPECT_EQ(LiveLogic::channelAt(tab.grid(), 1, 0)->id, "2");

    // Back on the tab: the same tile opens again.
    nav->popToRootViewControllerAnimated(false);
    UIClockScope::drain();
    EXPECT_FALSE(tab.account()->nowSelectedItemIndex().has_value());
    UITest::tap(tab.tile(1, 0));
    EXPECT_EQ(nav->viewControllers().size(), 2);
    auto* again = qobject_cast<LiveViewController*>(nav->topViewController());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->title(), "CCTV-1");
}

// A login from the placeholder's sheet, answered by the canned CMS, fills the favourites page with
// a single list request; the menu stays on favourites, and the hidden personal page already shows
// the profile.
TEST(AccountTabFavourites, ALoginInTheSheetFillsThePageAndThePersonalPageBehindIt)
{
    Tab tab;
    tab.cms.reply("check_mobile_user_v2", R"({"state":0,"id":"13800000001","name":"张三","token":"t-9"})");
    tab.cms.reply("get_collect_list", collectListReply(fourFavourites()));
    tab.openFavourites();
    ASSERT_EQ(tab.pages(), "placeholder");
    UITest::tap(tab.account()->noCollectView()->loginButton());
    auto* sheet = qobject_cast<LoginSheet*>(tab.host->tabs->presentedViewController());
    ASSERT_TRUE(sheet);
    type(sheet->form()->login_phoneText(), Phone);
    type(sheet->form()->login_passwordText(), "secret1");
    UITest::tap(sheet->form()->loginButton());
    ASSERT_TRUE(waitUntil([&] { return tab.host->tabs->presentedViewController() == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return LiveLogic::gridHasData(tab.grid()); }));
    UIClockScope::drain();

    EXPECT_EQ(tab.menu()->selectedRow(), AccountViewController::CollectRow);
    EXPECT_EQ(tab.pages(), "grid bar");
    EXPECT_EQ(tab.grid()->sectionsArr, (QStringList{"B", "C", "Z"}));
    EXPECT_EQ(tab.cms.requests("get_collect_list").size(), 1) << "one list request for the login and its notification";
    // The hidden personal page holds the profile.
    EXPECT_EQ(UI::alpha(tab.account()->personalInfoView()->alreadyLoginView()), 1.0);
    EXPECT_EQ(tab.account()->navigationItem()->title(), "张三");
    tab.tapRow(AccountViewController::PersonalRow);
    EXPECT_EQ(tab.pages(), "personal");
}

// With the code allowed, the image sits 40 from the top and is centred across, the version label
// sits 18 below it at the image's width, and the paragraph 20 below that. Without it, the
// paragraph starts at y 20. QRect's bottom() and right() are inclusive, hence the + 1 and - 1.
TEST(AboutPage, TheCodeAndVersionShowOnlyWhenAllowed)
{
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "allowed" : "not allowed");
        View host;
        host.resize(1024, 654);
        AboutView about(QRect(260, 0, 764, 654), allowed, "3.1.0", &host);
        if (allowed) {
            ASSERT_TRUE(about.codeImageView());
            const QRect image = about.codeImageView()->geometry();
            EXPECT_EQ(image.size(), UIImage::imageNamed("iPadCodeImage").size());
            EXPECT_FALSE(image.size().isEmpty());
            // For an image of odd width the centre falls on a half pixel, so a 0.5 tolerance is
            // allowed.
            EXPECT_NEAR(image.x(), (764 - image.width()) / 2.0, 0.5) << "centred across";
            EXPECT_EQ(image.top(), 40);
            EXPECT_EQ(about.versionLabel()->text(), "v3.1.0下载地址");
            EXPECT_EQ(about.versionLabel()->geometry(), QRect(image.x(), image.bottom() + 1 + 18, image.width(), 20));
            EXPECT_EQ(about.paragraphLabel()->y(), about.versionLabel()->geometry().bottom() + 1 + 20);
        } else {
            EXPECT_EQ(about.codeImageView(), nullptr);
            EXPECT_EQ(about.versionLabel(), nullptr);
            EXPECT_EQ(about.paragraphLabel()->y(), 20);
        }
        const QRect paragraph = about.paragraphLabel()->geometry();
        EXPECT_EQ(paragraph.left(), 16);
        // right() is inclusive, so the right margin is 764 - 1 - right(), which should be 16 like
        // the left one.
        EXPECT_EQ(764 - 1 - paragraph.right(), 16) << "the same margin on the right";
        EXPECT_EQ(paragraph.height(), 150);
        EXPECT_TRUE(about.paragraphLabel()->text().startsWith("       Vexo"));
        EXPECT_LE(about.paragraphLabel()->sizeThatFits(paragraph.width()).height(), 150) << "the whole paragraph shows";
    }
}

// Chinese text breaks where the line-breaking rules allow: whatever the
// width, no line starts with a closing mark, and no character is lost.
TEST(AboutPage, NoLineStartsWithAClosingMark)
{
    const QString closing = QStringLiteral("、，。；：？！）》」』”");
    ASSERT_TRUE(AboutView::introduction().contains(u'、'));
    View host;
    host.resize(1024, 654);
    int breaksNearAMark = 0;
    // Widths 764, 757 and so on down to 204 give 81 layouts of the same introduction.
    for (int width = 764; width >= 200; width -= 7) {
        AboutView about(QRect(0, 0, width, 654), false, "3.1.0", &host);
        const QStringList lines = about.paragraphLabel()->drawnLines();
        ASSERT_GT(lines.size(), 1) << width;
        for (int i = 1; i < lines.size(); ++i) {
            ASSERT_FALSE(lines[i].isEmpty()) << width;
            EXPECT_FALSE(closing.contains(lines[i].at(0))) << "width " << width << ": " << lines[i].toStdString();
            if (closing.contains(lines[i - 1].back()))
                ++breaksNearAMark;
        }
        // The drawn lines joined together must equal the whole text, so breaking loses or repeats
        // no character.
        EXPECT_EQ(lines.join(QString()), AboutView::introduction()) << width;
    }
    // At least one width ends a line right after a closing mark, which shows the breaks move
    // around the marks rather than avoiding them altogether.
    EXPECT_GT(breaksNearAMark, 0) << "some widths end a line on a mark instead";
}
