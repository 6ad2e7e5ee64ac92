// The home tab "精选": the operator's recommendations ("pad_index_recom") as a
// grid of picture cards in two columns. A card opens the live screen on a
// channel (optionally at a programme) or the search results for a keyword;
// anything else gets a toast. Pulling the grid down reloads the cards; with no
// cards after a load the retry page covers the screen.
#pragma once

#include "Common/BaseViewController.h"
#include "model/FancyItemObject.h"
#include "model/ItemObject.h"
#include "model/ProgramObject.h"
#include "uikit/CollectionView.h"

#include <QList>
#include <QPointer>

class HomeCell;
class NetRequestClient;

class HomeViewController : public BaseViewController,
                           public CollectionViewDataSource,
                           public CollectionViewDelegate {
    Q_OBJECT
public:
    // client: the CMS client to use (the shared one when null).
    explicit HomeViewController(NetRequestClient* client = nullptr, QObject* parent = nullptr);
    ~HomeViewController() override;

    // The cards, in reply order; the tab bar presets them from the home page it loaded.
    QList<FancyItemObjectPtr> recommendsDataArray() const { return m_recommends; }
    void setRecommendsDataArray(const QList<FancyItemObjectPtr>& cards) { m_recommends = cards; }

    // Reloads the cards from the CMS home page.
    void requestData();
    // Fills a cell from a card: its picture (the placeholder until it arrives) and its name.
    static void setCellDataBy(HomeCell* cell, const FancyItemObjectPtr& card);

    CollectionView* homeCollectionView() const { return m_homeCollectionView; }
    // The index of the card last opened; -1 each time the screen is about to show.
    int nowItemIndex() const { return m_nowItemIndex; }

    // What a card's action opens.
    enum class CardTarget { LiveScreen, SearchResults, Unsupported };
    static CardTarget cardTargetOf(const QString& action);
    // The channel and the programme the live screen gets for a card (no programme
    // for a card that names no day).
    static ItemObjectPtr channelOfCard(const FancyItemObject& card);
    static ProgramObjectPtr programmeOfCard(const FancyItemObject& card);

    // The grid's selection: opens the card at index, once until the screen shows anew.
    void openCardAt(int index);

    // CollectionViewDataSource
    int numberOfItemsInSection(CollectionView* view, int section) override;
    CollectionViewCell* cellForItemAtIndexPath(CollectionView* view, const IndexPath& indexPath) override;
    // CollectionViewDelegate
    void didSelectItemAtIndexPath(CollectionView* view, const IndexPath& indexPath) override;

    static inline const QString RefreshFailedToast = QStringLiteral("请求失败，请检查您的网络");
    static inline const QString UnsupportedToast = QStringLiteral("暂不支持该影片类型");
    static constexpr int CardHeight = 245;
    static constexpr int Spacing = 10;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void buildGrid();
    void beginRefreshing();
    void endRefreshing();
    void pushLiveScreen(const FancyItemObject& card);
    void pushSearchResults(const FancyItemObject& card);

    QList<FancyItemObjectPtr> m_recommends;
    QPointer<CollectionView> m_homeCollectionView;
    int m_nowItemIndex = -1;
};
