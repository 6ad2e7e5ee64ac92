// The live TV and radio screen. On the left the player area (player view,
// overlay, radio picture) with the favourite and share buttons under it; on the
// right a 348-point panel: the category bar over one paged channel grid per
// category (the server's categories, then radio, then favourites).
// The screen keeps the views and the taps; what plays, the guide, the play
// requests and the player's reports belong to its play flow (LivePlayFlow).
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
//
// (Other screens get it so from the program's links: AppLinks::makeLiveScreen.)
#pragma once

#include "Common/AppLinks.h"
#include "Common/BaseViewController.h"
#include "Common/CustomCollectionView.h"
#include "live/BroadCastInfoView.h"
#include "live/LiveCategoryBar.h"
#include "live/LivePlayFlow.h"
#include "live/LookBackView.h"
#include "model/LiveCategoryObject.h"
#include "model/ProgramObject.h"
#include "multiscreen/BoxCommands.h"
#include "platform/HttpClient.h"
#include "player/PlayerControlView.h"
#include "screenkit/LiveLogic.h"
#include "screenkit/NoCollectView.h"
#include "uikit/ActivityIndicatorView.h"
#include "uikit/Control.h"
#include "uikit/ImageView.h"

#include <optional>
#include <QMap>
#include <QPointer>
#include <functional>
#include <memory>

class AlertView;
class BasePlayer;
class BoxCommands;
class ShareClient;
class IdleTimer;
class NetRequestClient;
class NetRequestComData;

using LiveCategoryList = QList<LiveCategoryObjectPtr>;

class LiveViewController : public BaseViewController,
                           public CollectionViewDataSource,
                           public CollectionViewDelegate,
                           public CustomCollectionViewIndexDelegate,
                           public PlayerControlViewDelegate,
                           public BroadCastInfoViewProtocol,
                           private LivePlayFlow::Screen {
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
    // Until the passed channel starts the entry, then the play flow's until its guide is matched.
    ProgramObjectPtr passProgromObj() const { return m_passChannelObj ? m_passProgromObj : m_flow->passProgromObj(); }
    void setPassProgromObj(const ProgramObjectPtr& programme) { m_passProgromObj = programme; }

    // ---- state ----
    // The play flow: what plays, the guide, the play requests, the player's states.
    LivePlayFlow* playFlow() const { return m_flow.get(); }
    ItemObjectPtr nowSelectedChannelObj() const { return m_flow->nowSelectedChannelObj(); }
    DayProgramsObjectPtr playingLookBackDayObj() const { return m_flow->playingLookBackDayObj(); }
    ProgramObjectPtr playingProgramObj() const { return m_flow->playingProgramObj(); }
    const QList<DayProgramsObjectPtr>& nowLookBackDayObjsArray() const { return m_flow->nowLookBackDayObjsArray(); }
    bool playerIsReady() const { return m_flow->playerIsReady(); }
    ItemObjectPtr nowCollectObj() const { return m_nowCollectObj; }
    ItemObjectPtr collectViewDelObj() const { return m_collectViewDelObj; }
    const LiveCategoryList& liveCategorysArray() const { return m_liveCategorysArray; }
    const ItemList& allChannelObjsArray() const { return m_allChannelObjsArray; }
    double selfViewHeight() const { return m_selfViewHeight; }
    bool isEditCollectStauts() const { return m_isEditCollectStauts; }
    bool isClickLiveCategoryDayBtn() const { return m_isClickLiveCategoryDayBtn; }

    // ---- views (null until built) ----
    LiveCategoryBar* liveTitleScroll() const { return m_live_titleScroll; }
    ScrollView* liveContentScroll() const { return m_live_contentScroll; }
    Button* selectedLiveCategoryBtn() const;
    // The grid of category index i (tag 1000 + i); null until the category is
    // first shown or becomes the neighbour of the one shown.
    CustomCollectionView* gridAt(int index) const;
    CustomCollectionView* collectGrid() const;
    // The grids built so far, by category index.
    QList<CustomCollectionView*> grids() const { return m_grids.values(); }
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
    // Builds the player area, once, and hands its views to the play flow.
    void addPlayerReloatedViews();
    bool hasPlayerArea() const { return m_playerView != nullptr; }
    // Builds the look-back panel and, in its place, the radio panel (hidden)
    // under the player, once, and hands them to the play flow; the favourite
    // and share buttons show with them.
    void createLookBackViews();
    // The favourites footer's edit button.
    void editCollectsView();
    // On "ReloadCollectDataNotification".
    void reloadCollectData();
    // Sets nowCollectObj and the favourite button from the stored favourites.
    void updateNowCollectStatus() override;

    // ---- the screen's calls into the play flow ----
    // Virtual so that tests of the grids can record them.
    // The guide panels, then the guide of the channel chosen.
    virtual void resetLookBackView();
    // The player area, then the video information of the channel chosen.
    virtual void requestVideoInfo();
    virtual void requestPlayString();
    // A playable programme of the look-back panel was tapped.
    void lookbackClicked(const DayProgramsObjectPtr& day, const ProgramObjectPtr& program);
    void delayToShowFullScreen();
    bool prefersStatusBarHidden() const override;

    bool isMultiConnected() const { return m_isMultiConnected; }
    void setIsMultiConnected(bool on) { m_isMultiConnected = on; }

    // PlayerControlViewDelegate (playing, pausing, seeking and retrying go to the play flow)
    void fullScreen(bool full) override;
    void channelClickedAt(int row) override;
    void definitionClickedAt(const QString& key) override;
    void programClicked(const ProgramObjectPtr& program, const DayProgramsObjectPtr& day) override;
    // BroadCastInfoViewProtocol
    void playPauseBtnClicked(Button* button) override;

    static inline const QString WatchingChannelToast = QStringLiteral("您正在观看该直播频道");

    // ==== actions: favourite button, favourites deletion, push to a box, share, login ====
    // (defined in LiveActions.cpp)
    // The favourite button: adds or removes the current channel (login sheet when logged out).
    virtual void addOrRemoveCollect();
    // The share button: the share client's platform sheet with the share text.
    virtual void shareToSNS();
    // A favourite's delete badge on the favourites page: keeps it and asks to confirm.
    virtual void deleteCollectBy(const ItemObjectPtr& item);
    // The delete alert's answer (tag DeleteCollectAlertTag, "确定" is index 1).
    void clickedButtonAtIndex(AlertView* alert, int buttonIndex);
    // PlayerControlViewDelegate: a box chosen in the overlay's device panel.
    void pushVideoToBoxBy(const DeviceObjectPtr& device) override;
    // Whether the chosen programme's day is too old to push.
    bool isThreeDayBefore() const;
    // Answered to the share client: a chosen platform shares without an edit page.
    bool isDirectShareInIconActionSheet() const { return true; }
    // The login sheet (overlay, radio panel and favourite button).
    void gotoLogin() override;
    void dismissPresentLoginVC();
    ViewController* loginSheet() const { return m_login.sheet(); }
    BoxCommands* boxCommands();
    // The share client (the application's when not set).
    void setShareClient(ShareClient* client) { m_shareClient = client; }
    // What the tab bar's favourites fetch is asked through (the window root's when not set).
    void setRequestCollectData(std::function<void()> request) { m_requestCollectData = std::move(request); }

    static constexpr int DeleteCollectAlertTag = 111111;
    static inline const QString PushingWord = QStringLiteral("推送中...");
    // ==== end of actions ====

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
    void viewDidAppear(bool animated) override;

    NetRequestClient& client() const override;
    NetRequestComData& comData() const;
    IdleTimer& idleTimer() const;
    bool isLoggedIn() const;
    bool isCollectGrid(const QObject* view) const;
    void showToast(const QString& text) override;
    // A toast over the overlay.
    void overlayToast(const QString& text);

    // Whether a user is logged in while the player's status asks for a login, or
    // nobody is and it does not.
    bool loginStateDisagreesWithStatus() const;
    // Radio picture, radio panel and look-back panel for the chosen channel's mode.
    void chooseChannel(const ItemObjectPtr& channel);
    void showRadioViews(bool radio);
    // The overlay's channel panel: the names of allChannelObjsArray, and the chosen channel's mark.
    void loadChannelPanel();
    void markChosenChannelInPanel();

    // Shared state of the screen (the actions use it too).
    bool m_isFromOtherVC = false;
    bool m_isFromSearch = false;
    ItemObjectPtr m_passChannelObj;
    ProgramObjectPtr m_passProgromObj;
    ItemObjectPtr m_nowCollectObj;
    LiveCategoryList m_liveCategorysArray;
    ItemList m_allChannelObjsArray;
    double m_selfViewHeight = 0;
    bool m_isClickLiveCategoryDayBtn = false;
    bool m_isEditCollectStauts = false;
    ItemObjectPtr m_collectViewDelObj;
    bool m_isMultiConnected = false;
    RequestHandlePtr m_getLiveCategorysRequest;
    RequestHandlePtr m_getChannelsListRequest;

    // Views.
    QPointer<View> m_separator;
    QPointer<LiveCategoryBar> m_live_titleScroll;
    QPointer<ScrollView> m_live_contentScroll;
    QMap<int, CustomCollectionView*> m_grids; // built on demand, by category index
    QPointer<View> m_collectFooterView;
    QPointer<NoCollectView> m_noCollectView;
    QPointer<Button> m_collectEditButton;
    QPointer<Button> m_collectBtn;
    QPointer<Button> m_shareButton;
    QPointer<View> m_playerView;
    // Goes after the player, which reports to it.
    std::unique_ptr<LivePlayFlow> m_flow;
    std::unique_ptr<BasePlayer> m_player;
    QPointer<PlayerControlView> m_playerControlView;
    QPointer<LookBackView> m_lookbackView;
    QPointer<BroadCastInfoView> m_broadCastInfoView;
    QPointer<ImageView> m_broadCastImageView;
    QPointer<ActivityIndicatorView> m_broadCastIndicatorView;

    // ==== actions' state (LiveActions.cpp) ====
    LoginSheetHandle m_login;
    QPointer<BoxCommands> m_boxCommands;
    ShareClient* m_shareClient = nullptr;
    std::function<void()> m_requestCollectData;
    void deleteCollect(const ItemObjectPtr& favourite, bool fromButton);
    void askForCollectList();
    // ==== end of actions' state ====

private:
    void buildCategories(const LiveCategoryList& categories);
    CustomCollectionView* makeGrid(int index, int count);
    // The grid of a category index, built on first use (null out of range).
    CustomCollectionView* ensureGrid(int index);
    void buildCollectFooter(int count);
    void retryGuideOnTap(QWidget* panel);
    void visitCollectPage();
    void fillCollectGridFromStore();
    void requestCollectList(CustomCollectionView* grid);
    void requestChannelList(CustomCollectionView* grid, const LiveCategoryObjectPtr& category);

    // LivePlayFlow::Screen
    bool isShown() const override { return isInMyView(); }

    IdleTimer* m_idleTimer = nullptr;
};
