// What each account form does with the CMS's answer: accepted, refused with or
// without the server's text, an empty body, a server error and silence.
#include "AccountTestSupport.h"

#include "account/AlreadyLoginView.h"
#include "net/NetRequestComData.h"
#include "platform/NotificationCenter.h"
#include "uikit/Label.h"

using namespace accounttest;
using Response = TestHttpServer::Response;

namespace {

const QString Phone = QStringLiteral("13800000001");

Response silence()
{
    Response r;
    r.silent = true;
    return r;
}

Response emptyBody()
{
    return Response::json("");
}

struct ReplyCase {
    const char* name;
    Response response;
    QString toast;
    bool accepted;
};

// Taps a form's button and waits for the answer's toast; the loading overlay shows its word meanwhile.
void submitAndWait(CannedCms& cms, Host& host, Button* submit, const ReplyCase& c, const QString& loadingWord)
{
    // A 0.3-second timeout lets the silence cases fail well inside the 3000 ms that the toast wait
    // below allows.
    cms.client->httpClient().setTimeoutInterval(0.3);
    // Old toasts are cleared first, so the wait below can only end on a toast caused by this tap.
    clearToasts(host.accountView());
    // The watch is made before the tap so that it records every word the loading overlay shows for
    // this request.
    LoadingWatch loading(host.accountView());
    UITest::tap(submit);
    // This is checked right after the tap with no waiting, so the overlay must appear
    // synchronously and show exactly one word.
    EXPECT_EQ(loading.words, QStringList{loadingWord});
    ASSERT_TRUE(waitUntil([&] { return !lastToast(host.accountView()).isEmpty(); }, 3000));
    EXPECT_EQ(lastToast(host.accountView()), c.toast);
    // By the time the answer's toast is up, the overlay must already be gone.
    EXPECT_FALSE(loadingShown(host.accountView()));
}

} // namespace

TEST(AccountReplies, Login)
{
    // A state given as text is read like a number. A refusal with an empty reason, a missing
    // state, an accepted reply without a user and an empty body all fall back to the same default
    // toast. Only a server error and silence get the retry toast.
    const std::vector<ReplyCase> cases = {
        {"user", Response::json(R"({"state":0,"id":"13800000001","name":"张三","token":"t-1"})"), "登录成功", true},
        {"refusal with its text", Response::json(R"({"state":2,"reasion":"密码错误"})"), "密码错误", false},
        {"refusal with an empty text", Response::json(R"({"state":2,"reasion":""})"), "手机号错误或者不存在", false},
        {"refusal as a text state", Response::json(R"({"state":"1","reasion":"账号已停用"})"), "账号已停用", false},
        {"accepted without a user", Response::json(R"({"state":0})"), "手机号错误或者不存在", false},
        {"no state", Response::json(R"({"reasion":"x"})"), "手机号错误或者不存在", false},
        {"empty body", emptyBody(), "手机号错误或者不存在", false},
        {"server error", Response::withStatus(500), "登录失败，请重试", false},
        {"silence", silence(), "登录失败，请重试", false},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own server, session and host, so login state, stored token and
        // notification counts never carry over from one case to the next.
        CannedCms cms;
        cms.reply("check_mobile_user_v2", c.response);
        Host host(*cms.client);
        // The counter is made before the tap, so it sees any notification the form posts in answer
        // to the reply.
        NotificationCount notifications;
        PersonalInfoView* f = host.form;
        f->login_phoneText()->setText(Phone);
        f->login_passwordText()->setText("secret1");

        submitAndWait(cms, host, f->loginButton(), c, "正在登录...");

        AlreadyLoginView* profile = f->alreadyLoginView();
        // The logged-in profile is fully shown only for an accepted reply; any other outcome
        // leaves it hidden or faded.
        EXPECT_EQ(UI::alpha(profile) == 1.0, c.accepted);
        EXPECT_EQ(notifications.count, c.accepted ? 1 : 0);
        EXPECT_EQ(cms.session->isLoggedIn(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(profile->nicknameLabel()->text(), "张三");
            EXPECT_EQ(host.account->navigationItem()->title(), "张三");
            EXPECT_EQ(host.accountRightItems(), QStringList{"退出登录"});
            EXPECT_TRUE(f->login_phoneText()->text().isEmpty());
            EXPECT_TRUE(f->login_passwordText()->text().isEmpty());
            // The reply's token ends up in the secure store under the token account. With
            // value_or(""), a missing entry compares as an empty string.
            EXPECT_EQ(cms.secure->secretForAccount(NetRequestComData::TokenAccount).value_or(""), "t-1");
        } else {
            // On any refusal, what the user typed stays, so they can correct it and try again.
            EXPECT_EQ(f->login_phoneText()->text(), Phone);
            EXPECT_EQ(f->login_passwordText()->text(), "secret1");
            EXPECT_TRUE(host.accountRightItems().isEmpty());
        }
    }
}

TEST(AccountReplies, Registration)
{
    // Unlike login, a refusal with an empty reason gets the same retry toast as an empty body and
    // a server error.
    const std::vector<ReplyCase> cases = {
        {"user", Response::json(R"({"state":0,"id":"13800000001","name":"李四","token":"t-2"})"), "注册成功", true},
        {"refusal with its text", Response::json(R"({"state":4,"reasion":"该手机号已注册"})"), "该手机号已注册", false},
        {"refusal with an empty text", Response::json(R"({"state":4,"reasion":""})"), "注册失败，请重试", false},
        {"empty body", emptyBody(), "注册失败，请重试", false},
        {"server error", Response::withStatus(500), "注册失败，请重试", false},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        CannedCms cms;
        // The SMS request is answered first because registration needs a code id, and the wait
        // below holds off the submit until the form has stored it.
        cms.reply("get_sms_code", R"({"state":0,"sms_code_id":"reg-1"})");
        cms.reply("user_registe", c.response);
        Host host(*cms.client);
        NotificationCount notifications;
        PersonalInfoView* f = host.form;
        // The register page has to be shown before its fields and its code button are used.
        f->goToRegisterView();
        f->register_phoneText()->setText(Phone);
        UITest::tap(f->validForRegisterBtn());
        ASSERT_TRUE(waitUntil([&] { return !f->smsCodeIdString(PersonalInfoView::RegisterModule).isEmpty(); }));
        f->register_inLessText()->setText("123456");
        f->register_usernameText()->setText("李四");
        f->register_passwordText()->setText("secret1");
        f->register_cfpasswordText()->setText("secret1");

        submitAndWait(cms, host, f->registerSubmitButton(), c, "正在注册...");

        // Accepted: back on the login page, fields emptied, countdown over, code id used up.
        EXPECT_EQ(UI::alpha(f->registerView()), c.accepted ? 0.0 : 1.0);
        EXPECT_EQ(f->register_usernameText()->text().isEmpty(), c.accepted);
        // A null countdown timer means the countdown was stopped; only an accepted registration
        // stops it early.
        EXPECT_EQ(f->validTimer() == nullptr, c.accepted);
        EXPECT_EQ(f->smsCodeIdString(PersonalInfoView::RegisterModule).isEmpty(), c.accepted);
        // The client keeps the new user, but the form stays on the login page and tells nobody.
        EXPECT_EQ(cms.session->isLoggedIn(), c.accepted);
        EXPECT_EQ(UI::alpha(f->alreadyLoginView()), 0.0);
        EXPECT_TRUE(host.accountRightItems().isEmpty());
        EXPECT_EQ(notifications.count, 0);
    }
}

TEST(AccountReplies, PasswordResetIsAcceptedOnlyWithStateZero)
{
    // Here, too, a state of zero given as text counts as accepted, and a null or missing state
    // counts as refused.
    const std::vector<ReplyCase> cases = {
        {"state 0", Response::json(R"({"state":0,"reasion":"重置密码成功"})"), "重置密码成功", true},
        {"text state 0", Response::json(R"({"state":"0"})"), "重置密码成功", true},
        {"state 1 with its text", Response::json(R"({"state":1,"reasion":"验证码错误"})"), "验证码错误", false},
        {"state 1 with an empty text", Response::json(R"({"state":1,"reasion":""})"), "修改密码失败", false},
        {"no state", Response::json(R"({})"), "修改密码失败", false},
        {"null state", Response::json(R"({"state":null})"), "修改密码失败", false},
        {"empty body", emptyBody(), "修改密码失败", false},
        {"server error", Response::withStatus(500), "重置失败，请重试", false},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        CannedCms cms;
        cms.reply("get_sms_code", R"({"state":0,"sms_code_id":"reset-1"})");
        cms.reply("reset_user_passwd", c.response);
        Host host(*cms.client);
        PersonalInfoView* f = host.form;
        // This opens the reset page, whose fields and code button the case fills in next.
        f->showOrHiddenResetPWView();
        f->resetPW_phoneText()->setText(Phone);
        UITest::tap(f->validForResetPWBtn());
        ASSERT_TRUE(waitUntil([&] { return !f->smsCodeIdString(PersonalInfoView::ResetModule).isEmpty(); }));
        f->resetPW_validText()->setText("123456");
        f->resetPW_pwdText()->setText("secret2");
        f->resetPW_cfPwdText()->setText("secret2");

        submitAndWait(cms, host, f->resetSubmitButton(), c, "正在重置密码...");

        // After an accepted reset the page is hidden and its password field emptied, and the
        // stored code id is used up.
        EXPECT_EQ(UI::alpha(f->resetPWView()), c.accepted ? 0.0 : 1.0);
        EXPECT_EQ(f->resetPW_pwdText()->text().isEmpty(), c.accepted);
        EXPECT_EQ(f->smsCodeIdString(PersonalInfoView::ResetModule).isEmpty(), c.accepted);
    }
}

TEST(AccountReplies, PasswordChangeIsAcceptedOnlyWithStateZeroAndLogsOut)
{
    // A server error and silence share the retry toast; every other refusal without a text gets
    // the plain failure toast.
    const std::vector<ReplyCase> cases = {
        {"state 0", Response::json(R"({"state":0})"), "修改密码成功，请重新登录", true},
        {"state 1 with its text", Response::json(R"({"state":1,"reasion":"原密码错误"})"), "原密码错误", false},
        {"state 1 without a text", Response::json(R"({"state":1})"), "修改密码失败", false},
        {"no state", Response::json(R"({"reasion":""})"), "修改密码失败", false},
        {"empty body", emptyBody(), "修改密码失败", false},
        {"server error", Response::withStatus(500), "修改密码失败，请重试", false},
        {"silence", silence(), "修改密码失败，请重试", false},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        CannedCms cms;
        cms.reply("get_sms_code", R"({"state":0,"sms_code_id":"change-1"})");
        cms.reply("modify_user_passwd", c.response);
        // A logged-in user with a token and one favourite is set up, so the case can see whether
        // an accepted change clears all three.
        cms.session->setUserObject(makeUser(Phone, "张三", "t-3"));
        ItemList favourites = oneFavourite();
        cms.session->setCollectsArray(&favourites);
        Host host(*cms.client);
        NotificationCount notifications;
        AlreadyLoginView* profile = host.form->alreadyLoginView();
        // The edit-info page is toggled first, then the password page, which gives the password
        // form its code button and fields.
        profile->showOrHiddenEditInfoView();
        profile->showOrHiddenEditPWView();
        UITest::tap(profile->validForEditPWBtn());
        ASSERT_TRUE(waitUntil([&] { return !profile->smsCodeIdString().isEmpty(); }));
        profile->validNumberText()->setText("123456");
        profile->orginPwdText()->setText("secret1");
        profile->newPwdText()->setText("secret2");
        profile->cfPwdText()->setText("secret2");

        submitAndWait(cms, host, profile->passwordSubmitButton(), c, "正在修改密码...");

        // An accepted change logs the user out. The session, the favourites and the token all
        // empty, the profile fades, the title falls back to 账户 and the right-hand items go.
        EXPECT_EQ(cms.session->isLoggedIn(), !c.accepted);
        EXPECT_EQ(cms.session->collectsArray().isEmpty(), c.accepted);
        EXPECT_EQ(cms.secure->secretForAccount(NetRequestComData::TokenAccount).value_or("").isEmpty(), c.accepted);
        EXPECT_EQ(UI::alpha(profile), c.accepted ? 0.0 : 1.0);
        EXPECT_EQ(host.account->navigationItem()->title(), c.accepted ? "账户" : "张三");
        EXPECT_EQ(host.accountRightItems().isEmpty(), c.accepted);
        // The user is logged out: the screens that show favourites hear of it.
        EXPECT_EQ(notifications.count, c.accepted ? 1 : 0);
        // On a refusal, the new password that was typed is kept.
        if (!c.accepted) {
            EXPECT_EQ(profile->newPwdText()->text(), "secret2");
        }
    }
}

TEST(AccountReplies, NicknameChange)
{
    // A reply without a state is a refusal even when it carries a text; that text is toasted as it
    // stands.
    const std::vector<ReplyCase> cases = {
        {"state 0", Response::json(R"({"state":0})"), "修改资料成功", true},
        {"no state", Response::json(R"({"reasion":"ok?"})"), "ok?", false},
        {"no state and no text", Response::json(R"({})"), "修改资料失败", false},
        {"refusal with its text", Response::json(R"({"state":3,"reasion":"用户未登录"})"), "用户未登录", false},
        {"empty body", emptyBody(), "修改资料失败", false},
        {"server error", Response::withStatus(500), "资料修改失败，请重试", false},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        CannedCms cms;
        cms.reply("modify_user_info", c.response);
        cms.session->setUserObject(makeUser(Phone, "张三"));
        Host host(*cms.client);
        AlreadyLoginView* profile = host.form->alreadyLoginView();
        profile->showOrHiddenEditInfoView();
        profile->nickNameField()->setText("李四");

        submitAndWait(cms, host, profile->infoSubmitButton(), c, "正在修改资料...");

        // The session's name, the profile label and the navigation title all follow the reply,
        // while the field keeps the typed name either way.
        const QString expected = c.accepted ? "李四" : "张三";
        EXPECT_EQ(cms.session->userObject()->name, expected);
        EXPECT_EQ(profile->nicknameLabel()->text(), expected);
        EXPECT_EQ(host.account->navigationItem()->title(), expected);
        EXPECT_EQ(UI::alpha(profile->editInfoView()), c.accepted ? 0.0 : 1.0);
        EXPECT_EQ(profile->nickNameField()->text(), "李四");
    }
}

TEST(AccountReplies, SmsCode)
{
    // Besides the toast, each case says which code id the form should keep and whether the
    // countdown should still run.
    struct SmsCase {
        const char* name;
        Response response;
        QString toast; // empty: none
        QString codeId;
        bool counting;
    };
    const std::vector<SmsCase> cases = {
        {"accepted", Response::json(R"({"state":0,"sms_code_id":"abc"})"), "", "abc", true},
        {"accepted without state", Response::json(R"({"sms_code_id":"abc"})"), "", "abc", true},
        {"numeric code id", Response::json(R"({"state":0,"sms_code_id":12345})"), "", "12345", true},
        {"refused with its text", Response::json(R"({"state":1,"reasion":"该手机号已注册"})"), "该手机号已注册", "", false},
        {"refused with an empty text", Response::json(R"({"state":1,"reasion":""})"), "获取验证码失败", "", false},
        {"accepted without a code id", Response::json(R"({"state":0,"sms_code_id":""})"), "获取验证码失败", "", false},
        {"code id null", Response::json(R"({"state":0,"sms_code_id":null})"), "获取验证码失败", "", false},
        {"empty body", emptyBody(), "获取验证码失败", "", false},
        {"server error", Response::withStatus(500), "", "", false},
    };
    for (const SmsCase& c : cases) {
        SCOPED_TRACE(c.name);
        CannedCms cms;
        cms.reply("get_sms_code", c.response);
        Host host(*cms.client);
        PersonalInfoView* f = host.form;
        f->goToRegisterView();
        f->register_phoneText()->setText(Phone);
        UITest::tap(f->validForRegisterBtn());
        // The first wait makes sure the request reached the server. The second ends once the form
        // has either kept a code id or stopped its countdown, and settle then gives a late toast
        // time to appear.
        ASSERT_TRUE(waitUntil([&] { return cms.server.requestCount() == 1; }));
        ASSERT_TRUE(waitUntil([&] {
            return !f->smsCodeIdString(PersonalInfoView::RegisterModule).isEmpty() || f->validTimer() == nullptr;
        }));
        settle(50);
        EXPECT_EQ(lastToast(host.accountView()), c.toast);
        EXPECT_EQ(f->smsCodeIdString(PersonalInfoView::RegisterModule), c.codeId);
        EXPECT_EQ(f->validTimer() != nullptr, c.counting);
        // While counting, the button shows 59, because the first tick runs as soon as the button
        // is tapped.
        EXPECT_EQ(f->validForRegisterBtn()->title(Control::Normal), c.counting ? "重新获取(59)" : "获取验证码");
    }
}

TEST(AccountReplies, ASubmitTapWhileTheRequestRunsIsIgnored)
{
    CannedCms cms;
    Response slow = Response::json(R"({"state":1,"reasion":"no"})");
    // Delaying the reply by 300 ms keeps the first request open while the second tap arrives.
    slow.delayMs = 300;
    cms.reply("check_mobile_user_v2", slow);
    Host host(*cms.client);
    PersonalInfoView* f = host.form;
    f->login_phoneText()->setText(Phone);
    f->login_passwordText()->setText("secret1");

    UITest::tap(f->loginButton());
    UITest::tap(f->loginButton());
    ASSERT_TRUE(waitUntil([&] { return lastToast(host.accountView()) == "no"; }));
    settle(100);
    // The second tap sent nothing while the first request ran.
    EXPECT_EQ(cms.requests("check_mobile_user_v2").size(), 1);

    // Once answered, the button works again.
    UITest::tap(f->loginButton());
    EXPECT_TRUE(waitUntil([&] { return cms.requests("check_mobile_user_v2").size() == 2; }));
    // The wait for the overlay to go lets the second refusal finish before the host is torn down.
    waitUntil([&] { return !loadingShown(host.accountView()); });
}
