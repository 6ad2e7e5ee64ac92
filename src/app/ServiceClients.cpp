/*
 * Local stand-alone implementations of the service client interfaces, each holding the same shared
 * ServiceCallLog and writing one line per call. makeLocal builds all five around one log, so the
 * log shows the calls of every client in a single order. The share client remembers the app ids it
 * is given to recognise its callback schemes, and its icon sheet opens a LocalShareSheet whose
 * choice is only logged and answered with a toast. The feedback client keeps its app key and check
 * handler and always reports a text as not sent.
 */
#include "app/ServiceClients.h"

#include "Common/ShareMethods.h"
#include "app/LocalShareSheet.h"
#include "uikit/ViewController.h"

#include <QPointer>

namespace {

QString yesNo(bool on) { return on ? QStringLiteral("YES") : QStringLiteral("NO"); }

// Secrets never go into the log.
QString masked(const QString& secret) { return secret.isEmpty() ? QString() : QStringLiteral("<secret>"); }

class LocalAnalyticsClient : public AnalyticsClient {
public:
    explicit LocalAnalyticsClient(std::shared_ptr<ServiceCallLog> log) : m_log(std::move(log)) {}
    void startWithAppkey(const QString& appKey, int reportPolicy, const QString& channelId) override
    {
        m_log->record(QStringLiteral("analytics.startWithAppkey(%1, %2, %3)").arg(appKey).arg(reportPolicy).arg(channelId));
    }
    void setAppVersion(const QString& version) override
    {
        m_log->record(QStringLiteral("analytics.setAppVersion(%1)").arg(version));
    }

private:
    std::shared_ptr<ServiceCallLog> m_log;
};

class LocalShareClient : public ShareClient {
public:
    explicit LocalShareClient(std::shared_ptr<ServiceCallLog> log) : m_log(std::move(log)) {}
    void setAppKey(const QString& appKey) override { m_log->record(QStringLiteral("share.setAppKey(%1)").arg(appKey)); }
    void setWXAppId(const QString& appId, const QString& appSecret, const QString& url) override
    {
        // The ids are kept only for handleOpenURL's scheme test.
        m_weChatId = appId;
        m_log->record(QStringLiteral("share.setWXAppId(%1, %2, %3)").arg(appId, masked(appSecret), url));
    }
    void setQQWithAppId(const QString& appId, const QString& appKey, const QString& url) override
    {
        m_qqId = appId;
        m_log->record(QStringLiteral("share.setQQWithAppId(%1, %2, %3)").arg(appId, masked(appKey), url));
    }
    void setSupportWebView(bool on) override { m_log->record(QStringLiteral("share.setSupportWebView(%1)").arg(yesNo(on))); }
    void openNewSinaSSOWithRedirectURL(const QString& redirectUrl) override
    {
        m_log->record(QStringLiteral("share.openNewSinaSSOWithRedirectURL(%1)").arg(redirectUrl));
    }
    void openRenrenSSO() override { m_log->record(QStringLiteral("share.openRenrenSSO()")); }
    bool handleOpenURL(const QUrl& url) override
    {
        // The share platforms call back on schemes named after the program's ids there.
        const QString scheme = url.scheme().toLower();
        // The scheme is lower-cased before comparing: a stored id "abc" matches a scheme "ABC",
        // and a stored id "123" matches the scheme "tencent123". With no id stored, neither test
        // can succeed.
        const bool own = (!m_weChatId.isEmpty() && scheme == m_weChatId.toLower())
                         || (!m_qqId.isEmpty() && scheme == QStringLiteral("tencent") + m_qqId);
        // Only the scheme and the result are logged, not the rest of the URL.
        m_log->record(QStringLiteral("share.handleOpenURL(%1) -> %2").arg(url.scheme() + QStringLiteral(":"), yesNo(own)));
        return own;
    }

    void presentSnsIconSheetView(ViewController* presenter, const IconSheet& sheet) override
    {
        m_log->record(QStringLiteral("share.presentSnsIconSheetView(%1; %2; %3)")
                          .arg(sheet.platforms.join(QLatin1Char(' ')), sheet.imageName, sheet.text));
        // The sheet covers the presenter's window; with no presenter or no window the call is
        // logged and nothing is shown.
        QWidget* host = presenter ? presenter->view()->window() : nullptr;
        if (!host)
            return;
        // The callback copies the shared log and holds the window through a guard, so it neither
        // relies on this client nor keeps the window alive.
        const std::shared_ptr<ServiceCallLog> log = m_log;
        QPointer<QWidget> weakHost(host);
        new LocalShareSheet(host, sheet.platforms, [log, weakHost](const QString& platform) {
            // No outside service is connected: nothing leaves the program.
            log->record(QStringLiteral("share.postSNSWithTypes(%1)").arg(platform));
            ShareMethods::showToastBy(LocalShareSheet::NotConnectedToast, weakHost);
        });
    }

private:
    std::shared_ptr<ServiceCallLog> m_log;
    QString m_weChatId;
    QString m_qqId;
};

class LocalPushClient : public PushClient {
public:
    explicit LocalPushClient(std::shared_ptr<ServiceCallLog> log) : m_log(std::move(log)) {}
    void startWithAppkey(const QString& appKey, const QVariantMap& launchOptions) override
    {
        // Logs only the number of launch options, not their values.
        m_log->record(QStringLiteral("push.startWithAppkey(%1, %2 options)").arg(appKey).arg(launchOptions.size()));
    }
    void registerForRemoteNotifications(const QStringList& types, const QList<NotificationCategory>& categories) override
    {
        QStringList names;
        for (const NotificationCategory& c : categories) {
            QStringList actions;
            for (const NotificationAction& a : c.actions)
                actions.append(a.identifier);
            // For types badge and sound and a category "c" with actions a1 and a2 the log line
            // reads "push.registerForRemoteNotifications(badge|sound; c[a1 a2])".
            names.append(c.identifier + QStringLiteral("[") + actions.join(QLatin1Char(' ')) + QStringLiteral("]"));
        }
        m_log->record(QStringLiteral("push.registerForRemoteNotifications(%1; %2)")
                          .arg(types.join(QLatin1Char('|')), names.join(QLatin1Char(' '))));
    }
    void setLogEnabled(bool on) override { m_log->record(QStringLiteral("push.setLogEnabled(%1)").arg(yesNo(on))); }
    void registerDeviceToken(const QByteArray& token) override
    {
        // Only the token's length in bytes is logged.
        m_log->record(QStringLiteral("push.registerDeviceToken(%1 bytes)").arg(token.size()));
    }
    void didReceiveRemoteNotification(const QVariantMap& userInfo) override
    {
        // Only the notification's keys are logged, comma-separated, not their values.
        m_log->record(QStringLiteral("push.didReceiveRemoteNotification(%1)").arg(QStringList(userInfo.keys()).join(QLatin1Char(','))));
    }

private:
    std::shared_ptr<ServiceCallLog> m_log;
};

class LocalSessionAnalyticsClient : public SessionAnalyticsClient {
public:
    explicit LocalSessionAnalyticsClient(std::shared_ptr<ServiceCallLog> log) : m_log(std::move(log)) {}
    void startSession(const QString& appId, const QString& channelId) override
    {
        m_log->record(QStringLiteral("sessionAnalytics.startSession(%1, %2)").arg(appId, channelId));
    }

private:
    std::shared_ptr<ServiceCallLog> m_log;
};

} // namespace

LocalFeedbackClient::LocalFeedbackClient(std::shared_ptr<ServiceCallLog> log) : m_log(std::move(log)) {}

void LocalFeedbackClient::setLogEnabled(bool on) { m_log->record(QStringLiteral("feedback.setLogEnabled(%1)").arg(yesNo(on))); }

void LocalFeedbackClient::setAppkey(const QString& appKey)
{
    // Kept so appKey() can return it later.
    m_appKey = appKey;
    m_log->record(QStringLiteral("feedback.setAppkey(%1)").arg(appKey));
}

void LocalFeedbackClient::setAudioEnabled(bool on) { m_log->record(QStringLiteral("feedback.setAudioEnabled(%1)").arg(yesNo(on))); }

void LocalFeedbackClient::setCheckFinishedHandler(CheckFinished handler)
{
    // A later call replaces the earlier handler; finishCheck uses whichever one is current.
    m_checkFinished = std::move(handler);
    m_log->record(QStringLiteral("feedback.setCheckFinishedHandler()"));
}

FeedbackDelivery LocalFeedbackClient::sendFeedback(const QString& text)
{
    // Logs the text's length only and always answers not sent with NotConnectedReason, the same
    // reason the feedback screen shows.
    m_log->record(QStringLiteral("feedback.sendFeedback(%1 characters) -> not sent").arg(text.size()));
    return {false, NotConnectedReason};
}

void LocalFeedbackClient::finishCheck(const QVariant& userInfo)
{
    // With no handler set, a finished check is dropped.
    if (m_checkFinished)
        m_checkFinished(userInfo);
}

// Each client gets its own copy of the shared pointer, so the log lives as long as the caller or
// any client holds it.
ServiceClients ServiceClients::makeLocal(std::shared_ptr<ServiceCallLog> log)
{
    ServiceClients clients;
    clients.analytics = std::make_unique<LocalAnalyticsClient>(log);
    clients.share = std::make_unique<LocalShareClient>(log);
    clients.feedback = std::make_unique<LocalFeedbackClient>(log);
    clients.push = std::make_unique<LocalPushClient>(log);
    clients.sessionAnalytics = std::make_unique<LocalSessionAnalyticsClient>(log);
    return clients;
}
