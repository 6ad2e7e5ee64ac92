/*
 * Builds the root tab bar from the home-page reply. viewDidLoad hides the bar and calls addVCs,
 * which shows the loading overlay and requests the home page. A nil reply or a network error shows
 * the retry page instead, and tapping it calls addVCs again. On success buildTabs styles the bar,
 * makes a navigation-wrapped tab for home, one for each menu item that AppLinks turns into a
 * screen, and one for the account, then selects index 1. On a later event-loop turn it asks for
 * the logged-in user's favourites. A null m_client is resolved by client() for requests, while the
 * tab screens receive m_client as given.
 */
#include "app/TabBarViewController.h"

#include "Common/GivenClient.h"
#include "account/AccountViewController.h"
#include "Common/AppConfig.h"
#include "Common/AppLinks.h"
#include "Common/RemindPage.h"
#include "Common/ShareMethods.h"
#include "home/HomeViewController.h"
#include "model/FancyItemObject.h"
#include "net/CollectListParameters.h"
#include "net/NetRequestClient.h"
#include "net/NetRequestComData.h"
#include "platform/LogCategories.h"
#include "platform/NotificationCenter.h"
#include "platform/Safe.h"
#include "uikit/ImageView.h"
#include "uikit/NavigationController.h"
#include "uikit/UIImage.h"

TabBarViewController::TabBarViewController(NetRequestClient* client, QObject* parent)
    : TabBarController(parent), m_client(client)
{
}

TabBarViewController::~TabBarViewController() = default;

NetRequestClient& TabBarViewController::client() const
{
    // Per the header, a null m_client stands for the shared client, so requests in this class
    // never need a non-null pointer.
    return givenOrSharedClient(m_client);
}

void TabBarViewController::viewDidLoad()
{
    TabBarController::viewDidLoad();
    // The bar stays hidden until a home-page reply arrives, so no empty bar shows under the
    // loading overlay or the retry page; buildTabs shows it.
    tabBar()->setHidden(true);
    addVCs();
    // A QPointer guards the retry callback: it may fire after this controller is destroyed, and
    // then it does nothing.
    QPointer<TabBarViewController> self(this);
    RemindPage::setRemindPageClickBlock(view(), [self] {
        if (self)
            self->addVCs();
    });
}

void TabBarViewController::addVCs()
{
    // The overlay is hidden in both callbacks below, so each request pairs one show with one hide.
    AppConfig::shareConfig().showLoadingViewIntoSuperView(view());
    client().requestAPIType(
        RequestAPITypeHomePage, QVariantMap(), this,
        [this](const HttpOperationPtr&, const QVariant& result) {
            AppConfig::shareConfig().hiddenLoadingViewBySuperView(view());
            // A reply that holds nothing is treated like a network failure: the retry page shows
            // and no tabs are built.
            if (Safe::isNil(result)) {
                RemindPage::requestFailed(view());
                return;
            }
            buildTabs(result);
        },
        [this](const HttpOperationPtr&, const NetError& error) {
            qCInfo(lcTabBar).noquote() << "home page request failed:" << error.description;
            AppConfig::shareConfig().hiddenLoadingViewBySuperView(view());
            RemindPage::requestFailed(view());
        });
}

QPixmap TabBarViewController::getTabbarBackgroundImage(int width)
{
    const QPixmap image = UIImage::imageNamed(QStringLiteral("tab_bg"));
    // A missing image or a width of zero or less returns the image as it is (possibly null), so
    // nothing is scaled to a zero width.
    if (image.isNull() || width <= 0)
        return image;
    // Only the width changes; for example, a 1024-wide view and a 49-high tab_bg give 1024 x 49.
    return ShareMethods::scaleImage(image, width, image.height());
}

QPixmap TabBarViewController::tabbarIconSizeChangedBy(const QPixmap& image)
{
    if (image.isNull())
        return image;
    // Scales to TabIconSize on both sides, so every tab icon comes out 28 x 28.
    return ShareMethods::scaleImage(image, TabIconSize, TabIconSize);
}

namespace {

// Wraps a screen in a navigation controller with the shared header image. The title goes to both
// the screen and its tab item. A null icon leaves the item's image unset, so a later load can fill
// it.
NavigationController* inNavigation(ViewController* screen, const QString& title, const QPixmap& icon)
{
    screen->setTitle(title);
    auto* nav = new NavigationController(screen);
    nav->navigationBar()->setBackgroundImage(UIImage::imageNamed(QStringLiteral("header_ios7")));
    nav->tabBarItem()->setTitle(title);
    if (!icon.isNull())
        nav->tabBarItem()->setImage(icon);
    return nav;
}

} // namespace

void TabBarViewController::buildTabs(const QVariant& result)
{
    tabBar()->setHidden(false);
    // Scaled to the view's width at the moment the tabs are built.
    tabBar()->setBackgroundImage(getTabbarBackgroundImage(view()->width()));
    tabBar()->setShadowImage(QPixmap());
    const QPixmap indicator = UIImage::imageNamed(QStringLiteral("tabbar_item_bg_selected"));
    if (!indicator.isNull())
        tabBar()->setSelectionIndicatorImage(ShareMethods::scaleImage(
            indicator, SelectionIndicatorWidth, TabBar::Height + SelectionIndicatorExtraHeight));

    QList<ViewController*> tabs;

    // Screens receive m_client as given, which may be null.
    auto* home = new HomeViewController(m_client);
    home->setRecommendsDataArray(
        recordsOf<FancyItemObject>(Safe::objectForKeyInSafe(result, QStringLiteral("pad_index_recom"))));
    tabs.append(inNavigation(home, QStringLiteral("精选"),
                             tabbarIconSizeChangedBy(UIImage::imageNamed(QStringLiteral("home_icon")))));

    // Menu tabs keep the reply's order and sit between home and account.
    const auto menu = recordsOf<FancyItemObject>(Safe::objectForKeyInSafe(result, QStringLiteral("pad_index_menu")));
    for (const FancyItemObjectPtr& item : menu) {
        ViewController* screen = AppLinks::current().makeMenuScreen(item, m_client);
        // An item whose action yields no screen gets no tab, so the tab count is 2 plus the number
        // of items that make a screen.
        if (!screen)
            continue;
        NavigationController* nav = inNavigation(screen, item->name, QPixmap());
        tabs.append(nav);
        // The icon arrives later; the tab shows without one until then, or for good on failure.
        const PictureFit iconFit{QSize(TabIconSize, TabIconSize), Qt::IgnoreAspectRatio};
        // The loader already fits the icon to 28 x 28; the callback scales it again through
        // tabbarIconSizeChangedBy.
        ImageLoader::shared().load(item->default_img, iconFit, nav, [nav](const QPixmap& image) {
            if (!image.isNull())
                nav->tabBarItem()->setImage(tabbarIconSizeChangedBy(image));
        });
    }

    auto* account = new AccountViewController(m_client);
    // Because this is a QPointer, accountVC() reads null once the account screen is destroyed.
    m_accountVC = account;
    tabs.append(inNavigation(account, QStringLiteral("账户"),
                             tabbarIconSizeChangedBy(UIImage::imageNamed(QStringLiteral("account_icon")))));

    // The live tab shows first; the others load their views when chosen.
    setViewControllers(tabs, 1);
    // This is set only after setViewControllers, so when hasTabs() is true the tab list is in
    // place. Calling addVCs again builds a fresh set of tabs.
    m_hasTabs = true;

    QStringList titles;
    // Logs the titles in tab order: home, then the menu names, then account.
    for (ViewController* tab : tabs)
        titles.append(tab->tabBarItem()->title());
    qCInfo(lcTabBar).noquote() << "tabs:" << titles.join(QStringLiteral(", "));
    emit tabsReady();

    // Queued, so the favourites request starts only after tabsReady's direct receivers have run
    // and buildTabs has returned.
    QMetaObject::invokeMethod(this, [this] { requestCollectData(); }, Qt::QueuedConnection);
}

void TabBarViewController::requestCollectData()
{
    // When nobody is logged in, no request is sent and no notification is posted.
    const QString userId = client().comData().loggedInUserId();
    if (userId.isEmpty())
        return;
    client().requestAPIType(
        RequestAPITypeCollectList, collectListParameters(), this,
        [this, userId](const HttpOperationPtr&, const QVariant&) {
            // userId is captured when the request is sent. If the session's user has changed
            // since, nothing is posted and the request goes out again for the current user. That
            // new request returns at once when nobody is logged in.
            if (!client().comData().collectsArrivedFor(userId)) {
                // Logged out or another user meanwhile: that user's own list, if any.
                requestCollectData();
                return;
            }
            NotificationCenter::defaultCenter().postNotificationName(ReloadCollectDataNotification);
        },
        [](const HttpOperationPtr&, const NetError&) {});
}
