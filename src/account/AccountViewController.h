// The account tab "账户": a 260-point menu column on the left (个人资料, 收藏,
// 反馈, 关于) and, on the right, the page of the chosen row: the account form
// (login, registration, password reset, or the profile of a logged-in user),
// the favourites grid with its bar of "全部清空" and "编辑" (or the placeholder
// over it), the feedback screen (presented over the tab; the menu goes back to
// the first row) and the About page.
//
// The tab keeps its favourites grid current on "ReloadCollectDataNotification"
// and when a login made in the login sheet reaches it through userLogin().
#pragma once

#include "Common/BaseViewController.h"
#include "Common/CustomCollectionView.h"
#include "account/AboutView.h"
#include "account/OtherMenuView.h"
#include "model/ItemObject.h"
#include "uikit/AlertView.h"
#include "uikit/CollectionView.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class Button;
class NetRequestClient;
class NetRequestComData;
class NoCollectView;
class PersonalInfoView;
class View;

class AccountViewController : public BaseViewController,
                              public otherMenuProlocol,
                              public CollectionViewDataSource,
                              public CollectionViewDelegate,
                              public CustomCollectionViewIndexDelegate,
                              public AlertViewDelegate {
    Q_OBJECT
public:
    enum MenuRow { PersonalRow = 0, CollectRow = 1, FeedbackRow = 2, AboutRow = 3 };
    static constexpr int MenuWidth = 260;
    static constexpr int MenuContainerTag = 10001;
    static constexpr int HeaderCollectHeight = 100;
    static constexpr int DeleteOneAlertTag = 111111;
    static constexpr int ClearAllAlertTag = 222222;
    static inline const QString CollectFailedToast = QStringLiteral("网络请求失败，请检查您的网络");

    // client: the CMS client to use (the shared one when null).
    explicit AccountViewController(NetRequestClient* client = nullptr, QObject* parent = nullptr);
    ~AccountViewController() override;

    // A login made in the login sheet: the personal page shows the profile and
    // the favourites are brought up to date.
    void userLogin();
    // On "ReloadCollectDataNotification": regroups the grid and, while the
    // favourites row is chosen, shows that page again.
    void reloadCollectData();
    // Shows the page of a menu row.
    void didMenuItem(int row) override;

    // Favourites.
    void fillCollectData();
    // The grid's pull-to-refresh action: asks for the list.
    void requestCollect();
    void editCollects(Button* button);
    void clearAllCollects();
    // A tile's delete badge: asks to confirm.
    void deleteCollect(const ItemObjectPtr& item);

    // The personal-information page (the account form in full mode, made with this screen).
    PersonalInfoView* personalInfoView() const;
    void setPersonalInfoView(PersonalInfoView* view);

    OtherMenuView* menuView() const { return m_menuView; }
    QWidget* menuContainer() const { return m_menuContainer; }
    CustomCollectionView* collectCollectionView() const { return m_collectCollectionView; }
    View* headerCollectView() const { return m_headerCollectView; }
    Button* clearAllButton() const { return m_clearAllButton; }
    Button* editButton() const { return m_editButton; }
    AboutView* aboutView() const { return m_aboutView; }
    NoCollectView* noCollectView() const;
    bool isEditCollect() const { return m_isEditCollect; }
    ItemObjectPtr delCollectObj() const { return m_delCollectObj; }
    std::optional<IndexPath> nowSelectedItemIndex() const { return m_nowSelectedItemIndex; }
    // The frame of the pages on the right.
    static QRect pageFrame();

    // CollectionViewDataSource
    int numberOfSectionsInCollectionView(CollectionView* view) override;
    int numberOfItemsInSection(CollectionView* view, int section) override;
    CollectionViewCell* cellForItemAtIndexPath(CollectionView* view, const IndexPath& indexPath) override;
    CollectionReusableView* viewForSupplementaryElementOfKind(CollectionView* view, const QString& kind,
                                                              const IndexPath& indexPath) override;
    // CollectionViewDelegate
    std::optional<QMargins> insetForSectionAtIndex(CollectionView* view, int section) override;
    void didSelectItemAtIndexPath(CollectionView* view, const IndexPath& indexPath) override;
    // CustomCollectionViewIndexDelegate
    QStringList sectionIndexTitlesForCustomCollectionView(CustomCollectionView* view) override;
    // AlertViewDelegate
    void clickedButtonAtIndex(AlertView* alertView, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    NetRequestComData& comData() const;
    void buildMenu();
    void buildCollectPage();
    Button* makeBarButton(const QString& title, const QString& image, const QRect& frame);
    void showCollectPage();
    // The grid under the bar while the bar shows, else over the whole page.
    void placeCollectGrid();
    void sendDeleteCollect();
    void sendClearAll();
    void showToast(const QString& text);

    QPointer<QWidget> m_menuContainer;
    QPointer<OtherMenuView> m_menuView;
    QPointer<QWidget> m_personalInfoView;
    QPointer<CustomCollectionView> m_collectCollectionView;
    QPointer<View> m_headerCollectView;
    QPointer<Button> m_clearAllButton;
    QPointer<Button> m_editButton;
    QPointer<AboutView> m_aboutView;
    QPointer<QWidget> m_noCollectView; // a NoCollectView
    std::optional<IndexPath> m_nowSelectedItemIndex;
    bool m_isEditCollect = false;
    ItemObjectPtr m_delCollectObj;
};
