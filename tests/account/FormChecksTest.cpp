// The checks every account form runs before it sends anything: empty fields,
// lengths in UTF-16 units, matching passwords and a code id of the form's own
// module. A refused form toasts its text in the host view and sends nothing.
#include "AccountTestSupport.h"

#include "account/AlreadyLoginView.h"

using namespace accounttest;

namespace {

// The five forms under test; each value picks the page openForm opens, the loading word the form
// must show, and the request name it must send.
enum class Form { Login, Register, Reset, Nickname, Password };

// One table row: a form, what is typed into its fields, whether a code id is fetched first, and
// the toast a refusal must show.
struct CheckCase {
    const char* name;
    Form form;
    QStringList values;   // the form's fields in page order, set as they stand
    bool codeId;          // a code was asked for on this form first
    QString toast;        // empty: the form is sent
    // The nickname of the stored user, used only by profile forms; "nickname unchanged comes
    // first" sets it to an empty string, so an empty field both equals it and is empty, and the
    // unchanged toast must win.
    QString storedName = QStringLiteral("张三");
};

// Joins text to itself times times, giving an empty string for zero or fewer; repeat("名", 16) is
// 16 UTF-16 units, while repeat("😀", 3) is 6 units, because each emoji is a surrogate pair.
QString repeat(const QString& text, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Typed into the phone field whenever a code is fetched, and used as the stored user's number for
// profile forms.
const QString Phone = QStringLiteral("13800000001");

// Boundary pairs sit side by side: nickname 15 and 16, password 5 and 6, 20 and 21. Trimming
// differs by field. A login password of " " is sent, but a blank phone is refused. A reset phone
// of "  " is sent, but a registration phone of "  " is not. " " plus 14 x plus " " is 16 units, so
// the nickname form refuses it. Registration trims " " plus 15 名 plus " " down to 15 and accepts
// it. "  abcd" is 6 units, because the blanks are counted.
const std::vector<CheckCase> Cases = {
    // Login: phone number (blanks trimmed) and password (as typed).
    {"login empty phone", Form::Login, {"", "secret1"}, false, "用户名或密码不能为空！"},
    {"login blank phone", Form::Login, {" \t ", "secret1"}, false, "用户名或密码不能为空！"},
    {"login empty password", Form::Login, {Phone, ""}, false, "用户名或密码不能为空！"},
    {"login blank password is a password", Form::Login, {Phone, " "}, false, ""},
    {"login any number", Form::Login, {"1", "x"}, false, ""},

    // Registration: phone, code, nickname (trimmed), password, confirmation.
    {"register empty phone", Form::Register, {"", "123456", "李四", "secret1", "secret1"}, true, "请输入手机号"},
    {"register blank phone", Form::Register, {"  ", "123456", "李四", "secret1", "secret1"}, true, "请输入手机号"},
    {"register empty code", Form::Register, {Phone, " ", "李四", "secret1", "secret1"}, true, "请输入验证码"},
    {"register without code id", Form::Register, {Phone, "123456", "李四", "secret1", "secret1"}, false,
     "请点击获取验证码进行验证"},
    {"register empty nickname", Form::Register, {Phone, "123456", "  ", "secret1", "secret1"}, true, "请输入昵称"},
    {"register nickname of 16", Form::Register, {Phone, "123456", repeat("名", 16), "secret1", "secret1"}, true,
     "昵称不能超过15个字"},
    {"register nickname of 15 after trimming", Form::Register,
     {Phone, "123456", " " + repeat("名", 15) + " ", "secret1", "secret1"}, true, ""},
    {"register password of 5", Form::Register, {Phone, "123456", "李四", "12345", "12345"}, true, "密码不能少于6位"},
    {"register password of 21", Form::Register, {Phone, "123456", "李四", repeat("a", 21), repeat("a", 21)}, true,
     "密码不能多于20位"},
    {"register password of 20", Form::Register, {Phone, "123456", "李四", repeat("a", 20), repeat("a", 20)}, true, ""},
    {"register blanks count in a password", Form::Register, {Phone, "123456", "李四", "  abcd", "  abcd"}, true, ""},
    {"register two units per emoji", Form::Register, {Phone, "123456", "李四", repeat("😀", 3), repeat("😀", 3)}, true,
     ""},
    {"register confirmation differs", Form::Register, {Phone, "123456", "李四", "secret1", "secret2"}, true,
     "两次密码输入不一致"},

    // Reset: phone, code, password, confirmation, all as typed.
    {"reset empty phone", Form::Reset, {"", "123456", "secret1", "secret1"}, true, "请输入手机号码"},
    {"reset blank phone is sent", Form::Reset, {"  ", "123456", "secret1", "secret1"}, true, ""},
    {"reset empty code", Form::Reset, {Phone, "", "secret1", "secret1"}, true, "请输入验证码"},
    {"reset without code id", Form::Reset, {Phone, "123456", "secret1", "secret1"}, false, "请点击获取验证码进行验证"},
    {"reset password of 5", Form::Reset, {Phone, "123456", "12345", "12345"}, true, "密码不能少于6位"},
    {"reset password of 21", Form::Reset, {Phone, "123456", repeat("b", 21), repeat("b", 21)}, true, "密码不能多于20位"},
    {"reset confirmation differs", Form::Reset, {Phone, "123456", "secret1", "Secret1"}, true, "两次密码输入不一致"},
    {"reset password of 6", Form::Reset, {Phone, "123456", "secret", "secret"}, true, ""},

    // Nickname, as typed.
    {"nickname unchanged", Form::Nickname, {"张三"}, false, "昵称无修改"},
    {"nickname unchanged comes first", Form::Nickname, {""}, false, "昵称无修改", ""},
    {"nickname empty", Form::Nickname, {""}, false, "昵称不能为空"},
    {"nickname of 16", Form::Nickname, {repeat("x", 16)}, false, "昵称不能超过15个字！"},
    {"nickname blanks count", Form::Nickname, {" " + repeat("x", 14) + " "}, false, "昵称不能超过15个字！"},
    {"nickname of 15", Form::Nickname, {repeat("x", 15)}, false, ""},

    // Password change: code (trimmed), old, new, confirmation.
    {"change empty code", Form::Password, {" ", "old", "secret1", "secret1"}, true, "请输入验证码"},
    {"change without code id", Form::Password, {"123456", "old", "secret1", "secret1"}, false, "请点击获取验证码进行验证"},
    {"change empty old password", Form::Password, {"123456", "", "secret1", "secret1"}, true, "请输入原密码"},
    {"change password of 5", Form::Password, {"123456", "old", "12345", "12345"}, true, "密码不能少于6位"},
    {"change password of 21", Form::Password, {"123456", "old", repeat("c", 21), repeat("c", 21)}, true,
     "密码不能多于20位"},
    {"change confirmation differs", Form::Password, {"123456", "old", "secret1", "secret11"}, true, "两次密码输入不一致"},
    {"change accepted form", Form::Password, {"123456", "old", "secret1", "secret1"}, true, ""},
};

// The one loading word each form must show when it is sent; the test compares the whole recorded
// list, so a second word fails. A value outside the enum gives an empty string.
QString loadingWordOf(Form form)
{
    switch (form) {
    case Form::Login: return "正在登录...";
    case Form::Register: return "正在注册...";
    case Form::Reset: return "正在重置密码...";
    case Form::Nickname: return "正在修改资料...";
    case Form::Password: return "正在修改密码...";
    }
    return {};
}

// The request each form sends; the test counts requests under this name before and after the tap,
// and each name has a canned refusal reply.
QString functionOf(Form form)
{
    switch (form) {
    case Form::Login: return "check_mobile_user_v2";
    case Form::Register: return "user_registe";
    case Form::Reset: return "reset_user_passwd";
    case Form::Nickname: return "modify_user_info";
    case Form::Password: return "modify_user_passwd";
    }
    return {};
}

// Opens the form's page, asks for a code when the case says so, and returns the fields and the submit button.
std::pair<QList<TextField*>, Button*> openForm(Host& host, const CheckCase& c)
{
    PersonalInfoView* f = host.form;
    AlreadyLoginView* profile = f->alreadyLoginView();
    // Does nothing for cases without a code id. Otherwise it types Phone if the page has a phone
    // field, taps the code button, and waits until the module's code id holds the canned "code-7".
    auto askCode = [&](TextField* phone, Button* button, const std::function<QString()>& codeId) {
        if (!c.codeId)
            return;
        if (phone)
            phone->setText(Phone);
        UITest::tap(button);
        // The case name goes into the failure message, so a code that never arrives points at its
        // row.
        EXPECT_TRUE(waitUntil([&] { return !codeId().isEmpty(); })) << c.name;
    };
    // Each field list is in page order, matching CheckCase::values index by index.
    switch (c.form) {
    case Form::Login:
        return {{f->login_phoneText(), f->login_passwordText()}, f->loginButton()};
    case Form::Register:
        // The registration page is opened before askCode, so the code button tapped is that
        // page's.
        f->goToRegisterView();
        askCode(f->register_phoneText(), f->validForRegisterBtn(),
                [f] { return f->smsCodeIdString(PersonalInfoView::RegisterModule); });
        return {{f->register_phoneText(), f->register_inLessText(), f->register_usernameText(),
                 f->register_passwordText(), f->register_cfpasswordText()},
                f->registerSubmitButton()};
    case Form::Reset:
        f->showOrHiddenResetPWView();
        askCode(f->resetPW_phoneText(), f->validForResetPWBtn(),
                [f] { return f->smsCodeIdString(PersonalInfoView::ResetModule); });
        return {{f->resetPW_phoneText(), f->resetPW_validText(), f->resetPW_pwdText(), f->resetPW_cfPwdText()},
                f->resetSubmitButton()};
    case Form::Nickname:
        // The nickname lives on the edit-info page; no code is fetched for it.
        profile->showOrHiddenEditInfoView();
        return {{profile->nickNameField()}, profile->infoSubmitButton()};
    case Form::Password:
        profile->showOrHiddenEditInfoView();
        // The password page is opened from the edit-info page, so both calls run, in this order.
        profile->showOrHiddenEditPWView();
        // This page has no phone field, so nullptr skips typing; the profile's code id takes no
        // module.
        askCode(nullptr, profile->validForEditPWBtn(), [profile] { return profile->smsCodeIdString(); });
        return {{profile->validNumberText(), profile->orginPwdText(), profile->newPwdText(), profile->cfPwdText()},
                profile->passwordSubmitButton()};
    }
    // Reached only for a value outside the enum; the empty pair then fails the size assertion.
    return {};
}

} // namespace

TEST(AccountFormChecks, EachFormRefusesWhatItMustAndSendsTheRest)
{
    // One CannedCms serves every case, so requests pile up across the loop and are compared as a
    // difference.
    CannedCms cms;
    // The code id that askCode waits for.
    cms.reply("get_sms_code", R"({"state":0,"sms_code_id":"code-7"})");
    // Replies that change nothing, so every case starts alike.
    cms.reply("check_mobile_user_v2", R"({"state":1,"reasion":"no"})");
    cms.reply("user_registe", R"({"state":1,"reasion":"no"})");
    cms.reply("reset_user_passwd", R"({"state":1,"reasion":"no"})");
    cms.reply("modify_user_info", R"({"state":1,"reasion":"no"})");
    cms.reply("modify_user_passwd", R"({"state":1,"reasion":"no"})");

    for (const CheckCase& c : Cases) {
        SCOPED_TRACE(c.name);
        // Profile forms need a stored user for the profile to exist. The other forms run logged
        // out, so the login pages are reached.
        const bool profile = c.form == Form::Nickname || c.form == Form::Password;
        cms.session->setUserObject(profile ? makeUser(Phone, c.storedName) : nullptr);
        // A new Host per case starts each form from a fresh page. It is built after the session
        // user is set, because a host built with a stored user shows the profile.
        Host host(*cms.client);
        const auto [fields, submit] = openForm(host, c);
        // ASSERT stops a row whose value count doesn't match its form before c.values is indexed
        // out of range.
        ASSERT_EQ(fields.size(), c.values.size());
        // Set after openForm, so the Phone that askCode typed is replaced by the row's own value;
        // "register empty phone" still holds a code id.
        for (int i = 0; i < fields.size(); ++i)
            fields[i]->setText(c.values[i]);
        const QString function = functionOf(c.form);
        // The count before the tap, since earlier cases already sent requests under the same name.
        const int before = int(cms.requests(function).size());
        // Records each loading word shown in the account view from here on.
        LoadingWatch loading(host.accountView());

        UITest::tap(submit);

        // An empty toast means the checks must pass and the form must be sent.
        if (c.toast.isEmpty()) {
            EXPECT_EQ(loading.words, QStringList{loadingWordOf(c.form)});
            // ASSERT so the toast wait below is skipped when no request went out.
            ASSERT_TRUE(waitUntil([&] { return cms.requests(function).size() == before + 1; }));
            // "no" is the reason in the canned refusal, so seeing it proves the reply came back
            // and was handled.
            EXPECT_TRUE(waitUntil([&] { return lastToast(host.accountView()) == "no"; }));
        } else {
            // A refusal is checked right after the tap, with no wait, so it must be toasted before
            // anything is sent.
            EXPECT_EQ(lastToast(host.accountView()), c.toast);
            EXPECT_TRUE(loading.words.isEmpty());
            // Gives a stray request 50 ms to show up before the count is checked as unchanged.
            settle(50);
            EXPECT_EQ(cms.requests(function).size(), before);
        }
        // A refusal keeps what was typed.
        for (int i = 0; i < fields.size(); ++i)
            EXPECT_EQ(fields[i]->text(), c.values[i]);
    }
}

// A code id fetched on the registration page must not let the reset form through.
TEST(AccountFormChecks, ACodeIdServesOnlyItsOwnModule)
{
    CannedCms cms;
    cms.reply("get_sms_code", R"({"state":0,"sms_code_id":"for-registration"})");
    Host host(*cms.client);
    PersonalInfoView* f = host.form;

    f->goToRegisterView();
    f->register_phoneText()->setText(Phone);
    UITest::tap(f->validForRegisterBtn());
    ASSERT_TRUE(waitUntil([&] { return !f->smsCodeIdString(PersonalInfoView::RegisterModule).isEmpty(); }));
    // The code request names its module, here the registration function.
    EXPECT_EQ(cms.requests("get_sms_code").last().queryValue("qvs_module_name"), "user_registe");
    // Back to the login page, from which the reset page is opened.
    UITest::tap(f->backToLoginButton());

    f->showOrHiddenResetPWView();
    // All four reset fields are valid, so only the missing reset code id can refuse the form.
    for (auto [field, text] : {std::pair{f->resetPW_phoneText(), Phone}, {f->resetPW_validText(), "123456"},
                               {f->resetPW_pwdText(), "secret1"}, {f->resetPW_cfPwdText(), "secret1"}})
        field->setText(text);
    UITest::tap(f->resetSubmitButton());
    EXPECT_EQ(lastToast(host.accountView()), "请点击获取验证码进行验证");
    // Refused before any reset request, though a registration code id is stored.
    EXPECT_TRUE(cms.requests("reset_user_passwd").isEmpty());
}
