// The service clients the program starts: two usage-analytics clients, the
// social-share client, the push client and the user-feedback client. Each is an
// interface; the local implementations here contact no outside service. They
// record every call in a shared log (in call order, secrets masked), keep
// what they were given, and the feedback client has a small screen of its own
// that keeps the sent texts in memory.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

class ViewController;

// The calls made on the local clients, oldest first.
class ServiceCallLog {
public:
    void record(const QString& call) { m_calls.append(call); }
    QStringList calls() const { return m_calls; }
    void clear() { m_calls.clear(); }

private:
    QStringList m_calls;
};

class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;
    virtual void startWithAppkey(const QString& appKey, int reportPolicy, const QString& channelId) = 0;
    virtual void setAppVersion(const QString& version) = 0;
};

class ShareClient {
public:
    virtual ~ShareClient() = default;
    virtual void setAppKey(const QString& appKey) = 0;
    virtual void setWXAppId(const QString& appId, const QString& appSecret, const QString& url) = 0;
    virtual void setQQWithAppId(const QString& appId, const QString& appKey, const QString& url) = 0;
    // QQ login through a web page when the QQ program is missing.
    virtual void setSupportWebView(bool on) = 0;
    virtual void openNewSinaSSOWithRedirectURL(const QString& redirectUrl) = 0;
    virtual void openRenrenSSO() = 0;
    // An incoming URL; true when it was the share client's own.
    virtual bool handleOpenURL(const QUrl& url) = 0;

    // The platform icon sheet, presented over presenter's view. With
    // directShare a platform chosen there shares at once, without an edit page.
    struct IconSheet {
        QString appKey;
        QString text;
        QString imageName;    // a program image ("icon-76")
        QStringList platforms; // "wxsession", "wxtimeline", "sina", "renren", "qzone"
        bool landscapeOnly = true;
        bool toastInCentre = true; // the completion toast
        bool directShare = false;
    };
    virtual void presentSnsIconSheetView(ViewController* presenter, const IconSheet& sheet)
    {
        Q_UNUSED(presenter);
        Q_UNUSED(sheet);
    }
    // Whether the QQ program is installed (never, on this desktop).
    virtual bool isQQInstalled() const { return false; }

    // The share client of the running program (set by the application delegate; null before).
    static ShareClient*& shared()
    {
        static ShareClient* client = nullptr;
        return client;
    }
};

class FeedbackClient {
public:
    using CheckFinished = std::function<void(const QVariant& userInfo)>;
    virtual ~FeedbackClient() = default;
    virtual void setLogEnabled(bool on) = 0;
    virtual void setAppkey(const QString& appKey) = 0;
    virtual void setAudioEnabled(bool on) = 0;
    // Called when a check for new replies ends; userInfo is nil when the check gave none.
    virtual void setCheckFinishedHandler(CheckFinished handler) = 0;
    // The client's own feedback screen, presented modally over presenter.
    virtual void presentModalFeedbackViewController(ViewController* presenter, bool animated) = 0;
};

struct NotificationAction {
    QString identifier;
    QString title;
    bool foreground = false;             // opens the program
    bool authenticationRequired = false;
    bool destructive = false;
};

struct NotificationCategory {
    QString identifier;
    QList<NotificationAction> actions;
};

class PushClient {
public:
    virtual ~PushClient() = default;
    virtual void startWithAppkey(const QString& appKey, const QVariantMap& launchOptions) = 0;
    // types: "badge", "sound", "alert".
    virtual void registerForRemoteNotifications(const QStringList& types,
                                                const QList<NotificationCategory>& categories) = 0;
    virtual void setLogEnabled(bool on) = 0;
    virtual void registerDeviceToken(const QByteArray& token) = 0;
    virtual void didReceiveRemoteNotification(const QVariantMap& userInfo) = 0;
};

class SessionAnalyticsClient {
public:
    virtual ~SessionAnalyticsClient() = default;
    virtual void startSession(const QString& appId, const QString& channelId) = 0;
};

struct ServiceClients {
    std::unique_ptr<AnalyticsClient> analytics;
    std::unique_ptr<ShareClient> share;
    std::unique_ptr<FeedbackClient> feedback;
    std::unique_ptr<PushClient> push;
    std::unique_ptr<SessionAnalyticsClient> sessionAnalytics;

    // The local implementations, all recording into log.
    static ServiceClients makeLocal(std::shared_ptr<ServiceCallLog> log);
};

// The local feedback client: the texts its screen sent, newest last.
class LocalFeedbackClient : public FeedbackClient {
public:
    explicit LocalFeedbackClient(std::shared_ptr<ServiceCallLog> log);
    void setLogEnabled(bool on) override;
    void setAppkey(const QString& appKey) override;
    void setAudioEnabled(bool on) override;
    void setCheckFinishedHandler(CheckFinished handler) override;
    void presentModalFeedbackViewController(ViewController* presenter, bool animated) override;

    // What the send button does.
    void sendFeedback(const QString& text);
    QStringList sentFeedback() const { return m_sent; }
    // Ends a check for new replies (there is no service to ask; tests and callers hand the result).
    void finishCheck(const QVariant& userInfo);
    QString appKey() const { return m_appKey; }

private:
    std::shared_ptr<ServiceCallLog> m_log;
    QString m_appKey;
    QStringList m_sent;
    CheckFinished m_checkFinished;
};
