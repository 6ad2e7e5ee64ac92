/*
 * Keeps the demo CMS's accounts in memory, keyed by phone number. Codes from requestSmsCode are
 * one-use, expire after CodeLifetimeSeconds by the injected clock and allow CodeAttempts wrong
 * tries; registerUser, resetPassword and modifyPassword each consume one through checkCode before
 * changing anything. Passwords are stored as PBKDF2 hashes under a fresh salt on every set.
 * Registration and login issue random tokens, of which a user keeps the newest MaxTokensPerUser,
 * and isSignedIn checks them. Favourites hang off each user, newest first.
 */
#include "Accounts.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace democms {

namespace {

// These module names are compared verbatim with what the caller passes.
const QString RegisterModule = QStringLiteral("user_registe");
const QString ResetModule = QStringLiteral("reset_user_passwd");

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    // Fills count / 4 32-bit words; callers pass 8 and 16, so every byte is written.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), count / 4);
    return bytes;
}

bool sameSecret(const QByteArray& a, const QByteArray& b)
{
    // Once sizes match, every byte is compared and the differences OR-ed, so the time taken does
    // not depend on where the first mismatch lies.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (int i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

bool hasControlCharacters(const QString& text)
{
    for (const QChar c : text) {
        // Control and format characters both reject the text.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    }
    return false;
}

Outcome fail(int state, const QString& message)
{
    return {state, message};
}

} // namespace

bool isValidPhone(const QString& phone)
{
    // Only ASCII digits, 5 to 20 of them; a sign, space or separator fails.
    if (phone.size() < 5 || phone.size() > 20)
        return false;
    for (const QChar c : phone) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool isValidPassword(const QString& password)
{
    return password.size() >= 6 && password.size() <= 20 && !hasControlCharacters(password);
}

bool isValidNickname(const QString& name)
{
    // Length counts the untrimmed text, so spaces count toward the 15, while an all-space name
    // fails.
    return !name.trimmed().isEmpty() && name.size() <= 15 && !hasControlCharacters(name);
}

Accounts::Accounts(Clock clock)
    : m_clock(std::move(clock))
{
}

QByteArray Accounts::hashPassword(const QString& password, const QByteArray& salt)
{
    // PBKDF2 with HMAC-SHA256, 4096 iterations and a 32-byte key; the same password and salt
    // always give the same bytes, which is what login compares.
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, 4096, 32);
}

void Accounts::dropExpiredCodes()
{
    const QDateTime now = m_clock();
    for (auto it = m_codes.begin(); it != m_codes.end();) {
        // A code is gone from its expiry instant on.
        if (it->expires <= now)
            it = m_codes.erase(it);
        else
            ++it;
    }
}

Outcome Accounts::requestSmsCode(const QString& phone, const QString& module, QString* codeId, QString* code)
{
    // Form and module checks come before any lookup, and expired codes are purged before the
    // capacity check counts them.
    if (!isValidPhone(phone))
        return fail(StateBadArguments, QStringLiteral("手机号码格式不正确"));
    if (module != RegisterModule && module != ResetModule)
        return fail(StateBadArguments, QStringLiteral("不支持的验证码类型"));
    if (module == RegisterModule && m_users.contains(phone))
        return fail(StateRefused, QStringLiteral("该手机号已注册"));
    if (module == ResetModule && !m_users.contains(phone))
        return fail(StateNotFound, QStringLiteral("该手机号未注册"));
    dropExpiredCodes();
    // The cap covers pending codes of all numbers together; with 1000 live, every request is
    // refused until some expire or are used.
    if (m_codes.size() >= MaxPendingCodes)
        return fail(StateRefused, QStringLiteral("验证码请求过多，请稍后再试"));

    SmsCode sms;
    sms.phone = phone;
    sms.module = module;
    // bounded(1000000) gives 0 to 999999, padded to six digits: 4217 becomes "004217".
    sms.code = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
    sms.expires = m_clock().addSecs(CodeLifetimeSeconds);
    // The id is 16 hex characters; the caller must send it back with the code.
    const QString id = QString::fromLatin1(randomBytes(8).toHex());
    m_codes.insert(id, sms);
    if (codeId)
        *codeId = id;
    if (code)
        *code = sms.code;
    return {StateOk, QStringLiteral("验证码已发送")};
}

Outcome Accounts::checkCode(const QString& phone, const QString& module, const QString& code, const QString& codeId)
{
    dropExpiredCodes();
    auto it = m_codes.find(codeId);
    // An id issued for another number or module gets the same expired answer as an unknown one.
    if (codeId.isEmpty() || it == m_codes.end() || it->phone != phone || it->module != module)
        return fail(StateRefused, QStringLiteral("验证码已失效，请重新获取"));
    if (!sameSecret(it->code.toUtf8(), code.toUtf8())) {
        // Each wrong code uses one attempt; the fifth wrong try erases the code, so later tries
        // get the expired answer.
        if (--it->attemptsLeft <= 0)
            m_codes.erase(it);
        return fail(StateRefused, QStringLiteral("验证码错误"));
    }
    // A matching code is erased, so each code works once; the default Outcome returned is StateOk
    // with no message.
    m_codes.erase(it);
    return {};
}

QString Accounts::newToken(User& user)
{
    const QString token = QString::fromLatin1(randomBytes(16).toHex());
    user.tokens.append(token);
    // Oldest tokens go first: a ninth sign-in ends the first session.
    while (user.tokens.size() > MaxTokensPerUser)
        user.tokens.removeFirst();
    return token;
}

Outcome Accounts::registerUser(const QString& name, const QString& phone, const QString& password,
                               const QString& smsCode, const QString& smsCodeId, QString* token)
{
    if (!isValidPhone(phone))
        return fail(StateBadArguments, QStringLiteral("手机号码格式不正确"));
    if (!isValidNickname(name))
        return fail(StateBadArguments, QStringLiteral("昵称须为1到15个字"));
    if (!isValidPassword(password))
        return fail(StateBadArguments, QStringLiteral("密码须为6到20位"));
    // Checked before the code, so a refusal here leaves the code unused.
    if (m_users.contains(phone))
        return fail(StateRefused, QStringLiteral("该手机号已注册"));
    const Outcome code = checkCode(phone, RegisterModule, smsCode, smsCodeId);
    if (!code.ok())
        return code;

    User user;
    user.name = name;
    user.salt = randomBytes(16);
    user.passwordHash = hashPassword(password, user.salt);
    const QString newTokenText = newToken(user);
    m_users.insert(phone, user);
    if (token)
        *token = newTokenText;
    return {StateOk, QStringLiteral("注册成功")};
}

Outcome Accounts::login(const QString& phone, const QString& password, QString* token, QString* name)
{
    auto it = m_users.find(phone);
    // One answer for an unknown number and a wrong password.
    if (it == m_users.end() || !sameSecret(hashPassword(password, it->salt), it->passwordHash))
        return fail(StateRefused, QStringLiteral("手机号或密码错误"));
    // Each login adds a token, so the user's earlier sessions stay valid up to the cap.
    if (token)
        *token = newToken(*it);
    if (name)
        *name = it->name;
    return {StateOk, QStringLiteral("登录成功")};
}

Outcome Accounts::resetPassword(const QString& phone, const QString& smsCode, const QString& smsCodeId,
                                const QString& newPassword)
{
    if (!isValidPassword(newPassword))
        return fail(StateBadArguments, QStringLiteral("密码须为6到20位"));
    auto it = m_users.find(phone);
    if (it == m_users.end())
        return fail(StateNotFound, QStringLiteral("该手机号未注册"));
    const Outcome code = checkCode(phone, ResetModule, smsCode, smsCodeId);
    if (!code.ok())
        return code;
    // A new salt on every change; clearing the tokens signs out every session.
    it->salt = randomBytes(16);
    it->passwordHash = hashPassword(newPassword, it->salt);
    it->tokens.clear(); // every session ends with the old password
    return {StateOk, QStringLiteral("重置密码成功")};
}

Outcome Accounts::modifyPassword(const QString& userId, const QString& token, const QString& phone,
                                 const QString& newPassword, const QString& oldPassword, const QString& smsCode,
                                 const QString& smsCodeId)
{
    // The token must belong to userId, and phone must name that same account.
    if (!isSignedIn(userId, token) || phone != userId)
        return fail(StateNotLoggedIn, QStringLiteral("用户未登录或登录已过期"));
    if (!isValidPassword(newPassword))
        return fail(StateBadArguments, QStringLiteral("密码须为6到20位"));
    auto it = m_users.find(userId);
    // The iterator is valid here because isSignedIn already found the user.
    if (!sameSecret(hashPassword(oldPassword, it->salt), it->passwordHash))
        return fail(StateRefused, QStringLiteral("原密码错误"));
    // The code checked here belongs to the reset module, so the client requests a reset code for
    // this change.
    const Outcome code = checkCode(phone, ResetModule, smsCode, smsCodeId);
    if (!code.ok())
        return code;
    it->salt = randomBytes(16);
    it->passwordHash = hashPassword(newPassword, it->salt);
    it->tokens.clear();
    return {StateOk, QStringLiteral("修改密码成功")};
}

Outcome Accounts::modifyInfo(const QString& userId, const QString& token, const QString& phone, const QString& name)
{
    if (!isSignedIn(userId, token) || phone != userId)
        return fail(StateNotLoggedIn, QStringLiteral("用户未登录或登录已过期"));
    if (!isValidNickname(name))
        return fail(StateBadArguments, QStringLiteral("昵称须为1到15个字"));
    // operator[] finds the existing user, since isSignedIn proved it exists.
    m_users[userId].name = name;
    return {StateOk, QStringLiteral("修改资料成功")};
}

bool Accounts::isSignedIn(const QString& userId, const QString& token) const
{
    auto it = m_users.constFind(userId);
    if (userId.isEmpty() || token.isEmpty() || it == m_users.constEnd())
        return false;
    bool found = false;
    for (const QString& known : it->tokens)
        found = sameSecret(known.toUtf8(), token.toUtf8()) || found;
    return found;
}

QString Accounts::nameOf(const QString& phone) const
{
    // An unknown number yields a default User and so an empty name.
    return m_users.value(phone).name;
}

Outcome Accounts::addFavourite(const QString& userId, const Favourite& favourite, Favourite* stored)
{
    auto it = m_users.find(userId);
    if (it == m_users.end())
        return fail(StateNotLoggedIn, QStringLiteral("用户未登录或登录已过期"));
    for (const Favourite& existing : it->favourites) {
        // Duplicates are matched by videoId; the reply is StateOk with the stored entry, its id
        // and time unchanged.
        if (existing.videoId == favourite.videoId) {
            if (stored)
                *stored = existing;
            return {StateOk, QStringLiteral("已收藏")};
        }
    }
    if (it->favourites.size() >= MaxFavourites)
        return fail(StateRefused, QStringLiteral("收藏数量已达上限"));
    Favourite entry = favourite;
    // One counter serves all users, starting at fav1001, so an id is never issued twice by this
    // object.
    entry.id = QStringLiteral("fav%1").arg(m_nextFavourite++);
    entry.added = m_clock();
    // Prepending keeps the list newest first.
    it->favourites.prepend(entry);
    if (stored)
        *stored = entry;
    return {StateOk, QStringLiteral("收藏成功")};
}

Outcome Accounts::deleteFavourites(const QString& userId, const QStringList& ids, int* removed)
{
    auto it = m_users.find(userId);
    if (it == m_users.end())
        return fail(StateNotLoggedIn, QStringLiteral("用户未登录或登录已过期"));
    int count = 0;
    for (const QString& id : ids) {
        // Each id removes at most its first match; an id given twice removes one entry.
        for (int i = 0; i < it->favourites.size(); ++i) {
            if (it->favourites[i].id == id) {
                it->favourites.removeAt(i);
                ++count;
                break;
            }
        }
    }
    if (removed)
        *removed = count;
    // *removed has already been set to 0 when this refusal is returned.
    if (count == 0)
        return fail(StateNotFound, QStringLiteral("收藏不存在"));
    return {StateOk, QStringLiteral("取消收藏成功")};
}

QList<Favourite> Accounts::favourites(const QString& userId) const
{
    return m_users.value(userId).favourites;
}

} // namespace democms
