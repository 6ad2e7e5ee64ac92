// The favourites placeholder (what refreshView shows, and where touches go)
// and the login sheet it opens: its place, its back button, a login made in it,
// and that closing it never closes another screen.
#include "AccountTestSupport.h"

#include "account/AlreadyLoginView.h"
#include "account/LoginSheet.h"
#include "platform/NotificationCenter.h"

using namespace accounttest;

namespace {

const QString Phone = QStringLiteral("13800000001");

// nullptr when the presenter shows nothing or shows another kind of controller.
LoginSheet* presentedSheet(ViewController* presenter)
{
    return qobject_cast<LoginSheet*>(presenter->presentedViewController());
}

// The login button of the favourites placeholder, tapped: the sheet it presents.
LoginSheet* openSheetFromFavourites(Host& host)
{
    // The placeholder shows nothing until refreshView runs, so it is refreshed before its login
    // button is tapped.
    host.showFavourites();
    host.placeholder->refreshView();
    UITest::tap(host.placeholder->loginButton());
    // With no fromVC set, the tab controller presents the sheet.
    return presentedSheet(host.tabs);
}

} // namespace

TEST(FavouritesPlaceholder, ShowsWhatFitsTheLoginAndTheFavourites)
{
    enum class Shows { Nothing, LoginPrompt, NoData };
    struct Case {
        const char* name;
        bool refreshed;
        bool loggedIn;
        bool favourites;
        Shows shows;
    };
    // A refresh is needed to show anything. Logged out shows the login prompt even with
    // favourites. Only logged in without favourites shows the no-data view.
    const std::vector<Case> cases = {
        {"never refreshed, logged out", false, false, false, Shows::Nothing},
        {"never refreshed, logged in", false, true, false, Shows::Nothing},
        {"logged out", true, false, false, Shows::LoginPrompt},
        {"logged out with favourites left", true, false, true, Shows::LoginPrompt},
        {"logged in without favourites", true, true, false, Shows::NoData},
        {"logged in with favourites", true, true, true, Shows::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CannedCms cms;
        cms.session->setUserObject(c.loggedIn ? makeUser(Phone, "张三") : nullptr);
        // A local list whose address the session holds until the end of this iteration; nullptr
        // stands for no favourites.
        ItemList favourites = oneFavourite();
        cms.session->setCollectsArray(c.favourites ? &favourites : nullptr);
        Host host(*cms.client);
        host.showFavourites();
        NoCollectView* placeholder = host.placeholder;
        if (c.refreshed)
            placeholder->refreshView();

        EXPECT_EQ(placeholder->isVisible(), c.shows != Shows::Nothing);
        EXPECT_EQ(placeholder->noLoginView()->isVisible(), c.shows == Shows::LoginPrompt);
        EXPECT_EQ(placeholder->noDataView()->isVisible(), c.shows == Shows::NoData);
        if (c.shows == Shows::LoginPrompt) {
            EXPECT_TRUE(UITest::findViewByText(placeholder, "使用该功能请先"));
        }
        if (c.shows == Shows::NoData) {
            EXPECT_TRUE(UITest::findViewByText(placeholder, "您还没有收藏视频"));
            EXPECT_TRUE(UITest::findViewByText(placeholder, "在直播广播页面可以点击收藏按钮进行收藏"));
        }
        // The login prompt takes touches; anything else lets them reach the grid below.
        UITest::tap(placeholder, QPoint(20, 20));
        // gridTaps belongs to this case's host, so it can only be 0 or 1 here.
        EXPECT_EQ(host.gridTaps, c.shows == Shows::LoginPrompt ? 0 : 1);
    }
}

TEST(LoginSheet, OpensFromTheRootAsASheetAndGoesBackWithoutAWord)
{
    CannedCms cms;
    Host host(*cms.client);
    // Counts notifications; going back must send none.
    NotificationCount notifications;
    LoginSheet* sheet = openSheetFromFavourites(host);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(host.placeholder->isPresentLoginVC());
    EXPECT_EQ(sheet->modalPresentationStyle(), ViewController::PresentationStyle::FormSheet);
    // 600 x 600, centred in the window: all of it on the screen.
    EXPECT_EQ(sheet->presentationContainer()->geometry(), QRect(212, 84, 600, 600));

    // Centring a 600 x 600 container at 212, 84 puts it in a 1024 x 768 window.
    PersonalInfoView* form = sheet->form();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isLoginOnly());
    EXPECT_EQ(form->geometry(), QRect(0, 44, 600, 600));
    // Opened from the tab root, so the form has no fromVC.
    EXPECT_EQ(form->fromVC(), nullptr);
    // The login-only form: no registration or reset, narrower fields, the button moved in.
    EXPECT_EQ(form->registerButton(), nullptr);
    EXPECT_EQ(form->resetLinkButton(), nullptr);
    EXPECT_EQ(form->registerView(), nullptr);
    EXPECT_EQ(form->login_phoneText()->width(), 360);
    EXPECT_EQ(form->login_passwordText()->width(), 360);
    EXPECT_EQ(UI::center(form->loginButton()).x(), 240);

    UITest::tap(sheet->backButton());
    // Runs pending UI timers, so the dismissal completes before the checks.
    UIClockScope::drain();
    EXPECT_EQ(host.tabs->presentedViewController(), nullptr);
    EXPECT_FALSE(host.placeholder->isPresentLoginVC());
    EXPECT_EQ(cms.requestCount(), 0);
    EXPECT_EQ(notifications.count, 0);
}

TEST(LoginSheet, APresenterOfItsOwnPresentsIt)
{
    CannedCms cms;
    Host host(*cms.client);
    host.showFavourites();
    // With fromVC set, the favourites controller presents the sheet instead of the tabs, and the
    // form gets the same fromVC.
    host.placeholder->setFromVC(host.favourites);
    host.placeholder->refreshView();
    UITest::tap(host.placeholder->loginButton());
    LoginSheet* sheet = presentedSheet(host.favourites);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->form()->fromVC(), host.favourites);
    host.placeholder->dismissPresentLoginVC();
    EXPECT_EQ(host.favourites->presentedViewController(), nullptr);
}

TEST(LoginSheet, ALoginClosesTheSheetAndShowsTheProfileInTheAccountTab)
{
    CannedCms cms;
    cms.reply("check_mobile_user_v2", R"({"state":0,"id":"13800000001","name":"张三","token":"t-9"})");
    Host host(*cms.client);
    NotificationCount notifications;
    LoginSheet* sheet = openSheetFromFavourites(host);
    ASSERT_TRUE(sheet);
    PersonalInfoView* form = sheet->form();
    // type sends key presses, so the number field filters the letters; setText would not.
    type(form->login_phoneText(), Phone + "abc"); // letters do not go into a number field
    EXPECT_EQ(form->login_phoneText()->text(), Phone);
    type(form->login_passwordText(), "secret1");

    // Watches the sheet's view, since the loading word is shown there.
    LoadingWatch loading(sheet->view());
    UITest::tap(form->loginButton());
    EXPECT_EQ(loading.words, QStringList{"正在登录..."});
    // A successful login closes the sheet without any call from the test.
    ASSERT_TRUE(waitUntil([&] { return host.tabs->presentedViewController() == nullptr; }));
    // Toasted in the window, as the sheet is already gone.
    EXPECT_EQ(lastToast(host.window.get()), "登录成功");
    EXPECT_EQ(notifications.count, 1);
    // The account tab heard of it.
    EXPECT_EQ(UI::alpha(host.form->alreadyLoginView()), 1.0);
    EXPECT_EQ(host.account->navigationItem()->title(), "张三");
    EXPECT_EQ(host.accountRightItems(), QStringList{"退出登录"});
    // The sheet was closed by the form: the placeholder still thinks it is open...
    EXPECT_TRUE(host.placeholder->isPresentLoginVC());
    host.placeholder->refreshView();
    // Logged in with no favourites stored, the refresh shows the no-data view.
    EXPECT_TRUE(host.placeholder->noDataView()->isVisible());

    // ...so after a logout its refresh tries to close it again, and another screen stays.
    auto* other = new ViewController;
    // Another sheet on the tabs; the logout refresh below runs with the stale flag still set.
    other->setModalPresentationStyle(ViewController::PresentationStyle::FormSheet);
    host.tabs->presentViewController(other, false);
    cms.session->setUserObject(nullptr);
    host.placeholder->refreshView();
    UIClockScope::drain();
    // The other sheet stays presented, and the flag is cleared.
    EXPECT_EQ(host.tabs->presentedViewController(), other);
    EXPECT_FALSE(host.placeholder->isPresentLoginVC());
}

TEST(LoginSheet, ARefusedLoginKeepsTheSheetOpen)
{
    CannedCms cms;
    // A refusal whose reason must be toasted inside the sheet.
    cms.reply("check_mobile_user_v2", R"({"state":1,"reasion":"密码错误"})");
    Host host(*cms.client);
    LoginSheet* sheet = openSheetFromFavourites(host);
    ASSERT_TRUE(sheet);
    sheet->form()->login_phoneText()->setText(Phone);
    sheet->form()->login_passwordText()->setText("wrong1");
    UITest::tap(sheet->form()->loginButton());
    ASSERT_TRUE(waitUntil([&] { return lastToast(sheet->view()) == "密码错误"; }));
    EXPECT_EQ(presentedSheet(host.tabs), sheet);
    EXPECT_FALSE(loadingShown(sheet->view()));
    // The account tab's profile stays transparent: nothing logged in.
    EXPECT_EQ(UI::alpha(host.form->alreadyLoginView()), 0.0);
}
