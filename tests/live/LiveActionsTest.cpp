// The live screen's actions against a loopback CMS and a loopback box: the
// favourite button and the favourites page's deletion, pushing what plays to
// a box, the share sheet and the login sheet. What plays is set on the screen
// directly (the play flow is not part of these tests).
#include "app/AppTestSupport.h"

#include "DemoCms.h"
#include "multiscreen/DemoBoxProcess.h"
#include "multiscreen/UdpTestSupport.h"

#include "Common/ALButton.h"
#include "Common/AppConfig.h"
#include "Common/LoadingView.h"
#include "account/LoginSheet.h"
#include "app/AppRoot.h"
#include "app/LocalShareSheet.h"
#include "app/ServiceClients.h"
#include "live/LiveActions.h"
#include "live/LiveViewController.h"
#include "model/UserObect.h"
#include "multiscreen/API.h"
#include "multiscreen/InteractiveViewController.h"
#include "multiscreen/MultiDevicesTableView.h"
#include "net/NetRequestComData.h"
#include "platform/IdleTimer.h"
#include "platform/NotificationCenter.h"
#include "player/BasePlayer.h"
#include "player/PlayerStatusView.h"
#include "support/CannedReplies.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/AlertView.h"
#include "uikit/Geometry.h"
#include "uikit/NavigationController.h"
#include "uikit/ProgressHUD.h"
#include "uikit/Slider.h"
#include "uikit/ViewHelpers.h"
#include "uikit/Window.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace apptest;

namespace {

// ---- the rules, as tables ----

TEST(LiveActionsRules, PushAgeRuleOverTheGuidePositions)
{
    // Seven days with distinct day strings, oldest first, so index 6 is today and index 3 is three
    // days back; the age rule works from where a day sits in this list.
    QList<DayProgramsObjectPtr> guide; // today and the six days before, oldest first
    for (int i = 0; i < 7; ++i) {
        guide << std::make_shared<DayProgramsObject>();
        guide.last()->day = QStringLiteral("2026120%1").arg(i + 1);
    }
    const auto programme = std::make_shared<ProgramObject>();
    // Expected answer per position: indexes 0 to 3 are three or more days before today and are
    // refused, while 4 to 6 (two days back, yesterday, today) pass. For example, position 3 is 6 −
    // 3 = 3 days before the newest entry, which gives true.
    const bool tooOld[7] = {true, true, true, true, false, false, false};
    for (int position = 0; position < 7; ++position)
        EXPECT_EQ(LiveActions::isThreeDayBefore(guide, guide[position], programme), tooOld[position])
            << "position " << position;

    // Live, and a day that is not one of the guide's (an equal copy included), are never too old.
    EXPECT_FALSE(LiveActions::isThreeDayBefore(guide, guide[0], nullptr));
    // A null day is not too old even when a programme is set; with a null programme (the line
    // above) even the oldest day passes.
    EXPECT_FALSE(LiveActions::isThreeDayBefore(guide, nullptr, programme));
    // A separate object carrying the oldest day's string. It is not in the guide by identity, so
    // the rule finds no position for it and lets it through, as it does for an empty guide.
    auto copy = std::make_shared<DayProgramsObject>();
    copy->day = guide[0]->day;
    EXPECT_FALSE(LiveActions::isThreeDayBefore(guide, copy, programme));
    EXPECT_FALSE(LiveActions::isThreeDayBefore({}, guide[0], programme));
}

TEST(LiveActionsRules, StartPositionIsWholeSecondsAndNeverNegative)
{
    // Each row pairs a player time in seconds with the whole-second position expected. Fractions
    // are cut toward zero (83.9 gives 83, 0.4 gives 0), and negatives, NaN and both infinities all
    // give 0.
    const struct {
        double seconds;
        qint64 position;
    } positions[] = {{83.9, 83}, {0.4, 0}, {0, 0}, {-0.5, 0}, {-12, 0},
                     {std::numeric_limits<double>::quiet_NaN(), 0},
                     {std::numeric_limits<double>::infinity(), 0},
                     {-std::numeric_limits<double>::infinity(), 0}};
    // The time is streamed into the failure message so a failing NaN or infinity row can be told
    // apart.
    for (const auto& c : positions)
        EXPECT_EQ(LiveActions::pushStartPosition(c.seconds), c.position) << c.seconds;
}

TEST(LiveActionsRules, ShareTextAndPlatforms)
{
    // The link goes last in the share text, after the tail's fixed words.
    const QString link = "https://example.test/dl";
    // The expected text is head, then the channel name, then an optional programme part, then the
    // tail with the link.
    const QString head = "我正在使用Vexo PAD客户端观看";
    const QString tail = "，马上下载Vexo PAD客户端，把电视装进口袋！一起分享好看的节目，下载地址：" + link;
    auto titled = std::make_shared<ProgramObject>();
    titled->text = "新闻联播";
    auto untitled = std::make_shared<ProgramObject>();
    // With no programme, or one whose text is empty, only the channel name sits between head and
    // tail.
    EXPECT_EQ(LiveActions::shareText("CCTV-1", nullptr, link), head + "CCTV-1" + tail);
    EXPECT_EQ(LiveActions::shareText("CCTV-1", untitled, link), head + "CCTV-1" + tail);
    // A titled programme adds its text inside the bracketed suffix after the channel name.
    EXPECT_EQ(LiveActions::shareText("CCTV-1", titled, link), head + "CCTV-1（新闻联播节目）" + tail);
    // Markers inside a name are not filled again.
    EXPECT_EQ(LiveActions::shareText("%2 %3", titled, link), head + "%2 %3（新闻联播节目）" + tail);

    // Without the flag there are four platforms. With it, "qzone" is appended as a fifth and the
    // first four keep their order.
    EXPECT_EQ(LiveActions::sharePlatforms(false), QStringList({"wxsession", "wxtimeline", "sina", "renren"}));
    EXPECT_EQ(LiveActions::sharePlatforms(true), QStringList({"wxsession", "wxtimeline", "sina", "renren", "qzone"}));
}

// ---- the screen ----

QJsonObject favouriteJson(const QString& id, const QString& videoId)
{
    // Builds one favourite record in the CMS's JSON shape. Name and picture URL are derived from
    // videoId ("tv1" gives "Channel tv1" and a tv1.png picture), and video_type is always "1".
    return QJsonObject{{"id", id}, {"video_id", videoId}, {"video_name", "Channel " + videoId},
                       {"video_type", "1"}, {"video_img_h", "http://img.test/" + videoId + ".png"}};
}

// The favourites functions on one path; each answer can be changed between requests.
class ActionsCms : public LoopbackCms {
public:
    // Points session->n3_a_a at /favourites and session->n3_a_d at /assets on this loopback
    // server, so the screen's favourites and asset calls both reach the routes set below.
    ActionsCms()
    {
        session->n3_a_a = server.baseUrl() + "/favourites";
        session->n3_a_d = server.baseUrl() + "/assets";
        // One category without channels: the screen builds its page and covers nothing.
        server.routeHandler("/assets", [](const TestHttpServer::Request& r) {
            // Only the media-assets function gets the single empty category; any other function on
            // this path gets an empty item list.
            if (r.queryValue("qvs_func") == "get_media_assets_info")
                return TestHttpServer::Response::json(R"({"category":[{"id":"11","name":"新闻"}]})");
            return TestHttpServer::Response::json(R"({"item":[]})");
        });
        // The server's thread may still answer while this object goes: the handler holds the answers.
        server.routeHandler("/favourites", [answers = m_answers](const TestHttpServer::Request& r) {
            // Replies are chosen by the request's qvs_func value; a function with no reply set
            // gets a 404.
            return answers.value(r.queryValue("qvs_func"), TestHttpServer::Response::withStatus(404));
        });
    }

    // Sets the reply for one qvs_func: a JSON body, an HTTP status and a delay in milliseconds.
    // The tests use the delay to keep a request pending while they tap, log out or change channel.
    void answer(const QString& function, const QByteArray& body, int status = 200, int delayMs = 0)
    {
        m_answers.setJson(function, body, status, delayMs);
    }
    // Fills the session's stored favourites without a request. Only id, video_id, name and a type
    // of "1" are taken from each record, so the JSON's picture is not stored.
    void store(const QJsonArray& favourites)
    {
        ItemList items;
        for (const auto& v : favourites) {
            auto item = std::make_shared<ItemObject>();
            const QJsonObject o = v.toObject();
            item->id = o["id"].toString();
            item->video_id = o["video_id"].toString();
            item->setVideo_name(o["video_name"].toString());
            item->video_type = "1";
            items << item;
        }
        session->setCollectsArray(&items);
    }
    // Ids of the stored favourites in list order. Comparing whole lists shows both what was
    // removed and where a new entry was put.
    QStringList storedIds() const
    {
        QStringList ids;
        for (const auto& item : session->collectsArray())
            ids << item->id;
        return ids;
    }

private:
    CannedReplies<> m_answers;
};

// A player whose current time is fixed, so pushes can be tried with exact, negative or NaN
// positions.
class FakePlayer : public BasePlayer {
public:
    explicit FakePlayer(double time) : m_time(time) {}
    double currentTime() const override { return m_time; }

private:
    double m_time;
};

// The screen with what plays set directly.
class ActionsLive : public LiveViewController {
public:
    using LiveViewController::LiveViewController;
    // Arguments of every fullScreen call in order. After a successful push the tests expect
    // exactly one false.
    QList<bool> fullScreenCalls;
    // Counts requests for the whole favourites list, wired through setRequestCollectData in
    // ActionsStage in place of a real request.
    int collectListAsks = 0;

    // These three do nothing, so no guide, video-info or play-string request leaves the screen;
    // what plays comes only from play() and playProgramme().
    void resetLookBackView() override {}
    void requestVideoInfo() override {}
    void requestPlayString() override {}
    // Records the calls; with moveOverlay, does what the play flow's full
    // screen does to the overlay (the panel buttons show only there).
    bool moveOverlay = false;
    void fullScreen(bool full) override
    {
        fullScreenCalls << full;
        // Without moveOverlay, or before the overlay exists, only the call is recorded.
        if (!moveOverlay || !m_playerControlView)
            return;
        m_playerControlView->setIsFullScreen(full);
        // Full screen moves player and overlay into the navigation controller's view at landscape
        // screen size. Leaving it puts both back in the screen's own view at the fixed inline
        // frame, and raising them keeps them above sibling views.
        QWidget* host = full ? navigationController()->view() : view();
        const QRect frame = full ? QRect(0, 0, LandscapeScreenWidth, LandscapeScreenHeight) : QRect(25, 10, 635, 385);
        for (QWidget* v : {static_cast<QWidget*>(m_playerView), static_cast<QWidget*>(m_playerControlView)}) {
            v->setParent(host);
            v->setGeometry(frame);
            v->show();
            v->raise();
        }
    }

    // Sets the channel and a video info carrying serviceId, then clears day and programme so the
    // screen is live. The last step recomputes the favourite state, which is what makes the button
    // show selected for a stored channel, as the removal tests assert right after play.
    void play(const ItemObjectPtr& channel, const QString& serviceId = "svc-1")
    {
        playFlow()->setNowSelectedChannelObj(channel);
        auto info = std::make_shared<VideoInfoObject>();
        info->service_id = serviceId;
        playFlow()->setNowVideoInfoObj(info);
        playFlow()->setPlaying(nullptr, nullptr);
        updateNowCollectStatus();
    }
    // Keeps the channel and service id from the last play() and adds a guide day and programme.
    // day indexes guide directly, so it must be within it.
    void playProgramme(const QList<DayProgramsObjectPtr>& guide, int day, const ProgramObjectPtr& programme)
    {
        playFlow()->setNowLookBackDayObjsArray(guide);
        playFlow()->setPlaying(guide[day], programme);
    }
    // Each call replaces the player, so only the latest time reaches a push.
    void setPlayerTime(double seconds) { m_player = std::make_unique<FakePlayer>(seconds); }
    // Builds the button views; the stage calls it once after the window is shown.
    void showButtons() { createLookBackViews(); }
};

// mode goes to channel_mode_value, which the add test expects copied into the stored favourite
// along with img.
ItemObjectPtr channel(const QString& videoId, const QString& img = "", const QString& mode = "0")
{
    auto c = std::make_shared<ItemObject>();
    c->video_id = videoId;
    c->setName("Channel " + videoId);
    c->img_h = img;
    c->channel_mode_value = mode;
    return c;
}

// One screen, as root of a navigation controller in a shown window, over an ActionsCms. Each test,
// or each case of a table, builds a fresh stage so stored lists, toasts and counters never carry
// over.
struct ActionsStage {
    // Members are destroyed in reverse order, so the clock scope, declared first, outlives the
    // window and the CMS.
    UIClockScope clock;
    ActionsCms cms;
    IdleTimer idle{std::nullopt};
    std::unique_ptr<Window> window = std::make_unique<Window>();
    NavigationController* nav = nullptr;
    // A QPointer, so it reads null rather than dangling if the screen is deleted while the stage
    // is still alive.
    QPointer<ActionsLive> live;

    ActionsStage()
    {
        live = new ActionsLive(cms.client.get());
        live->setIdleTimer(&idle);
        // The full list request is replaced by a counter, so a test can see whether a reload would
        // have been asked without routing one.
        live->setRequestCollectData([this] { ++live->collectListAsks; });
        nav = new NavigationController(live);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        UITest::ensureWindow(window.get());
        live->showButtons();
    }
    // Visible alerts are dismissed before the window is released, and queued clock work is drained
    // afterwards, so nothing from one case fires during the next.
    ~ActionsStage()
    {
        for (AlertView* alert : AlertView::visibleAlerts())
            alert->dismiss();
        window.reset();
        UIClockScope::drain();
    }

    // Label texts of every HUD currently on the view, as ProgressHUD lists them.
    QStringList toastsIn(QWidget* view) const
    {
        QStringList out;
        for (ProgressHUD* hud : ProgressHUD::allHUDsForView(view))
            out << hud->labelText();
        return out;
    }
    QStringList toasts() const { return toastsIn(live->view()); }
    // Hides without animation, so a check made at once sees only toasts shown afterwards.
    void clearToasts() { ProgressHUD::hideAllHUDsForView(live->view(), false); }
    // Uses at least rather than equal, so the wait still passes when more calls have already
    // arrived.
    bool waitForCalls(const QString& function, int count)
    {
        return waitUntil([&] { return cms.calls(function).size() >= count; });
    }
    // Waits until the button takes touches again (its request has been answered).
    bool waitForButton()
    {
        return waitUntil([&] { return UI::isUserInteractionEnabled(live->collectBtn()); });
    }
    // The newest visible alert, or null when none is shown; the tests take it as the deletion
    // prompt just opened.
    AlertView* deleteAlert() const
    {
        const auto alerts = AlertView::visibleAlerts();
        return alerts.isEmpty() ? nullptr : alerts.last();
    }
};

TEST(LiveActions, FavouriteButtonAddsOnceForADoubleTap)
{
    ActionsStage s;
    s.cms.logIn();
    // One unrelated favourite is stored first so the test can see where the new one is placed.
    s.cms.store({favouriteJson("5", "other")});
    // The add reply is held 200 ms, long enough for the second tap to land while the first request
    // runs. The reply carries no picture and no mode, so both must come from the channel.
    s.cms.answer("add_collect",
                 jsonBytes(QJsonObject{{"data", QJsonObject{{"id", "77"}, {"video_id", "tv1"}, {"video_type", "1"},
                                                            {"video_name", "Channel tv1"}}}}),
                 200, 200);
    // The channel has a picture and mode "2"; both must end up in the stored entry.
    s.live->play(channel("tv1", "http://img.test/tv1.png", "2"));
    int notifications = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, ReloadCollectDataNotification,
                                                    [&](const QVariant&) { ++notifications; });

    Button* button = s.live->collectBtn();
    ASSERT_TRUE(button->isVisible());
    EXPECT_FALSE(button->isSelected());
    // The first tap selects the button before any reply. The second tap comes while the add runs
    // and must neither send a delete nor deselect.
    UITest::tap(button);
    EXPECT_TRUE(button->isSelected()) << "shows the expected outcome at once";
    UITest::tap(button);
    ASSERT_TRUE(s.waitForButton());
    NotificationCenter::defaultCenter().removeObserver(&observer, ReloadCollectDataNotification);

    // Exactly one add reaches the CMS despite two taps.
    const auto adds = s.cms.calls("add_collect");
    ASSERT_EQ(adds.size(), 1);
    EXPECT_EQ(adds[0].queryValue("qvs_collect_type"), "collect");
    EXPECT_EQ(adds[0].queryValue("qvs_video_id"), "tv1");
    EXPECT_EQ(adds[0].queryValue("qvs_video_type"), "1");
    EXPECT_EQ(adds[0].queryValue("qvs_video_name"), "Channel tv1");
    // These three keys are sent, but with empty values.
    for (const char* empty : {"qvs_video_index", "qvs_played_time", "qvs_time_len"}) {
        EXPECT_TRUE(adds[0].hasQueryKey(empty)) << empty;
        EXPECT_EQ(adds[0].queryValue(empty), "") << empty;
    }
    EXPECT_TRUE(s.toasts().contains("收藏成功"));
    // The new entry goes in front of the existing one: ids 77 then 5.
    EXPECT_EQ(s.cms.storedIds(), QStringList({"77", "5"})) << "the new favourite first";
    const ItemObjectPtr stored = s.cms.session->collectsArray().first();
    EXPECT_EQ(stored->video_img_h, "http://img.test/tv1.png") << "the channel's picture";
    EXPECT_EQ(stored->channel_mode_value, "2");
    // One reload notification per successful add; the observer is removed before this count is
    // read.
    EXPECT_EQ(notifications, 1);
    ASSERT_NE(s.live->nowCollectObj(), nullptr);
    EXPECT_EQ(s.live->nowCollectObj()->id, "77");
    EXPECT_TRUE(button->isSelected());
    // The reply plus the channel gave everything to store the entry, so no full list request
    // follows.
    EXPECT_EQ(s.live->collectListAsks, 0);
}

TEST(LiveActions, AddedFavouriteWithoutPictureOrTypeIsKeptAndTheListAskedAgain)
{
    const struct {
        const char* name;
        QJsonObject data;
        QString channelImg;
        QStringList stored;
        int asks;
    } cases[] = {
        // No picture anywhere: the whole list is fetched anew.
        {"no picture", QJsonObject{{"id", "8"}, {"video_id", "tv1"}, {"video_type", "1"}}, "", {"8"}, 1},
        // No video_type in the reply: still stored, as type 1.
        {"no type", QJsonObject{{"id", "9"}, {"video_id", "tv1"}}, "http://img.test/a.png", {"9"}, 0},
    };
    // A fresh stage per case. The first case expects one full-list ask because neither reply nor
    // channel has a picture; the second stores the entry with no ask even though the reply has no
    // type.
    for (const auto& c : cases) {
        ActionsStage s;
        s.cms.logIn();
        s.cms.answer("add_collect", jsonBytes(QJsonObject{{"data", c.data}}));
        s.live->play(channel("tv1", c.channelImg));
        UITest::tap(s.live->collectBtn());
        ASSERT_TRUE(s.waitForButton()) << c.name;
        EXPECT_EQ(s.cms.storedIds(), c.stored) << c.name;
        EXPECT_EQ(s.live->collectListAsks, c.asks) << c.name;
        EXPECT_TRUE(s.live->collectBtn()->isSelected()) << c.name;
    }
}

TEST(LiveActions, ALogoutWhileARequestRunsLeavesTheStoredListEmpty)
{
    // Both directions: an add with nothing stored, and a delete with tv1 stored as id 5.
    for (const bool add : {true, false}) {
        ActionsStage s;
        s.cms.logIn();
        if (!add)
            s.cms.store({favouriteJson("5", "tv1")});
        // Both replies are held 300 ms, so the logout below happens while the request is in
        // flight.
        s.cms.answer("add_collect", jsonBytes(QJsonObject{{"data", favouriteJson("8", "tv1")}}), 200, 300);
        s.cms.answer("delete_collect", R"({"code":200})", 200, 300);
        s.live->play(channel("tv1", "http://img.test/a.png"));
        UITest::tap(s.live->collectBtn());
        ASSERT_TRUE(s.waitForCalls(add ? "add_collect" : "delete_collect", 1));
        // A logout as the session sees it: an empty user object and no stored list.
        s.cms.session->setUserObject(std::make_shared<UserObect>());
        s.cms.session->setCollectsArray(nullptr);
        // When the late reply is handled, it must not put entries back, keep the button selected
        // or show a toast.
        ASSERT_TRUE(s.waitForButton()) << add;
        EXPECT_TRUE(s.cms.storedIds().isEmpty()) << add;
        EXPECT_FALSE(s.live->collectBtn()->isSelected()) << add;
        EXPECT_TRUE(s.toasts().isEmpty()) << add;
    }
}

TEST(LiveActions, FailedAddsDeselectTheButton)
{
    const struct {
        const char* name;
        QByteArray body;
        int status;
    } cases[] = {{"empty data", R"({"data":[]})", 200}, {"no data", R"({"code":200})", 200}, {"404", "{}", 404}};
    for (const auto& c : cases) {
        ActionsStage s;
        s.cms.logIn();
        s.cms.answer("add_collect", c.body, c.status);
        s.live->play(channel("tv1"));
        UITest::tap(s.live->collectBtn());
        ASSERT_TRUE(s.waitForButton()) << c.name;
        EXPECT_FALSE(s.live->collectBtn()->isSelected()) << c.name;
        EXPECT_TRUE(s.toasts().contains("收藏失败，请重试")) << c.name;
        EXPECT_TRUE(s.cms.storedIds().isEmpty()) << c.name;
    }
}

TEST(LiveActions, FavouriteButtonRemovesOnCode200AsNumberOrText)
{
    // code counts as success both as the number 200 and as the text "200". A code of 500, a
    // missing code and a 404 all count as failure and keep the entry.
    const struct {
        const char* name;
        QByteArray body;
        int status;
        bool removed;
    } cases[] = {{"number", R"({"code":200})", 200, true},  {"text", R"({"code":"200"})", 200, true},
                 {"refused", R"({"code":500})", 200, false}, {"no code", R"({})", 200, false},
                 {"404", R"({})", 404, false}};
    for (const auto& c : cases) {
        ActionsStage s;
        s.cms.logIn();
        // Two entries are stored, so a removal can be seen to take only tv1's entry, id 5.
        s.cms.store({favouriteJson("5", "tv1"), favouriteJson("6", "tv2")});
        s.cms.answer("delete_collect", c.body, c.status, 150);
        s.live->play(channel("tv1"));
        // A stored tv1 makes the button selected as soon as it plays.
        ASSERT_TRUE(s.live->collectBtn()->isSelected()) << c.name;
        UITest::tap(s.live->collectBtn());
        // The tap deselects at once; a failed delete selects the button again once answered.
        EXPECT_FALSE(s.live->collectBtn()->isSelected()) << c.name;
        ASSERT_TRUE(s.waitForButton()) << c.name;
        const auto deletes = s.cms.calls("delete_collect");
        ASSERT_EQ(deletes.size(), 1) << c.name;
        // The delete names the stored entry's id, not the video id.
        EXPECT_EQ(deletes[0].queryValue("qvs_collect_id"), "5") << c.name;
        EXPECT_EQ(s.cms.storedIds(), c.removed ? QStringList({"6"}) : QStringList({"5", "6"})) << c.name;
        EXPECT_EQ(s.live->collectBtn()->isSelected(), !c.removed) << c.name;
        EXPECT_TRUE(s.toasts().contains(c.removed ? "取消收藏成功" : "取消收藏失败，请重试")) << c.name;
    }
}

TEST(LiveActions, AChannelChangeWhileADeleteIsPendingRemovesTheRequestedEntry)
{
    ActionsStage s;
    s.cms.logIn();
    s.cms.store({favouriteJson("5", "tv1"), favouriteJson("6", "tv2")});
    // Held 300 ms so the channel can change before the reply.
    s.cms.answer("delete_collect", R"({"code":200})", 200, 300);
    s.live->play(channel("tv1"));
    UITest::tap(s.live->collectBtn());
    ASSERT_TRUE(s.waitForCalls("delete_collect", 1));
    // Another favourite plays before the reply.
    s.live->play(channel("tv2"));
    // The reply removes id 5, the entry that was asked for, even though tv2 now plays. tv2's entry
    // 6 stays and becomes the current favourite.
    ASSERT_TRUE(s.waitForButton());
    EXPECT_EQ(s.cms.storedIds(), QStringList({"6"}));
    ASSERT_NE(s.live->nowCollectObj(), nullptr);
    EXPECT_EQ(s.live->nowCollectObj()->id, "6");
    EXPECT_TRUE(s.live->collectBtn()->isSelected()) << "tv2 is still a favourite";

    // A failure after a change shows the state of what plays, not of what was asked.
    s.cms.answer("delete_collect", R"({"code":500})", 200, 300);
    UITest::tap(s.live->collectBtn());
    ASSERT_TRUE(s.waitForCalls("delete_collect", 2));
    // tv3 is not stored, so after the refused delete the button shows tv3's state (deselected),
    // and the stored list is unchanged.
    s.live->play(channel("tv3"));
    ASSERT_TRUE(s.waitForButton());
    EXPECT_FALSE(s.live->collectBtn()->isSelected());
    EXPECT_EQ(s.cms.storedIds(), QStringList({"6"}));
}

TEST(LiveActions, FavouritesPageDeletionAsksAndRemovesTheConfirmedEntry)
{
    ActionsStage s;
    s.cms.logIn();
    s.cms.store({favouriteJson("5", "tv1"), favouriteJson("6", "tv2"), favouriteJson("7", "tv3")});
    s.cms.answer("delete_collect", R"({"code":200})", 200, 300);
    // A separate list taken now, so entries can still be named after removals shrink the session's
    // list.
    const ItemList stored = s.cms.session->collectsArray();

    // Cancel sends nothing.
    s.live->deleteCollectBy(stored[0]);
    AlertView* alert = s.deleteAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "删除收藏");
    EXPECT_EQ(alert->message(), "您确定要删除此频道吗？");
    EXPECT_EQ(alert->tag(), 111111);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "取消");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "确定");
    // Button 0 is cancel, button 1 confirm.
    alert->tapButton(0);
    settle(50);
    EXPECT_TRUE(s.cms.calls("delete_collect").isEmpty());

    // A second badge while the first deletion runs: each reply removes its own entry.
    s.live->deleteCollectBy(stored[0]);
    s.deleteAlert()->tapButton(1);
    ASSERT_TRUE(s.waitForCalls("delete_collect", 1));
    // A second prompt opens while id 5's delete is pending. The first reply removes only its own
    // entry, leaving 6 and 7, while the new prompt's entry stays pending.
    s.live->deleteCollectBy(stored[2]);
    ASSERT_TRUE(waitUntil([&] { return s.cms.storedIds() == QStringList({"6", "7"}); }));
    EXPECT_EQ(s.live->collectViewDelObj(), stored[2]) << "the pending badge is kept";
    s.deleteAlert()->tapButton(1);
    ASSERT_TRUE(waitUntil([&] { return s.cms.storedIds() == QStringList({"6"}); }));
    // Cleared once the confirmed delete has been answered.
    EXPECT_EQ(s.live->collectViewDelObj(), nullptr);
    const auto deletes = s.cms.calls("delete_collect");
    ASSERT_EQ(deletes.size(), 2);
    EXPECT_EQ(deletes[0].queryValue("qvs_collect_id"), "5");
    EXPECT_EQ(deletes[1].queryValue("qvs_collect_id"), "7");

    // A refusal keeps the entry.
    s.cms.answer("delete_collect", R"({"code":"403"})");
    // Earlier success toasts are hidden so the failure toast is the one found.
    s.clearToasts();
    // Entry 6, now the only one stored.
    s.live->deleteCollectBy(s.cms.session->collectsArray()[0]);
    s.deleteAlert()->tapButton(1);
    // code "403" as text is a refusal; the pending entry is cleared all the same.
    ASSERT_TRUE(waitUntil([&] { return s.live->collectViewDelObj() == nullptr; }));
    EXPECT_EQ(s.cms.storedIds(), QStringList({"6"}));
    EXPECT_TRUE(s.toasts().contains("取消收藏失败，请重试"));
}

TEST(LiveActions, LoggedOutFavouriteTapOpensTheLoginSheet)
{
    ActionsStage s;
    s.live->play(channel("tv1"));
    UITest::tap(s.live->collectBtn());
    // Nobody is logged in on this stage, so the tap must send no add, leave the button deselected
    // and present the login sheet from this screen.
    settle(50);
    EXPECT_TRUE(s.cms.calls("add_collect").isEmpty());
    EXPECT_FALSE(s.live->collectBtn()->isSelected());
    auto* sheet = qobject_cast<LoginSheet*>(s.live->loginSheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->presentingViewController() != nullptr, true);
    EXPECT_EQ(sheet->form()->fromVC(), s.live.data());
    // The overlay's and the radio panel's login buttons open the same sheet once.
    s.live->gotoLogin();
    // Asking again gives back the same sheet rather than a second one.
    EXPECT_EQ(s.live->loginSheet(), sheet);
    // Watched through a QPointer, because the sheet may be deleted once it is dismissed.
    QPointer<LoginSheet> weakSheet(sheet);
    UITest::tap(sheet->backButton());
    UIClockScope::drain();
    // Passes whether the sheet is gone or only no longer presented.
    EXPECT_TRUE(!weakSheet || !weakSheet->presentingViewController());
}

// ---- push ----

// A loopback box whose play answer the test sets.
struct PushStage : ActionsStage {
    TestHttpServer box;

    // The box server listens before any push, and the player-related views are built so the
    // overlay, which holds the loading view and push toasts, exists.
    PushStage()
    {
        box.listen();
        live->addPlayerReloatedViews();
    }
    // ctrlIps is passed as given so tests can supply malformed forms; name and mac are fixed.
    DeviceObjectPtr device(const QString& ctrlIps) const
    {
        auto d = std::make_shared<DeviceObject>();
        d->name = "客厅";
        d->mac = "02:00:00:00:00:01";
        d->setCtrl_ips(ctrlIps);
        return d;
    }
    DeviceObjectPtr loopbackBox() const { return device(box.hostAndPort()); }
    QList<TestHttpServer::Request> plays() const { return box.requestsForPath("/api/n32_m/play_video"); }
    QStringList overlayToasts() const { return toastsIn(live->playerControlView()); }
    // Looked up by tag on the overlay; null when no push has shown one.
    LoadingView* loading() const
    {
        return qobject_cast<LoadingView*>(UI::viewWithTag(live->playerControlView(), AppConfig::LoadingViewTag));
    }
    InteractiveViewController* remote() const
    {
        // The top screen as a remote-control controller, or null when something else is on top.
        return qobject_cast<InteractiveViewController*>(nav->topViewController());
    }
    // Pushes and waits until the loading word is gone.
    bool push(const DeviceObjectPtr& d)
    {
        // Returns true once the loading view is gone or hidden, that is, once the push has been
        // answered either way.
        live->pushVideoToBoxBy(d);
        return waitUntil([&] { return !loading() || !loading()->isShow(); });
    }
};

TEST(LiveActionsPush, ReplyTable)
{
    // Each variant starts from the good reply and changes one thing, so each case tests one rule.
    TestHttpServer::Response okXml = TestHttpServer::Response::xml(R"(<qv_tv_ac><result reason="OK"/></qv_tv_ac>)");
    okXml.contentType = "text/xml";
    auto lowerOk = okXml;
    lowerOk.body = R"(<qv_tv_ac><result reason="ok"/></qv_tv_ac>)";
    auto appXml = okXml;
    appXml.contentType = "application/xml";
    auto plainOk = okXml;
    plainOk.contentType = "text/plain";
    auto empty = okXml;
    empty.body.clear();
    auto notXml = okXml;
    notXml.body = "OK";
    auto missing = TestHttpServer::Response::withStatus(404);
    // Success needs reason exactly "OK" under text/xml or text/plain. Lower-case "ok",
    // application/xml, an empty or non-XML body, a 404 and a refused connection all fail.
    const struct {
        const char* name;
        TestHttpServer::Response reply;
        bool refused;
        bool ok;
    } cases[] = {{"OK as text/xml", okXml, false, true},  {"OK as text/plain", plainOk, false, true},
                 {"ok", lowerOk, false, false},          {"application/xml", appXml, false, false},
                 {"empty body", empty, false, false},    {"not XML", notXml, false, false},
                 {"404", missing, false, false},         {"refused connection", okXml, true, false}};
    for (const auto& c : cases) {
        PushStage s;
        s.box.route("/api/n32_m/play_video", c.reply);
        s.live->play(channel("tv1"));
        const DeviceObjectPtr box =
            c.refused ? s.device(QStringLiteral("127.0.0.1:%1").arg(TestHttpServer::closedPort())) : s.loopbackBox();
        s.live->pushVideoToBoxBy(box);
        // The loading view shows its pushing text straight after the call, before any reply.
        ASSERT_NE(s.loading(), nullptr) << c.name;
        EXPECT_TRUE(s.loading()->isShow()) << c.name;
        EXPECT_EQ(s.loading()->textLabel()->text(), "推送中...") << c.name;
        // Waits up to 10000 ms for the loading view to end, in every case including the refused
        // connection.
        ASSERT_TRUE(waitUntil([&] { return !s.loading() || !s.loading()->isShow(); }, 10000))
            << c.name << ": the loading word ends";
        EXPECT_EQ(s.live->isMultiConnected(), c.ok) << c.name;
        // On success the screen leaves full screen once (a single false) and opens the remote for
        // the very box pushed to, with no toast.
        if (c.ok) {
            ASSERT_NE(s.remote(), nullptr) << c.name;
            EXPECT_EQ(s.remote()->selectedDeviceObj(), box) << c.name;
            EXPECT_TRUE(s.remote()->fromPlayVideoVC()) << c.name;
            EXPECT_TRUE(s.remote()->hidesBottomBarWhenPushed()) << c.name;
            EXPECT_EQ(s.live->fullScreenCalls, QList<bool>{false}) << c.name;
            EXPECT_TRUE(s.overlayToasts().isEmpty()) << c.name;
        } else {
            EXPECT_EQ(s.nav->topViewController(), s.live.data()) << c.name;
            EXPECT_TRUE(s.live->fullScreenCalls.isEmpty()) << c.name;
            EXPECT_EQ(s.overlayToasts(), QStringList{"推送失败，请重试"}) << c.name;
        }
    }
}

// The remote-control screen comes from the program's links: after a push (on
// the box pushed to) and from the header's multi-screen button (no box).
struct RemoteControlLinks : AppRoot {
    // The box of each request in order, null when the screen was opened without one.
    QList<DeviceObjectPtr> asked;
    QList<QPointer<ViewController>> made;
    // Records the box and returns a fresh plain screen, which the test then expects on top of the
    // navigation stack.
    ViewController* makeRemoteControlScreen(const DeviceObjectPtr& pushedTo) override
    {
        asked << pushedTo;
        made << new ViewController;
        return made.last();
    }
};

TEST(LiveActionsPush, TheRemoteControlScreenIsTheLinksOne)
{
    PushStage s;
    // Not passed to the screen; constructing it is all the test does before expecting its screens
    // to be used.
    RemoteControlLinks links;
    auto ok = TestHttpServer::Response::xml(R"(<qv_tv_ac><result reason="OK"/></qv_tv_ac>)");
    ok.contentType = "text/xml";
    s.box.route("/api/n32_m/play_video", ok);
    s.live->play(channel("tv1"));
    const DeviceObjectPtr box = s.loopbackBox();
    ASSERT_TRUE(s.push(box));
    ASSERT_EQ(links.asked, QList<DeviceObjectPtr>{box});
    EXPECT_EQ(s.nav->topViewController(), links.made.value(0).data());

    // Back on the live screen, the header's right button asks for the remote with no box.
    s.nav->popViewControllerAnimated(false);
    s.live->clickRightButton();
    ASSERT_EQ(links.asked.size(), 2);
    EXPECT_EQ(links.asked[1], nullptr);
    EXPECT_EQ(s.nav->topViewController(), links.made.value(1).data());
}

TEST(LiveActionsPush, QueryForLiveAndForAProgramme)
{
    PushStage s;
    auto ok = TestHttpServer::Response::xml(R"(<qv_tv_ac><result reason="OK"/></qv_tv_ac>)");
    ok.contentType = "text/xml";
    s.box.route("/api/n32_m/play_video", ok);

    // Live, to the first of several addresses.
    s.live->play(channel("tv1"), "svc-9");
    s.live->setPlayerTime(42.7);
    ASSERT_TRUE(s.push(s.device(s.box.hostAndPort() + ",10.0.0.9")));
    ASSERT_EQ(s.plays().size(), 1);
    // Keys are gathered and sorted so the check does not depend on query order, and any extra key
    // fails it.
    QStringList keys;
    for (const auto& kv : s.plays()[0].query)
        keys << kv.first;
    keys.sort();
    EXPECT_EQ(keys, QStringList({"service_id", "type", "video_id", "video_index"}));
    EXPECT_EQ(s.plays()[0].queryValue("type"), "live");
    EXPECT_EQ(s.plays()[0].queryValue("video_id"), "tv1");
    EXPECT_EQ(s.plays()[0].queryValue("service_id"), "svc-9");
    EXPECT_EQ(s.plays()[0].queryValue("video_index"), "0");

    // A programme of yesterday: its day, begin and length, and the player's position.
    QList<DayProgramsObjectPtr> guide;
    for (int i = 0; i < 7; ++i) {
        guide << std::make_shared<DayProgramsObject>();
        guide.last()->day = QStringLiteral("2026120%1").arg(i + 1);
    }
    auto programme = std::make_shared<ProgramObject>();
    programme->begin = "193000";
    programme->time_len = "1800";
    const struct {
        double time;
        const char* pos;
    } times[] = {{83.9, "83"}, {std::numeric_limits<double>::quiet_NaN(), "0"}, {-4.2, "0"}};
    for (const auto& t : times) {
        // Each round starts with the live screen on top again, since the previous push opened the
        // remote over it.
        s.nav->popToRootViewControllerAnimated(false);
        s.live->playProgramme(guide, 5, programme);
        s.live->setPlayerTime(t.time);
        // Counted before the push so each round checks exactly one new request.
        const int before = int(s.plays().size());
        ASSERT_TRUE(s.push(s.loopbackBox()));
        ASSERT_EQ(s.plays().size(), before + 1);
        const auto& q = s.plays().last();
        EXPECT_EQ(q.queryValue("type"), "voda");
        // day is the guide entry's own string at position 5; begin and time_len come from the
        // programme unchanged.
        EXPECT_EQ(q.queryValue("day"), "20261206");
        EXPECT_EQ(q.queryValue("begin"), "193000");
        EXPECT_EQ(q.queryValue("time_len"), "1800");
        EXPECT_EQ(q.queryValue("init_play_pos"), t.pos) << t.time;
        EXPECT_EQ(q.queryValue("video_index"), "0");
    }
}

TEST(LiveActionsPush, RefusedBeforeAnythingIsSent)
{
    QList<DayProgramsObjectPtr> guide;
    // Guide days keep empty strings here; only position matters for the age rule.
    for (int i = 0; i < 7; ++i)
        guide << std::make_shared<DayProgramsObject>();
    const auto programme = std::make_shared<ProgramObject>();
    const QString tooOld = "只能推送三天以内的片源哟！";
    const QString invalid = "无效设备或视频不能推送";
    // Every case is refused on the device before any request. The age case uses day 3; the rest
    // lack a service id or give an address with anything beyond an IP and optional port, the
    // broadcast address, a port above 65535, or an empty first entry.
    const struct {
        const char* name;
        QString ctrlIps; // "@" stands for the loopback box
        QString serviceId;
        int day; // -1: live
        QString toast;
    } cases[] = {
        {"four days back", "@", "svc", 3, tooOld},
        {"no service id", "@", "", -1, invalid},
        {"no address", "", "svc", -1, invalid},
        {"host name", "box.example:80", "svc", -1, invalid},
        {"path in the address", "127.0.0.1/../x", "svc", -1, invalid},
        {"user part", "evil@127.0.0.1", "svc", -1, invalid},
        {"query", "127.0.0.1:80?x=1", "svc", -1, invalid},
        {"broadcast", "255.255.255.255", "svc", -1, invalid},
        {"port out of range", "127.0.0.1:70000", "svc", -1, invalid},
        {"empty first address", ",127.0.0.1", "svc", -1, invalid},
    };
    for (const auto& c : cases) {
        PushStage s;
        s.live->play(channel("tv1"), c.serviceId);
        // Only the age case sets a day; the others stay live.
        if (c.day >= 0)
            s.live->playProgramme(guide, c.day, programme);
        const QString ctrl = c.ctrlIps == "@" ? s.box.hostAndPort() : c.ctrlIps;
        s.live->pushVideoToBoxBy(s.device(ctrl));
        // Each case needs exactly one refusal toast, no loading view, nothing received by the box
        // and no connection.
        settle(50);
        EXPECT_EQ(s.overlayToasts(), QStringList{c.toast}) << c.name;
        EXPECT_EQ(s.loading(), nullptr) << c.name;
        EXPECT_TRUE(s.box.requests().isEmpty()) << c.name;
        EXPECT_FALSE(s.live->isMultiConnected()) << c.name;
    }
}

// ---- share ----

class RecordingShareClient : public ShareClient {
public:
    // Set-up and sign-on calls do nothing; only presentSnsIconSheetView records anything.
    void setAppKey(const QString&) override {}
    void setWXAppId(const QString&, const QString&, const QString&) override {}
    void setQQWithAppId(const QString&, const QString&, const QString&) override {}
    void setSupportWebView(bool) override {}
    void openNewSinaSSOWithRedirectURL(const QString&) override {}
    void openRenrenSSO() override {}
    bool handleOpenURL(const QUrl&) override { return false; }
    // Records the presenter and the sheet instead of showing one.
    void presentSnsIconSheetView(ViewController* presenter, const IconSheet& sheet) override
    {
        presenters << presenter;
        sheets << sheet;
    }
    // The screen reads this to choose four or five platforms.
    bool isQQInstalled() const override { return qq; }

    bool qq = false;
    QList<ViewController*> presenters;
    QList<IconSheet> sheets;
};

TEST(LiveActionsShare, SheetCarriesTheTextTheLinkAndThePlatforms)
{
    // The share link comes from this variable; it is set before both taps and removed after them.
    qputenv("VEXO_SHARE_URL", "https://dl.example.test/app");
    ActionsStage s;
    RecordingShareClient share;
    s.live->setShareClient(&share);
    auto programme = std::make_shared<ProgramObject>();
    programme->text = "晚间新闻";
    QList<DayProgramsObjectPtr> guide{std::make_shared<DayProgramsObject>()};

    s.live->play(channel("tv1"));
    UITest::tap(s.live->shareButton());
    // QQ is reported installed only for the second tap, which adds qzone; that tap also has a
    // titled programme.
    share.qq = true;
    s.live->playProgramme(guide, 0, programme);
    UITest::tap(s.live->shareButton());
    qunsetenv("VEXO_SHARE_URL");

    ASSERT_EQ(share.sheets.size(), 2);
    EXPECT_EQ(share.presenters[0], s.live.data());
    const auto& live = share.sheets[0];
    EXPECT_EQ(live.text, "我正在使用Vexo PAD客户端观看Channel tv1，马上下载Vexo PAD客户端，把电视装进口袋！"
                         "一起分享好看的节目，下载地址：https://dl.example.test/app");
    EXPECT_EQ(live.platforms, QStringList({"wxsession", "wxtimeline", "sina", "renren"}));
    EXPECT_EQ(live.imageName, "icon-76");
    // Only that some app key is given is checked, not its value.
    EXPECT_FALSE(live.appKey.isEmpty());
    EXPECT_TRUE(live.directShare);
    EXPECT_TRUE(live.landscapeOnly);
    EXPECT_TRUE(live.toastInCentre);
    EXPECT_TRUE(share.sheets[1].text.contains("Channel tv1（晚间新闻节目）"));
    EXPECT_EQ(share.sheets[1].platforms.size(), 5);
    EXPECT_EQ(share.sheets[1].platforms.last(), "qzone");
}

TEST(LiveActionsShare, LocalClientShowsThePlatformsAndSendsNothing)
{
    ActionsStage s;
    auto log = std::make_shared<ServiceCallLog>();
    // The local clients write each call to log as text, which the checks below read.
    ServiceClients clients = ServiceClients::makeLocal(log);
    s.live->setShareClient(clients.share.get());
    s.live->play(channel("tv1"));
    UITest::tap(s.live->shareButton());

    ASSERT_EQ(LocalShareSheet::visibleSheets().size(), 1);
    LocalShareSheet* sheet = LocalShareSheet::visibleSheets().first();
    EXPECT_EQ(sheet->platforms(), QStringList({"wxsession", "wxtimeline", "sina", "renren"}));
    // The logged call lists the platforms separated by spaces, then the image name.
    ASSERT_TRUE(log->calls().last().startsWith("share.presentSnsIconSheetView(wxsession wxtimeline sina renren; icon-76; "));
    ASSERT_TRUE(UITest::saveScreenshot(s.window.get(), QStringLiteral(VEXO_BUILD_DIR "/screenshots/live-share-sheet.png")));

    // Choosing a tile closes the sheet, logs a post for that one platform and shows the
    // not-connected toast on the window.
    UITest::tap(sheet->tileFor("sina"));
    settle(20);
    EXPECT_TRUE(LocalShareSheet::visibleSheets().isEmpty());
    EXPECT_EQ(log->calls().last(), "share.postSNSWithTypes(sina)");
    EXPECT_EQ(s.toastsIn(s.window.get()), QStringList{LocalShareSheet::NotConnectedToast});

    // Cancel closes it without a share.
    UITest::tap(s.live->shareButton());
    ASSERT_EQ(LocalShareSheet::visibleSheets().size(), 1);
    // Call count before cancelling: cancel must log nothing new.
    const int calls = int(log->calls().size());
    UITest::tap(LocalShareSheet::visibleSheets().first()->cancelButton());
    settle(20);
    EXPECT_TRUE(LocalShareSheet::visibleSheets().isEmpty());
    EXPECT_EQ(log->calls().size(), calls);
}

// ---- end to end ----

// The live screen on the demo CMS, a vexo-demo-box found by discovery on
// loopback: the device panel lists it, a tap pushes what plays, and the
// remote-control screen that opens follows the box.
TEST(LiveActionsDemo, PushToTheDemoBoxAndFollowItOnTheRemote)
{
    // The box is a separately built program; the test stops at once if it is missing.
    ASSERT_TRUE(DemoBoxProcess::isBuilt()) << "build the vexo-demo-box target";
    const QString dir = QStringLiteral(VEXO_BUILD_DIR "/screenshots/");
    // A result of 0 means no free port was found.
    const quint16 port = udptest::freePortRun(1);
    ASSERT_NE(port, 0);
    DemoBoxProcess boxProcess;
    // The box starts with a name and mac; its output is printed on failure.
    ASSERT_TRUE(boxProcess.start(port, QStringLiteral("客厅机顶盒"), "02:00:00:00:00:a1"))
        << boxProcess.output().toStdString();

    UIClockScope clock;
    democms::CmsOptions options;
    // Port 0 lets the system pick one, read back with cms.port().
    options.port = 0;
    options.makeMissingStreams = false;
    democms::DemoCms cms(options);
    ASSERT_TRUE(cms.start()) << cms.errorString().toStdString();
    CmsSession session;
    session.openCmsSession(QStringLiteral("127.0.0.1:%1").arg(cms.port()));

    // Discovery into the shared list that the device panel shows.
    QList<MultiObjectPtr>& shared = NetRequestComData::shareComData().mutltiDevices();
    // Cleared first so the size check below counts only the demo box.
    shared.clear();
    DiscoveryConfig config;
    // Discovery uses the box's port, with no own address and no broadcast addresses; the demo box
    // on loopback must still be found.
    config.basePort = port;
    config.ownAddress = QString();
    config.localBroadcasts = QList<QHostAddress>();
    auto api = std::make_unique<API>(shared, config);
    api->open();
    // Allows up to 10000 ms for the box to be discovered.
    ASSERT_TRUE(waitUntil([&] { return shared.size() == 1; }, 10000));

    auto window = std::make_unique<Window>();
    auto* live = new ActionsLive(session.client.get());
    IdleTimer idle{std::nullopt};
    live->setIdleTimer(&idle);
    auto* nav = new NavigationController(live);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    UITest::ensureWindow(window.get());
    // Waits for the channel grids, then moves the clock past the refresh delay so the screen
    // selects its first channel.
    ASSERT_TRUE(waitUntil([&] { return !live->grids().isEmpty(); }, 10000));
    clock.advance(LiveViewController::RefreshDelay + 0.05);
    ASSERT_TRUE(waitUntil([&] { return live->nowSelectedChannelObj() != nullptr; }, 10000));
    live->showButtons();

    // What plays: the first channel with its video information from the CMS.
    const ItemObjectPtr playing = live->nowSelectedChannelObj();
    VideoInfoObjectPtr info;
    // Asks the CMS directly for that channel's video info and keeps the first record, for the
    // service id the box must receive.
    session.client->requestAPIType(
        RequestAPITypeVideoInfo,
        {{"qvs_func", "get_video_info"}, {"qvs_video_id", playing->video_id}, {"qvs_video_type", "1"}}, nullptr,
        [&](const HttpOperationPtr&, const QVariant& result) {
            const auto infos = recordsOf<VideoInfoObject>(result);
            info = infos.isEmpty() ? nullptr : infos.first();
        },
        [](const HttpOperationPtr&, const NetError&) {});
    ASSERT_TRUE(waitUntil([&] { return info != nullptr; }, 10000));
    ASSERT_FALSE(info->service_id.isEmpty());
    live->play(playing, info->service_id);

    PlayerControlView* overlay = live->playerControlView();
    overlay->statuView()->setStatusBy(PlayerStatusTypeNone, QString()); // as when the player is ready
    // As a user does: full screen, the bars shown, then the device button.
    live->moveOverlay = true;
    live->fullScreen(true);
    // The test's own full-screen call is cleared so only the push's calls are checked.
    live->fullScreenCalls.clear();
    overlay->showTopAndBottomBar();
    UITest::tap(overlay->panelButton(PlayerPanel::Devices));
    // Moves the clock past the panel's animation time.
    clock.advance(PlayerControlView::PanelDuration + 0.05);
    auto* panel = qobject_cast<MultiDevicesTableView*>(overlay->panel(PlayerPanel::Devices));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(waitUntil([&] { return panel->numberOfRowsInSection(0) == 1; }));
    ASSERT_TRUE(UITest::saveScreenshot(window.get(), dir + "live-push-device-panel.png"));

    // Live: the box plays the channel, the remote-control screen opens for it.
    UITest::tap(panel, QPoint(100, 18));
    // The box prints one line per play; seeing it proves the query reached the box with these
    // values.
    ASSERT_TRUE(boxProcess.waitForLine(
        QStringLiteral("play live video_id=%1 service_id=%2").arg(playing->video_id, info->service_id)))
        << boxProcess.output().toStdString();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<InteractiveViewController*>(nav->topViewController()); }));
    auto* remote = qobject_cast<InteractiveViewController*>(nav->topViewController());
    EXPECT_TRUE(live->isMultiConnected());
    EXPECT_EQ(live->fullScreenCalls, QList<bool>{false}) << "full screen off before the remote opens";
    EXPECT_FALSE(overlay->isFullScreen());
    EXPECT_EQ(remote->selectedDeviceObj()->name, "客厅机顶盒");
    QSignalSpy replies(remote, &InteractiveViewController::playStateReplied);
    // One poll interval makes the remote ask the box for its state; a live stream has no length,
    // so the slider stays disabled.
    clock.advance(InteractiveViewController::PollInterval);
    ASSERT_TRUE(waitUntil([&] { return replies.count() >= 1; }));
    EXPECT_FALSE(remote->progressSlider()->isEnabled()) << "live: nothing to seek";

    // A programme of yesterday from 10 minutes in: the remote follows the box there.
    const DeviceObjectPtr box = remote->selectedDeviceObj();
    // Back to the live screen, with half a second on the clock before the next push.
    nav->popViewControllerAnimated(false);
    clock.advance(0.5);
    QList<DayProgramsObjectPtr> guide;
    for (int i = 0; i < 7; ++i) {
        guide << std::make_shared<DayProgramsObject>();
        // Real day strings here, since the box echoes the day; index 6 is today and index 5 the
        // day before.
        guide.last()->day = QDate::currentDate().addDays(i - 6).toString("yyyyMMdd");
    }
    auto programme = std::make_shared<ProgramObject>();
    programme->begin = "200000";
    programme->time_len = "3600";
    live->playProgramme(guide, 5, programme);
    // 600.6 seconds in is sent as init_play_pos=600.
    live->setPlayerTime(600.6);
    live->pushVideoToBoxBy(box);
    ASSERT_TRUE(boxProcess.waitForLine(QStringLiteral("play voda video_id=%1 service_id=%2 day=%3 begin=200000 "
                                                      "time_len=3600 init_play_pos=600")
                                           .arg(playing->video_id, info->service_id, guide[5]->day)))
        << boxProcess.output().toStdString();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<InteractiveViewController*>(nav->topViewController()); }));
    remote = qobject_cast<InteractiveViewController*>(nav->topViewController());
    QSignalSpy polled(remote, &InteractiveViewController::playStateReplied);
    clock.advance(InteractiveViewController::PollInterval);
    ASSERT_TRUE(waitUntil([&] { return polled.count() >= 1; }));
    EXPECT_TRUE(remote->progressSlider()->isEnabled());
    // The length 3600 comes from the box's reply, and the runtime starts from 600 and stays under
    // 620. The slider shows runtime over length, e.g. 600 / 3600 ≈ 0.1667.
    EXPECT_EQ(remote->videoDuration(), 3600);
    EXPECT_GE(remote->videoRuntime(), 600);
    EXPECT_LT(remote->videoRuntime(), 620);
    EXPECT_NEAR(remote->progressSlider()->value(), remote->videoRuntime() / 3600.0, 1e-6);
    ASSERT_TRUE(UITest::saveScreenshot(window.get(), dir + "live-push-remote.png"));

    // Keys from the remote reach the same box.
    UITest::tap(remote->menuButton());
    // The key reaches the same box that played the programme.
    EXPECT_TRUE(boxProcess.waitForLine("key VK_HOMEPAGE"));

    // Window first, then discovery is closed. The shared device list and selected device belong to
    // shareComData rather than this test, so they are reset for later tests, before the CMS
    // session is closed and queued clock work drained.
    window.reset();
    api->close();
    api.reset();
    shared.clear();
    NetRequestComData::shareComData().setSelectedDeviceObj(nullptr);
    session.closeCmsSession();
    UIClockScope::drain();
}

} // namespace
