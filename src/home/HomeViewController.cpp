/*
 * Drives the home grid. viewDidLoad builds a two-column collection view with this controller as
 * its data source and delegate, attaches a pull-down header that calls requestData, and starts a
 * refresh only when no cards were preset. requestData replaces m_recommends with the reply's
 * records, reloads the grid, and shows or hides the retry page depending on whether any cards
 * remain; a failed request keeps the old cards. A tapped cell goes through openCardAt, which sends
 * the card's action to the live screen, the search results or a toast, and remembers the index
 * until viewWillAppear resets it.
 */
#include "home/HomeViewController.h"

#include "Common/RemindPage.h"
#include "platform/Safe.h"
#include "Common/ShareMethods.h"
#include "home/HomeCell.h"
#include "net/NetRequestClient.h"
#include "screenkit/ScreenNavigator.h"
#include "uikit/Geometry.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/NavigationController.h"
#include "uikit/RefreshControls.h"
#include "uikit/TabBarController.h"
#include "uikit/UIImage.h"

namespace {
// Status bar, navigation bar and tab bar.
constexpr int BarsHeight = NavigationBar::Height + TabBar::Height;
} // namespace

HomeViewController::HomeViewController(NetRequestClient* client, QObject* parent)
    : BaseViewController(client, parent)
{
}

HomeViewController::~HomeViewController() = default;

void HomeViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    buildGrid();
    // A weak pointer, so the header and retry-page callbacks do nothing if this controller is gone
    // when they fire.
    QPointer<HomeViewController> self(this);
    RefreshHeader::attach(m_homeCollectionView, [self] {
        if (self)
            self->requestData();
    });
    // Cards preset through setRecommendsDataArray skip the first load; an empty list starts the
    // header's refresh, which reaches requestData through the callback above.
    if (m_recommends.isEmpty())
        beginRefreshing();
    RemindPage::setRemindPageClickBlock(view(), [self] {
        if (self)
            self->beginRefreshing();
    });
}

void HomeViewController::buildGrid()
{
    CollectionViewFlowLayout layout;
    // Two columns: for a width W each item is W/2 - 15 wide, so two items take W - 30, the two
    // 10-point side insets take 20, and 10 is left between them, matching Spacing.
    layout.itemSize = QSize(LandscapeScreenWidth / 2 - 15, CardHeight);
    layout.minimumLineSpacing = Spacing;
    layout.sectionInset = QMargins(Spacing, Spacing, Spacing, Spacing);
    auto* grid = new CollectionView(layout, view());
    grid->setObjectName(QStringLiteral("homeCollectionView"));
    // The grid's height leaves out the navigation and tab bars.
    UI::setFrame(grid, 0, 0, LandscapeScreenWidth, LandscapeScreenHeight - BarsHeight);
    grid->setBackgroundColor(Qt::transparent);
    grid->setShowsHorizontalScrollIndicator(false);
    grid->setShowsVerticalScrollIndicator(false);
    grid->registerCellClass<HomeCell>(HomeCell::ReuseIdentifier);
    grid->setDataSource(this);
    grid->setDelegate(this);
    grid->show();
    m_homeCollectionView = grid;
}

void HomeViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Clears the last opened card, so the same card can be opened again after coming back to this
    // screen.
    m_nowItemIndex = -1;
}

void HomeViewController::beginRefreshing()
{
    RefreshHeader::beginRefreshingOf(m_homeCollectionView);
}

void HomeViewController::endRefreshing()
{
    RefreshHeader::endRefreshingOf(m_homeCollectionView);
}

void HomeViewController::requestData()
{
    client().requestAPIType(
        RequestAPITypeHomePage, QVariantMap(), this,
        [this](const HttpOperationPtr&, const QVariant& result) {
            // The header stops on every reply, including one with a nil result.
            endRefreshing();
            // A nil result leaves the previous cards in place; the check below then decides
            // whether the retry page shows.
            if (!Safe::isNil(result)) {
                m_recommends = recordsOf<FancyItemObject>(
                    Safe::objectForKeyInSafe(result, QStringLiteral("pad_index_recom")));
                // The grid pointer is null if requestData runs before viewDidLoad has built it.
                if (m_homeCollectionView)
                    m_homeCollectionView->reloadData();
            }
            // A reply with no cards, with none kept from before, covers the screen with the retry
            // page.
            if (m_recommends.isEmpty())
                RemindPage::requestFailed(view());
            else
                RemindPage::hiddenAllRemindPage(view());
        },
        [this](const HttpOperationPtr&, const NetError&) {
            endRefreshing();
            // Cards already shown stay on screen with a toast; with none, the retry page shows.
            if (!m_recommends.isEmpty())
                ShareMethods::showToastBy(RefreshFailedToast, view());
            else
                RemindPage::requestFailed(view());
        });
}

void HomeViewController::setCellDataBy(HomeCell* cell, const FancyItemObjectPtr& card)
{
    if (!cell)
        return;
    const QPixmap placeholder = UIImage::imageNamed(QStringLiteral("hot_placeholder"));
    // A null card gets an empty address, so only the placeholder shows, and an empty title.
    cell->hotImageView()->setImageWithURL(card ? card->default_img : QString(), placeholder);
    cell->titleLabel()->setText(card ? card->name : QString());
}

int HomeViewController::numberOfItemsInSection(CollectionView*, int)
{
    return int(m_recommends.size());
}

CollectionViewCell* HomeViewController::cellForItemAtIndexPath(CollectionView* view, const IndexPath& indexPath)
{
    auto* cell = static_cast<HomeCell*>(view->dequeueReusableCell(HomeCell::ReuseIdentifier, indexPath));
    // QList::value gives a null pointer for an index out of range, which setCellDataBy accepts.
    setCellDataBy(cell, m_recommends.value(indexPath.item));
    return cell;
}

void HomeViewController::didSelectItemAtIndexPath(CollectionView*, const IndexPath& indexPath)
{
    openCardAt(indexPath.item);
}

HomeViewController::CardTarget HomeViewController::cardTargetOf(const QString& action)
{
    static const QStringList live{QStringLiteral("play_playbill"), QStringLiteral("show_live_list"),
                                  QStringLiteral("show_back_list"), QStringLiteral("show_shift_list")};
    // These four actions all open the live screen; only the exact search action opens results.
    if (live.contains(action))
        return CardTarget::LiveScreen;
    if (action == QLatin1String("show_playbill_search_list"))
        return CardTarget::SearchResults;
    return CardTarget::Unsupported;
}

ItemObjectPtr HomeViewController::channelOfCard(const FancyItemObject& card)
{
    auto channel = std::make_shared<ItemObject>();
    channel->video_id = card.video_id;
    channel->setName(card.data_name);
    channel->media_assets_id = card.asset_id;
    channel->category_id = card.category_id;
    return channel;
}

ProgramObjectPtr HomeViewController::programmeOfCard(const FancyItemObject& card)
{
    // A card of a channel names no day: it plays live.
    if (card.qvs_day.isEmpty())
        return nullptr;
    // A card with a day becomes a programme that starts at begin_time on that day.
    auto programme = std::make_shared<ProgramObject>();
    programme->day = card.qvs_day;
    programme->begin = card.begin_time;
    programme->time_len = card.time_len;
    programme->text = card.playbill_name;
    programme->started_time_len = Safe::integerValue(card.started_time_len);
    return programme;
}

void HomeViewController::openCardAt(int index)
{
    // A second tap on the same index is ignored, e.g. index 3 tapped twice opens once, until
    // viewWillAppear resets the index to -1.
    if (index == m_nowItemIndex)
        return;
    // An index past the end gives a null card, which is treated as unsupported.
    const FancyItemObjectPtr card = m_recommends.value(index);
    switch (card ? cardTargetOf(card->action) : CardTarget::Unsupported) {
    case CardTarget::LiveScreen:
        pushLiveScreen(*card);
        break;
    case CardTarget::SearchResults:
        pushSearchResults(*card);
        break;
    case CardTarget::Unsupported:
        ShareMethods::showToastBy(UnsupportedToast, view());
        break;
    }
    // Recorded even for the unsupported toast or a missing navigation controller, so those cases
    // also act once per index.
    m_nowItemIndex = index;
}

void HomeViewController::pushLiveScreen(const FancyItemObject& card)
{
    NavigationController* nav = navigationController();
    // Without a navigation controller nothing is pushed.
    if (!nav)
        return;
    ScreenNavigator::LiveScreenRequest request;
    request.title = card.name;
    request.channel = channelOfCard(card);
    request.programme = programmeOfCard(card);
    ScreenNavigator::pushLiveScreen(nav, m_client, request);
}

void HomeViewController::pushSearchResults(const FancyItemObject& card)
{
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    ScreenNavigator::pushSearchResults(nav, m_client, card.video_id, card.search_key);
}
