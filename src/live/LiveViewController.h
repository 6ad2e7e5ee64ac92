// The live TV and radio screen. On the left the player area (player view,
// overlay, radio picture) with the favourite and share buttons under it; on the
// right a 348-point panel: the category bar over one paged channel grid per
// category (the server's categories, then radio, then favourites).
//
// It opens as a tab (the first channel of the first category starts) or pushed
// by another screen, which sets the entry properties first:
//
//   auto* live = new LiveViewController;
//   live->setIsFromOtherVC(true);
//   live->setPassChannelObj(channel);       // starts as soon as the categories arrive
//   live->setPassProgromObj(programme);     // optional: a past programme of it
//   live->setHidesBottomBarWhenPushed(true);
//   navigationController()->pushViewController(live, true);
#pragma once

#include "Common/BaseViewController.h"
#include "Common/CustomCollectionView.h"
#include "account/NoCollectView.h"
#include "live/BroadCastInfoView.h"
#include "live/LiveCategoryBar.h"
#include "live/LiveLogic.h"
#include "live/LookBackView.h"
#include "model/LiveCategoryObject.h"
#include "model/ProgramObject.h"
#include "model/VideoInfoObject.h"
#include "platform/HttpClient.h"
#include "player/PlayerControlView.h"
#include "player/PlayerDelegate.h"
#include "uikit/ActivityIndicatorView.h"
#include "uikit/Control.h"
#include "uikit/ImageView.h"

#include <QPointer>
#include <memory>

class BasePlayer;
class IdleTimer;
class NetRequestClient;
class NetRequestComData;

using LiveCategoryList = QList<LiveCategoryObjectPtr>;

class LiveViewController : public BaseViewController,
                           public CollectionViewDataSource,
                           public CollectionViewDelegate,
                           public CustomCollectionViewIndexDelegate,
                           public PlayerDelegate,
                           public PlayerControlViewDelegate,
                           public BroadCastInfoViewProtocol {
    Q_OBJECT
public:
    // client: the CMS client to use (the shared one when null).
    explicit LiveViewController(NetRequestClient* client = nullptr, QObject* parent = nullptr);
    ~LiveViewController() override;

    // ---- entry, set by the pushing screen before the push ----
    bool isFromOtherVC() const { return m_isFromOtherVC; }
    void setIsFromOtherVC(bool on) { m_isFromOtherVC = on; }
    bool isFromSearch() const { return m_isFromSearch; }
    void setIsFromSearch(bool on) { m_isFromSearch = on; }
    ItemObjectPtr passChannelObj() const { return m_passChannelObj; }
    void setPassChannelObj(const ItemObjectPtr& channel) { m_passChannelObj = channel; }
    ProgramObjectPtr passProgromObj() const { return m_passProgromObj; }
    void setPassProgromObj(const ProgramObjectPtr& programme) { m_passProgromObj = programme; }

    // ---- state ----
    ItemObjectPtr nowSelectedChannelObj() const { return m_nowSelectedChannelObj; }
    DayProgramsObjectPtr playingLookBackDayObj() const { return m_playingLookBackDayObj; }
    ProgramObjectPtr playingProgramObj() const { return m_playingProgramObj; }
    ItemObjectPtr nowCollectObj() const { return m_nowCollectObj; }
    ItemObjectPtr collectViewDelObj() const { return m_collectViewDelObj; }
    const LiveCategoryList& liveCategorysArray() const { return m_liveCategorysArray; }
    const ItemList& allChannelObjsArray() const { return m_allChannelObjsArray; }
    QString mediaType() const { return m_mediaType; }
    qint64 startedTimeLen() const { return m_started_time_len; }
    double selfViewHeight() const { return m_selfViewHeight; }
    bool isEditCollectStauts() const { return m_isEditCollectStauts; }
    bool isClickLiveCategoryDayBtn() const { return m_isClickLiveCategoryDayBtn; }

    // ---- views (null until built) ----
    LiveCategoryBar* liveTitleScroll() const { return m_live_titleScroll; }
    ScrollView* liveContentScroll() const { return m_live_contentScroll; }
    Button* selectedLiveCategoryBtn() const;
    // The grid of category index i (tag 1000 + i); null when absent.
    CustomCollectionView* gridAt(int index) const;
    CustomCollectionView* collectGrid() const;
    QList<CustomCollectionView*> grids() const { return m_grids; }
    View* collectFooterView() const { return m_collectFooterView; }
    // The favourites page's placeholder, made on the first visit.
    NoCollectView* noCollectView() const { return m_noCollectView; }
    Button* collectEditButton() const { return m_collectEditButton; }
    Button* collectBtn() const { return m_collectBtn; }
    Button* shareButton() const { return m_shareButton; }
    View* playerView() const { return m_playerView; }
    BasePlayer* player() const { return m_player.get(); }
    PlayerControlView* playerControlView() const { return m_playerControlView; }
    LookBackView* lookbackView() const { return m_lookbackView; }
    BroadCastInfoView* broadCastInfoView() const { return m_broadCastInfoView; }
    ImageView* broadCastImageView() const { return m_broadCastImageView; }
    ActivityIndicatorView* broadCastIndicatorView() const { return m_broadCastIndicatorView; }

    // The CMS client to use from now on (the shared one when null).
    void setRequestClient(NetRequestClient* client) { m_client = client; }
    // The screensaver hold used for radio (the process's one unless set).
    void setIdleTimer(IdleTimer* timer) { m_idleTimer = timer; }

    // ---- operations ----
    // Runs the start: height, entry, category request. A tap on the screen's retry page runs it again.
    void startAction();
    void requestLiveCategorys();
    // A category button's choice.
    void chooseLiveCategory(Button* button);
    // Loads one grid's page.
    void requestDataBy(QObject* view);
    // A channel list's parsed reply for one of the grids: grouped into it; the
    // tab's first channel starts; the first category feeds the channel panel.
    void channelListArrived(CustomCollectionView* grid, const QVariant& result);
    // Groups channels by letter into a grid (sections and data).
    static void changeToRealDataBy(const ItemList& channels, CustomCollectionView* grid);
    // Builds the player area, once.
    void addPlayerReloatedViews();
    bool hasPlayerArea() const { return m_playerView != nullptr; }
    // Builds the look-back panel and, in its place, the radio panel (hidden)
    // under the player, once; the favourite and share buttons show with them.
    void createLookBackViews();
    // The favourites footer's edit button.
    void editCollectsView();
    // On "ReloadCollectDataNotification".
    void reloadCollectData();
    // Sets nowCollectObj and the favourite button from the stored favourites.
    void updateNowCollectStatus();

    // ---- the guide and play flow, filled by the play flow ----
    virtual void resetLookBackView() {}
    virtual void requestVideoInfo() {}
    virtual void requestPlayString() {}
    // A playable programme of the look-back panel was tapped.
    virtual void lookbackClicked(const DayProgramsObjectPtr& day, const ProgramObjectPtr& program)
    {
        Q_UNUSED(day);
        Q_UNUSED(program);
    }
    // ---- actions, filled by the favourite, push and share actions ----
    virtual void addOrRemoveCollect() {}
    virtual void shareToSNS() {}
    // A favourite's delete badge on the favourites page was tapped.
    virtual void deleteCollectBy(const ItemObjectPtr& item);

    // BaseViewController
    void clickLeftButton() override;
    void clickRightButton() override;

    // CollectionViewDataSource
    int numberOfSectionsInCollectionView(CollectionView* view) override;
    int numberOfItemsInSection(CollectionView* view, int section) override;
    CollectionViewCell* cellForItemAtIndexPath(CollectionView* view, const IndexPath& indexPath) override;
    CollectionReusableView* viewForSupplementaryElementOfKind(CollectionView* view, const QString& kind,
                                                              const IndexPath& indexPath) override;
    // CollectionViewDelegate
    std::optional<QMargins> insetForSectionAtIndex(CollectionView* view, int section) override;
    void didSelectItemAtIndexPath(CollectionView* view, const IndexPath& indexPath) override;
    // ScrollViewDelegate
    void scrollViewWillBeginDragging(ScrollView* view) override;
    void scrollViewDidScroll(ScrollView* view) override;
    // CustomCollectionViewIndexDelegate
    QStringList sectionIndexTitlesForCustomCollectionView(CustomCollectionView* view) override;

    static inline const QString ChannelMissingToast = QStringLiteral("频道不存在，请查看数据是否配置正确");
    static inline const QString ListFailedToast = QStringLiteral("请求失败，请检查您的网络！");
    static inline const QString CollectFailedToast = QStringLiteral("网络请求失败，请检查您的网络");
    static constexpr double RefreshDelay = 0.25;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    NetRequestClient& client() const;
    NetRequestComData& comData() const;
    IdleTimer& idleTimer() const;
    bool isLoggedIn() const;
    bool isCollectGrid(const QObject* view) const;
    void showToast(const QString& text);

    // Whether a user is logged in while the player's status asks for a login, or
    // nobody is and it does not.
    bool loginStateDisagreesWithStatus() const;
    // Radio picture, radio panel and look-back panel for the chosen channel's mode.
    void chooseChannel(const ItemObjectPtr& channel);
    void showRadioViews(bool radio);
    // The overlay's channel panel: the names of allChannelObjsArray, and the chosen channel's mark.
    void loadChannelPanel();
    void markChosenChannelInPanel();

    // Shared state of the screen (the play flow and the actions use it too).
    bool m_isFromOtherVC = false;
    bool m_isFromSearch = false;
    ItemObjectPtr m_passChannelObj;
    ProgramObjectPtr m_passProgromObj;
    ItemObjectPtr m_nowSelectedChannelObj;
    DayProgramsObjectPtr m_playingLookBackDayObj;
    ProgramObjectPtr m_playingProgramObj;
    VideoInfoObjectPtr m_nowVideoInfoObj;
    ItemObjectPtr m_nowCollectObj;
    LiveCategoryList m_liveCategorysArray;
    ItemList m_allChannelObjsArray;
    QString m_mediaType = QStringLiteral("std");
    qint64 m_started_time_len = 0;
    double m_selfViewHeight = 0;
    bool m_isClickLiveCategoryDayBtn = false;
    bool m_isEditCollectStauts = false;
    ItemObjectPtr m_collectViewDelObj;
    bool m_isMultiConnected = false;
    HttpOperationPtr m_getLiveCategorysRequest;
    HttpOperationPtr m_getChannelsListRequest;

    // Views.
    QPointer<View> m_separator;
    QPointer<LiveCategoryBar> m_live_titleScroll;
    QPointer<ScrollView> m_live_contentScroll;
    QList<CustomCollectionView*> m_grids;
    QPointer<View> m_collectFooterView;
    QPointer<NoCollectView> m_noCollectView;
    QPointer<Button> m_collectEditButton;
    QPointer<Button> m_collectBtn;
    QPointer<Button> m_shareButton;
    QPointer<View> m_playerView;
    std::unique_ptr<BasePlayer> m_player;
    QPointer<PlayerControlView> m_playerControlView;
    QPointer<LookBackView> m_lookbackView;
    QPointer<BroadCastInfoView> m_broadCastInfoView;
    QPointer<ImageView> m_broadCastImageView;
    QPointer<ActivityIndicatorView> m_broadCastIndicatorView;

private:
    void buildCategories(const LiveCategoryList& categories);
    CustomCollectionView* makeGrid(int index, int count);
    void buildCollectFooter(int count);
    void visitCollectPage();
    void fillCollectGridFromStore();
    void requestCollectList(CustomCollectionView* grid);
    void requestChannelList(CustomCollectionView* grid, const LiveCategoryObjectPtr& category);
    static void endRefreshing(CustomCollectionView* grid);
    static void beginRefreshing(CustomCollectionView* grid);

    NetRequestClient* m_client = nullptr;
    IdleTimer* m_idleTimer = nullptr;
};
