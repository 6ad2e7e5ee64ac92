// The SMS code button: its 60-second countdown on the UI clock, taps during it,
// leaving a form, and replies to requests that something else superseded.
#include "AccountTestSupport.h"

#include "account/AlreadyLoginView.h"
#include "support/AwaitAnswers.h"

using namespace accounttest;
using Response = TestHttpServer::Response;

namespace {

const QString Phone = QStringLiteral("13800000001");

QString title(Button* button)
{
    return button->title(Control::Normal);
}

} // namespace

TEST(SmsCountdown, CountsSixtySecondsInTheButtonAndThenComesBack)
{
    CannedCms cms;
    cms.reply("get_sms_code", R"({"state":0,"sms_code_id":"id-1"})");
    Host host(*cms.client);
    PersonalInfoView* f = host.form;
    Button* button = f->validForRegisterBtn();
    const int idleWidth = button->width();
    f->goToRegisterView();
    f->register_phoneText()->setText(" \t" + Phone + " ");

    UITest::tap(button);
    // The first tick runs at once, before the request goes.
    EXPECT_EQ(title(button), "重新获取(59)");
    EXPECT_EQ(button->currentTitleColor(), QColor(128, 128, 128));
    ASSERT_TRUE(waitUntil([&] { return !f->smsCodeIdString(PersonalInfoView::RegisterModule).isEmpty(); }));
    const auto sent = cms.requests("get_sms_code");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].queryValue("qvs_phone_number"), Phone);
    EXPECT_EQ(sent[0].queryValue("qvs_module_name"), "user_registe");

    // Taps during the countdown send nothing and show nothing.
    UITest::tap(button);
    host.clock.advance(1);
    EXPECT_EQ(title(button), "重新获取(58)");
    UITest::tap(button);
    settle(50);
    EXPECT_EQ(cms.requests("get_sms_code").size(), 1);
    EXPECT_TRUE(toasts(host.accountView()).isEmpty());

    host.clock.advance(57);
    EXPECT_EQ(title(button), "重新获取(1)");
    host.clock.advance(1);
    EXPECT_EQ(title(button), "重新获取(0)");
    EXPECT_NE(f->validTimer(), nullptr);
    host.clock.advance(1);
    EXPECT_EQ(title(button), "获取验证码");
    EXPECT_EQ(button->currentTitleColor(), QColor(Qt::black));
    EXPECT_EQ(button->width(), idleWidth);
    EXPECT_EQ(f->validTimer(), nullptr);
    EXPECT_EQ(f->intCountDownNumber(), 60);
    // The code id outlives the countdown.
    EXPECT_EQ(f->smsCodeIdString(PersonalInfoView::RegisterModule), "id-1");

    UITest::tap(button);
    EXPECT_TRUE(waitUntil([&] { return cms.requests("get_sms_code").size() == 2; }));
}

TEST(SmsCountdown, AnEmptyPhoneNumberOnlyToasts)
{
    CannedCms cms;
    Host host(*cms.client);
    host.form->goToRegisterView();
    host.form->register_phoneText()->setText("  ");
    UITest::tap(host.form->validForRegisterBtn());
    EXPECT_EQ(lastToast(host.accountView()), "请输入手机号码");
    EXPECT_EQ(host.form->validTimer(), nullptr);
    settle(50);
    EXPECT_EQ(cms.requestCount(), 0);
}

TEST(SmsCountdown, LeavingTheFormRestoresBothButtonsAndIgnoresTheLateReply)
{
    CannedCms cms;
    Response late = Response::json(R"({"state":1,"reasion":"该手机号已注册"})");
    late.delayMs = 400;
    cms.reply("get_sms_code", late);
    Host host(*cms.client);
    PersonalInfoView* f = host.form;
    f->goToRegisterView();
    f->register_phoneText()->setText(Phone);
    UITest::tap(f->validForRegisterBtn());
    ASSERT_TRUE(waitUntil([&] { return cms.requestCount() == 1; }));
    host.clock.advance(3);
    EXPECT_EQ(title(f->validForRegisterBtn()), "重新获取(56)");

    // "直接登录": the page goes, the countdown ends on both buttons.
    UITest::tap(f->backToLoginButton());
    EXPECT_EQ(title(f->validForRegisterBtn()), "获取验证码");
    EXPECT_EQ(title(f->validForResetPWBtn()), "获取验证码");
    EXPECT_EQ(f->validTimer(), nullptr);

    // A new countdown starts at once on the reset page.
    cms.reply("get_sms_code", R"({"state":0,"sms_code_id":"reset-2"})");
    f->showOrHiddenResetPWView();
    f->resetPW_phoneText()->setText(Phone);
    UITest::tap(f->validForResetPWBtn());
    EXPECT_EQ(title(f->validForResetPWBtn()), "重新获取(59)");
    ASSERT_TRUE(waitUntil([&] { return !f->smsCodeIdString(PersonalInfoView::ResetModule).isEmpty(); }));

    // The registration request's refusal arrives late and changes nothing.
    settle(600);
    EXPECT_TRUE(toasts(host.accountView()).isEmpty());
    EXPECT_NE(f->validTimer(), nullptr);
    EXPECT_EQ(title(f->validForResetPWBtn()), "重新获取(59)");
    EXPECT_EQ(f->smsCodeIdString(PersonalInfoView::ResetModule), "reset-2");
    EXPECT_TRUE(f->smsCodeIdString(PersonalInfoView::RegisterModule).isEmpty());
}

TEST(SmsCountdown, AClosedFormHearsNothing)
{
    CannedCms cms;
    // A refusal: a form that heard it would toast it.
    Response late = Response::json(R"({"state":1,"reasion":"该手机号已注册"})");
    late.delayMs = 300;
    cms.reply("get_sms_code", late);
    Host host(*cms.client);
    host.form->goToRegisterView();
    host.form->register_phoneText()->setText(Phone);
    UITest::tap(host.form->validForRegisterBtn());
    ASSERT_TRUE(waitUntil([&] { return cms.requestCount() == 1; }));

    // The form closes; the account screen and the window stay.
    delete host.form.data();
    // The form's going cancels the request; the refusal comes all the same.
    ASSERT_TRUE(awaitAnswers(cms.server, cms.client->httpClient()));
    EXPECT_TRUE(host.window->findChildren<ProgressHUD*>().isEmpty()) << "nothing shows for the closed form";
}

TEST(SmsCountdown, ThePasswordPageAsksForTheLoggedInNumber)
{
    CannedCms cms;
    Response late = Response::json(R"({"state":0,"sms_code_id":"old"})");
    late.delayMs = 300;
    cms.reply("get_sms_code", late);
    cms.session->setUserObject(makeUser(Phone, "张三"));
    Host host(*cms.client);
    AlreadyLoginView* profile = host.form->alreadyLoginView();
    profile->showOrHiddenEditInfoView();
    profile->showOrHiddenEditPWView();
    UITest::tap(profile->validForEditPWBtn());
    EXPECT_EQ(title(profile->validForEditPWBtn()), "重新获取(59)");
    ASSERT_TRUE(waitUntil([&] { return cms.requestCount() == 1; }));
    const auto sent = cms.requests("get_sms_code");
    EXPECT_EQ(sent[0].queryValue("qvs_phone_number"), Phone);
    EXPECT_EQ(sent[0].queryValue("qvs_module_name"), "reset_user_passwd");

    // Closing the page ends the countdown; its late reply is not kept.
    profile->showOrHiddenEditPWView();
    EXPECT_EQ(title(profile->validForEditPWBtn()), "获取验证码");
    settle(500);
    EXPECT_TRUE(profile->smsCodeIdString().isEmpty());

    cms.reply("get_sms_code", R"({"state":0,"sms_code_id":"new"})");
    profile->showOrHiddenEditPWView();
    UITest::tap(profile->validForEditPWBtn());
    ASSERT_TRUE(waitUntil([&] { return profile->smsCodeIdString() == "new"; }));
    host.clock.advance(60);
    EXPECT_EQ(title(profile->validForEditPWBtn()), "获取验证码");
}
