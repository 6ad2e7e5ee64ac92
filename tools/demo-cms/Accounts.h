// Accounts of the demo CMS, in memory: phone number, nickname and a salted
// password hash; SMS codes (printed instead of sent); login tokens; favourites.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace democms {

// "state" values of the replies.
enum ReplyState {
    StateOk = 0,
    StateBadArguments = 1,
    StateNotFound = 2,
    StateNotLoggedIn = 3,
    StateRefused = 4,
    StateUnknownFunction = 9,
};

struct Outcome {
    int state = StateOk;
    QString message;
    bool ok() const { return state == StateOk; }
};

struct Favourite {
    QString id;
    QString videoId;
    QString videoName;
    QString videoIndex;
    QDateTime added;
};

class Accounts {
public:
    using Clock = std::function<QDateTime()>;

    static constexpr int CodeLifetimeSeconds = 5 * 60;
    static constexpr int CodeAttempts = 5;
    static constexpr int MaxPendingCodes = 1000;
    static constexpr int MaxTokensPerUser = 8;
    static constexpr int MaxFavourites = 1000;

    explicit Accounts(Clock clock);

    // Module "user_registe" (the number must be new) or "reset_user_passwd"
    // (the number must be registered). On success fills the code and its id.
    Outcome requestSmsCode(const QString& phone, const QString& module, QString* codeId, QString* code);
    Outcome registerUser(const QString& name, const QString& phone, const QString& password, const QString& smsCode,
                         const QString& smsCodeId, QString* token);
    Outcome login(const QString& phone, const QString& password, QString* token, QString* name);
    Outcome resetPassword(const QString& phone, const QString& smsCode, const QString& smsCodeId,
                          const QString& newPassword);
    Outcome modifyPassword(const QString& userId, const QString& token, const QString& phone,
                           const QString& newPassword, const QString& oldPassword, const QString& smsCode,
                           const QString& smsCodeId);
    Outcome modifyInfo(const QString& userId, const QString& token, const QString& phone, const QString& name);

    // True when the user exists and the token is one of its current tokens.
    bool isSignedIn(const QString& userId, const QString& token) const;
    bool exists(const QString& phone) const { return m_users.contains(phone); }
    QString nameOf(const QString& phone) const;

    // Favourites of a signed-in user (the caller checks isSignedIn first).
    // Adding a channel that is already a favourite gives the stored entry.
    Outcome addFavourite(const QString& userId, const Favourite& favourite, Favourite* stored);
    // Removes the given ids; "removed" counts those found. None found: refused.
    Outcome deleteFavourites(const QString& userId, const QStringList& ids, int* removed);
    QList<Favourite> favourites(const QString& userId) const;

private:
    struct User {
        QString name;
        QByteArray salt;
        QByteArray passwordHash;
        QList<QString> tokens;
        QList<Favourite> favourites;
    };
    struct SmsCode {
        QString phone;
        QString module;
        QString code;
        QDateTime expires;
        int attemptsLeft = CodeAttempts;
    };

    Outcome checkCode(const QString& phone, const QString& module, const QString& code, const QString& codeId);
    QString newToken(User& user);
    void dropExpiredCodes();
    static QByteArray hashPassword(const QString& password, const QByteArray& salt);

    Clock m_clock;
    QHash<QString, User> m_users;
    QHash<QString, SmsCode> m_codes;
    int m_nextFavourite = 1001;
};

// Form checks shared by the functions.
bool isValidPhone(const QString& phone);
bool isValidPassword(const QString& password);
bool isValidNickname(const QString& name);

} // namespace democms
