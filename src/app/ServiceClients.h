// The service clients the program starts: two usage-analytics clients, the
// social-share client, the push client and the user-feedback client. Each is an
// interface; the local implementations here contact no outside service. They
// record every call in a shared log (in call order, secrets masked), keep
// what they were given, and the feedback client has a small screen of its own
// that says its text was not sent.
#pragma once

#include "screenkit/ShareClient.h"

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

// What became of a feedback text: sent, or why not.
struct FeedbackDelivery {
    bool sent = false;
    QString reason;
};

// The local feedback client: no feedback service is connected, so a text is
// never sent (only its length is logged).
class LocalFeedbackClient : public FeedbackClient {
public:
    explicit LocalFeedbackClient(std::shared_ptr<ServiceCallLog> log);
    void setLogEnabled(bool on) override;
    void setAppkey(const QString& appKey) override;
    void setAudioEnabled(bool on) override;
    void setCheckFinishedHandler(CheckFinished handler) override;
    void presentModalFeedbackViewController(ViewController* presenter, bool animated) override;

    // What the send button does.
    FeedbackDelivery sendFeedback(const QString& text);
    static inline const QString NotConnectedReason = QStringLiteral("未连接反馈服务");
    // Ends a check for new replies (there is no service to ask; tests and callers hand the result).
    void finishCheck(const QVariant& userInfo);
    QString appKey() const { return m_appKey; }

private:
    std::shared_ptr<ServiceCallLog> m_log;
    QString m_appKey;
    CheckFinished m_checkFinished;
};
