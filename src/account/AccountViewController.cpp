/*
 * Runs the account screen: a menu column on the left and, to its right, one page at a time among
 * personal info, the favourites grid with its edit bar, and About. The feedback row opens another
 * screen and then asks the menu to select the personal row. The favourites grid is fed from the
 * collects list in the shared NetRequestComData; requestCollect refreshes that list, and the
 * grid's data-source methods read it through LiveLogic. Deletions pass through a confirmation
 * alert and then a CollectEditing request, and clearing all posts ReloadCollectDataNotification,
 * which this controller observes to refill the grid. viewDidLoad must run before didMenuItem or
 * the grid callbacks, because they use the views it builds.
 */
#include "account/AccountViewController.h"

#include "Common/AppLinks.h"
#include "Common/RemindPage.h"
#include "Common/ShareMethods.h"
#include "account/AboutView.h"
#include "account/PersonalInfoView.h"
#include "model/UserObect.h"
#include "net/CollectListParameters.h"
#include "net/NetRequestClient.h"
#include "net/NetRequestComData.h"
#include "platform/NotificationCenter.h"
#include "screenkit/CollectEditing.h"
#include "screenkit/LiveCell.h"
#include "screenkit/LiveLogic.h"
#include "screenkit/LiveSectionHeader.h"
#include "screenkit/NoCollectView.h"
#include "screenkit/ScreenNavigator.h"
#include "uikit/Control.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/NavigationController.h"
#include "uikit/RefreshControls.h"
#include "uikit/TabBarController.h"
#include "uikit/UIImage.h"
#include "uikit/View.h"
#include "uikit/ViewHelpers.h"

#include <QGraphicsDropShadowEffect>

namespace {

QPixmap placeholderImage()
{
    return UIImage::imageNamed(QStringLiteral("channel_placeholder"));
}

} // namespace

AccountViewController::AccountViewController(NetRequestClient* client, QObject* parent)
    : BaseViewController(client, parent)
{
    // Every post of this notification, including the one made by sendClearAll, refills the grid
    // and re-runs the favourites page when it is selected.
    observeNotification(ReloadCollectDataNotification, &AccountViewController::reloadCollectData);
}

AccountViewController::~AccountViewController() = default;

NetRequestComData& AccountViewController::comData() const
{
    return client().comData();
}

QRect AccountViewController::pageFrame()
{
    // Below the status and navigation bars and above the tab bar.
    return QRect(MenuWidth, 0, LandscapeScreenWidth - MenuWidth,
                 LandscapeScreenHeight - NavigationBar::Height - TabBar::Height);
}

PersonalInfoView* AccountViewController::personalInfoView() const
{
    // In this file the pointer is set only through setPersonalInfoView, so the cast matches what
    // was stored; the QPointer gives null once the view is gone.
    return static_cast<PersonalInfoView*>(m_personalInfoView.data());
}

void AccountViewController::setPersonalInfoView(PersonalInfoView* view)
{
    m_personalInfoView = view;
}

NoCollectView* AccountViewController::noCollectView() const
{
    return static_cast<NoCollectView*>(m_noCollectView.data());
}

void AccountViewController::showToast(const QString& text)
{
    ShareMethods::showToastBy(text, view());
}

// ---- building

void AccountViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // No header buttons; this goes first, so that the form below can put its
    // "退出登录" there for a user who is logged in already.
    setCustomRightButtonBy(QPixmap());
    QWidget* root = view();

    buildMenu();

    auto* personal = new PersonalInfoView(pageFrame(), this, root, m_client);
    personal->setBackgroundColor(Qt::transparent);
    personal->show();
    setPersonalInfoView(personal);

    buildCollectPage();

    AppLinks& links = AppLinks::current();
    m_aboutView = new AboutView(pageFrame(), links.qrCodeVisible(), links.shortVersion(), root);
    m_aboutView->hide();

    // Pages created after the menu sit above it in stacking order; raising the menu keeps its
    // right-hand shadow visible over them.
    m_menuContainer->raise();
}

void AccountViewController::buildMenu()
{
    const int height = LandscapeScreenWidth - 118; // the long side: the column runs past the bottom
    auto* container = new View(view());
    container->setObjectName(QStringLiteral("menuContainer"));
    UI::setTag(container, MenuContainerTag);
    container->setGeometry(0, 0, MenuWidth, height);
    container->setBackgroundColor(QColor(128, 128, 128));
    auto* shadow = new QGraphicsDropShadowEffect(container);
    shadow->setOffset(3, 0);
    shadow->setBlurRadius(6);
    // An alpha of 0.6 as an 8-bit value: 0.6 * 255 rounds to 153.
    shadow->setColor(QColor(192, 192, 192, qRound(0.6 * 255)));
    container->setGraphicsEffect(shadow);
    m_menuContainer = container;

    m_menuView = new OtherMenuView(container);
    m_menuView->setGeometry(0, 0, MenuWidth, height);
    m_menuView->setOtherMenuDelegate(this);
    m_menuView->setMenus({QStringLiteral("个人资料"), QStringLiteral("收        藏"), QStringLiteral("反        馈"),
                          QStringLiteral("关        于")});
}

void AccountViewController::buildCollectPage()
{
    QWidget* root = view();
    const QRect page = pageFrame();

    CollectionViewFlowLayout layout;
    // Cells take the placeholder image's size, so both this layout and insetForSectionAtIndex
    // follow that image.
    layout.itemSize = placeholderImage().size();
    layout.minimumLineSpacing = 30;
    layout.headerReferenceSize = QSize(page.width(), 20);
    auto* grid = new CustomCollectionView(layout, root);
    grid->setObjectName(QStringLiteral("collectCollectionView"));
    grid->setGeometry(page);
    LiveLogic::setUpChannelGrid(grid, this);
    grid->hide();
    m_collectCollectionView = grid;

    QPointer<AccountViewController> self(this);
    // Pull-to-refresh calls requestCollect; the weak pointer keeps a late refresh from calling
    // into a deleted controller.
    RefreshHeader::attach(grid, [self] {
        if (self)
            self->requestCollect();
    });
    QPointer<CustomCollectionView> weakGrid(grid);
    // A tap on the reminder page starts the header's refresh, which leads to requestCollect as
    // well; the grid is held weakly for the same reason.
    RemindPage::setRemindPageClickBlock(grid, [weakGrid] { RefreshHeader::beginRefreshingOf(weakGrid); });

    m_headerCollectView = new View(root);
    m_headerCollectView->setObjectName(QStringLiteral("headerCollectView"));
    m_headerCollectView->setGeometry(grid->x(), 0, grid->width(), HeaderCollectHeight);
    m_headerCollectView->setBackgroundColor(Qt::transparent);
    m_headerCollectView->hide();

    const int bw = grid->width();
    const QSize clearSize = UIImage::imageNamed(QStringLiteral("del_all_btn")).size();
    // Both bar buttons are placed by their distance from the grid's right edge and centred on y 50
    // by half their image height, so a 40-high image puts the top at 30.
    m_clearAllButton = makeBarButton(QStringLiteral("全部清空"), QStringLiteral("del_all_btn"),
                                     QRect(bw - clearSize.width() - 270, 50 - clearSize.height() / 2,
                                           clearSize.width() + 160, clearSize.height()));
    connect(m_clearAllButton, &Control::touchUpInside, this, [this] { clearAllCollects(); });
    const QSize editSize = UIImage::imageNamed(QStringLiteral("edit_btn")).size();
    m_editButton = makeBarButton(QStringLiteral("编辑"), QStringLiteral("edit_btn"),
                                 QRect(bw - editSize.width() - 100, 50 - editSize.height() / 2,
                                       editSize.width() + 100, editSize.height()));
    Button* edit = m_editButton;
    // The button is captured so that editCollects toggles the selected state of this same button.
    connect(edit, &Control::touchUpInside, this, [this, edit] { editCollects(edit); });
}

Button* AccountViewController::makeBarButton(const QString& title, const QString& image, const QRect& frame)
{
    auto* button = new Button(m_headerCollectView);
    button->setGeometry(frame);
    button->setBackgroundColor(Qt::transparent);
    button->setTitle(title);
    button->setTitleColor(Qt::black);
    button->setTitleFont(Font::system(16));
    button->setTitleEdgeInsets(QMargins(20, 4, 20, 0));
    button->setImage(UIImage::imageNamed(image), Control::Normal);
    const QPixmap on = UIImage::imageNamed(image + QStringLiteral("_on"));
    button->setImage(on, Control::Selected);
    button->setImage(on, Control::Highlighted);
    button->setShowsTouchWhenHighlighted(true);
    button->setAdjustsImageWhenHighlighted(false);
    return button;
}

// ---- pages

void AccountViewController::didMenuItem(int row)
{
    // Ending editing drops the keyboard from any field on the personal page before every page is
    // hidden; the switch below then shows the chosen one.
    UI::endEditing(view());
    if (QWidget* personal = m_personalInfoView)
        personal->hide();
    m_aboutView->hide();
    m_collectCollectionView->hide();
    // The index strip goes off with the grid; showCollectPage turns it back on.
    m_collectCollectionView->setShowIndexOrNot(false);
    if (m_noCollectView)
        m_noCollectView->hide();
    m_headerCollectView->hide();

    switch (row) {
    case PersonalRow:
        if (QWidget* personal = m_personalInfoView)
            personal->show();
        break;
    case CollectRow:
        showCollectPage();
        break;
    case FeedbackRow: {
        AppLinks::current().presentFeedback(this);
        QPointer<AccountViewController> self(this);
        // Re-selecting the personal row may re-enter this controller; if that deletes it, the
        // method returns before touching any member.
        m_menuView->selectedRows(PersonalRow);
        if (!self)
            return;
        break;
    }
    case AboutRow:
        m_aboutView->show();
        break;
    default:
        break;
    }
    // This runs after every switch, so the grid's top follows whether the header bar is now
    // visible.
    placeCollectGrid();
}

void AccountViewController::showCollectPage()
{
    QWidget* root = view();
    // The placeholder is created on the first visit, 37 points from the menu and from the right
    // edge, and 60 points short of the bottom.
    if (!m_noCollectView) {
        const int menuWidth = m_menuContainer->width();
        m_noCollectView = new NoCollectView(
            QRect(menuWidth + 37, 0, root->width() - menuWidth - 74, root->height() - 60), root, m_client);
    }
    // When logged out, only the placeholder refreshes and the grid stays hidden.
    if (!comData().isLoggedIn()) {
        noCollectView()->refreshView();
        return;
    }
    CustomCollectionView* grid = m_collectCollectionView;
    grid->show();
    grid->setShowIndexOrNot(true);
    // Three cases: a grid that already has data just gets its bar; a cached list fills the grid;
    // otherwise a refresh starts, and requestCollect's reply shows the bar.
    if (LiveLogic::gridHasData(grid)) {
        m_headerCollectView->show();
    } else if (!comData().collectsArray().isEmpty()) {
        fillCollectData();
        grid->reloadData();
        m_headerCollectView->show();
    } else {
        RefreshHeader::beginRefreshingOf(grid);
    }
}

void AccountViewController::placeCollectGrid()
{
    CustomCollectionView* grid = m_collectCollectionView;
    const QRect page = pageFrame();
    // The grid starts below the header bar while that bar is visible, and at the page top
    // otherwise.
    const int top = m_headerCollectView->isHidden() ? 0 : HeaderCollectHeight;
    grid->setGeometry(page.x(), page.y() + top, page.width(), page.height() - top);
    // The letter strip stands beside the grid where it is now.
    if (!grid->isHidden()) {
        grid->setShowIndexOrNot(false);
        grid->setShowIndexOrNot(true);
    }
}

void AccountViewController::userLogin()
{
    if (PersonalInfoView* view = personalInfoView())
        view->loginSuccess();
    // Also re-runs the favourites page when it is showing, through reloadCollectData.
    reloadCollectData();
}

void AccountViewController::reloadCollectData()
{
    if (m_collectCollectionView) {
        fillCollectData();
        m_collectCollectionView->reloadData();
    }
    // Re-running didMenuItem rebuilds the favourites page, so a reload while that page shows also
    // updates its bar and placeholder.
    if (m_menuView && m_menuView->selectedRow() == CollectRow)
        didMenuItem(CollectRow);
}

// ---- favourites

void AccountViewController::fillCollectData()
{
    // The collects are grouped into sections by first letter, and the grid's sectionsArr holds the
    // titles the index strip shows.
    LiveLogic::fillGrid(m_collectCollectionView, LiveLogic::groupByFirstLetter(comData().collectsArray()));
}

void AccountViewController::requestCollect()
{
    // The user id is taken at send time, so the reply can be checked against the user who is
    // logged in when it arrives.
    const QString userId = comData().loggedInUserId();
    client().requestAPIType(
        RequestAPITypeCollectList, collectListParameters(), this,
        [this, userId](const HttpOperationPtr&, const QVariant&) {
            CustomCollectionView* grid = m_collectCollectionView;
            if (!comData().collectsArrivedFor(userId)) {
                // Whoever asked has gone: their list is not kept, and a new user's is asked for.
                RefreshHeader::endRefreshingOf(grid);
                if (comData().isLoggedIn())
                    RefreshHeader::beginRefreshingOf(grid);
                return;
            }
            RefreshHeader::endRefreshingOf(grid);
            RemindPage::hiddenAllRemindPage(grid);
            fillCollectData();
            grid->reloadData();
            // The visible page is adjusted only while the favourites row is selected; otherwise
            // the filled grid waits for the next visit.
            if (m_menuView->selectedRow() == CollectRow) {
                if (NoCollectView* placeholder = noCollectView())
                    placeholder->refreshView();
                // The bar is hidden for an empty list, and placeCollectGrid then moves the grid up
                // into its space.
                m_headerCollectView->setHidden(comData().collectsArray().isEmpty());
                placeCollectGrid();
            }
        },
        [this](const HttpOperationPtr&, const NetError&) {
            RefreshHeader::endRefreshingOf(m_collectCollectionView);
            // With a list already cached, the grid keeps showing it and only a toast reports the
            // failure; with nothing cached, the failure page takes the placeholder's place.
            if (!comData().collectsArray().isEmpty()) {
                showToast(CollectFailedToast);
                return;
            }
            if (m_noCollectView)
                m_noCollectView->hide();
            RemindPage::requestFailed(m_collectCollectionView);
        });
}

void AccountViewController::editCollects(Button* button)
{
    // Reloading redraws each cell through cellForItemAtIndexPath, which passes the new edit flag
    // to CollectEditing's cell setup.
    m_isEditCollect = !m_isEditCollect;
    if (button)
        button->setSelected(!button->isSelected());
    m_collectCollectionView->reloadData();
}

void AccountViewController::deleteCollect(const ItemObjectPtr& item)
{
    // The item is kept until the alert is answered; sendDeleteCollect reads it from here.
    m_delCollectObj = item;
    auto* alert = new AlertView(CollectEditing::DeleteOneTitle, CollectEditing::DeleteOneMessage, this, QString(),
                                {QStringLiteral("取消"), QStringLiteral("确定")});
    alert->setTag(DeleteOneAlertTag);
    alert->show();
}

void AccountViewController::clearAllCollects()
{
    auto* alert = new AlertView(CollectEditing::ClearAllTitle, CollectEditing::ClearAllMessage, this, QString(),
                                {QStringLiteral("取消"), QStringLiteral("确定")});
    alert->setTag(ClearAllAlertTag);
    alert->show();
}

void AccountViewController::clickedButtonAtIndex(AlertView* alertView, int buttonIndex)
{
    if (alertView->tag() == DeleteOneAlertTag) {
        // Index 1 is "确定" in the button list given to AlertView; any other index on the delete
        // alert cancels and forgets the item.
        if (buttonIndex == 1)
            sendDeleteCollect();
        else
            m_delCollectObj = nullptr;
    } else if (alertView->tag() == ClearAllAlertTag && buttonIndex == 1) {
        sendClearAll();
    }
}

void AccountViewController::sendDeleteCollect()
{
    // The item is copied before the request, so a later deleteCollect that overwrites
    // m_delCollectObj does not change the id being removed.
    const ItemObjectPtr item = m_delCollectObj;
    const QString id = item ? item->id : QString();
    QPointer<AccountViewController> self(this);
    CollectEditing::deleteCollects(client(), id, this, [this, self, id](bool accepted) {
        if (!accepted) {
            showToast(CollectEditing::DeleteOneFailed);
            m_delCollectObj = nullptr;
            return;
        }
        showToast(CollectEditing::DeleteOneDone);
        CollectEditing::forgetDeletedCollect(comData(), id);
        if (self) // the notification may have closed this screen
            self->m_delCollectObj = nullptr;
    });
}

void AccountViewController::sendClearAll()
{
    const QString ids = CollectEditing::joinedCollectIds(comData().collectsArray());
    // When the joined id text is empty there is nothing to delete, and no request is sent.
    if (ids.isEmpty())
        return;
    CollectEditing::deleteCollects(client(), ids, this, [this](bool accepted) {
        if (!accepted) {
            showToast(CollectEditing::ClearAllFailed);
            return;
        }
        showToast(CollectEditing::ClearAllDone);
        comData().setCollectsArray(nullptr);
        // The constructor observes this notification, so reloadCollectData refills the grid from
        // the now-cleared list and redraws the page.
        NotificationCenter::defaultCenter().postNotificationName(ReloadCollectDataNotification);
    });
}

// ---- the grid

int AccountViewController::numberOfSectionsInCollectionView(CollectionView* view)
{
    auto* grid = qobject_cast<CustomCollectionView*>(view);
    // A view that is not a CustomCollectionView has no sections.
    return grid ? int(grid->sectionsArr.size()) : 0;
}

int AccountViewController::numberOfItemsInSection(CollectionView* view, int section)
{
    return LiveLogic::channelCount(qobject_cast<CustomCollectionView*>(view), section);
}

CollectionReusableView* AccountViewController::viewForSupplementaryElementOfKind(CollectionView* view,
                                                                                 const QString& kind,
                                                                                 const IndexPath& indexPath)
{
    return LiveSectionHeader::dequeue(view, kind, indexPath);
}

CollectionViewCell* AccountViewController::cellForItemAtIndexPath(CollectionView* view, const IndexPath& indexPath)
{
    auto* cell = qobject_cast<LiveCell*>(view->dequeueReusableCell(LiveCell::ReuseIdentifier, indexPath));
    const ItemObjectPtr item =
        LiveLogic::channelAt(qobject_cast<CustomCollectionView*>(view), indexPath.section, indexPath.item);
    // When no cell is dequeued, the null is returned before any item is applied.
    if (!cell)
        return cell;
    cell->setImageURLBy(item ? item->video_img_h : QString());
    // A delete tap on a cell comes back through deleteCollect, which opens the confirmation alert.
    CollectEditing::setUpCollectCell(cell, item, m_isEditCollect, this,
                                     [this](const ItemObjectPtr& tapped) { deleteCollect(tapped); });
    return cell;
}

std::optional<QMargins> AccountViewController::insetForSectionAtIndex(CollectionView* view, int)
{
    // Four columns.
    const double itemWidth = placeholderImage().width();
    // Four columns of placeholder width share what is left as five gaps. A 900-wide grid with
    // 200-wide images leaves (900 - 800) / 5 = 20, giving insets of 15 on the left and 35 on the
    // right before UI::roundEdge.
    const double gap = ((view ? view->width() : pageFrame().width()) - 4 * itemWidth) / 5;
    return QMargins(UI::roundEdge(gap - 5), 28, UI::roundEdge(gap + 15), 28);
}

QStringList AccountViewController::sectionIndexTitlesForCustomCollectionView(CustomCollectionView* view)
{
    return view ? view->sectionsArr : QStringList();
}

void AccountViewController::didSelectItemAtIndexPath(CollectionView* view, const IndexPath& indexPath)
{
    // In edit mode a tap does not open the channel; deletions go through the cell's own control.
    if (m_isEditCollect)
        return;
    // A second tap on the item whose screen was just pushed is ignored until viewWillAppear clears
    // the record, so one item is not pushed twice.
    if (m_nowSelectedItemIndex && *m_nowSelectedItemIndex == indexPath)
        return;
    const ItemObjectPtr item =
        LiveLogic::channelAt(qobject_cast<CustomCollectionView*>(view), indexPath.section, indexPath.item);
    NavigationController* nav = navigationController();
    if (!item || !nav)
        return;
    ScreenNavigator::LiveScreenRequest request;
    request.title = item->name();
    request.channel = item;
    ScreenNavigator::pushLiveScreen(nav, m_client, request);
    m_nowSelectedItemIndex = indexPath;
}

void AccountViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Coming back to this screen lets the same item be opened again.
    m_nowSelectedItemIndex.reset();
}
