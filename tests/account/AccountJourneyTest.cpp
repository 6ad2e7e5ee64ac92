// A user's way through the account forms against the demo CMS in this
// process, with a password and nicknames full of characters that need
// escaping: register with the code the CMS sends, log in, log out, log in
// through the login sheet, change the nickname and the password, log in with
// the new one, reset it. Every request's arguments are checked as the CMS
// receives them (after its one query decoding), and each form is saved to
// the build folder's screenshots/, in the program's own window and tab bar.
#include "AccountTestSupport.h"

#include "account/AlreadyLoginView.h"
#include "account/LoginSheet.h"
#include "app/TabBarViewController.h"
#include "net/FormEscaping.h"
#include "uikit/AlertView.h"
#include "uikit/Label.h"
#include "uikit/RefreshControls.h"

using namespace accounttest;

namespace {

const QString Dir = QStringLiteral(VEXO_BUILD_DIR "/screenshots/");
const QString Phone = QStringLiteral("13912345678");
const QString FirstName = QString::fromUtf8("小明&%+’'");
const QString SecondName = QString::fromUtf8("新 名字+%26’");
const QString FirstPassword = QString::fromUtf8("p&%+’'张 1");
const QString SecondPassword = QString::fromUtf8("新&密码+%’'2");
const QString ThirdPassword = QStringLiteral("third%2B+3");

using Args = QList<QPair<QString, QString>>;

// The request carries exactly these arguments besides the common and version ones.
void expectArgs(const democms::HttpRequest& request, const Args& expected)
{
    static const QStringList common{"qvs_user_id", "qvs_token",       "qvs_tag",
                                    "qvs_version", "qvs_output_type", "qvs_user_agent"};
    QStringList keys;
    for (const auto& [key, value] : request.query)
        keys << key;
    QStringList expectedKeys = common;
    for (const auto& [key, value] : expected) {
        expectedKeys << key;
        EXPECT_EQ(request.value(key), value) << key.toStdString();
    }
    keys.sort();
    expectedKeys.sort();
    EXPECT_EQ(keys, expectedKeys);
}

class AccountJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The entry list names the account URL (the tab bar has fetched it by the time a user gets here).
        bool learnt = false;
        cms.client->requestAPIType(
            2, {}, nullptr, [&](const HttpOperationPtr&, const QVariant&) { learnt = true; },
            [](const HttpOperationPtr&, const NetError&) {});
        ASSERT_TRUE(waitUntil([&] { return learnt; }));
        ASSERT_FALSE(cms.session->checkValidUrl.isEmpty());
        // The program's tab bar in its window, on the account tab.
        window = std::make_unique<Window>();
        tabs = new TabBarViewController(cms.client.get());
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        UITest::ensureWindow(window.get());
        ASSERT_TRUE(waitUntil([this] { return tabs->hasTabs(); }, 10000));
        // The CMS's tab icons come after the tabs.
        ASSERT_TRUE(waitUntil(
            [this] {
                const auto screens = tabs->viewControllers();
                return std::all_of(screens.begin(), screens.end(),
                                   [](ViewController* c) { return !c->tabBarItem()->image().isNull(); });
            },
            10000));
        tabs->setSelectedIndex(int(tabs->viewControllers().size()) - 1);
        UIClockScope::drain();
        ASSERT_TRUE(account());
        ASSERT_TRUE(form());
    }

    void TearDown() override
    {
        Animation::finishAll();
        window.reset();
        UIClockScope::drain();
    }

    AccountViewController* account() const { return tabs->accountVC(); }
    QWidget* accountView() const { return account()->view(); }
    PersonalInfoView* form() const { return account()->personalInfoView(); }
    AlreadyLoginView* profile() const { return form()->alreadyLoginView(); }

    void tapRow(int row)
    {
        UITest::tap(account()->menuView()->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
        UIClockScope::drain();
    }

    // Waits for a toast in view and lets it go.
    void expectToast(QWidget* view, const QString& text)
    {
        EXPECT_TRUE(waitUntil([&] { return !lastToast(view).isEmpty(); })) << text.toStdString();
        EXPECT_EQ(lastToast(view), text);
        clock.advance(2);
        UIClockScope::drain();
    }

    void shoot(const QString& name)
    {
        UIClockScope::drain();
        EXPECT_TRUE(UITest::saveScreenshot(window.get(), Dir + name));
    }

    // Taps a code button and returns the code the CMS sent, once the form holds its code id.
    QString askCode(Button* button, const std::function<QString()>& codeId)
    {
        const int before = int(cms.smsLines.size());
        UITest::tap(button);
        EXPECT_TRUE(waitUntil([&] { return cms.smsLines.size() == before + 1 && !codeId().isEmpty(); }));
        return cms.lastCode();
    }

    void loginInAccountTab(const QString& password)
    {
        type(form()->login_phoneText(), Phone);
        type(form()->login_passwordText(), password);
        UITest::tap(form()->loginButton());
        expectToast(accountView(), "登录成功");
    }

    void confirmLogout()
    {
        UITest::tap(profile()->logoutButton());
        ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
        AlertView::visibleAlerts().first()->tapButton(1);
        expectToast(accountView(), "注销成功");
    }

    UIClockScope clock;
    DemoCmsSession cms;
    std::unique_ptr<Window> window;
    QPointer<TabBarViewController> tabs;
};

} // namespace

TEST_F(AccountJourney, RegisterLoginSheetNicknameAndPassword)
{
    shoot("account_login.png");

    // Registration, with the code the CMS sends.
    UITest::tap(form()->registerButton());
    type(form()->register_phoneText(), Phone);
    const QString code = askCode(form()->validForRegisterBtn(), [this] { return form()->smsCodeIdString(PersonalInfoView::RegisterModule); });
    ASSERT_EQ(code.size(), 6);
    expectArgs(cms.lastRequest("get_sms_code"), {{"qvs_func", "get_sms_code"},
                                                 {"qvs_phone_number", Phone},
                                                 {"qvs_module_name", "user_registe"}});
    const QString codeId = form()->smsCodeIdString(PersonalInfoView::RegisterModule);
    type(form()->register_inLessText(), code);
    type(form()->register_usernameText(), FirstName);
    type(form()->register_passwordText(), FirstPassword);
    type(form()->register_cfpasswordText(), FirstPassword);
    shoot("account_register.png");
    UITest::tap(form()->registerSubmitButton());
    expectToast(accountView(), "注册成功");
    expectArgs(cms.lastRequest("user_registe"), {{"qvs_func", "user_registe"},
                                                 {"qvs_user_name", formEscaped(FirstName)},
                                                 {"qvs_phone_number", Phone},
                                                 {"qvs_password", FirstPassword},
                                                 {"qvs_sms_code", code},
                                                 {"qvs_sms_code_id", codeId}});
    EXPECT_EQ(cms.cms->accounts().nameOf(Phone), FirstName);
    EXPECT_EQ(UI::alpha(form()->registerView()), 0.0);

    // Login in the account tab: both fields escaped by the form.
    loginInAccountTab(FirstPassword);
    expectArgs(cms.lastRequest("check_mobile_user_v2"), {{"qvs_func", "check_mobile_user_v2"},
                                                         {"qvs_phone_number", formEscaped(Phone)},
                                                         {"qvs_password", formEscaped(FirstPassword)}});
    EXPECT_EQ(profile()->nicknameLabel()->text(), FirstName);
    EXPECT_EQ(account()->navigationItem()->title(), FirstName);
    shoot("account_profile.png");
    confirmLogout();

    // Login through the sheet of the favourites placeholder.
    tapRow(AccountViewController::CollectRow);
    ASSERT_TRUE(account()->noCollectView());
    EXPECT_TRUE(account()->noCollectView()->noLoginView()->isVisible());
    shoot("favourites_login_prompt.png");
    UITest::tap(account()->noCollectView()->loginButton());
    UIClockScope::drain();
    auto* sheet = qobject_cast<LoginSheet*>(tabs->presentedViewController());
    ASSERT_TRUE(sheet);
    type(sheet->form()->login_phoneText(), Phone);
    type(sheet->form()->login_passwordText(), FirstPassword);
    shoot("login_sheet.png");
    UITest::tap(sheet->form()->loginButton());
    ASSERT_TRUE(waitUntil([&] { return tabs->presentedViewController() == nullptr; }));
    expectToast(window.get(), "登录成功");
    // The favourites page asks for them: none yet.
    RefreshHeader* header = RefreshHeader::headerOf(account()->collectCollectionView());
    EXPECT_TRUE(waitUntil([header] { return header && !header->isRefreshing(); }, 10000));
    UIClockScope::drain();
    EXPECT_TRUE(account()->noCollectView()->noDataView()->isVisible());
    shoot("favourites_empty.png");
    tapRow(AccountViewController::PersonalRow);
    ASSERT_EQ(UI::alpha(profile()), 1.0);

    // Nickname change: sent as typed.
    UITest::tap(profile()->editInfoButton());
    type(profile()->nickNameField(), SecondName);
    shoot("account_edit_info.png");
    UITest::tap(profile()->infoSubmitButton());
    expectToast(accountView(), "修改资料成功");
    expectArgs(cms.lastRequest("modify_user_info"), {{"qvs_func", "modify_user_info"},
                                                     {"qvs_phone_number", Phone},
                                                     {"qvs_user_name", SecondName}});
    EXPECT_EQ(cms.cms->accounts().nameOf(Phone), SecondName);
    EXPECT_EQ(profile()->nicknameLabel()->text(), SecondName);
    EXPECT_EQ(account()->navigationItem()->title(), SecondName);

    // Password change: the code escaped by the form, the passwords as typed.
    UITest::tap(profile()->editInfoButton());
    UITest::tap(profile()->editPasswordButton());
    const QString changeCode = askCode(profile()->validForEditPWBtn(), [this] { return profile()->smsCodeIdString(); });
    expectArgs(cms.lastRequest("get_sms_code"), {{"qvs_func", "get_sms_code"},
                                                 {"qvs_phone_number", Phone},
                                                 {"qvs_module_name", "reset_user_passwd"}});
    type(profile()->validNumberText(), changeCode);
    type(profile()->orginPwdText(), FirstPassword);
    type(profile()->newPwdText(), SecondPassword);
    type(profile()->cfPwdText(), SecondPassword);
    shoot("account_change_password.png");
    UITest::tap(profile()->passwordSubmitButton());
    expectToast(accountView(), "修改密码成功，请重新登录");
    expectArgs(cms.lastRequest("modify_user_passwd"), {{"qvs_func", "modify_user_passwd"},
                                                       {"qvs_phone_number", Phone},
                                                       {"qvs_password_new", SecondPassword},
                                                       {"qvs_password_old", FirstPassword},
                                                       {"qvs_sms_code", formEscaped(changeCode)},
                                                       {"qvs_sms_code_id", profile()->smsCodeIdString()}});
    EXPECT_FALSE(cms.session->isLoggedIn());
    EXPECT_EQ(UI::alpha(profile()), 0.0);

    // The old password is refused with the CMS's own text; the new one opens the profile.
    type(form()->login_phoneText(), Phone);
    type(form()->login_passwordText(), FirstPassword);
    UITest::tap(form()->loginButton());
    expectToast(accountView(), "手机号或密码错误");
    loginInAccountTab(SecondPassword);
    EXPECT_EQ(profile()->nicknameLabel()->text(), SecondName);
}

TEST_F(AccountJourney, PasswordReset)
{
    // Register through the CMS's own functions, as another device would.
    QString id;
    QString code;
    ASSERT_TRUE(cms.cms->accounts().requestSmsCode(Phone, "user_registe", &id, &code).ok());
    ASSERT_TRUE(cms.cms->accounts().registerUser("王五", Phone, "first1", code, id, nullptr).ok());

    UITest::press(form()->resetLinkButton()); // reacts on the press
    EXPECT_EQ(UI::alpha(form()->resetPWView()), 1.0);
    UITest::release(form()->resetLinkButton());
    type(form()->resetPW_phoneText(), Phone);
    const QString resetCode = askCode(form()->validForResetPWBtn(), [this] { return form()->smsCodeIdString(PersonalInfoView::ResetModule); });
    expectArgs(cms.lastRequest("get_sms_code"), {{"qvs_func", "get_sms_code"},
                                                 {"qvs_phone_number", Phone},
                                                 {"qvs_module_name", "reset_user_passwd"}});
    type(form()->resetPW_validText(), resetCode);
    type(form()->resetPW_pwdText(), ThirdPassword);
    type(form()->resetPW_cfPwdText(), ThirdPassword);
    shoot("account_reset.png");
    const QString codeId = form()->smsCodeIdString(PersonalInfoView::ResetModule);
    UITest::tap(form()->resetSubmitButton());
    expectToast(accountView(), "重置密码成功");
    expectArgs(cms.lastRequest("reset_user_passwd"), {{"qvs_func", "reset_user_passwd"},
                                                      {"qvs_phone_number", Phone},
                                                      {"qvs_sms_code", resetCode},
                                                      {"qvs_sms_code_id", codeId},
                                                      {"qvs_password_new", ThirdPassword}});
    EXPECT_EQ(UI::alpha(form()->resetPWView()), 0.0);

    loginInAccountTab(ThirdPassword);
    EXPECT_EQ(profile()->nicknameLabel()->text(), "王五");
}
