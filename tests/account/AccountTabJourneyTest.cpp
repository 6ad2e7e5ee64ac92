// A user's way through the account tab of the program's own tab bar, against
// the demo CMS in this process: the personal page logged out, the favourites
// placeholder, a login on the personal page, favourites added to the account
// and grouped here, one of them opened on the live screen, one deleted from
// its badge, all cleared, the About page and the feedback screen. Each page is
// saved to the build folder's screenshots/.
#include "AccountTestSupport.h"

#include "account/AlreadyLoginView.h"
#include "account/LoginSheet.h"
#include "app/AppRoot.h"
#include "app/FeedbackViewController.h"
#include "app/ServiceClients.h"
#include "app/TabBarViewController.h"
#include "live/LiveViewController.h"
#include "screenkit/LiveCell.h"
#include "uikit/AlertView.h"
#include "uikit/ImageView.h"
#include "uikit/RefreshControls.h"
#include "uikit/UIImage.h"

using namespace accounttest;

namespace {

const QString Dir = QStringLiteral(VEXO_BUILD_DIR "/screenshots/");
const QString Phone = QStringLiteral("13712345678");
const QString Password = QStringLiteral("secret123");
// Added in this order; the grid groups them by the first letter of their names.
const QStringList FavouriteNames{"湖南卫视", "CCTV-1", "浙江卫视", "北京卫视", "江苏卫视",
                                 "东方卫视", "CCTV-5+", "安徽卫视", "深圳卫视"};

class AccountTabJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program's links with the feedback client the application would hand the tab.
        root = std::make_unique<AppRoot>(AppRoot::Services{nullptr, &feedback, {}});
        window = std::make_unique<Window>();
        tabs = new TabBarViewController(cms.client.get());
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        UITest::ensureWindow(window.get());
        ASSERT_TRUE(waitUntil([this] { return tabs->hasTabs(); }, 10000));
        tabs->setSelectedIndex(int(tabs->viewControllers().size()) - 1);
        UIClockScope::drain();
        ASSERT_TRUE(account());
        ASSERT_TRUE(account()->isOnScreen());
    }

    void TearDown() override
    {
        Animation::finishAll();
        window.reset();
        UIClockScope::drain();
        root.reset();
    }

    AccountViewController* account() const { return tabs->accountVC(); }
    CustomCollectionView* grid() const { return account()->collectCollectionView(); }
    QWidget* view() const { return account()->view(); }
    QList<democms::Favourite> favouritesAtTheCms() const { return cms.cms->accounts().favourites(Phone); }

    void tapRow(int row)
    {
        UITest::tap(account()->menuView()->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
        UIClockScope::drain();
    }

    // Lets a refresh that runs send its request and hear the reply.
    void finishRefresh()
    {
        UIClockScope::drain();
        RefreshHeader* header = RefreshHeader::headerOf(grid());
        EXPECT_TRUE(waitUntil([header] { return !header->isRefreshing(); }, 10000));
        UIClockScope::drain();
    }

    void expectToast(const QString& text)
    {
        EXPECT_TRUE(waitUntil([&] { return !lastToast(view()).isEmpty(); }, 10000)) << text.toStdString();
        EXPECT_EQ(lastToast(view()), text);
        clock.advance(2);
        UIClockScope::drain();
    }

    void confirmAlert(const QString& title)
    {
        const QList<AlertView*> alerts = AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.first()->title(), title);
        alerts.first()->tapButton(1);
    }

    // Waits until every visible tile shows its picture from the CMS.
    bool picturesLoaded()
    {
        return waitUntil(
            [this] {
                for (CollectionViewCell* c : grid()->visibleCells()) {
                    auto* cell = qobject_cast<LiveCell*>(c);
                    const qint64 placeholder = UIImage::imageNamed("channel_placeholder").cacheKey();
                    if (!cell || cell->channelImageView()->image().cacheKey() == placeholder)
                        return false;
                }
                return !grid()->visibleCells().isEmpty();
            },
            10000);
    }

    void shoot(const QString& name)
    {
        UIClockScope::drain();
        EXPECT_TRUE(UITest::saveScreenshot(window.get(), Dir + name));
    }

    UIClockScope clock;
    DemoCmsSession cms;
    std::unique_ptr<Window> window;
    QPointer<TabBarViewController> tabs;
    std::shared_ptr<ServiceCallLog> feedbackLog = std::make_shared<ServiceCallLog>();
    LocalFeedbackClient feedback{feedbackLog};
    std::unique_ptr<AppRoot> root;
};

} // namespace

TEST_F(AccountTabJourney, LoginFavouritesLiveScreenDeleteClearAboutAndFeedback)
{
    PersonalInfoView* form = account()->personalInfoView();
    ASSERT_TRUE(form);
    EXPECT_EQ(account()->navigationItem()->title(), "账户");
    shoot("account_tab_personal_logged_out.png");

    // Favourites while logged out: the login prompt.
    tapRow(AccountViewController::CollectRow);
    ASSERT_TRUE(account()->noCollectView());
    EXPECT_TRUE(account()->noCollectView()->noLoginView()->isVisible());
    shoot("account_tab_placeholder_login.png");

    // Its login sheet comes up over the whole window, all of it on the screen, and goes back without a word.
    UITest::tap(account()->noCollectView()->loginButton());
    UIClockScope::drain();
    auto* sheet = qobject_cast<LoginSheet*>(tabs->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(window->rect().contains(sheet->presentationContainer()->geometry()));
    shoot("account_tab_login_sheet.png");
    UITest::tap(sheet->backButton());
    UIClockScope::drain();
    EXPECT_EQ(tabs->presentedViewController(), nullptr);

    // A login on the personal page.
    QString codeId, code, token;
    ASSERT_TRUE(cms.cms->accounts().requestSmsCode(Phone, "user_registe", &codeId, &code).ok());
    ASSERT_TRUE(cms.cms->accounts().registerUser("小明", Phone, Password, code, codeId, &token).ok());
    tapRow(AccountViewController::PersonalRow);
    type(form->login_phoneText(), Phone);
    type(form->login_passwordText(), Password);
    UITest::tap(form->loginButton());
    expectToast("登录成功");
    EXPECT_EQ(account()->navigationItem()->title(), "小明");
    EXPECT_EQ(UI::alpha(form->alreadyLoginView()), 1.0);
    shoot("account_tab_personal_logged_in.png");

    // No favourites yet.
    tapRow(AccountViewController::CollectRow);
    finishRefresh();
    EXPECT_TRUE(account()->noCollectView()->noDataView()->isVisible());
    EXPECT_TRUE(account()->headerCollectView()->isHidden());
    shoot("account_tab_placeholder_empty.png");

    // Favourites added to the account (as the live screen's favourite button does), then the word goes round.
    int added = 0;
    for (const QString& name : FavouriteNames) {
        const democms::Channel* channel = cms.cms->dataSet().channelNamed(name);
        ASSERT_TRUE(channel) << name.toStdString();
        cms.client->requestAPIType(
            RequestAPITypeAddCollect,
            {{"qvs_func", "add_collect"}, {"qvs_video_id", channel->videoId}, {"qvs_collect_type", "collect"}}, nullptr,
            [&](const HttpOperationPtr&, const QVariant&) { ++added; }, [](const HttpOperationPtr&, const NetError&) {});
    }
    ASSERT_TRUE(waitUntil([&] { return added == FavouriteNames.size(); }, 10000));
    NotificationCenter::defaultCenter().postNotificationName(ReloadCollectDataNotification);
    finishRefresh();
    ASSERT_EQ(cms.session->collectsArray().size(), FavouriteNames.size());
    EXPECT_EQ(grid()->sectionsArr, (QStringList{"A", "B", "C", "D", "H", "J", "S", "Z"}));
    QStringList names;
    for (const ItemObjectPtr& item : LiveLogic::channelsOf(grid()))
        names << item->name();
    // Within a letter in the CMS's order, the newest first.
    EXPECT_EQ(names, (QStringList{"安徽卫视", "北京卫视", "CCTV-5+", "CCTV-1", "东方卫视", "湖南卫视", "江苏卫视",
                                  "深圳卫视", "浙江卫视"}));
    EXPECT_FALSE(account()->noCollectView()->isVisible());
    EXPECT_TRUE(account()->headerCollectView()->isVisible());
    EXPECT_TRUE(grid()->indexColumn()->isVisible());
    ASSERT_TRUE(picturesLoaded());
    shoot("account_tab_favourites.png");

    UITest::tap(account()->editButton());
    clock.advance(LiveCell::EditAnimationDuration);
    shoot("account_tab_favourites_edit.png");
    UITest::tap(account()->editButton());
    clock.advance(LiveCell::EditAnimationDuration);

    // "CCTV-1" (section C) opens on the live screen, which starts with it.
    NavigationController* nav = account()->navigationController();
    auto* tile = qobject_cast<LiveCell*>(grid()->cellForItemAtIndexPath(IndexPath::forItem(1, 2)));
    ASSERT_TRUE(tile);
    UITest::tap(tile);
    UIClockScope::drain();
    auto* live = qobject_cast<LiveViewController*>(nav->topViewController());
    ASSERT_TRUE(live);
    EXPECT_EQ(live->title(), "CCTV-1");
    EXPECT_TRUE(live->isFromOtherVC());
    ASSERT_TRUE(waitUntil([&] { return live->nowSelectedChannelObj() && live->hasPlayerArea(); }, 10000));
    EXPECT_EQ(live->nowSelectedChannelObj()->video_id, cms.cms->dataSet().channelNamed("CCTV-1")->videoId);
    nav->popViewControllerAnimated(false);
    UIClockScope::drain();
    ASSERT_EQ(nav->topViewController(), account());

    // One deleted from its badge: "安徽卫视", the only one under A.
    UITest::tap(account()->editButton());
    clock.advance(LiveCell::EditAnimationDuration);
    tile = qobject_cast<LiveCell*>(grid()->cellForItemAtIndexPath(IndexPath::forItem(0, 0)));
    ASSERT_TRUE(tile && tile->itemObj());
    EXPECT_EQ(tile->itemObj()->name(), "安徽卫视");
    UITest::tap(tile->delBtn());
    shoot("account_tab_delete_alert.png");
    confirmAlert("删除收藏");
    expectToast("取消收藏成功");
    EXPECT_EQ(favouritesAtTheCms().size(), FavouriteNames.size() - 1);
    EXPECT_EQ(grid()->sectionsArr, (QStringList{"B", "C", "D", "H", "J", "S", "Z"}));
    EXPECT_EQ(LiveLogic::channelsOf(grid()).size(), FavouriteNames.size() - 1);

    // All cleared in one request.
    UITest::tap(account()->clearAllButton());
    confirmAlert("清空");
    expectToast("清空收藏成功");
    EXPECT_TRUE(favouritesAtTheCms().isEmpty());
    EXPECT_EQ(cms.lastRequest("delete_collect").value("qvs_collect_id").count('|'), FavouriteNames.size() - 2);
    finishRefresh();
    EXPECT_FALSE(LiveLogic::gridHasData(grid()));
    EXPECT_TRUE(account()->noCollectView()->noDataView()->isVisible());

    tapRow(AccountViewController::AboutRow);
    EXPECT_TRUE(account()->aboutView()->isVisible());
    ASSERT_TRUE(account()->aboutView()->codeImageView());
    shoot("account_tab_about.png");

    // Feedback: the client's own screen comes over the tab; behind it the menu is back on the personal page.
    tapRow(AccountViewController::FeedbackRow);
    auto* screen = qobject_cast<FeedbackViewController*>(account()->presentedViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(account()->menuView()->selectedRow(), AccountViewController::PersonalRow);
    EXPECT_TRUE(form->isVisible());
    shoot("account_tab_feedback.png");
    // No feedback service: the screen says so and keeps the text.
    screen->textView()->setPlainText(QStringLiteral("收藏页很好用"));
    UITest::tap(screen->sendButton());
    EXPECT_EQ(lastToast(screen->view()), "反馈未发出：未连接反馈服务");
    clock.advance(0.5); // the toast faded in, not yet out
    EXPECT_TRUE(UITest::saveScreenshot(window.get(), Dir + "account_tab_feedback_not_sent.png"));
    UIClockScope::drain();
    EXPECT_EQ(feedbackLog->calls().filter("sendFeedback"), QStringList{"feedback.sendFeedback(6 characters) -> not sent"});
    EXPECT_EQ(screen->textView()->toPlainText(), "收藏页很好用");
    EXPECT_EQ(account()->presentedViewController(), screen);
    UITest::tap(screen->closeButton());
    UIClockScope::drain();
    EXPECT_EQ(account()->presentedViewController(), nullptr);
}
