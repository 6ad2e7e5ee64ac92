// The window's root: the tab bar built from the CMS home page. While the home
// page loads it shows the loading overlay, on failure the retry page (a tap
// starts again); from the reply it builds the home tab "精选", one tab per
// menu item whose action names a screen of this program (made by the
// program's links, AppLinks::makeMenuScreen), and the account tab
// "账户", selects the second tab and then fetches a logged-in user's favourites.
#pragma once

#include "account/AccountViewController.h"
#include "uikit/TabBarController.h"

#include <QPixmap>
#include <QPointer>
#include <QVariant>

class NetRequestClient;

class TabBarViewController : public TabBarController {
    Q_OBJECT
public:
    // client: the CMS client to use (the shared one when null).
    explicit TabBarViewController(NetRequestClient* client = nullptr, QObject* parent = nullptr);
    ~TabBarViewController() override;

    // The account tab's screen, once the tabs stand.
    AccountViewController* accountVC() const { return m_accountVC; }

    // Shows the loading overlay and requests the home page.
    void addVCs();
    // Fetches the favourites of a logged-in user; posts ReloadCollectDataNotification on success.
    Q_INVOKABLE void requestCollectData();

    bool hasTabs() const { return m_hasTabs; }

    // The image "tab_bg" stretched to width at its own height.
    static QPixmap getTabbarBackgroundImage(int width);
    // A tab icon at 28 x 28.
    static QPixmap tabbarIconSizeChangedBy(const QPixmap& image);

    static constexpr int TabIconSize = 28;
    static constexpr int SelectionIndicatorWidth = 100;
    static constexpr int SelectionIndicatorExtraHeight = 23;

signals:
    // The tabs were built from a home-page reply.
    void tabsReady();

protected:
    void viewDidLoad() override;

private:
    void buildTabs(const QVariant& result);
    NetRequestClient& client() const;

    NetRequestClient* m_client = nullptr;
    QPointer<AccountViewController> m_accountVC;
    bool m_hasTabs = false;
};
