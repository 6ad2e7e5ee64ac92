// The application delegate: made, it makes the service clients and the
// composition root (AppRoot), which links the screens to each other and to the
// services. At launch it sets the look, starts the store version check, makes
// the window, starts the service clients, installs the tab bar as the root
// and lays the start-up advertisement over it; afterwards
// it opens the set-top-box listener while the application is active and
// closes it when it resigns, hands incoming URLs and push events to the
// service clients, and turns the store's answer and the feedback client's
// check result into alerts.
#pragma once

#include "app/ServiceClients.h"
#include "app/VersionCheck.h"
#include "uikit/AlertView.h"
#include "uikit/ImageView.h"
#include "uikit/Window.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>

class AppRoot;
class NetRequestClient;
class TabBarViewController;
class UserDefaults;

class AppDelegate : public QObject, public AlertViewDelegate {
    Q_OBJECT
public:
    struct Options {
        double adDuration = 5.0;      // the advertisement stays this long...
        double adFadeDuration = 0.25; // ...then fades out over this
        bool checkStoreVersion = true;
        // Opens a store page in the desktop's browser (QDesktopServices by default).
        std::function<bool(const QUrl&)> openUrl;
        // The set-top-box listener (API::shareAPI() by default).
        std::function<void()> openListener;
        std::function<void()> closeListener;
        NetRequestClient* requestClient = nullptr; // the shared CMS client when null
        UserDefaults* userDefaults = nullptr;      // the user's store when null
        // The service clients; the local ones, recording into callLog, when not set.
        std::function<ServiceClients(std::shared_ptr<ServiceCallLog>)> makeServiceClients;
    };

    explicit AppDelegate(QObject* parent = nullptr);
    explicit AppDelegate(Options options, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Launch, in order; returns true.
    bool didFinishLaunchingWithOptions(const QVariantMap& launchOptions = QVariantMap());

    void applicationDidBecomeActive();
    void applicationWillResignActive();
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& token);
    void didReceiveRemoteNotification(const QVariantMap& userInfo);
    // An incoming URL, for the share client; its answer.
    bool handleOpenURL(const QUrl& url);

    // The alerts' handler.
    void clickedButtonAtIndex(AlertView* alertView, int buttonIndex) override;
    // The feedback client's check result (nil: no user info).
    void umCheck(const QVariant& userInfo);
    // The store's answer, on the main thread.
    void handleStoreRelease(const StoreRelease& release);

    Window* window() const { return m_window; }
    TabBarViewController* tabBarViewController() const;
    bool qrCodeByAppstoreVersionVisible() const { return m_qrCodeVisible; }
    void setQrCodeByAppstoreVersionVisible(bool visible) { m_qrCodeVisible = visible; }
    ServiceClients& serviceClients() { return m_clients; }
    ServiceCallLog& serviceCallLog() { return *m_callLog; }
    // The composition root, installed as the program's links while the delegate lives.
    AppRoot* root() const { return m_root.get(); }
    // The start-up advertisement's view (transparent once it has faded).
    ImageView* adView() const { return m_adView; }

    // The running version ("CFBundleShortVersionString").
    static QString shortVersion();

private:
    // The launch look (white bold titles on the bars) is the uikit bars' own
    // look: the launch has no appearance step.
    void showCheckAppVersion();
    void addAppFunctionsWithOptions(const QVariantMap& launchOptions);
    void showAd();
    void hiddenAd();

    Options m_options;
    std::shared_ptr<ServiceCallLog> m_callLog;
    ServiceClients m_clients;
    std::unique_ptr<AppRoot> m_root;
    QPointer<Window> m_window;
    QPointer<ImageView> m_adView;
    std::unique_ptr<VersionCheck> m_versionCheck;
    QString m_versionUrl;
    bool m_qrCodeVisible = true;
};
