/*
 * Drives a live TV and radio screen. It loads the TV categories from the server, appends a local
 * radio category and a favourites category, and builds a category bar over a paged scroll view
 * that holds one channel grid per category. Grids are built lazily and load through pull to
 * refresh. Choosing a channel hands it to the LivePlayFlow in m_flow, which asks for video info,
 * play strings and the programme guide. The player area and guide panels are built once, when the
 * first channel is chosen. Screen appearance, the login state and favourites notifications resume,
 * pause or refresh playback and the favourites page.
 */
#include "live/LiveViewController.h"

#include "Common/AppConfig.h"
#include "Common/RemindPage.h"
#include "Common/ShareMethods.h"
#include "live/LiveCategoryBar.h"
#include "live/OverlayDeviceList.h"
#include "model/UserObect.h"
#include "net/CollectListParameters.h"
#include "net/NetRequestClient.h"
#include "net/NetRequestComData.h"
#include "platform/IdleTimer.h"
#include "platform/NotificationCenter.h"
#include "player/BasePlayer.h"
#include "player/PlayerFullScreen.h"
#include "player/PlayerManager.h"
#include "screenkit/CollectEditing.h"
#include "screenkit/LiveCell.h"
#include "screenkit/LiveSectionHeader.h"
#include "platform/Clock.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/NavigationController.h"
#include "uikit/ProgressHUD.h"
#include "uikit/RefreshControls.h"
#include "uikit/UIImage.h"
#include "uikit/Window.h"
#include "uikit/ViewHelpers.h"

#include <QPointer>
#include <QTimer>

using namespace LiveLogic;

namespace {
// Frame of the player area inside the screen's view. The player view, its control overlay and the
// radio picture all share it, and leaving full screen puts the overlay back into it.
const QRect PlayerFrame(25, 10, 635, 385);

// Its size sets each grid cell's size and its width feeds the section inset, so both follow this
// one image.
QPixmap placeholderImage()
{
    return UIImage::imageNamed(QStringLiteral("channel_placeholder"));
}

// A custom button under the player: an image, a black title of 14 points beside it.
Button* playerAreaButton(const QString& image, const QString& title)
{
    auto* b = new Button;
    b->setImage(UIImage::imageNamed(image));
    b->setTitle(title);
    b->setTitleColor(Qt::black);
    b->setTitleFont(Font::system(14));
    b->setTitleEdgeInsets(QMargins(10, 4, 0, 0));
    b->setShowsTouchWhenHighlighted(true);
    b->setAdjustsImageWhenHighlighted(false);
    return b;
}
} // namespace

// The flow gets this controller as its Screen and is owned through m_flow, so it lives exactly as
// long as the controller. The notification makes favourites changes elsewhere refresh this
// screen's favourites page.
LiveViewController::LiveViewController(NetRequestClient* client, QObject* parent)
    : BaseViewController(client, parent)
    , m_flow(std::make_unique<LivePlayFlow>(static_cast<LivePlayFlow::Screen&>(*this)))
{
    observeNotification(ReloadCollectDataNotification, &LiveViewController::reloadCollectData);
}

// Closes the player. When a radio channel is chosen and isInMyView holds, it lets the idle timer
// run again, because radio playback disabled it.
LiveViewController::~LiveViewController()
{
    if (m_player)
        m_player->close();
    if (LiveLogic::isRadio(m_flow->nowSelectedChannelObj()) && isInMyView())
        idleTimer().setIdleTimerDisabled(false);
}

NetRequestClient& LiveViewController::client() const
{
    return BaseViewController::client();
}

NetRequestComData& LiveViewController::comData() const
{
    return client().comData();
}

// Uses the injected idle timer when one is set, otherwise the shared one.
IdleTimer& LiveViewController::idleTimer() const
{
    return m_idleTimer ? *m_idleTimer : IdleTimer::shared();
}

bool LiveViewController::isLoggedIn() const
{
    return comData().isLoggedIn();
}

void LiveViewController::showToast(const QString& text)
{
    ShareMethods::showToastBy(text, view());
}

Button* LiveViewController::selectedLiveCategoryBtn() const
{
    return m_live_titleScroll ? m_live_titleScroll->chosenButton() : nullptr;
}

// Returns null for a page whose grid has not been built yet, since grids are made only when their
// category is shown or neighbours the shown one.
CustomCollectionView* LiveViewController::gridAt(int index) const
{
    return m_grids.value(index, nullptr);
}

// Builds the grid the first time it is requested and caches it through the reference into m_grids.
// It returns null for a missing content scroll and for an out-of-range index, such as -1 or count
// when the first or last page asks for its neighbours.
CustomCollectionView* LiveViewController::ensureGrid(int index)
{
    const int count = int(m_liveCategorysArray.size());
    if (index < 0 || index >= count || !m_live_contentScroll)
        return nullptr;
    CustomCollectionView*& grid = m_grids[index];
    if (!grid)
        grid = makeGrid(index, count);
    return grid;
}

CustomCollectionView* LiveViewController::collectGrid() const
{
    // buildCategories always appends the favourites category last, so its grid sits at count - 1.
    // Before categories load this is index -1, which finds no grid and yields null.
    return gridAt(int(m_liveCategorysArray.size()) - 1);
}

bool LiveViewController::isCollectGrid(const QObject* view) const
{
    // The last category's grid (tag 999 + the number of categories).
    const auto* widget = qobject_cast<const QWidget*>(view);
    // Matching by tag rather than by pointer lets this work on the plain CollectionView the data
    // source callbacks receive. With 5 categories, the favourites tag is CategoryTagBase + 4.
    return widget && !m_liveCategorysArray.isEmpty()
        && UI::tag(widget) == CategoryTagBase + int(m_liveCategorysArray.size()) - 1;
}

// ---- construction and start ----

void LiveViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();

    // The favourites button's star switches to the selected image when updateNowCollectStatus
    // marks the chosen channel as a favourite.
    m_collectBtn = playerAreaButton(QStringLiteral("collect_btn"), QStringLiteral("收  藏"));
    m_collectBtn->setObjectName(QStringLiteral("collectBtn"));
    const QPixmap selectedStar = UIImage::imageNamed(QStringLiteral("collect_btn_selected"));
    m_collectBtn->setImage(selectedStar, Control::Selected);
    m_collectBtn->setImage(selectedStar, Control::Highlighted);
    // The combined state is set too, so a pressed button that is already selected still shows the
    // selected star.
    m_collectBtn->setImage(selectedStar, Control::Selected | Control::Highlighted);
    const QSize star = UIImage::imageNamed(QStringLiteral("collect_btn")).size();
    UI::addSubview(view(), m_collectBtn);
    // The width is the star image plus 60 for the title. The share button is placed from this
    // frame, so this one must be laid out first.
    m_collectBtn->setGeometry(475, 400, star.width() + 60, star.height());
    // Both buttons stay hidden until createLookBackViews shows them together with the guide
    // panels.
    m_collectBtn->hide();

    m_shareButton = playerAreaButton(QStringLiteral("share_btn"), QStringLiteral("分  享"));
    m_shareButton->setObjectName(QStringLiteral("shareButton"));
    m_shareButton->setImage(UIImage::imageNamed(QStringLiteral("share_btn_on")), Control::Highlighted);
    const QSize share = UIImage::imageNamed(QStringLiteral("share_btn")).size();
    UI::addSubview(view(), m_shareButton);
    // Places the share button 5 pixels after the favourites button's right edge and 4 pixels
    // lower.
    m_shareButton->setGeometry(m_collectBtn->geometry().right() + 1 + 5, m_collectBtn->y() + 4, share.width() + 60,
                               share.height());
    m_shareButton->hide();

    connect(m_collectBtn, &Control::touchUpInside, this, [this] { addOrRemoveCollect(); });
    // Both buttons act on touch-up inside their bounds: one toggles the favourite, the other
    // shares.
    connect(m_shareButton, &Control::touchUpInside, this, [this] { shareToSNS(); });

    m_allChannelObjsArray.clear();
    // "std" is the starting media type; definitionClickedAt later replaces it with the chosen key.
    m_flow->setMediaType(QStringLiteral("std"));
    QPointer<LiveViewController> self(this);
    // The retry page over the whole screen reruns the start sequence. The weak pointer keeps a
    // late tap from reaching a destroyed controller.
    RemindPage::setRemindPageClickBlock(view(), [self] {
        if (self)
            self->startAction();
    });
    startAction();
    // This screen plays as soon as its first channels come. The first
    // channel's quality depends on the network status, whose backend loads
    // first: while libmpv loads, loading anything else waits for it.
    AppConfig::shareConfig().nowNetworkStatus();
    PlayerManager::manager().preparePlayers();
}

void LiveViewController::startAction()
{
    // The default height; a screen opened from another one replaces it just below with the other
    // layout's height.
    m_selfViewHeight = LiveLogic::selfViewHeight(false, LandscapeScreenHeight);
    if (m_isFromOtherVC) {
        m_selfViewHeight = LiveLogic::selfViewHeight(true, LandscapeScreenHeight);
        // Opened from another screen, the page gets a back button, and a search origin adds the
        // multi-screen button on the right.
        needBackBtn();
        if (m_isFromSearch)
            setCustomRightButtonBy(UIImage::imageNamed(QStringLiteral("multi_screen_btn")));
        // A retry after the passed channel started only asks for the categories again.
        const bool started = !m_passChannelObj && m_flow->nowSelectedChannelObj() && hasPlayerArea();
        if (!started) {
            // With no passed channel, or one without a video id, there is nothing to play: a toast
            // shows and no categories are requested.
            if (!m_passChannelObj || m_passChannelObj->video_id.isEmpty()) {
                showToast(ChannelMissingToast);
                return;
            }
            // Only chooses the passed channel and programme in the flow. Its player area is built
            // when the categories arrive.
            m_flow->choosePassedProgramme(m_passChannelObj, m_passProgromObj);
            // A passed radio programme keeps the screen awake while it plays.
            if (m_passProgromObj && LiveLogic::isRadio(m_passChannelObj))
                idleTimer().setIdleTimerDisabled(true);
        }
    }
    requestLiveCategorys();
}

void LiveViewController::requestLiveCategorys()
{
    // The loading view stays until either callback hides it. The request handle is kept so
    // clickLeftButton can cancel it.
    AppConfig::shareConfig().showLoadingViewIntoSuperView(view());
    const QVariantMap parameters{
        {QStringLiteral("qvs_func"), QStringLiteral("get_media_assets_info")},
        {QStringLiteral("qvs_media_assets_id"), TvAssetsId},
    };
    m_getLiveCategorysRequest = client().requestAPIType(
        RequestAPITypeMediaAssetsInfo, parameters, this,
        [this](const HttpOperationPtr&, const QVariant& result) {
            AppConfig::shareConfig().hiddenLoadingViewBySuperView(view());
            const LiveCategoryList categories = recordsOf<LiveCategoryObject>(result);
            // Builds the pages only once. A retry after the grids exist keeps the grids and only
            // redoes the rest.
            if (!categories.isEmpty() && m_grids.isEmpty())
                buildCategories(categories);
            // Sets up playback for the passed channel now that the categories are known. Clearing
            // the passed objects makes a later retry take the already-started path in startAction.
            if (m_isFromOtherVC && m_passChannelObj) {
                addPlayerReloatedViews();
                requestVideoInfo();
                resetLookBackView();
                m_passChannelObj = nullptr;
                m_passProgromObj = nullptr;
            }
            // A successful reply with no categories still shows the failure page.
            if (!categories.isEmpty())
                RemindPage::hiddenAllRemindPage(view());
            else
                RemindPage::requestFailed(view());
        },
        [this](const HttpOperationPtr&, const NetError&) {
            AppConfig::shareConfig().hiddenLoadingViewBySuperView(view());
            RemindPage::requestFailed(view());
        });
}

// Two local categories follow the server's: radio with a fixed id, and favourites with no id. With
// 3 server categories there are 5 pages, and favourites is index 4.
void LiveViewController::buildCategories(const LiveCategoryList& categories)
{
    m_liveCategorysArray = categories;
    auto radio = std::make_shared<LiveCategoryObject>();
    radio->id = RadioCategoryId;
    radio->name = RadioCategoryName;
    auto collect = std::make_shared<LiveCategoryObject>();
    collect->name = CollectCategoryName;
    m_liveCategorysArray << radio << collect;
    const int count = int(m_liveCategorysArray.size());
    const double W = view()->width();
    // The category panel is PanelWidth wide at the right of the view, and the separator sits just
    // to its left.
    const double left = W - PanelWidth;

    m_separator = new View;
    m_separator->setObjectName(QStringLiteral("separator"));
    m_separator->setBackgroundColor(QColor(221, 226, 228));
    UI::addSubview(view(), m_separator);
    UI::setFrame(m_separator, left - SeparatorWidth, 0, SeparatorWidth, m_selfViewHeight);
    m_separator->show();

    m_live_titleScroll = new LiveCategoryBar;
    UI::addSubview(view(), m_live_titleScroll);
    UI::setFrame(m_live_titleScroll, left, 0, PanelWidth, CategoryBarHeight);
    m_live_titleScroll->show();
    m_live_titleScroll->setDelegate(this);
    connect(m_live_titleScroll, &LiveCategoryBar::categoryButtonTapped, this,
            [this](Button* button) { chooseLiveCategory(button); });

    m_live_contentScroll = new ScrollView;
    m_live_contentScroll->setObjectName(QStringLiteral("live_contentScroll"));
    UI::addSubview(view(), m_live_contentScroll);
    // The paged scroll sits below the category bar and holds one PanelWidth-wide page per
    // category, side by side.
    UI::setFrame(m_live_contentScroll, left, CategoryBarHeight, PanelWidth, m_selfViewHeight - CategoryBarHeight);
    m_live_contentScroll->setDelegate(this);
    m_live_contentScroll->setShowsHorizontalScrollIndicator(false);
    m_live_contentScroll->setShowsVerticalScrollIndicator(false);
    m_live_contentScroll->setBounces(false);
    m_live_contentScroll->setPagingEnabled(true);
    m_live_contentScroll->show();

    QStringList names;
    for (const LiveCategoryObjectPtr& category : std::as_const(m_liveCategorysArray))
        names << category->name;
    m_live_titleScroll->setCategoryNames(names);
    // The content width is PanelWidth times the page count, so with paging each swipe settles on
    // exactly one category.
    m_live_contentScroll->setContentSize(
        QSize(UI::roundEdge(PanelWidth * count), m_live_contentScroll->height()));
    // The footer is built before the first category is chosen so it exists when the favourites
    // page is visited.
    buildCollectFooter(count);
    // Grids are built as their categories are shown.
    chooseLiveCategory(m_live_titleScroll->buttonWithTag(CategoryTagBase));
}

CustomCollectionView* LiveViewController::makeGrid(int index, int count)
{
    // The last index is the favourites page, which is shorter by CollectFooterHeight so its footer
    // fits below it.
    const bool collect = index == count - 1;
    CollectionViewFlowLayout layout;
    layout.itemSize = placeholderImage().size();
    layout.minimumLineSpacing = 10;
    layout.headerReferenceSize = QSize(UI::roundEdge(PanelWidth), 20);
    auto* grid = new CustomCollectionView(layout);
    grid->setObjectName(collect ? QStringLiteral("collectGrid") : QStringLiteral("channelGrid%1").arg(index));
    // The tag is how every other method maps a grid back to its category index.
    UI::setTag(grid, CategoryTagBase + index);
    m_live_contentScroll->addSubview(grid);
    const double height = m_selfViewHeight - CategoryBarHeight - (collect ? CollectFooterHeight : 0);
    // Each grid is placed at x = PanelWidth * index inside the scroll content, matching the page
    // the scroll pages to.
    UI::setFrame(grid, PanelWidth * index, 0, PanelWidth, height);
    LiveLogic::setUpChannelGrid(grid, this);
    grid->show();

    QPointer<LiveViewController> self(this);
    QPointer<CustomCollectionView> weakGrid(grid);
    // Pull to refresh loads this grid's data. Both weak pointers are checked because the
    // controller or the grid may be gone when the refresh fires.
    RefreshHeader::attach(grid, [self, weakGrid] {
        if (self && weakGrid)
            self->requestDataBy(weakGrid);
    });
    // The retry page over the grid starts the same refresh instead of loading directly, so the
    // header shows while it loads.
    RemindPage::setRemindPageClickBlock(grid, [weakGrid] { RefreshHeader::beginRefreshingOf(weakGrid); });
    return grid;
}

void LiveViewController::buildCollectFooter(int count)
{
    m_collectFooterView = new View;
    m_collectFooterView->setObjectName(QStringLiteral("collectFooterView"));
    m_live_contentScroll->addSubview(m_collectFooterView);
    // The footer sits at the bottom of the last page, under the shortened favourites grid, and
    // stays hidden until favourites exist.
    UI::setFrame(m_collectFooterView, PanelWidth * (count - 1), m_selfViewHeight - CategoryBarHeight - CollectFooterHeight,
                 PanelWidth, CollectFooterHeight);
    m_collectFooterView->hide();

    m_collectEditButton = new Button(m_collectFooterView);
    m_collectEditButton->setObjectName(QStringLiteral("collectEditButton"));
    m_collectEditButton->setTitle(QStringLiteral("编辑"), Control::Normal);
    // The selected titles show while editing, because editCollectsView sets the button's selected
    // state to match edit mode.
    m_collectEditButton->setTitle(QStringLiteral("完成"), Control::Selected);
    m_collectEditButton->setTitle(QStringLiteral("完成"), Control::Selected | Control::Highlighted);
    m_collectEditButton->setTitleColor(Qt::white);
    m_collectEditButton->setBackgroundColor(ThemeColor);
    m_collectEditButton->setGeometry(5, 10, m_collectFooterView->width() - 10, 40);
    connect(m_collectEditButton, &Control::touchUpInside, this, [this] { editCollectsView(); });
}

// ---- categories ----

void LiveViewController::chooseLiveCategory(Button* button)
{
    // Tapping the button that is already chosen does nothing.
    if (!button || !m_live_titleScroll || button == m_live_titleScroll->chosenButton())
        return;
    // Marks the move as a tap, so scrollViewDidScroll ignores the animated scroll started below
    // until the user drags again.
    m_isClickLiveCategoryDayBtn = true;
    m_live_titleScroll->markChosen(button);
    // Buttons carry the same CategoryTagBase + index tags as grids, so subtracting the base gives
    // the page index.
    const int index = UI::tag(button) - CategoryTagBase;
    // The chosen page and its neighbours, so that a swipe shows a grid.
    CustomCollectionView* grid = ensureGrid(index);
    ensureGrid(index - 1);
    ensureGrid(index + 1);
    // Scrolls with animation to the page. For a 300-wide scroll and index 2, the offset x is 600,
    // and the vertical offset is kept.
    if (m_live_contentScroll)
        m_live_contentScroll->setContentOffset(
            QPointF(index * m_live_contentScroll->width(), m_live_contentScroll->contentOffset().y()), true);
    if (!grid)
        return;
    // The favourites page has its own login-dependent logic. Other grids refresh only when empty,
    // after RefreshDelay, through a weak pointer in case the grid goes away.
    if (isCollectGrid(grid)) {
        visitCollectPage();
    } else if (!gridHasData(grid)) {
        QPointer<CustomCollectionView> weakGrid(grid);
        UITimer::singleShot(RefreshDelay, this, [weakGrid] { RefreshHeader::beginRefreshingOf(weakGrid); });
    }
}

void LiveViewController::scrollViewWillBeginDragging(ScrollView*)
{
    // A real drag hands page tracking back to scrollViewDidScroll.
    m_isClickLiveCategoryDayBtn = false;
}

void LiveViewController::scrollViewDidScroll(ScrollView* scroll)
{
    if (!scroll || scroll != m_live_contentScroll || !m_live_titleScroll)
        return;
    // Follows user swipes: when the page under the offset differs from the chosen button's page,
    // that page's button is chosen, which also builds and loads the page.
    const int page = pageForOffset(scroll->contentOffset().x(), scroll->width());
    Button* chosen = m_live_titleScroll->chosenButton();
    const int chosenPage = chosen ? UI::tag(chosen) - CategoryTagBase : -1;
    if (!m_isClickLiveCategoryDayBtn && page != chosenPage)
        chooseLiveCategory(m_live_titleScroll->buttonWithTag(CategoryTagBase + page));
}

// ---- loading a page ----

void LiveViewController::requestDataBy(QObject* view)
{

    // Every branch that sends no request ends the refresh, so the header never keeps spinning.
    auto* grid = qobject_cast<CustomCollectionView*>(view);
    // Ignores views that are not the grid registered in m_grids at their own tag's index.
    if (!grid || gridAt(UI::tag(grid) - CategoryTagBase) != grid)
        return;
    const int index = UI::tag(grid) - CategoryTagBase;
    const LiveCategoryObjectPtr category = index >= 0 ? m_liveCategorysArray.value(index) : nullptr;
    if (!category) {
        RefreshHeader::endRefreshingOf(grid);
        return;
    }
    if (category->name == CollectCategoryName) {
        // The favourites belong to a user: nobody logged in, nothing to ask.
        if (!isLoggedIn()) {
            RefreshHeader::endRefreshingOf(grid);
            return;
        }
        requestCollectList(grid);
        return;
    }
    // Categories with an empty id get no request; the radio category has a fixed id, so it is
    // loaded.
    if (category->id.isEmpty()) {
        RefreshHeader::endRefreshingOf(grid);
        return;
    }
    requestChannelList(grid, category);
}

void LiveViewController::requestCollectList(CustomCollectionView* grid)
{
    // The user id is captured when the request is sent, so the reply can be checked against
    // whoever is logged in when it arrives.
    QPointer<CustomCollectionView> weakGrid(grid);
    const UserObectPtr user = comData().userObject();
    const QString userId = user ? user->id : QString();
    client().requestAPIType(
        RequestAPITypeCollectList, collectListParameters(), this,
        [this, weakGrid, userId](const HttpOperationPtr&, const QVariant& result) {
            const UserObectPtr now = comData().userObject();
            if (!now || now->id != userId) {
                // The user logged out (or changed) while the list was on its way.
                if (!isLoggedIn())
                    comData().setCollectsArray(nullptr);
                RefreshHeader::endRefreshingOf(weakGrid);
                if (isLoggedIn())
                    RefreshHeader::beginRefreshingOf(weakGrid);
                return;
            }
            updateNowCollectStatus();
            RefreshHeader::endRefreshingOf(weakGrid);
            if (!weakGrid)
                return;
            RemindPage::hiddenAllRemindPage(weakGrid);
            // The reply's records fill the grid, grouped by first letter, and the no-favourites
            // view then refreshes its own state.
            changeToRealDataBy(recordsOf<ItemObject>(result), weakGrid);
            weakGrid->reloadData();
            if (m_noCollectView)
                m_noCollectView->refreshView();
            if (m_collectFooterView)
                m_collectFooterView->setHidden(comData().collectsArray().isEmpty());
        },
        [this, weakGrid](const HttpOperationPtr&, const NetError&) {
            RefreshHeader::endRefreshingOf(weakGrid);
            // When favourites are already shown, a toast is enough. Otherwise the failure page
            // replaces the no-favourites view on that grid.
            if (!comData().collectsArray().isEmpty()) {
                showToast(CollectFailedToast);
            } else if (weakGrid) {
                if (m_noCollectView)
                    m_noCollectView->hide();
                RemindPage::requestFailed(weakGrid);
            }
        });
}

void LiveViewController::requestChannelList(CustomCollectionView* grid, const LiveCategoryObjectPtr& category)
{
    QPointer<CustomCollectionView> weakGrid(grid);
    // Asks for every channel of the category in one page of up to 1000, from the radio assets for
    // the radio category and from the TV assets otherwise.
    const QVariantMap parameters{
        {QStringLiteral("qvs_func"), QStringLiteral("get_media_assets_item_list")},
        {QStringLiteral("qvs_media_assets_id"), category->name == RadioCategoryName ? RadioAssetsId : TvAssetsId},
        {QStringLiteral("qvs_category_id"), category->id},
        {QStringLiteral("qvs_page_index"), 0},
        {QStringLiteral("qvs_page_size"), 1000},
    };
    // Only the latest list request is kept, so clickLeftButton cancels just that one.
    m_getChannelsListRequest = client().requestAPIType(
        RequestAPITypeMediaAssetsItemList, parameters, this,
        [this, weakGrid](const HttpOperationPtr&, const QVariant& result) {
            // A grid destroyed meanwhile drops the reply, and its refresh needs no ending.
            if (!weakGrid)
                return;
            RefreshHeader::endRefreshingOf(weakGrid);
            channelListArrived(weakGrid, result);
        },
        [this, weakGrid](const HttpOperationPtr&, const NetError&) {
            if (!weakGrid)
                return;
            RefreshHeader::endRefreshingOf(weakGrid);
            // With channels already shown, a toast is enough; an empty grid gets the failure page.
            if (gridHasData(weakGrid))
                showToast(ListFailedToast);
            else
                RemindPage::requestFailed(weakGrid);
        });
}

void LiveViewController::channelListArrived(CustomCollectionView* grid, const QVariant& result)
{
    // Fills the grid only when the result is a record list. Any other result leaves the old
    // contents, and an empty grid then shows the failure page.
    if (result.typeId() == QMetaType::fromType<RecordList>().id())
        changeToRealDataBy(recordsOf<ItemObject>(result), grid);
    const bool first = UI::tag(grid) == CategoryTagBase;
    // Only on a plain tab start, with nothing chosen yet, so reloading the first page never
    // replaces the channel being played.
    if (!m_isFromOtherVC && gridHasData(grid) && first && !m_flow->nowSelectedChannelObj()) {
        // The tab starts with the first channel of the first category.
        m_flow->setNowSelectedChannelObj(channelAt(grid, 0, 0));
        addPlayerReloatedViews();
        resetLookBackView();
        requestVideoInfo();
    }
    if (first) {
        // The overlay's channel panel lists only the first category's channels, so a panel row
        // indexes m_allChannelObjsArray directly.
        m_allChannelObjsArray = channelsOf(grid);
        loadChannelPanel();
        if (m_flow->nowSelectedChannelObj())
            markChosenChannelInPanel();
    }
    grid->reloadData();
    if (gridHasData(grid))
        RemindPage::hiddenAllRemindPage(grid);
    else
        RemindPage::requestFailed(grid);
}

void LiveViewController::changeToRealDataBy(const ItemList& channels, CustomCollectionView* grid)
{
    // Channels are grouped into sections by their first letter before they fill the grid.
    fillGrid(grid, groupByFirstLetter(channels));
}

// ---- grid data source and delegate ----

int LiveViewController::numberOfSectionsInCollectionView(CollectionView* view)
{
    auto* grid = qobject_cast<CustomCollectionView*>(view);
    // Sections come from the grid's sectionsArr, which also supplies the index titles; any other
    // collection view has no sections.
    return grid ? int(grid->sectionsArr.size()) : 0;
}

int LiveViewController::numberOfItemsInSection(CollectionView* view, int section)
{
    return channelCount(qobject_cast<CustomCollectionView*>(view), section);
}

CollectionReusableView* LiveViewController::viewForSupplementaryElementOfKind(CollectionView* view,
                                                                              const QString& kind,
                                                                              const IndexPath& indexPath)
{
    return LiveSectionHeader::dequeue(view, kind, indexPath);
}

CollectionViewCell* LiveViewController::cellForItemAtIndexPath(CollectionView* view, const IndexPath& indexPath)
{
    // A channel with an empty img_h takes video_img_h, written back onto the shared item so later
    // uses of it see the same picture.
    auto* cell = qobject_cast<LiveCell*>(view->dequeueReusableCell(LiveCell::ReuseIdentifier, indexPath));
    const ItemObjectPtr channel = channelAt(qobject_cast<CustomCollectionView*>(view), indexPath.section,
                                            indexPath.item);
    if (!cell || !channel)
        return cell;
    if (channel->img_h.isEmpty())
        channel->img_h = channel->video_img_h;
    cell->setImageURLBy(channel->img_h);
    // Only favourites cells get the edit state and a delete action, and the delete goes back
    // through deleteCollectBy.
    if (isCollectGrid(view))
        CollectEditing::setUpCollectCell(cell, channel, m_isEditCollectStauts, this,
                                         [this](const ItemObjectPtr& item) { deleteCollectBy(item); });
    return cell;
}

std::optional<QMargins> LiveViewController::insetForSectionAtIndex(CollectionView* view, int)
{
    // Falls back to PanelWidth when no view is given.
    return sectionInset(view ? view->width() : int(PanelWidth), placeholderImage().width());
}

QStringList LiveViewController::sectionIndexTitlesForCustomCollectionView(CustomCollectionView* view)
{
    return view ? view->sectionsArr : QStringList();
}

void LiveViewController::didSelectItemAtIndexPath(CollectionView* view, const IndexPath& indexPath)
{
    // While favourites are being edited, taps on their cells select nothing.
    if (isCollectGrid(view) && m_isEditCollectStauts)
        return;
    const ItemObjectPtr channel = channelAt(qobject_cast<CustomCollectionView*>(view), indexPath.section,
                                            indexPath.item);
    if (!channel)
        return;
    const ItemObjectPtr chosen = m_flow->nowSelectedChannelObj();
    // Tapping the live channel that is already chosen, with no programme playing, only shows a
    // toast. When a programme is playing, the same channel is chosen anew.
    if (!m_flow->playingProgramObj() && chosen && channel->video_id == chosen->video_id) {
        const QString toast = currentChannelToast(channel);
        if (!toast.isEmpty())
            showToast(toast);
        return;
    }
    chooseChannel(channel);
}

// ---- choosing a channel ----

void LiveViewController::chooseChannel(const ItemObjectPtr& channel)
{
    // Hides any HUD left from an earlier channel before the new one starts loading.
    ProgressHUD::hideAllHUDsForView(view(), false);
    // A new choice, whole: no programme, nor one that another screen passed.
    m_flow->setNowSelectedChannelObj(channel);
    // The player area stands before anything plays, whichever channel comes first.
    addPlayerReloatedViews();
    markChosenChannelInPanel();
    // An empty mode changes neither panel; only the channel mark and the video info request
    // follow.
    const std::optional<ChannelMode> mode = channelMode(channel);
    if (mode == ChannelMode::Tv) {
        // TV shows the guide, hides the radio picture and info, and lets the screen sleep again.
        resetLookBackView();
        showRadioViews(false);
        idleTimer().setIdleTimerDisabled(false);
    } else if (mode == ChannelMode::Radio) {
        createLookBackViews(); // the radio panel stands in the look-back panel's place
        // Radio has no guide: a TV guide still on its way is dropped.
        m_flow->dropGuide();
        if (PlayerTimeShifftView* programmes = m_playerControlView->timeShifftTable())
            programmes->hiddenWaittingView();
        showRadioViews(true);
        m_broadCastInfoView->loadingWithBroadCastName(channel->name());
        // Play/pause stays disabled on the radio panel while the new station loads.
        m_broadCastInfoView->playPauseBtn()->setEnabled(false);
        // Radio keeps the screen awake even though no video shows.
        idleTimer().setIdleTimerDisabled(true);
    }
    requestVideoInfo();
}

void LiveViewController::showRadioViews(bool radio)
{
    if (m_broadCastImageView) {
        m_broadCastImageView->setHidden(!radio);
        // Raising the radio picture puts it above its siblings, including the player view added
        // earlier.
        if (radio)
            m_broadCastImageView->raise();
    }
    if (m_broadCastInfoView)
        m_broadCastInfoView->setHidden(!radio);
}

void LiveViewController::loadChannelPanel()
{
    // Does nothing before the player area exists; callers then mark the chosen row separately.
    PlayerChannelView* panel = m_playerControlView ? m_playerControlView->channelPan() : nullptr;
    if (!panel)
        return;
    QStringList names;
    for (const ItemObjectPtr& channel : std::as_const(m_allChannelObjsArray))
        names << channel->name();
    panel->loadData(names);
}

void LiveViewController::markChosenChannelInPanel()
{
    PlayerChannelView* panel = m_playerControlView ? m_playerControlView->channelPan() : nullptr;
    const ItemObjectPtr chosen = m_flow->nowSelectedChannelObj();
    if (!panel || !chosen)
        return;
    // A channel that is not in the list clears the mark.
    panel->setCurrentChannelBy(indexOfChannel(m_allChannelObjsArray, chosen->video_id));
}

void LiveViewController::createLookBackViews()
{
    // Built once. The look-back panel and the radio info share one frame, 250 high when opened
    // from another screen and 200 otherwise, and one or the other shows.
    if (m_lookbackView)
        return;
    const QRect frame(20, 440, 650, m_isFromOtherVC ? 250 : 200);
    m_lookbackView = new LookBackView(frame, view());
    m_lookbackView->setObjectName(QStringLiteral("lookbackView"));
    m_lookbackView->show();
    m_lookbackView->setLookbackClickedBlock(
        [this](const DayProgramsObjectPtr& day, const ProgramObjectPtr& program) { lookbackClicked(day, program); },
        this);
    // A retry tap on the look-back panel asks for the guide again.
    retryGuideOnTap(m_lookbackView);

    m_broadCastInfoView = new BroadCastInfoView(frame, view());
    m_broadCastInfoView->setObjectName(QStringLiteral("broadCastInfoView"));
    m_broadCastInfoView->setBackgroundColor(backgroundColor());
    m_broadCastInfoView->setDelegate(this);
    // The radio info starts visible only for a passed radio channel; showRadioViews switches it
    // later.
    m_broadCastInfoView->setHidden(!LiveLogic::isRadio(m_passChannelObj));

    if (m_collectBtn)
        m_collectBtn->show();
    if (m_shareButton)
        m_shareButton->show();
    // The flow fills these panels with guide or radio data from now on.
    m_flow->setGuideViews(m_lookbackView, m_broadCastInfoView);
}

// A tap on the retry page over a guide panel asks for the guide again.
void LiveViewController::retryGuideOnTap(QWidget* panel)
{
    QPointer<LiveViewController> self(this);
    RemindPage::setRemindPageClickBlock(panel, [self] {
        if (self)
            self->resetLookBackView();
    });
}

// ---- player area ----

void LiveViewController::addPlayerReloatedViews()
{
    // Builds the player area only once, so callers may invoke it freely before each play request.
    if (m_playerView)
        return;
    m_playerView = new View;
    m_playerView->setObjectName(QStringLiteral("playerView"));
    m_playerView->setBackgroundColor(Qt::black);
    // It fills its whole rectangle with opaque black: a video frame repaints
    // it alone, not the screen and the tab bar under it.
    m_playerView->setAttribute(Qt::WA_OpaquePaintEvent);
    UI::addSubview(view(), m_playerView);
    m_playerView->setGeometry(PlayerFrame);
    m_playerView->show();
    // The manager may return no player. In that case only the views are built, and the flow
    // receives a null player.
    m_player = PlayerManager::manager().getPlayerBy(m_playerView);
    if (m_player) {
        m_player->setDelegate(m_flow.get());
        // The engine takes a moment to set up: it does so while the first
        // requests run, once they are sent.
        QTimer::singleShot(0, m_player.get(), [player = QPointer<BasePlayer>(m_player.get())] {
            if (player)
                player->prepareToPlay();
        });
    }

    // The control overlay shares the player's frame and starts in the loading status; the flow
    // handles its playback actions.
    m_playerControlView = new PlayerControlView(PlayerFrame, view());
    m_playerControlView->setObjectName(QStringLiteral("playerControlView"));
    m_playerControlView->setDelegate(this);
    m_playerControlView->setPlaybackDelegate(m_flow.get());
    m_playerControlView->show();
    m_playerControlView->statuView()->setStatusBy(PlayerStatusTypeLoading, QString());
    m_playerControlView->createLookBackButton();
    m_playerControlView->createChannelButton();
    m_playerControlView->createMultiScreenBtn();
    OverlayDeviceList::supply(m_playerControlView);
    if (PlayerTimeShifftView* programmes = m_playerControlView->timeShifftTable())
        retryGuideOnTap(programmes->lookbackContentScroll());

    m_broadCastImageView = new ImageView(UIImage::imageNamed(QStringLiteral("broadcast_ipad_bg")));
    m_broadCastImageView->setObjectName(QStringLiteral("broadCastImageView"));
    UI::addSubview(view(), m_broadCastImageView);
    m_broadCastImageView->setGeometry(PlayerFrame);
    m_broadCastIndicatorView = new ActivityIndicatorView(ActivityIndicatorView::Style::WhiteLarge, m_broadCastImageView);
    // The indicator is centred horizontally and sits 155 pixels below the radio picture's centre.
    UI::setCenter(m_broadCastIndicatorView, m_broadCastImageView->width() / 2.0,
                  m_broadCastImageView->height() / 2.0 + 155);
    m_broadCastImageView->setHidden(!LiveLogic::isRadio(m_passChannelObj));
    // Gives the flow the player, the overlay and the radio indicator it updates while loading and
    // playing.
    m_flow->setPlayerViews(m_player.get(), m_playerControlView, m_broadCastIndicatorView);
}

// ---- favourites page ----

void LiveViewController::visitCollectPage()
{
    CustomCollectionView* grid = collectGrid();
    if (!grid)
        return;
    // The no-favourites view is created once, over the favourites grid's frame, in the scroll's
    // content.
    if (!m_noCollectView && m_live_contentScroll) {
        m_noCollectView = new NoCollectView(grid->geometry(), m_live_contentScroll->contentView(), m_client);
        m_noCollectView->setObjectName(QStringLiteral("noCollectView"));
        m_noCollectView->setFromVC(this);
    }
    // The footer is hidden first and shown again only when favourites are present.
    if (m_collectFooterView)
        m_collectFooterView->hide();
    if (isLoggedIn()) {
        grid->show();
        grid->setShowIndexOrNot(true);
        if (!gridHasData(grid)) {
            // Uses the favourites already stored without a request; it fetches only when the store
            // is empty.
            if (!comData().collectsArray().isEmpty()) {
                fillCollectGridFromStore();
                if (m_collectFooterView)
                    m_collectFooterView->show();
            } else {
                RefreshHeader::beginRefreshingOf(grid);
            }
        } else if (m_collectFooterView) {
            m_collectFooterView->show();
        }
    } else if (m_noCollectView) {
        m_noCollectView->refreshView(); // the login invitation
    }
}

void LiveViewController::fillCollectGridFromStore()
{
    CustomCollectionView* grid = collectGrid();
    if (!grid)
        return;
    changeToRealDataBy(comData().collectsArray(), grid);
    grid->reloadData();
}

void LiveViewController::editCollectsView()
{
    // Toggles edit mode and reloads, so each favourites cell picks up the new state in
    // cellForItemAtIndexPath.
    m_isEditCollectStauts = !m_isEditCollectStauts;
    if (m_collectEditButton)
        m_collectEditButton->setSelected(m_isEditCollectStauts);
    if (CustomCollectionView* grid = collectGrid())
        grid->reloadData();
}

void LiveViewController::reloadCollectData()
{
    // Runs on the favourites notification; the button state follows the store first.
    updateNowCollectStatus();
    if (CustomCollectionView* grid = collectGrid()) {
        const bool empty = comData().collectsArray().isEmpty();
        // An empty store for a logged-in user starts a fetch, while the grid is still filled from
        // the store at once and so empties immediately.
        if (empty && isLoggedIn())
            RefreshHeader::beginRefreshingOf(grid);
        fillCollectGridFromStore();
        if (m_collectFooterView)
            m_collectFooterView->setHidden(empty);
    }
    if (m_noCollectView)
        m_noCollectView->refreshView();
    // A changed login can make the overlay's login status stale, so the play string is asked for
    // again.
    if (loginStateDisagreesWithStatus())
        requestPlayString();
}

bool LiveViewController::loginStateDisagreesWithStatus() const
{
    if (!m_playerControlView)
        return false;
    const bool asksLogin = m_playerControlView->statuView()->playerStatusType() == PlayerStatusTypeLogin;
    // True when the status asks for login although a user is logged in, or does not ask while
    // nobody is. For example, being logged in with the Login status gives true.
    return isLoggedIn() == asksLogin;
}

void LiveViewController::updateNowCollectStatus()
{
    // Cleared first, so being logged out or having nothing chosen leaves no favourite.
    m_nowCollectObj = nullptr;
    const ItemObjectPtr chosen = m_flow->nowSelectedChannelObj();
    if (isLoggedIn() && chosen) {
        for (const ItemObjectPtr& favourite : comData().collectsArray()) {
            // The first favourite with the chosen channel's video_id wins.
            if (favourite && favourite->video_id == chosen->video_id) {
                m_nowCollectObj = favourite;
                break;
            }
        }
    }
    if (m_collectBtn)
        m_collectBtn->setSelected(m_nowCollectObj != nullptr);
}

// ---- navigation and appearance ----

void LiveViewController::clickLeftButton()
{
    // Stops playback and cancels the categories request, the last channel list request and the
    // flow's requests before going back.
    if (m_player)
        m_player->close();
    for (const RequestHandlePtr& request : {m_getLiveCategorysRequest, m_getChannelsListRequest})
        if (request)
            request->cancel();
    m_flow->cancelRequests();
    BaseViewController::clickLeftButton();
}

void LiveViewController::clickRightButton()
{
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    // Pushes the remote control screen only when one can be made.
    if (ViewController* remote = AppLinks::current().makeRemoteControlScreen())
        nav->pushViewController(remote, true);
}

void LiveViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (m_player) {
        // Resumes from the flow's progress: play when the player is ready, otherwise redo the step
        // that has not finished yet.
        if (m_flow->playerIsReady())
            m_player->play();
        else if (m_flow->videoInfoRequested())
            requestPlayString();
        else
            requestVideoInfo();
    }
    // A chosen radio channel keeps the screen awake again while shown.
    if (LiveLogic::isRadio(m_flow->nowSelectedChannelObj()))
        idleTimer().setIdleTimerDisabled(true);
}

void LiveViewController::viewDidAppear(bool animated)
{
    BaseViewController::viewDidAppear(animated);
    if (m_isMultiConnected) {
        // Back from the remote control after a push: full screen again.
        m_isMultiConnected = false;
        // Deferred to the next event-loop turn, after the appearance has finished.
        UITimer::singleShot(0, this, [this] { delayToShowFullScreen(); });
    }
}

void LiveViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    if (m_player) {
        // A ready player is paused so it can resume; a loading one is cancelled.
        if (m_flow->playerIsReady())
            m_player->pause();
        else
            m_player->cancel();
    }
    // Leaving the screen lets it sleep again, even for radio.
    if (LiveLogic::isRadio(m_flow->nowSelectedChannelObj()))
        idleTimer().setIdleTimerDisabled(false);
}

// ---- the play flow's requests and the taps that choose what plays ----

void LiveViewController::resetLookBackView()
{
    // Makes sure the guide panels exist before the flow reloads them.
    createLookBackViews();
    m_flow->resetLookBackView();
}

void LiveViewController::requestVideoInfo()
{
    // Builds the player area first, so the flow always has a player view to load into.
    addPlayerReloatedViews();
    m_flow->requestVideoInfo();
}

void LiveViewController::requestPlayString()
{
    m_flow->requestPlayString();
}

void LiveViewController::lookbackClicked(const DayProgramsObjectPtr& day, const ProgramObjectPtr& program)
{
    // The days still shown are those of the channel before.
    if (m_flow->isOldGuideShown())
        return;
    // Sets the programme in the flow, marks it in the overlay's programme list as well, then asks
    // for its play string.
    m_flow->setPlaying(day, program);
    if (PlayerTimeShifftView* programmes = m_playerControlView ? m_playerControlView->timeShifftTable() : nullptr)
        programmes->selectedProgram(program, day);
    requestPlayString();
}

void LiveViewController::programClicked(const ProgramObjectPtr& program, const DayProgramsObjectPtr& day)
{
    m_flow->setPlaying(day, program);
    // The overlay's choice is mirrored in the look-back panel before playing it.
    if (m_lookbackView)
        m_lookbackView->selectedDay(day, program);
    requestPlayString();
}

void LiveViewController::channelClickedAt(int row)
{
    // The row comes from the overlay's channel panel, which lists m_allChannelObjsArray in order.
    if (row < 0 || row >= m_allChannelObjsArray.size())
        return;
    const ItemObjectPtr channel = m_allChannelObjsArray.at(row);
    if (!channel)
        return;
    const ItemObjectPtr chosen = m_flow->nowSelectedChannelObj();
    // The same channel, live, only shows a toast over the overlay, which may be in full screen.
    if (!m_flow->playingProgramObj() && chosen && channel->video_id == chosen->video_id) {
        overlayToast(WatchingChannelToast);
        return;
    }
    m_flow->setNowSelectedChannelObj(channel);
    resetLookBackView();
    requestVideoInfo();
}

void LiveViewController::definitionClickedAt(const QString& key)
{
    // The definition key becomes the media type, and the current item is asked for again at that
    // quality.
    m_flow->setMediaType(key);
    requestPlayString();
}

void LiveViewController::playPauseBtnClicked(Button* button)
{
    m_flow->playPauseBtnClicked(button);
}

void LiveViewController::overlayToast(const QString& text)
{
    // Shows the toast over the overlay when it exists, so it is also seen in full screen.
    ShareMethods::showToastBy(text, m_playerControlView ? static_cast<QWidget*>(m_playerControlView) : view());
}

// ---- full screen ----

void LiveViewController::fullScreen(bool full)
{
    if (!m_playerControlView)
        return;
    if (full) {
        // The host is the navigation controller's view when the screen was opened from search,
        // otherwise the key window's root view, and otherwise the top-level window.
        QWidget* host = nullptr;
        if (m_isFromSearch && navigationController())
            host = navigationController()->view();
        if (!host) {
            Window* window = Window::keyWindow();
            ViewController* root = window ? window->rootViewController() : nullptr;
            host = root ? root->view() : view()->window();
        }
        PlayerFullScreen::enter(m_playerControlView, m_playerView, m_player.get(), host);
    } else {
        // The radio picture goes back over the overlay while it shows.
        QList<QWidget*> above;
        if (m_broadCastImageView && !m_broadCastImageView->isHidden())
            above << m_broadCastImageView.data();
        // Leaving full screen puts the overlay and the player back into PlayerFrame, with the
        // listed views stacked above them.
        PlayerFullScreen::leave(m_playerControlView, m_playerView, m_player.get(), view(), PlayerFrame, above);
    }
}

void LiveViewController::delayToShowFullScreen()
{
    fullScreen(true);
}

bool LiveViewController::prefersStatusBarHidden() const
{
    // The status bar hides only while the overlay is in full screen.
    return m_playerControlView && m_playerControlView->isFullScreen();
}
