// Accounts: SMS codes, registration, login, password and profile changes,
// favourites by user and token, and what the request log leaves out.
#include "CmsTestSupport.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace democms;
using namespace democms::test;

namespace {

// These helpers drive the CMS through call(). Each takes its arguments raw and escapes only the
// fields that the client's forms escape.
class CmsAccounts : public CmsFixture {
protected:
    // Asks for a code; returns {code id, code} read from the SMS outbox.
    std::pair<QString, QString> smsCode(const QString& phone, const QString& module)
    {
        const QJsonObject reply = call("get_sms_code", {{"qvs_phone_number", phone}, {"qvs_module_name", module}},
                                       "n301_a");
        // On failure, the reply's "reasion" text is printed next to the state.
        EXPECT_EQ(reply["state"].toInt(-1), 0) << reply["reasion"].toString().toStdString();
        // Made static so the pattern is compiled once. It captures the first run of six digits.
        static const QRegularExpression digits(QStringLiteral("([0-9]{6})"));
        // On an empty outbox, value() with index -1 gives an empty string, so the contains check
        // fails instead of crashing.
        const QString line = smsLines.value(smsLines.size() - 1);
        EXPECT_TRUE(line.contains(phone));
        // section(':', 1) keeps only the text after the first colon, so digits before it, such as
        // the phone number, are not mistaken for the code. For example, "x1234567:code 654321"
        // yields "654321".
        return {reply["sms_code_id"].toString(), digits.match(line.section(':', 1)).captured(1)};
    }

    // Fetches a registration code for the number first. The name is form-escaped, while the phone
    // and password go raw.
    QJsonObject registerUser(const QString& name, const QString& phone, const QString& password)
    {
        const auto [id, code] = smsCode(phone, "user_registe");
        return call("user_registe", {{"qvs_user_name", formEscaped(name)},
                                     {"qvs_phone_number", phone},
                                     {"qvs_password", password},
                                     {"qvs_sms_code", code},
                                     {"qvs_sms_code_id", id}},
                    "n301_a");
    }

    QJsonObject login(const QString& phone, const QString& password)
    {
        // Both phone and password are form-escaped, as the login form sends them.
        return call("check_mobile_user_v2",
                    {{"qvs_phone_number", formEscaped(phone)}, {"qvs_password", formEscaped(password)}}, "n301_a");
    }

    // Prepending the token and then the user id puts the user id first and the token second, ahead
    // of the call's own arguments.
    Args as(const QString& user, const QString& token, Args args)
    {
        args.prepend({"qvs_token", token});
        args.prepend({"qvs_user_id", user});
        return args;
    }
};

const QString Phone = QStringLiteral("13800000001");
const QString Password = QStringLiteral("p&ss %é1"); // escaped by the login form, raw elsewhere

} // namespace

TEST_F(CmsAccounts, RegisterLoginAndFavourites)
{
    const QJsonObject registered = registerUser("张三 & Co", Phone, Password);
    ASSERT_EQ(registered["state"].toInt(-1), 0) << registered["reasion"].toString().toStdString();
    EXPECT_EQ(registered["id"].toString(), Phone);
    EXPECT_EQ(registered["name"].toString(), "张三 & Co");
    // A token is 32 characters long.
    EXPECT_EQ(registered["token"].toString().size(), 32);

    const QJsonObject session = login(Phone, Password);
    ASSERT_EQ(session["state"].toInt(-1), 0) << session["reasion"].toString().toStdString();
    EXPECT_EQ(session["name"].toString(), "张三 & Co");
    const QString token = session["token"].toString();
    EXPECT_NE(token, registered["token"].toString()); // a new token per login

    // Favourites: add (twice gives the same entry), list, delete.
    const QJsonObject added = call("add_collect", as(Phone, token, {{"qvs_collect_type", "collect"},
                                                                    {"qvs_video_id", "tv016"},
                                                                    {"qvs_video_type", "1"},
                                                                    {"qvs_video_index", ""},
                                                                    {"qvs_played_time", ""},
                                                                    {"qvs_time_len", ""},
                                                                    {"qvs_video_name", "湖南卫视"},
                                                                    {"qvs_tag", "27,28,29,30"}}));
    ASSERT_EQ(added["state"].toInt(-1), 0);
    const QJsonObject entry = added["data"].toObject();
    EXPECT_EQ(entry["video_id"].toString(), "tv016");
    EXPECT_EQ(entry["video_name"].toString(), "湖南卫视");
    EXPECT_EQ(entry["video_type"].toString(), "1");
    EXPECT_FALSE(entry["video_img_h"].toString().isEmpty());
    // Adding the same video again returns the entry already stored, with the same id.
    EXPECT_EQ(call("add_collect", as(Phone, token, {{"qvs_video_id", "tv016"}}))["data"]["id"], entry["id"]);
    ASSERT_EQ(call("add_collect", as(Phone, token, {{"qvs_video_id", "fm001"}}))["state"].toInt(-1), 0);

    const Args listArgs{{"qvs_page_index", "0"}, {"qvs_page_size", "1000"}, {"qvs_collect_type", "collect"}};
    QJsonArray list = call("get_collect_list", as(Phone, token, listArgs))["collect_list"].toArray();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0)["video_id"].toString(), "fm001"); // newest first
    // The "fm001" entry reports channel_mode_value "2".
    EXPECT_EQ(list.at(0)["channel_mode_value"].toString(), "2");
    EXPECT_EQ(list.at(1)["id"], entry["id"]);

    // Another user sees none of them and cannot delete them.
    const QJsonObject other = registerUser("李四", "13800000002", "another1");
    const QString otherToken = other["token"].toString();
    EXPECT_TRUE(call("get_collect_list", as("13800000002", otherToken, listArgs))["collect_list"].toArray().isEmpty());
    // Another user deleting this entry gets 404, the same answer as for an id that does not exist.
    EXPECT_EQ(call("delete_collect", as("13800000002", otherToken, {{"qvs_collect_id", entry["id"].toString()}}))["code"].toInt(), 404);

    // Deleting all at once with "|".
    const QJsonObject deleted = call("delete_collect", as(Phone, token, {{"qvs_collect_id",
                                                                          list.at(0)["id"].toString() + "|"
                                                                              + list.at(1)["id"].toString()}}));
    EXPECT_EQ(deleted["code"].toInt(), 200);
    EXPECT_EQ(deleted["state"].toInt(-1), 0);
    list = call("get_collect_list", as(Phone, token, listArgs))["collect_list"].toArray();
    EXPECT_TRUE(list.isEmpty());
    // A second delete of an id already removed also gets 404.
    EXPECT_EQ(call("delete_collect", as(Phone, token, {{"qvs_collect_id", entry["id"].toString()}}))["code"].toInt(), 404);
}

TEST_F(CmsAccounts, WrongTokenIsRefusedEverywhere)
{
    const QString token = registerUser("王五", Phone, "secret1")["token"].toString();
    ASSERT_EQ(call("add_collect", as(Phone, token, {{"qvs_video_id", "tv001"}}))["state"].toInt(-1), 0);
    const QString favourite = call("get_collect_list", as(Phone, token, {}))["collect_list"][0]["id"].toString();
    ASSERT_FALSE(favourite.isEmpty());

    // Changing only the first character, to whichever of "0" or "1" differs, guarantees the wrong
    // token never equals the real one.
    const QString wrong = QString(token).replace(0, 1, token.startsWith('0') ? "1" : "0");
    const std::vector<std::pair<QString, QString>> identities = {
        {Phone, wrong}, {Phone, ""}, {"test", ""}, {"13800000009", token}};
    for (const auto& [user, badToken] : identities) {
        SCOPED_TRACE((user + " / " + badToken).toStdString());
        const QJsonObject list = call("get_collect_list", as(user, badToken, {}));
        EXPECT_NE(list["state"].toInt(0), 0);
        EXPECT_FALSE(list.contains("collect_list"));
        EXPECT_FALSE(call("add_collect", as(user, badToken, {{"qvs_video_id", "tv002"}})).contains("data"));
        // Delete answers 403 for a bad identity, unlike the 404 a valid user gets for an entry
        // that is not theirs.
        EXPECT_EQ(call("delete_collect", as(user, badToken, {{"qvs_collect_id", favourite}}))["code"].toInt(), 403);
        EXPECT_NE(call("modify_user_info", as(user, badToken, {{"qvs_phone_number", Phone}, {"qvs_user_name", "x"}}))["state"].toInt(0), 0);
    }
    // None of the refused calls touched the stored favourite.
    EXPECT_EQ(call("get_collect_list", as(Phone, token, {}))["collect_list"].toArray().size(), 1);
}

// Both refusals carry the same "reasion", and neither returns a token or an id, so the reply does
// not reveal whether a number is registered.
TEST_F(CmsAccounts, LoginRefusalsSayTheSameForUnknownNumbersAndWrongPasswords)
{
    registerUser("赵六", Phone, Password);
    const QJsonObject wrongPassword = login(Phone, "wrong-password");
    const QJsonObject unknown = login("13900000000", Password);
    for (const QJsonObject& reply : {wrongPassword, unknown}) {
        EXPECT_NE(reply["state"].toInt(0), 0);
        EXPECT_FALSE(reply.contains("token"));
        EXPECT_FALSE(reply.contains("id"));
    }
    EXPECT_EQ(wrongPassword["reasion"], unknown["reasion"]);
    // The password is decoded twice: the form's escaping once, the query's once.
    EXPECT_EQ(call("check_mobile_user_v2", {{"qvs_phone_number", Phone}, {"qvs_password", "p%26ss%20%25%C3%A91"}},
                   "n301_a")["state"].toInt(-1), 0);
    // Escaping twice by hand adds a third layer. After two decodings the password still holds
    // escapes, so the login is refused.
    EXPECT_NE(call("check_mobile_user_v2", {{"qvs_phone_number", Phone}, {"qvs_password", formEscaped(formEscaped(Password))}},
                   "n301_a")["state"].toInt(0), 0);
}

TEST_F(CmsAccounts, SmsCodesAreCheckedOnceAndPerPurpose)
{
    // A number registers once.
    ASSERT_EQ(registerUser("甲", Phone, "secret1")["state"].toInt(-1), 0);
    // Asking for a registration code for an already registered number is refused.
    EXPECT_NE(call("get_sms_code", {{"qvs_phone_number", Phone}, {"qvs_module_name", "user_registe"}}, "n301_a")["state"].toInt(0), 0);

    const auto [id, code] = smsCode("13800000005", "user_registe");
    const QString wrongCode = code == "000000" ? "111111" : "000000";
    auto registerWith = [&](const QString& phone, const QString& smsCode, const QString& smsId) {
        return call("user_registe", {{"qvs_user_name", "乙"}, {"qvs_phone_number", phone}, {"qvs_password", "secret1"},
                                     {"qvs_sms_code", smsCode}, {"qvs_sms_code_id", smsId}}, "n301_a");
    };
    // One wrong code does not use the code up: the right code still succeeds two calls later.
    EXPECT_NE(registerWith("13800000005", wrongCode, id)["state"].toInt(0), 0);
    // A code is bound to the number it was sent to.
    EXPECT_NE(registerWith("13800000006", code, id)["state"].toInt(0), 0); // another number
    EXPECT_EQ(registerWith("13800000005", code, id)["state"].toInt(-1), 0);
    // After one successful use, the code is spent.
    EXPECT_NE(registerWith("13800000007", code, id)["state"].toInt(0), 0); // used up

    // A registration code does not reset a password; an expired code does nothing.
    const auto [registerId, registerCode] = smsCode("13800000008", "user_registe");
    // A code is tied to its module, so a user_registe code cannot reset a password.
    EXPECT_NE(call("reset_user_passwd", {{"qvs_phone_number", Phone}, {"qvs_sms_code", registerCode},
                                         {"qvs_sms_code_id", registerId}, {"qvs_password_new", "secret2"}}, "n301_a")["state"].toInt(0), 0);
    const auto [resetId, resetCode] = smsCode(Phone, "reset_user_passwd");
    // One second past CodeLifetimeSeconds is enough for a code to expire.
    clockNow = clockNow.addSecs(Accounts::CodeLifetimeSeconds + 1);
    EXPECT_NE(call("reset_user_passwd", {{"qvs_phone_number", Phone}, {"qvs_sms_code", resetCode},
                                         {"qvs_sms_code_id", resetId}, {"qvs_password_new", "secret2"}}, "n301_a")["state"].toInt(0), 0);

    // Too many wrong tries end a code.
    const auto [triedId, triedCode] = smsCode(Phone, "reset_user_passwd");
    const QString wrong = triedCode == "000000" ? "111111" : "000000";
    // After CodeAttempts wrong tries, even the right code is refused.
    for (int i = 0; i < Accounts::CodeAttempts; ++i)
        call("reset_user_passwd", {{"qvs_phone_number", Phone}, {"qvs_sms_code", wrong}, {"qvs_sms_code_id", triedId},
                                   {"qvs_password_new", "secret2"}}, "n301_a");
    EXPECT_NE(call("reset_user_passwd", {{"qvs_phone_number", Phone}, {"qvs_sms_code", triedCode},
                                         {"qvs_sms_code_id", triedId}, {"qvs_password_new", "secret2"}}, "n301_a")["state"].toInt(0), 0);
}

// A reset ends every session: the first token stops working and the old password is refused.
TEST_F(CmsAccounts, PasswordResetAndChangeEndEverySession)
{
    const QString first = registerUser("丙", Phone, "secret1")["token"].toString();
    const auto [resetId, resetCode] = smsCode(Phone, "reset_user_passwd");
    const QJsonObject reset = call("reset_user_passwd", {{"qvs_phone_number", Phone}, {"qvs_sms_code", resetCode},
                                                         {"qvs_sms_code_id", resetId}, {"qvs_password_new", "secret2"}},
                                   "n301_a");
    ASSERT_EQ(reset["state"].toInt(-1), 0) << reset["reasion"].toString().toStdString();
    EXPECT_NE(call("get_collect_list", as(Phone, first, {}))["state"].toInt(0), 0);
    EXPECT_NE(login(Phone, "secret1")["state"].toInt(0), 0);
    const QString second = login(Phone, "secret2")["token"].toString();
    ASSERT_FALSE(second.isEmpty());

    // Nickname change, raw, with the token.
    EXPECT_EQ(call("modify_user_info", as(Phone, second, {{"qvs_phone_number", Phone}, {"qvs_user_name", "新 名字%"}}), "n301_a")["state"].toInt(-1), 0);
    EXPECT_EQ(login(Phone, "secret2")["name"].toString(), "新 名字%");
    // A 16-character nickname is refused.
    EXPECT_NE(call("modify_user_info", as(Phone, second, {{"qvs_phone_number", Phone}, {"qvs_user_name", QString(16, 'x')}}), "n301_a")["state"].toInt(0), 0);

    // Password change: token, old password and a code (escaped by the form).
    const auto [changeId, changeCode] = smsCode(Phone, "reset_user_passwd");
    const Args change{{"qvs_phone_number", Phone}, {"qvs_password_new", "secret3"}, {"qvs_password_old", "secret2"},
                      {"qvs_sms_code", formEscaped(changeCode)}, {"qvs_sms_code_id", changeId}};
    Args wrongOld = change;
    // Index 2 is qvs_password_old, because as() only prepends when it is called.
    wrongOld[2].second = "secret9";
    EXPECT_NE(call("modify_user_passwd", as(Phone, second, wrongOld), "n301_a")["state"].toInt(0), 0);
    EXPECT_EQ(call("modify_user_passwd", as(Phone, second, change), "n301_a")["state"].toInt(-1), 0);
    // The change also ends the session whose token was used to make it.
    EXPECT_NE(call("get_collect_list", as(Phone, second, {}))["state"].toInt(0), 0);
    EXPECT_EQ(login(Phone, "secret3")["state"].toInt(-1), 0);
}

// Registration, a list call and a login all write lines. Each line shows the function, but never
// the token, a password field or value, or the phone number.
TEST_F(CmsAccounts, RequestLogShowsFunctionsButNoSecrets)
{
    const QString token = registerUser("丁", Phone, Password)["token"].toString();
    call("get_collect_list", as(Phone, token, {}));
    login(Phone, Password);
    ASSERT_FALSE(requestLines.isEmpty());
    // Exactly one line names check_mobile_user_v2, because login was called once.
    EXPECT_TRUE(requestLines.filter("qvs_func=check_mobile_user_v2").size() == 1);
    for (const QString& line : requestLines) {
        EXPECT_FALSE(line.contains(token));
        EXPECT_FALSE(line.contains("qvs_password"));
        EXPECT_FALSE(line.contains("secret") || line.contains("p&ss") || line.contains("p%26ss"));
        EXPECT_FALSE(line.contains(Phone)) << line.toStdString();
        // No '?' appears, so the raw query string is never written to the log.
        EXPECT_FALSE(line.contains('?'));
    }
}

TEST_F(CmsAccounts, SecretsWithEscapedCharactersRegisterLogInAndChange)
{
    // Each password and nickname goes every way the client sends it: raw,
    // escaped once by the form (and once more by the query) where the forms escape.
    const std::vector<std::pair<QString, QString>> cases = {
        {"a&b=c&d", "甲&乙"},
        {"100%25off", "百分之%25"},
        {"plus+and space", "加+号 空格"},
        {"it's ’quoted’", "O'Brien’s"},
        {"中文密码ABC1", "中文昵称"},
    };
    int n = 0;
    for (const auto& [password, name] : cases) {
        SCOPED_TRACE(password.toStdString());
        // arg(100 + n++) appends three digits, giving each case its own eleven-digit number.
        const QString phone = QStringLiteral("1380000%1").arg(100 + n++);
        const QJsonObject registered = registerUser(name, phone, password);
        ASSERT_EQ(registered["state"].toInt(-1), 0) << registered["reasion"].toString().toStdString();
        EXPECT_EQ(registered["name"].toString(), name);

        const QJsonObject session = login(phone, password);
        ASSERT_EQ(session["state"].toInt(-1), 0);
        EXPECT_EQ(session["name"].toString(), name);
        const QString token = session["token"].toString();

        // The nickname change sends the new name raw.
        const QString renamed = name + "+%";
        // The new name adds "+" and "%", characters that any extra form decoding would change.
        EXPECT_EQ(call("modify_user_info", as(phone, token, {{"qvs_phone_number", phone}, {"qvs_user_name", renamed}}),
                       "n301_a")["state"].toInt(-1), 0);
        // nameOf reads the account store directly, checking the stored name rather than a reply.
        EXPECT_EQ(cms->accounts().nameOf(phone), renamed);

        // The password change sends both passwords raw.
        const QString changed = "&" + password.left(18) + "%";
        const auto [id, code] = smsCode(phone, "reset_user_passwd");
        EXPECT_EQ(call("modify_user_passwd",
                       as(phone, token, {{"qvs_phone_number", phone}, {"qvs_password_new", changed},
                                         {"qvs_password_old", password}, {"qvs_sms_code", formEscaped(code)},
                                         {"qvs_sms_code_id", id}}),
                       "n301_a")["state"].toInt(-1), 0);
        // The old password stops working, and logging in with the new one returns the renamed
        // user, so both changes were kept.
        EXPECT_NE(login(phone, password)["state"].toInt(0), 0);
        EXPECT_EQ(login(phone, changed)["name"].toString(), renamed);
    }
}
