/*
 * Owns the service clients, the composition root and the main window, and runs the launch in a
 * fixed order. It checks the store version, makes the window, configures the clients, installs the
 * tab bar and lays the advertisement over it. Then it ties the listener to the application's
 * active state. Alerts from the store check and the feedback check both come back through
 * clickedButtonAtIndex, told apart by their tags. m_qrCodeVisible is shared state: launch sets it,
 * the store answer may change it, and the root reads it through a lambda on every call.
 */
#include "app/AppDelegate.h"

#include "app/AppRoot.h"
#include "app/AppSettings.h"
#include "app/LaunchRules.h"
#include "app/StorageNotice.h"
#include "app/TabBarViewController.h"
#include "multiscreen/API.h"
#include "net/NetRequestComData.h"
#include "platform/ApplicationState.h"
#include "platform/Clock.h"
#include "platform/LogCategories.h"
#include "platform/UserDefaults.h"
#include "uikit/Animation.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/UIImage.h"
#include "uikit/View.h"
#include "uikit/ViewHelpers.h"
#include "uikit/Window.h"

#include <QCoreApplication>
#include <QDesktopServices>

AppDelegate::AppDelegate(QObject* parent) : AppDelegate(Options(), parent) {}

AppDelegate::AppDelegate(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_callLog(std::make_shared<ServiceCallLog>())
{
    // Each opener or listener the caller leaves empty gets the platform default, so later calls
    // need no null check.
    if (!m_options.openUrl)
        m_options.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (!m_options.openListener)
        m_options.openListener = [] { API::shareAPI().open(); };
    if (!m_options.closeListener)
        m_options.closeListener = [] { API::shareAPI().close(); };
    // The call log exists before the clients are built and is handed to whichever factory builds
    // them, so local and injected clients both record into the log that serviceCallLog() returns.
    m_clients = m_options.makeServiceClients ? m_options.makeServiceClients(m_callLog)
                                             : ServiceClients::makeLocal(m_callLog);
    // The links between the screens and to the services, before any screen is made.
    m_root = std::make_unique<AppRoot>(AppRoot::Services{m_clients.share.get(), m_clients.feedback.get(),
                                                         [this] { return m_qrCodeVisible; }});
}

AppDelegate::~AppDelegate()
{
    ApplicationState& state = ApplicationState::shared();
    // The main window is cleared only when it is still this delegate's, so another window
    // installed later is left alone.
    if (m_window && state.mainWindow() == m_window)
        state.setMainWindow(nullptr); // resigns active: the listener closes
    // Disconnected before the window is deleted, so no later active-state change calls back into
    // the delegate being destroyed.
    disconnect(&state, nullptr, this, nullptr);
    delete m_window;
    m_root.reset(); // after the screens, which may still ask for links as they go
}

QString AppDelegate::shortVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    // The version set on QCoreApplication wins; the compiled-in ShortVersion is used only when
    // none was set.
    return version.isEmpty() ? QString::fromLatin1(AppSettings::ShortVersion) : version;
}

TabBarViewController* AppDelegate::tabBarViewController() const
{
    return m_window ? qobject_cast<TabBarViewController*>(m_window->rootViewController()) : nullptr;
}

bool AppDelegate::didFinishLaunchingWithOptions(const QVariantMap& launchOptions)
{
    // Reset to visible before the store check, whose answer in handleStoreRelease may hide it
    // again.
    m_qrCodeVisible = true;
    showCheckAppVersion();

    m_window = new Window;
    m_window->setWindowTitle(QString::fromLatin1(AppSettings::WindowTitle));
    m_window->makeKeyAndVisible();

    addAppFunctionsWithOptions(launchOptions);

    m_window->setRootViewController(new TabBarViewController(m_options.requestClient));
    // The advertisement is added after the root controller so that it ends up raised over it.
    showAd();
    // Over the advertisement: when the client's folders are refused, nothing is kept.
    StorageNotice::showWhenFoldersRefused(this);

    // The set-top-box listener is open exactly while the application is active.
    ApplicationState& state = ApplicationState::shared();
    state.setMainWindow(m_window);
    connect(&state, &ApplicationState::didBecomeActive, this, &AppDelegate::applicationDidBecomeActive);
    connect(&state, &ApplicationState::willResignActive, this, &AppDelegate::applicationWillResignActive);
    // The signals only report changes, so an application already active at launch would otherwise
    // never open the listener.
    if (state.isActive())
        applicationDidBecomeActive();
    return true;
}

void AppDelegate::showCheckAppVersion()
{
    // With the check turned off, m_qrCodeVisible keeps the true value set at launch.
    if (!m_options.checkStoreVersion)
        return;
    m_versionCheck = std::make_unique<VersionCheck>();
    connect(m_versionCheck.get(), &VersionCheck::finished, this, &AppDelegate::handleStoreRelease);
    m_versionCheck->start();
}

void AppDelegate::handleStoreRelease(const StoreRelease& release)
{
    const UpdatePrompt prompt = updatePromptFor(shortVersion(), release);
    // The visibility is stored even when the prompt asks for no alert.
    m_qrCodeVisible = prompt.qrCodeVisible;
    if (!prompt.showAlert)
        return;
    // Kept for clickedButtonAtIndex, which opens this address when a button other than cancel is
    // chosen on this alert.
    m_versionUrl = prompt.versionUrl;
    // The first button title becomes index 0, the cancel button that clickedButtonAtIndex ignores;
    // the remaining titles follow it.
    auto* alert = new AlertView(prompt.title, prompt.message, this, prompt.buttons.value(0), prompt.buttons.mid(1));
    alert->setTag(UpdateAlertTag);
    alert->setMessageAlignment(Qt::AlignLeft);
    alert->show();
}

void AppDelegate::addAppFunctionsWithOptions(const QVariantMap& launchOptions)
{
    const QString appKey = AppSettings::appKey();
    const QString shareUrl = AppSettings::shareUrl();

    m_clients.analytics->startWithAppkey(appKey, 1, QString());
    m_clients.analytics->setAppVersion(shortVersion());

    m_clients.share->setAppKey(appKey);
    m_clients.share->setWXAppId(AppSettings::weChatAppId(), AppSettings::weChatAppSecret(), shareUrl);
    m_clients.share->setQQWithAppId(AppSettings::qqAppId(), AppSettings::qqAppKey(), shareUrl);
    m_clients.share->setSupportWebView(true);
    m_clients.share->openNewSinaSSOWithRedirectURL(AppSettings::weiboRedirectUrl());
    m_clients.share->openRenrenSSO();

    m_clients.feedback->setLogEnabled(true);
    m_clients.feedback->setAppkey(appKey);
    m_clients.feedback->setAudioEnabled(true);
    // The feedback client may call back after the delegate is gone; the guarded pointer turns that
    // call into a no-op.
    QPointer<AppDelegate> self(this);
    m_clients.feedback->setCheckFinishedHandler([self](const QVariant& userInfo) {
        if (self)
            self->umCheck(userInfo);
    });

    m_clients.push->startWithAppkey(appKey, launchOptions);
    // Two actions in one category: accept brings the application to the foreground, while reject
    // asks for authentication and is marked destructive.
    NotificationAction accept;
    accept.identifier = QStringLiteral("action1_identifier");
    accept.title = QStringLiteral("Accept");
    accept.foreground = true;
    NotificationAction reject;
    reject.identifier = QStringLiteral("action2_identifier");
    reject.title = QStringLiteral("Reject");
    reject.authenticationRequired = true;
    reject.destructive = true;
    const NotificationCategory category{QStringLiteral("category1"), {accept, reject}};
    m_clients.push->registerForRemoteNotifications(
        {QStringLiteral("badge"), QStringLiteral("sound"), QStringLiteral("alert")}, {category});
    m_clients.push->setLogEnabled(false);

    m_clients.sessionAnalytics->startSession(AppSettings::sessionAnalyticsAppId(), QStringLiteral("AppStore"));
}

void AppDelegate::showAd()
{
    // Laid over the root view in the window itself, so that nothing the root
    // shows later (the tab bar appears with the tabs) comes above it.
    auto* ad = new ImageView(m_window);
    ad->setObjectName(QStringLiteral("startupAd"));
    ad->setGeometry(0, 0, LandscapeScreenWidth, LandscapeScreenHeight);
    // Touches pass to the screens below, as they do on a plain image view.
    UI::setUserInteractionEnabled(ad, false);

    // An injected store takes the place of the user's defaults, so a run can supply its own saved
    // advertisement.
    UserDefaults& defaults = m_options.userDefaults ? *m_options.userDefaults : UserDefaults::standardUserDefaults();
    const StartupAdImage source = startupAdImage(defaults.stringForKey(NetRequestComData::AdImageFileKey),
                                                 defaults.dataForKey(NetRequestComData::AdImageDataKey));
    // When the launch image is not chosen and no saved image decodes, the view gets no picture,
    // but it is still raised, shown and faded like any other.
    if (source.source == StartupAdImage::Source::LaunchImage)
        ad->setImage(UIImage::imageNamed(QStringLiteral("Default-Landscape")));
    else if (!source.image.isNull())
        ad->setImage(QPixmap::fromImage(source.image));

    // White on a dark plate of its own, so that it reads on any picture.
    auto* plate = new View(ad);
    plate->setObjectName(QStringLiteral("startupAdVersionPlate"));
    plate->setBackgroundColor(QColor(0, 0, 0, 166));
    plate->setCornerRadius(6);
    auto* version = new Label(QStringLiteral("版本: %1").arg(shortVersion()), ad);
    version->setObjectName(QStringLiteral("startupAdVersion"));
    version->setGeometry(0, ad->height() - 40, ad->width() - 10, 40);
    version->setTextAlignment(Qt::AlignRight);
    version->setFont(Font::system(20));
    version->setTextColor(Qt::white);
    // Worked example: with an advertisement 1000 wide and text 120 wide, the label's right edge
    // sits at 990. The plate then runs from 862 for 136, giving 8 of padding on each side, and
    // from 35 above the bottom to 5 above it.
    const int textWidth = qMin(version->sizeThatFits().width(), version->width());
    plate->setGeometry(version->geometry().right() + 1 - textWidth - 8, version->y() + 5, textWidth + 16, 30);

    // A picture that fills it without transparency hides what lies below: the
    // view says so, and nothing below it is painted while it shows (the
    // player keeps its latest picture for the fade). Fading, it is seen through.
    ad->setAttribute(Qt::WA_OpaquePaintEvent, !ad->image().isNull() && !ad->image().hasAlphaChannel());

    ad->raise();
    ad->show();
    m_adView = ad;
    QPointer<AppDelegate> self(this);
    // The guarded pointer makes the timer's callback a no-op once the delegate is gone; hiddenAd
    // only fades the view and leaves it in place at zero alpha.
    UITimer::singleShot(m_options.adDuration, ad, [self] {
        if (self)
            self->hiddenAd();
    });
}

void AppDelegate::hiddenAd()
{
    // The view pointer is guarded, so a view that has already been deleted is skipped.
    if (m_adView)
        Animation::animateAlpha(m_adView, 0.0, m_options.adFadeDuration);
}

void AppDelegate::applicationDidBecomeActive() { m_options.openListener(); }

void AppDelegate::applicationWillResignActive() { m_options.closeListener(); }

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& token)
{
    m_clients.push->registerDeviceToken(token);
}

void AppDelegate::didReceiveRemoteNotification(const QVariantMap& userInfo)
{
    m_clients.push->didReceiveRemoteNotification(userInfo);
}

bool AppDelegate::handleOpenURL(const QUrl& url) { return m_clients.share->handleOpenURL(url); }

void AppDelegate::clickedButtonAtIndex(AlertView* alertView, int buttonIndex)
{
    // Index 0 is each alert's cancel button, so choosing it never does anything.
    if (buttonIndex == 0)
        return;
    if (alertView->tag() == UpdateAlertTag) {
        // There is no store program here: the store page opens in the browser, and only an https one.
        if (const auto url = storePageUrl(m_versionUrl))
            m_options.openUrl(*url);
        else
            qCWarning(lcApp) << "the store page address is not an https URL; not opened";
    } else if (alertView->tag() == FeedbackAlertTag && buttonIndex == 1) {
        // Only the second button of the feedback alert opens the feedback screen, and only over an
        // existing root controller.
        if (m_window && m_window->rootViewController())
            m_clients.feedback->presentModalFeedbackViewController(m_window->rootViewController(), true);
    }
}

void AppDelegate::umCheck(const QVariant& userInfo)
{
    const auto replies = feedbackRepliesAlert(userInfo);
    // No alert is shown when the helper finds nothing to report.
    if (!replies)
        return;
    auto* alert = new AlertView(replies->title, replies->message, this, replies->buttons.value(0), replies->buttons.mid(1));
    alert->setTag(FeedbackAlertTag);
    alert->show();
}
