// The profile over the account form: shown for a stored user, logout after a
// confirmation, its pages, and a new profile at each login.
#include "AccountTestSupport.h"

#include "account/AlreadyLoginView.h"
#include "net/NetRequestComData.h"
#include "platform/NotificationCenter.h"
#include "uikit/AlertView.h"
#include "uikit/Label.h"

using namespace accounttest;

namespace {

const QString Phone = QStringLiteral("13800000001");

// nullptr unless exactly one alert is visible, so a second stacked alert also fails the test.
AlertView* onlyAlert()
{
    const QList<AlertView*> alerts = AlertView::visibleAlerts();
    return alerts.size() == 1 ? alerts.first() : nullptr;
}

} // namespace

TEST(Profile, AStoredUserSeesTheProfileAndLogsOutAfterConfirming)
{
    CannedCms cms;
    // A stored user with a token, plus one favourite, so logout has a token and a list to clear.
    cms.session->setUserObject(makeUser(Phone, "张三", "t-5"));
    ItemList favourites = oneFavourite();
    cms.session->setCollectsArray(&favourites);
    Host host(*cms.client);
    QObject observer;
    int notifications = 0;
    // Counts favourite-reload notifications; logout must send exactly one. The observer lives
    // until the end of the test.
    NotificationCenter::defaultCenter().addObserver(&observer, ReloadCollectDataNotification,
                                                    [&](const QVariant&) { ++notifications; });

    AlreadyLoginView* profile = host.form->alreadyLoginView();
    EXPECT_EQ(UI::alpha(profile), 1.0);
    EXPECT_EQ(profile->nicknameLabel()->text(), "张三");
    EXPECT_EQ(profile->infoBindPhoneLabel()->text(), "已绑定手机号:13800000001");
    EXPECT_EQ(profile->editPWBindPhoneLabel()->text(), "已绑定手机号:13800000001");
    EXPECT_EQ(host.account->navigationItem()->title(), "张三");
    ASSERT_EQ(host.accountRightItems(), QStringList{"退出登录"});

    // The bar's "退出登录" and the page's "注销登录" both ask first; "取消" changes nothing.
    UITest::tap(host.account->navigationItem()->rightBarButtonItems().first()->view());
    AlertView* alert = onlyAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), "确定要退出登录吗？");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "取消");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "确定");
    // Button 0 cancels: the session and the profile must stay as they were.
    alert->tapButton(0);
    EXPECT_TRUE(cms.session->isLoggedIn());
    EXPECT_EQ(UI::alpha(profile), 1.0);

    // The page's own logout button raises the same alert; button 1 confirms.
    UITest::tap(profile->logoutButton());
    ASSERT_TRUE(onlyAlert());
    onlyAlert()->tapButton(1);
    // Runs pending UI timers so the fade-out finishes.
    UIClockScope::drain();

    EXPECT_EQ(UI::alpha(profile), 0.0);
    EXPECT_EQ(cms.session->userObject(), nullptr);
    // Logout removes the token from the secure store.
    EXPECT_FALSE(cms.secure->secretForAccount(NetRequestComData::TokenAccount).has_value());
    EXPECT_TRUE(cms.session->collectsArray().isEmpty());
    EXPECT_EQ(lastToast(host.accountView()), "注销成功");
    EXPECT_EQ(host.account->navigationItem()->title(), "账户");
    EXPECT_TRUE(host.accountRightItems().isEmpty());
    EXPECT_EQ(notifications, 1);
    // Logout is done locally, with no request.
    EXPECT_EQ(cms.requestCount(), 0);

    // The faded profile lets the login page beneath it work.
    UITest::tap(host.form->login_phoneText());
    EXPECT_TRUE(host.form->login_phoneText()->hasFocus());
}

TEST(Profile, PagesOpenCloseAndDropUnsavedEdits)
{
    CannedCms cms;
    cms.session->setUserObject(makeUser(Phone, "张三"));
    Host host(*cms.client);
    AlreadyLoginView* profile = host.form->alreadyLoginView();

    // "修改资料" reacts as soon as it is pressed.
    UITest::press(profile->editInfoButton());
    EXPECT_EQ(UI::alpha(profile->editInfoView()), 1.0);
    EXPECT_EQ(profile->editInfoView()->geometry().x(), 4);
    UITest::release(profile->editInfoButton());

    profile->nickNameField()->setText("没保存");
    UITest::tap(profile->infoBackButton());
    EXPECT_EQ(UI::alpha(profile->editInfoView()), 0.0);
    // Going back drops the unsaved nickname; the field shows the stored name again.
    EXPECT_EQ(profile->nickNameField()->text(), "张三");

    // The edit-info page is reopened first, because going back from the password page returns to
    // it.
    profile->showOrHiddenEditInfoView();
    UITest::tap(profile->editPasswordButton());
    EXPECT_EQ(UI::alpha(profile->editPWView()), 1.0);
    profile->validNumberText()->setText("123456");
    profile->orginPwdText()->setText("old");
    UITest::tap(profile->passwordBackButton());
    EXPECT_EQ(UI::alpha(profile->editPWView()), 0.0);
    EXPECT_EQ(UI::alpha(profile->editInfoView()), 1.0);
    // Opening the password page again starts with empty fields.
    profile->showOrHiddenEditPWView();
    EXPECT_TRUE(profile->validNumberText()->text().isEmpty());
    EXPECT_TRUE(profile->orginPwdText()->text().isEmpty());
}

TEST(Profile, EachLoginBringsAFreshProfile)
{
    CannedCms cms;
    Host host(*cms.client);
    // A guarded pointer, so the test can see the old profile deleted.
    QPointer<AlreadyLoginView> first = host.form->alreadyLoginView();
    EXPECT_EQ(UI::alpha(first), 0.0);
    first->showOrHiddenEditInfoView(); // state a new profile must not keep

    // The user is in the session before userLogin runs, so the profile built afterwards shows 李四.
    cms.session->setUserObject(makeUser(Phone, "李四"));
    host.form->login_phoneText()->setText(Phone);
    host.form->login_passwordText()->setText("x");
    host.account->userLogin();
    UIClockScope::drain();

    AlreadyLoginView* second = host.form->alreadyLoginView();
    // The old profile is gone. The new one is opaque, has its edit page closed, sits last among
    // the form's subviews, and the login phone field is emptied.
    EXPECT_TRUE(first.isNull());
    ASSERT_TRUE(second);
    EXPECT_EQ(UI::alpha(second), 1.0);
    EXPECT_EQ(UI::alpha(second->editInfoView()), 0.0);
    EXPECT_EQ(second->nicknameLabel()->text(), "李四");
    EXPECT_EQ(UI::subviews(host.form).last(), second);
    EXPECT_TRUE(host.form->login_phoneText()->text().isEmpty());
    EXPECT_EQ(host.account->navigationItem()->title(), "李四");
}
