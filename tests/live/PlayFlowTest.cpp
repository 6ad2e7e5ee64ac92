// The live screen's play flow against a loopback CMS that can delay or fail
// each reply, with a scripted media engine under the real player: the guide,
// video information and play URL of a chosen channel or programme, the
// quality rule, the login gate, the player's states, the network-break
// resume, the start offset of a passed programme, the next programme, full
// screen and the lifecycle.
#include "LiveScreenSupport.h"
#include "app/AppTestSupport.h"

#include "Common/AppConfig.h"
#include "Common/RemindPage.h"
#include "live/LiveViewController.h"
#include "model/UserObect.h"
#include "platform/IdleTimer.h"
#include "screenkit/ScreenNavigator.h"
#include "platform/NotificationCenter.h"
#include "player/BasePlayer.h"
#include "player/FakeMediaEngine.h"
#include "player/PlayerBufferView.h"
#include "player/PlayerManager.h"
#include "player/PlayerTopBar.h"
#include "player/VideoSurface.h"
#include "support/AwaitAnswers.h"
#include "support/CannedReplies.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/ActivityIndicatorView.h"
#include "uikit/Geometry.h"
#include "uikit/Label.h"
#include "uikit/NavigationController.h"
#include "uikit/ProgressHUD.h"
#include "uikit/Slider.h"
#include "uikit/ViewHelpers.h"
#include "uikit/Window.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace apptest;

namespace {

// Builds one channel record as the /assets list returns it. The same id goes under both "video_id"
// and "id". A mode of "2" is what the Radio row passes, and the radio tests check that
// LiveLogic::isRadio holds for that channel.
QJsonObject channelJson(const QString& id, const QString& name, const QString& mode = "0")
{
    return QJsonObject{{"video_id", id},          {"id", id},         {"name", name},
                       {"channel_mode_value", mode}, {"video_type", "1"}, {"media_assets_id", "mobile_live_v2"},
                       {"category_id", "11"}};
}

// Builds one guide programme. A canPlay of "0" marks a programme the next-programme rule will not
// go on to. The default length of "1800" seconds is what the request test expects to see echoed as
// qvs_time_len.
QJsonObject programmeJson(const QString& begin, const QString& text, const QString& canPlay = "1",
                          const QString& length = "1800")
{
    return QJsonObject{{"begin", begin}, {"text", text}, {"can_play", canPlay}, {"time_len", length}};
}

// Three guide days, oldest first; the last programme of today is still running.
QByteArray guideJson()
{
    // Tests reach these by index. day(1) is "20261213" and programme(1, 1) is "News 13" at
    // "090000", which is the record a passed programme is matched to. Today's "Now" cannot play,
    // so the end of "Film" goes live.
    const QJsonArray days{
        QJsonObject{{"day", "20261212"},
                    {"item", QJsonArray{programmeJson("080000", "Morning"), programmeJson("090000", "News 12")}}},
        QJsonObject{{"day", "20261213"},
                    {"item", QJsonArray{programmeJson("080000", "Cartoon"), programmeJson("090000", "News 13")}}},
        QJsonObject{{"day", "20261214"},
                    {"item", QJsonArray{programmeJson("100000", "Film"), programmeJson("110000", "Now", "0")}}},
    };
    // A guide body must hold its days under the "day" key. The retry-page test sends bodies
    // without a usable "day" array to get the empty-guide reaction.
    return jsonBytes(QJsonObject{{"day", days}});
}

// Each medium's type doubles as its id. All media sit under a single index "0", which is the
// qvs_video_index the play request is expected to carry.
QByteArray videoInfoJson(const QStringList& media)
{
    QJsonArray list;
    for (const QString& type : media)
        list.append(QJsonObject{{"type", type}, {"id", type}});
    return jsonBytes(QJsonObject{
        {"id", "info"},
        {"service_id", "501"},
        {"index_list", QJsonObject{{"index", QJsonArray{QJsonObject{{"index", "0"}, {"media_list", list}}}}}}});
}

// A loopback CMS for the play flow: categories and lists under /assets, the
// guide, video information and play URLs under /cms (by "qvs_func"), each
// reply settable per channel, with a status and a delay.
class PlayCms : public LoopbackCms {
public:
    // Points the session's two endpoints at this server, so every category, list, guide,
    // information and play request of the client under test comes here and is recorded for count()
    // and calls().
    PlayCms()
    {
        session->n3_a_d = server.baseUrl() + "/assets";
        session->n3_a_a = server.baseUrl() + "/cms";
        // The category call answers with the single category "11". The list for "11" holds Ace,
        // Bee and Radio in that order, so channelClickedAt(0), (1) and (2) and the grid rows map
        // to them. Any other list comes back empty.
        server.routeHandler("/assets", [](const TestHttpServer::Request& r) {
            if (r.queryValue("qvs_func") == "get_media_assets_info")
                return TestHttpServer::Response::json(
                    jsonBytes(QJsonObject{{"category", QJsonArray{QJsonObject{{"id", "11"}, {"name", "新闻"}}}}}));
            if (r.queryValue("qvs_category_id") == "11")
                return TestHttpServer::Response::json(jsonBytes(QJsonObject{
                    {"item", QJsonArray{channelJson("a1", "Ace"), channelJson("b1", "Bee"),
                                        channelJson("r1", "Radio", "2")}}}));
            return TestHttpServer::Response::json(R"({"item":[]})");
        });
        // The server's thread may still answer while this object goes: the handler holds its own state.
        server.routeHandler("/cms", [replies = m_replies, base = server.baseUrl()](const TestHttpServer::Request& r) {
            const QString function = r.queryValue("qvs_func");
            // Replies are keyed by function and video id, for example "get_playbill/a1". A reply
            // set for Ace never changes what Bee's requests get.
            if (const auto set = replies.find(function + "/" + r.queryValue("qvs_video_id")))
                return *set;
            if (function == "get_playbill")
                return TestHttpServer::Response::json(guideJson());
            if (function == "get_video_info")
                return TestHttpServer::Response::json(videoInfoJson({"std"}));
            // The default play URL is built from the request itself, so lastUrl() shows which
            // channel, programme and quality the flow asked for.
            if (function == "apply_play_video")
                return TestHttpServer::Response::json(jsonBytes(QJsonObject{{"url", playUrlFor(base, r)}}));
            return TestHttpServer::Response::json(R"({"collect_list":[]})");
        });
    }

    // The URL the CMS answers names what was asked for.
    static QString playUrlFor(const QString& base, const TestHttpServer::Request& r)
    {
        // A programme request names its day and start, for example "20261213-090000". A request
        // without qvs_day names "live". PlayStage::url builds the same shape for comparisons.
        const QString what = r.hasQueryKey("qvs_day") ? r.queryValue("qvs_day") + "-" + r.queryValue("qvs_begin")
                                                      : QStringLiteral("live");
        return base + "/hls/" + r.queryValue("qvs_video_id") + "/" + what + "/" + r.queryValue("qvs_quality")
            + ".m3u8";
    }

    // The status lets a test fail one function for one channel. The delay lets replies of
    // different requests arrive in a chosen order, which the generation and hold tests rely on.
    void setReply(const QString& function, const QString& videoId, const QByteArray& body, int status = 200,
                  int delayMs = 0)
    {
        m_replies.setJson(function + "/" + videoId, body, status, delayMs);
    }

private:
    CannedReplies<> m_replies;
};

// The tab with the scripted engine under its player.
struct PlayStage {
    // Members are destroyed in reverse order of declaration, so the clock scope goes last, after
    // the CMS, the window and the pointers.
    UIClockScope clock;
    PlayCms cms;
    IdleTimer idle{std::nullopt};
    std::unique_ptr<Window> window;
    NavigationController* nav = nullptr;
    // Both are QPointer, so they turn null if the controller or engine is deleted. engine stays
    // null until the player first asks the factory for an engine, which is why the helpers and
    // several checks accept a missing engine.
    QPointer<LiveViewController> live;
    QPointer<FakeMediaEngine> engine;
    // The provider installed in the constructor reads this field at each call. A test changes the
    // network the flow sees by assigning it, as the break test does with NotReachable.
    NetworkStatus network = ReachableViaWiFi;

    PlayStage()
    {
        PlayerOptions options;
        // Every engine the player makes is a scripted one. engine is repointed to the newest
        // engine each time, so the tests always script and inspect the engine in use.
        options.engineFactory = [this] {
            auto made = std::make_unique<FakeMediaEngine>();
            engine = made.get();
            return std::unique_ptr<MediaEngine>(std::move(made));
        };
        // Both the player options and the network provider are process-wide, and the destructor
        // puts them back. Without that, a later test would get a factory and a provider that
        // capture a destroyed stage.
        PlayerManager::manager().setDefaultOptions(options);
        AppConfig::shareConfig().setNetworkStatusProvider([this] { return network; });
    }

    // The window goes first, so the screen and its player close while the factory and provider
    // still point at a living stage. Draining then runs the work that teardown queued, before the
    // remaining fields go.
    ~PlayStage()
    {
        window.reset();
        UIClockScope::drain();
        PlayerManager::manager().setDefaultOptions(PlayerOptions());
        AppConfig::shareConfig().setNetworkStatusProvider({});
    }

    // Without a channel, the screen starts like the tab, with the first channel of its first
    // category. With a channel, it is marked as coming from another screen and given the channel
    // and programme, as a link passes them. showLiveScreen is told which of the two it is.
    void open(const ItemObjectPtr& channel = nullptr, const ProgramObjectPtr& programme = nullptr)
    {
        window = std::make_unique<Window>();
        live = new LiveViewController(cms.client.get());
        live->setIdleTimer(&idle);
        if (channel) {
            live->setIsFromOtherVC(true);
            live->setPassChannelObj(channel);
            live->setPassProgromObj(programme);
        }
        nav = showLiveScreen(*window, live, channel != nullptr);
    }

    // Opens the tab and lets its first page start the first channel.
    bool startTab()
    {
        open();
        // The grids come once the category and channel lists have been answered.
        if (!waitUntil([this] { return !live->grids().isEmpty(); }))
            return false;
        // Nothing starts until the screen's refresh delay has passed on the test clock. Advancing
        // 0.05 beyond it makes sure the timer is due.
        clock.advance(LiveViewController::RefreshDelay + 0.05);
        return true;
    }
    // Opens the tab and waits until the first channel's URL is in the player.
    bool openTab(int urls = 1) { return startTab() && waitForUrls(urls); }
    // Opens the tab and plays programme p of guide day d from the look-back panel.
    bool openPastProgramme(int d, int p)
    {
        // The guide must be shown first, because day(d) and programme(d, p) read it.
        if (!openTab() || !waitForGuide())
            return false;
        // Two URLs are expected here: the first channel's live URL from opening the tab, then this
        // programme's URL.
        live->lookbackClicked(day(d), programme(d, p));
        return waitForUrls(2);
    }

    bool waitForUrls(int n)
    {
        // engine->opened holds every URL opened during the stage, and n counts all of them. Tests
        // therefore count upward: 1 after the tab, 2 after a programme, and so on.
        return waitUntil([&] { return engine && engine->opened.size() >= n; });
    }
    // Returns an empty string when no engine has been made or it has opened nothing.
    QString lastUrl() const { return engine && !engine->opened.isEmpty() ? engine->opened.last() : QString(); }
    // Builds the URL the CMS's default play reply would hold. The quality defaults to "std", which
    // is what the default video information leads to.
    QString url(const QString& videoId, const QString& what, const QString& quality = "std") const
    {
        return cms.server.baseUrl() + "/hls/" + videoId + "/" + what + "/" + quality + ".m3u8";
    }

    PlayerStatusView* status() const { return live->playerControlView()->statuView(); }
    // -1 before the player area stands.
    int statusType() const
    {
        if (!live->playerControlView())
            return -1;
        return status()->isHidden() ? 0 : status()->playerStatusType();
    }
    QString statusText() const { return status()->showWordLabel()->text(); }

    // The guide of the current channel is shown.
    bool waitForGuide()
    {
        // Waits for exactly three days, the size of guideJson. A guide of another size, such as
        // Bee's one-day guide in the generation test, never satisfies it.
        return waitUntil([this] { return live->nowLookBackDayObjsArray().size() == 3; });
    }
    // value() gives a null pointer for an index out of range instead of asserting. programme()
    // still dereferences day(d), so d must be in range.
    DayProgramsObjectPtr day(int d) const { return live->nowLookBackDayObjsArray().value(d); }
    ProgramObjectPtr programme(int d, int p) const { return day(d)->item().value(p); }

    // Collects the label of every HUD over the given widget. An empty list is how tests check that
    // no toast was shown.
    QStringList toasts(QWidget* in) const
    {
        QStringList out;
        for (ProgressHUD* hud : ProgressHUD::allHUDsForView(in))
            out << hud->labelText();
        return out;
    }
};

// Builds in code the same channel fields that channelJson serves. The tests use it for screens
// opened with a passed channel.
ItemObjectPtr channel(const QString& videoId, const QString& name, const QString& mode = "0")
{
    auto c = std::make_shared<ItemObject>();
    c->video_id = videoId;
    c->setName(name);
    c->channel_mode_value = mode;
    c->media_assets_id = "mobile_live_v2";
    c->category_id = "11";
    c->video_type = "1";
    return c;
}

// Only the type is set on each medium. That is all the quality rule reads.
QList<IndexMediaObjectPtr> media(const QStringList& types)
{
    QList<IndexMediaObjectPtr> out;
    for (const QString& type : types) {
        auto m = std::make_shared<IndexMediaObject>();
        m->setType(type);
        out << m;
    }
    return out;
}

// ---- the quality rule ----

TEST(PlayFlowQuality, RuleTakesTheHighestOnWiFiAndTheLowestElse)
{
    struct Case {
        QStringList offered;
        bool wifi;
        QString expected;
    };
    // The rule looks for "low", "std" and "hd" written all in lower or all in upper case. On Wi-Fi
    // it takes the highest of these, elsewhere the lowest, and sends the medium's own spelling.
    // For example, {"HD","std"} on cellular gives "std", and {"HD","LOW"} on Wi-Fi gives "HD".
    // When none matches, the fallback "std" is used. A lone medium is taken as it is.
    const Case cases[] = {
        {{"LOW", "std"}, true, "std"},
        {{"HD", "std"}, false, "std"},
        {{"low", "std", "hd"}, true, "hd"},
        {{"hd", "low", "std"}, false, "low"},
        {{"HD", "LOW"}, true, "HD"}, // the medium's own spelling is sent
        {{"sd", "4k"}, true, "std"}, // never chosen by the rule
        {{"Std", "low"}, true, "low"}, // mixed case matches nothing
        {{"Std", "4k"}, false, "std"},
        {{"sd"}, false, "sd"}, // a single medium is taken as it is
        {{"4k"}, true, "4k"},
        {{}, true, "std"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered.join(",").toStdString() + (c.wifi ? " wifi" : " cellular"));
        // The third argument is the fallback. The table shows it returned for an empty list and
        // for several media that match none of the three names.
        EXPECT_EQ(LivePlayFlow::defaultMediaType(media(c.offered), c.wifi, "std"), c.expected);
    }
}

TEST(PlayFlowQuality, PlayRequestCarriesTheChosenQualityAndThePickerOffersEveryMedium)
{
    struct Case {
        NetworkStatus network;
        QByteArray info;
        int infoStatus;
        QString quality;
        QStringList offered;
    };
    // Each row gives the network, the video-information body and status, the quality the play
    // request must carry, and what the picker must offer. When the information fails or has no
    // index, the picker offers only "std" and the channel still plays.
    const Case cases[] = {
        {ReachableViaWiFi, videoInfoJson({"low", "std", "hd"}), 200, "hd", {"low", "std", "hd"}},
        {ReachableViaWWAN, videoInfoJson({"low", "std", "hd"}), 200, "low", {"low", "std", "hd"}},
        {ReachableViaWiFi, videoInfoJson({"sd", "4k"}), 200, "std", {"sd", "4k"}},
        // The video information fails: "std", and the picture still comes.
        {ReachableViaWiFi, R"({"error":1})", 500, "std", {"std"}},
        {ReachableViaWiFi, R"({"id":"no indexes"})", 200, "std", {"std"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality.toStdString() + " " + c.info.toStdString());
        // A new stage for each row starts every request count at zero and installs a new engine.
        PlayStage s;
        s.network = c.network;
        s.cms.setReply("get_video_info", "a1", c.info, c.infoStatus);
        ASSERT_TRUE(s.openTab());
        EXPECT_EQ(s.lastUrl(), s.url("a1", "live", c.quality));
        EXPECT_EQ(s.live->playFlow()->mediaType(), c.quality);
        EXPECT_EQ(s.live->playerControlView()->definitionOtherArray(), c.offered);
        EXPECT_EQ(s.live->playerControlView()->currentDefinitonStr(), c.quality);
        // Exactly one play call, one information request and one play request per row. The rule
        // must not cause a second round.
        EXPECT_EQ(s.engine->playCalls, 1);
        EXPECT_EQ(s.cms.count("get_video_info"), 1);
        EXPECT_EQ(s.cms.count("apply_play_video"), 1);
    }
}

// ---- the play request ----

TEST(PlayFlowRequest, ArgumentsForLiveAndForAProgramme)
{
    struct Case {
        bool loggedIn;
        bool programme;
    };
    // All four pairs of logged-in or out and live or programme.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.loggedIn ? "logged in" : "logged out") + (c.programme ? " programme" : " live"));
        PlayStage s;
        if (c.loggedIn)
            s.cms.logIn();
        ASSERT_TRUE(s.openTab());
        ASSERT_TRUE(s.waitForGuide());
        if (c.programme) {
            // Plays "News 13" of the second day, which is the record checked for qvs_day,
            // qvs_begin and the title below.
            s.live->lookbackClicked(s.day(1), s.programme(1, 1));
            ASSERT_TRUE(s.waitForUrls(2));
        }
        const TestHttpServer::Request r = s.cms.calls("apply_play_video").last();
        EXPECT_EQ(r.queryValue("qvs_video_id"), "a1");
        EXPECT_EQ(r.queryValue("qvs_video_type"), "1");
        EXPECT_EQ(r.queryValue("qvs_video_index"), "0");
        EXPECT_EQ(r.queryValue("qvs_media_assets_id"), "mobile_live_v2");
        EXPECT_EQ(r.queryValue("qvs_category_id"), "11");
        EXPECT_EQ(r.queryValue("qvs_quality"), "std");
        // The device identifier stands for a visitor without a token.
        EXPECT_EQ(r.queryValue("qvs_user_id"),
                  c.loggedIn ? QString("13800000000") : s.cms.session->identifier());
        EXPECT_TRUE(r.queryValue("qvs_user_id").startsWith(c.loggedIn ? "138" : "IPAD"));
        EXPECT_EQ(r.queryValue("qvs_token"), c.loggedIn ? "t0k3n" : "");
        // Only a programme request carries a day. A live request carries no start or length
        // either.
        EXPECT_EQ(r.hasQueryKey("qvs_day"), c.programme);
        if (c.programme) {
            EXPECT_EQ(r.queryValue("qvs_day"), "20261213");
            EXPECT_EQ(r.queryValue("qvs_begin"), "090000");
            EXPECT_EQ(r.queryValue("qvs_time_len"), "1800");
            EXPECT_EQ(s.lastUrl(), s.url("a1", "20261213-090000"));
            EXPECT_EQ(s.statusText(), "即将播放：News 13");
            EXPECT_EQ(s.live->playerControlView()->topBar()->title(), "News 13");
        } else {
            EXPECT_FALSE(r.hasQueryKey("qvs_begin"));
            EXPECT_FALSE(r.hasQueryKey("qvs_time_len"));
            EXPECT_EQ(s.statusText(), "即将播放：Ace");
        }
    }
}

TEST(PlayFlowRequest, GuideAndVideoInformationGoTogetherAndThePlayUrlWaitsForTheInformation)
{
    PlayStage s;
    // Both replies are held for 400 ms. Seeing both requests counted before either answers shows
    // the two go out together.
    s.cms.setReply("get_video_info", "a1", videoInfoJson({"std"}), 200, 400);
    s.cms.setReply("get_playbill", "a1", guideJson(), 200, 400);
    ASSERT_TRUE(s.startTab());
    ASSERT_TRUE(waitUntil([&] { return s.cms.count("get_video_info") == 1 && s.cms.count("get_playbill") == 1; }));
    // While the information is outstanding no play request goes out, and the status view shows
    // loading.
    EXPECT_EQ(s.cms.count("apply_play_video"), 0) << "the play URL waits for the video information";
    EXPECT_EQ(s.statusType(), PlayerStatusTypeLoading);
    ASSERT_TRUE(s.waitForUrls(1));
    const TestHttpServer::Request guide = s.cms.calls("get_playbill").first();
    // The guide asks relative to today, six days back and none ahead. The time zone is the local
    // UTC offset in whole hours, using integer division: an offset of 28800 s gives "8", and 19800
    // s gives "5".
    EXPECT_EQ(guide.queryValue("qvs_mode"), "relative");
    EXPECT_EQ(guide.queryValue("qvs_after_day"), "0");
    EXPECT_EQ(guide.queryValue("qvs_before_day"), "6");
    EXPECT_EQ(guide.queryValue("qvs_video_type"), "1");
    EXPECT_EQ(guide.queryValue("qvs_time_zone"),
              QString::number(QDateTime::currentDateTime().offsetFromUtc() / 3600));
    ASSERT_TRUE(s.waitForGuide());
    EXPECT_EQ(s.live->lookbackView()->nameLabel()->text(), "时移回看：Ace");
}

TEST(PlayFlowRequest, PlayUrlThatIsNotHttpOrNoMediaShowsThePlayError)
{
    // Four play replies: a file URL, a non-HTTP scheme, an empty URL, and a body that is a JSON
    // array instead of an object. Each must end on the retry status with the play-error text and
    // nothing opened.
    const QByteArray replies[] = {
        R"({"url":"file:///etc/passwd"})",
        R"({"url":"rtmp://127.0.0.1/live"})",
        R"({"url":""})",
        R"(["not", "a", "dictionary"])",
    };
    for (const QByteArray& reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        PlayStage s;
        s.cms.setReply("apply_play_video", "a1", reply);
        ASSERT_TRUE(s.startTab());
        ASSERT_TRUE(waitUntil([&] { return s.statusType() == PlayerStatusTypeRetry; }));
        EXPECT_EQ(s.statusText(), LivePlayFlow::PlayErrorText);
        // The engine may never have been made, since nothing reached the player.
        EXPECT_TRUE(!s.engine || s.engine->opened.isEmpty());
    }
}

TEST(PlayFlowRequest, OutOfNetworkEntryWithoutUserAsksForLoginAndSendsNothing)
{
    PlayStage s;
    // The out-of-network entrance with no user logged in must stop at the login status. The flow
    // still asks for video information but never for a play URL.
    setCMSEntranceUrl(Settings::CMSOutOfNetworkEntranceUrl());
    ASSERT_TRUE(s.startTab());
    ASSERT_TRUE(waitUntil([&] { return s.statusType() == PlayerStatusTypeLogin; }));
    settle(100);
    EXPECT_EQ(s.cms.count("apply_play_video"), 0);
    EXPECT_EQ(s.status()->loginBtn()->currentTitle(), LivePlayFlow::LoginText);

    // Radio asks the same in its panel.
    s.live->channelClickedAt(2);
    // Radio's video information is asked for (the second information request), yet the status
    // stays on login.
    ASSERT_TRUE(waitUntil([&] { return s.cms.count("get_video_info") == 2; }));
    settle(100);
    EXPECT_EQ(s.statusType(), PlayerStatusTypeLogin);

    // Logging in repeats the play request.
    auto user = std::make_shared<UserObect>();
    user->id = "13800000000";
    s.cms.session->setUserObject(user);
    NotificationCenter::defaultCenter().postNotificationName(ReloadCollectDataNotification);
    ASSERT_TRUE(s.waitForUrls(1));
    EXPECT_EQ(s.lastUrl(), s.url("r1", "live"));
    setCMSEntranceUrl(Settings::CMSInNetworkEntranceUrl());
}

// ---- replies that are no longer current ----

TEST(PlayFlowGenerations, DelayedPlayUrlOfAnEarlierChannelNeverPlaysAndTheLaterFailureShows)
{
    PlayStage s;
    // Ace's URL answers after 1500 ms. Bee's play request fails at once with status 500.
    s.cms.setReply("apply_play_video", "a1", jsonBytes(QJsonObject{{"url", s.url("a1", "live")}}), 200, 1500);
    s.cms.setReply("apply_play_video", "b1", R"({"error":"down"})", 500);
    ASSERT_TRUE(s.startTab());
    ASSERT_TRUE(waitUntil([&] { return s.cms.count("apply_play_video") == 1; }));

    // By the time Ace's URL is about to come, the current request is Bee's.
    s.live->channelClickedAt(1); // Bee, while Ace's URL is on its way
    ASSERT_TRUE(waitUntil([&] { return s.statusType() == PlayerStatusTypeRetry; }));
    EXPECT_EQ(s.statusText(), LivePlayFlow::PlayErrorText) << "the later request's own failure shows";
    // Waits until every outstanding answer, including Ace's late URL, has reached the client. Only
    // then can the test show that the late URL was dropped.
    ASSERT_TRUE(awaitAnswers(s.cms.server, s.cms.client->httpClient())); // Ace's reply too
    EXPECT_TRUE(!s.engine || s.engine->opened.isEmpty()) << "an earlier channel's URL never plays";
    EXPECT_EQ(s.statusType(), PlayerStatusTypeRetry);
}

TEST(PlayFlowGenerations, GuideAndVideoInformationOfAnEarlierChannelAreDropped)
{
    PlayStage s;
    // Ace's guide and information answer after 1500 ms, and its information offers "low" and "hd".
    // Bee's guide holds a single empty day. Neither late Ace reply may replace Bee's one-day guide
    // or its "std"-only picker.
    s.cms.setReply("get_playbill", "a1", guideJson(), 200, 1500);
    s.cms.setReply("get_video_info", "a1", videoInfoJson({"low", "hd"}), 200, 1500);
    s.cms.setReply("get_playbill", "b1", R"({"day":[{"day":"20261214","item":[]}]})");
    ASSERT_TRUE(s.startTab());
    ASSERT_TRUE(waitUntil([&] { return s.cms.count("get_video_info") == 1; }));
    s.live->channelClickedAt(1);
    ASSERT_TRUE(s.waitForUrls(1));
    ASSERT_TRUE(awaitAnswers(s.cms.server, s.cms.client->httpClient())); // Ace's replies too
    // Waits until the guide hold ends and Bee's guide is shown.
    ASSERT_TRUE(waitUntil([&] { return !s.live->playFlow()->isGuideHeld(); })); // Bee's guide shows
    // The overlay's programme list is filled on the next turn of the loop.
    EXPECT_TRUE(waitUntil([&] {
        return s.live->playerControlView()->timeShifftTable()->lookBackDayObjsArray()
            == s.live->nowLookBackDayObjsArray();
    })) << "the programme list holds Bee's guide too";
    EXPECT_EQ(s.engine->opened, QStringList{s.url("b1", "live")});
    EXPECT_EQ(s.live->nowLookBackDayObjsArray().size(), 1) << "Bee's guide stays";
    EXPECT_EQ(s.live->lookbackView()->nameLabel()->text(), "时移回看：Bee");
    EXPECT_EQ(s.live->playerControlView()->definitionOtherArray(), QStringList{"std"});
}

// ---- what the user chose ----

TEST(PlayFlowChoice, AnotherChannelReplacesAPassedProgrammeWhoseGuideFailed)
{
    struct Case {
        bool tile; // else the overlay's channel panel
        QString day; // of the passed programme: in the next channel's guide, or not
    };
    // The passed programme's day is either "20261214", a day in the next channel's guide, or
    // "20261201", a day absent from it. The switch happens either from a grid tile or from the
    // overlay's channel panel.
    for (const Case& c : {Case{true, "20261214"}, Case{true, "20261201"}, Case{false, "20261214"},
                          Case{false, "20261201"}}) {
        SCOPED_TRACE((c.tile ? "tile " : "panel ") + c.day.toStdString());
        PlayStage s;
        // Ace's guide fails. The passed programme is therefore asked for from its own day and
        // start, with no guide record to match.
        s.cms.setReply("get_playbill", "a1", R"({"error":"down"})", 500);
        auto passed = std::make_shared<ProgramObject>();
        passed->day = c.day;
        passed->begin = "100000";
        passed->time_len = "1800";
        passed->text = "Film";
        s.open(channel("a1", "Ace"), passed);
        ASSERT_TRUE(s.waitForUrls(1));
        EXPECT_EQ(s.lastUrl(), s.url("a1", c.day + "-100000"));
        // The failed guide leaves the retry page over the look-back panel.
        ASSERT_TRUE(waitUntil([&] {
            QWidget* page = RemindPage::remindPage(s.live->lookbackView());
            return page && !page->isHidden();
        }));
        // Ace was passed in, so the channel list loads only after the refresh delay. The three
        // channels must be there before the switch.
        s.clock.advance(LiveViewController::RefreshDelay + 0.05);
        ASSERT_TRUE(waitUntil([&] { return s.live->allChannelObjsArray().size() == 3; }));

        // Item 1 of section 0 of the first grid is Bee.
        if (c.tile)
            s.live->didSelectItemAtIndexPath(s.live->gridAt(0), {1, 0}); // Bee, under "B"
        else
            s.live->channelClickedAt(1);
        ASSERT_TRUE(s.waitForUrls(2));
        EXPECT_EQ(s.lastUrl(), s.url("b1", "live"));
        ASSERT_TRUE(s.waitForGuide()); // Bee's
        // The short settle lets a late toast or match show up before the checks. Switching channel
        // drops the passed programme, and nothing of Bee counts as chosen.
        settle(50);
        EXPECT_TRUE(s.toasts(s.live->view()).isEmpty());
        EXPECT_EQ(s.live->passProgromObj(), nullptr);
        EXPECT_EQ(s.live->playingProgramObj(), nullptr);
        EXPECT_EQ(s.live->lookbackView()->nowPlayingProgramObj(), nullptr) << "nobody chose a programme of Bee";

        // Another quality asks for Bee live.
        s.live->definitionClickedAt("hd");
        ASSERT_TRUE(s.waitForUrls(3));
        EXPECT_EQ(s.lastUrl(), s.url("b1", "live", "hd"));
        for (const TestHttpServer::Request& r : s.cms.calls("apply_play_video"))
            EXPECT_FALSE(r.queryValue("qvs_video_id") == "b1" && r.hasQueryKey("qvs_day"));
    }
}

TEST(PlayFlowChoice, APlayUrlOfAnEarlierChoiceOfTheSameChannelNeverPlays)
{
    PlayStage s;
    ASSERT_TRUE(s.openTab());
    ASSERT_TRUE(s.waitForGuide());
    // Sets the reply only after the first live URL, so just this second request answers late,
    // after 800 ms, with a URL that can be told apart.
    s.cms.setReply("apply_play_video", "a1", jsonBytes(QJsonObject{{"url", s.url("a1", "late")}}), 200, 800);
    s.live->programClicked(s.programme(0, 0), s.day(0));
    ASSERT_TRUE(waitUntil([&] { return s.cms.count("apply_play_video") == 2; }));
    // The choice changes with no new request (as the guide's match may do it).
    s.live->playFlow()->setPlaying(s.day(0), s.programme(0, 1));
    ASSERT_TRUE(awaitAnswers(s.cms.server, s.cms.client->httpClient()));
    EXPECT_EQ(s.engine->opened, QStringList{s.url("a1", "live")});
}

// ---- the guide ----

TEST(PlayFlowGuide, ReplyWithoutDaysShowsTheRetryPagesAndTheirTapAsksAgain)
{
    // Three guide bodies without usable days: programmes at the top level, an empty day array, and
    // no "day" key.
    const QByteArray replies[] = {
        R"({"item":[{"begin":"080000","text":"a programme, not a day"}]})",
        R"({"day":[]})",
        R"({"nothing":1})",
    };
    for (const QByteArray& reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        PlayStage s;
        s.cms.setReply("get_playbill", "a1", reply);
        ASSERT_TRUE(s.openTab());
        PlayerTimeShifftView* programmes = s.live->playerControlView()->timeShifftTable();
        // The programme list's page shows in its panel, hidden until asked for.
        auto retryShown = [](QWidget* over) {
            QWidget* page = RemindPage::remindPage(over);
            return page && !page->isHidden();
        };
        ASSERT_TRUE(waitUntil([&] { return retryShown(s.live->lookbackView()); }));
        EXPECT_TRUE(retryShown(programmes->lookbackContentScroll()));
        EXPECT_TRUE(s.live->nowLookBackDayObjsArray().isEmpty());
        EXPECT_TRUE(programmes->lookBackDayObjsArray().isEmpty());

        s.cms.setReply("get_playbill", "a1", guideJson());
        // remindPageClickBlock returns the page's tap handler. Calling it acts as a tap and asks
        // for the guide again.
        RemindPage::remindPageClickBlock(s.live->lookbackView())();
        ASSERT_TRUE(s.waitForGuide());
        EXPECT_FALSE(retryShown(s.live->lookbackView()));
        // The programme list is filled on a later turn, so the test waits for it to hold the same
        // days as the look-back panel.
        ASSERT_TRUE(waitUntil([&] { return programmes->lookBackDayObjsArray() == s.live->nowLookBackDayObjsArray(); }));
        EXPECT_FALSE(retryShown(programmes->lookbackContentScroll()));

        // The guide asked again brings no days: neither panel keeps the days it showed.
        s.cms.setReply("get_playbill", "a1", reply);
        // The retry tap comes from the programme list this time. Either panel's retry refreshes
        // both.
        RemindPage::remindPageClickBlock(programmes->lookbackContentScroll())();
        ASSERT_TRUE(waitUntil([&] { return retryShown(programmes->lookbackContentScroll()); }));
        EXPECT_TRUE(retryShown(s.live->lookbackView()));
        EXPECT_TRUE(programmes->lookBackDayObjsArray().isEmpty());
        // The day tables are destroyed, not just emptied.
        EXPECT_EQ(programmes->dayTable(0), nullptr);
        EXPECT_TRUE(s.live->lookbackView()->lookbackObjsArray().isEmpty());
    }
}

TEST(PlayFlowGuide, AGuideArrivingWhileTheChannelStartsWaitsForItsFirstPictureOrItsEnd)
{
    // What ends the wait; nothing: the guide goes after GuideHoldMs anyway.
    const std::function<void(PlayStage&)> ends[] = {
        [](PlayStage& s) {
            // Case one: ready alone keeps the hold, and the first picture ends it. Case two: a
            // failed item status ends it. Case three: nothing ends it, and only the hold's time
            // limit lets the guide go.
            s.engine->becomeReady(qQNaN());
            EXPECT_TRUE(s.live->playFlow()->isGuideHeld()) << "ready is not yet a picture";
            s.engine->showFirstPicture();
        },
        [](PlayStage& s) { s.engine->statusChanged(MediaEngine::ItemStatus::Failed); },
        [](PlayStage&) {},
    };
    for (size_t i = 0; i < std::size(ends); ++i) {
        SCOPED_TRACE(i);
        PlayStage s;
        ASSERT_TRUE(s.openTab());
        ASSERT_TRUE(waitUntil([&] { return s.live->playFlow()->isGuideHeld(); }));
        EXPECT_TRUE(s.live->nowLookBackDayObjsArray().isEmpty());
        EXPECT_TRUE(s.live->lookbackView()->lookbackObjsArray().isEmpty());
        EXPECT_EQ(s.statusType(), PlayerStatusTypeLoading);
        ends[i](s);
        // Only the first two cases end the hold, and there the release happens on the next turn,
        // checked right after draining.
        if (i + 1 < std::size(ends)) {
            // The end lets the guide go in the next turn of the loop, not at the limit.
            UIClockScope::drain();
            EXPECT_FALSE(s.live->playFlow()->isGuideHeld());
            EXPECT_EQ(s.live->nowLookBackDayObjsArray().size(), 3);
        }
        ASSERT_TRUE(s.waitForGuide());
        EXPECT_EQ(s.live->lookbackView()->lookbackObjsArray().size(), 3);
    }

    // A guide coming after the picture goes at once.
    PlayStage s;
    // The guide answers 300 ms late, after the first picture, so it is shown without a hold.
    s.cms.setReply("get_playbill", "a1", guideJson(), 200, 300);
    ASSERT_TRUE(s.openTab());
    s.engine->becomeReady(qQNaN());
    s.engine->showFirstPicture();
    ASSERT_TRUE(waitUntil([&] { return s.cms.count("get_playbill") == 1; }));
    ASSERT_TRUE(s.waitForGuide());
    EXPECT_FALSE(s.live->playFlow()->isGuideHeld());
}

TEST(PlayFlowGuide, AChannelChangeEmptiesTheProgrammeListUntilItsOwnGuide)
{
    PlayStage s;
    // Bee's guide fails only after 1000 ms. This leaves time to look at the programme list while
    // it waits.
    s.cms.setReply("get_playbill", "b1", R"({"error":"down"})", 500, 1000);
    ASSERT_TRUE(s.openTab());
    ASSERT_TRUE(s.waitForGuide());
    PlayerControlView* overlay = s.live->playerControlView();
    PlayerTimeShifftView* programmes = overlay->timeShifftTable();
    ASSERT_TRUE(waitUntil([&] { return programmes->lookBackDayObjsArray().size() == 3; }));
    s.live->fullScreen(true);
    overlay->pressPanelButton(PlayerPanel::Programmes);
    // Advancing the clock lets the panel finish showing before its visibility is checked.
    s.clock.advance(1.0);
    ASSERT_TRUE(programmes->isVisible());

    // Another channel: the list shows its loading until that channel's guide comes.
    s.live->channelClickedAt(1);
    // The switch empties the list at once and removes its day tables. The spinner runs until Bee's
    // guide comes.
    EXPECT_TRUE(programmes->lookBackDayObjsArray().isEmpty());
    EXPECT_EQ(programmes->dayTable(2), nullptr);
    EXPECT_EQ(programmes->playingProgramObj(), nullptr);
    EXPECT_TRUE(programmes->activityIndicator()->isAnimating());
    // The list opened again before that guide comes: a tap where the earlier
    // channel's second programme of today stood asks nothing.
    if (!overlay->isPanelOpen(PlayerPanel::Programmes))
        overlay->pressPanelButton(PlayerPanel::Programmes);
    s.clock.advance(1.0);
    ASSERT_TRUE(programmes->isVisible());
    // The tap lands 20 points into the row below the first one, under the title bar. That is where
    // the earlier channel's second programme of today stood. With the list empty, it must choose
    // nothing.
    UITest::tap(programmes, QPoint(200, PlayerTimeShifftView::TitleBarHeight + PlayerTimeShifftView::RowHeight + 20));
    EXPECT_EQ(s.live->playingProgramObj(), nullptr);

    // Its guide fails: the retry page, with nothing of the earlier guide under it.
    ASSERT_TRUE(waitUntil([&] {
        QWidget* page = RemindPage::remindPage(programmes->lookbackContentScroll());
        return page && page->isVisible();
    }));
    EXPECT_TRUE(programmes->lookBackDayObjsArray().isEmpty());
    EXPECT_TRUE(programmes->lookbackTitleScroll()->isHidden());
    EXPECT_FALSE(programmes->activityIndicator()->isAnimating());
    ASSERT_TRUE(s.waitForUrls(2));
    // A failed guide for Bee must not lead to a programme request for Bee.
    for (const TestHttpServer::Request& r : s.cms.calls("apply_play_video"))
        EXPECT_FALSE(r.queryValue("qvs_video_id") == "b1" && r.hasQueryKey("qvs_day"))
            << "Bee asked for " << r.queryValue("qvs_day").toStdString() << " " << r.queryValue("qvs_begin").toStdString();
    EXPECT_EQ(s.lastUrl(), s.url("b1", "live"));
    s.engine->becomeReady(qQNaN());
    if (!overlay->isPanelOpen(PlayerPanel::Programmes))
        overlay->pressPanelButton(PlayerPanel::Programmes);
    s.clock.advance(1.0);
    ASSERT_TRUE(programmes->isVisible());
    // The picture is saved under the build tree's screenshots directory.
    EXPECT_TRUE(UITest::saveScreenshot(s.window.get(), QStringLiteral(VEXO_BUILD_DIR "/screenshots/panel_programme_list_retry.png")));
}

TEST(PlayFlowGuide, TheOldGuideLeavesTheLookBackPanelOnceThePlayRequestIsSent)
{
    PlayStage s;
    // Bee's information answers after 1500 ms and its guide after 4000 ms. The window between the
    // channel change and Bee's play request is long enough to look at both panels.
    s.cms.setReply("get_video_info", "b1", videoInfoJson({"std"}), 200, 1500);
    s.cms.setReply("get_playbill", "b1", guideJson(), 200, 4000);
    ASSERT_TRUE(s.openTab());
    ASSERT_TRUE(s.waitForGuide());
    const DayProgramsObjectPtr oldDay = s.day(0);
    const ProgramObjectPtr oldProgramme = s.programme(0, 0);

    s.live->channelClickedAt(1);
    settle(100);
    ASSERT_EQ(s.cms.count("apply_play_video"), 1) << "Bee's play request is not sent yet";
    // Until Bee's play request goes out, the look-back panel still holds Ace's three days, but the
    // overlay's list is already empty.
    EXPECT_EQ(s.live->lookbackView()->lookbackObjsArray().size(), 3) << "Ace's days go after it";
    EXPECT_TRUE(s.live->playerControlView()->timeShifftTable()->lookBackDayObjsArray().isEmpty());
    // A tap on them meanwhile chooses nothing for Bee.
    s.live->lookbackClicked(oldDay, oldProgramme);
    EXPECT_EQ(s.live->playingProgramObj(), nullptr);

    ASSERT_TRUE(waitUntil([&] { return s.cms.count("apply_play_video") == 2; }));
    // Once Bee's play request is sent, Ace's days and the channel name leave the look-back panel.
    // Bee's guide is still outstanding, which is the second guide request.
    ASSERT_TRUE(waitUntil([&] { return s.live->lookbackView()->lookbackObjsArray().isEmpty(); }));
    EXPECT_EQ(s.live->lookbackView()->nameLabel()->text(), QString());
    EXPECT_EQ(s.cms.count("get_playbill"), 2);
    ASSERT_TRUE(s.waitForUrls(2));
    EXPECT_EQ(s.lastUrl(), s.url("b1", "live"));
}

TEST(PlayFlowGuide, ARadioChannelDropsTheTvGuideOnItsWay)
{
    PlayStage s;
    // Ace's guide answers after 800 ms, so the switch to Radio happens while it is on its way.
    s.cms.setReply("get_playbill", "a1", guideJson(), 200, 800);
    ASSERT_TRUE(s.openTab());
    ASSERT_EQ(s.cms.count("get_playbill"), 1);
    // The grid is scrolled to the Radio tile before that tile is selected.
    s.live->gridAt(0)->scrollToItemAtIndexPath({2, 0}, CollectionView::ScrollPosition::Top, false);
    s.live->didSelectItemAtIndexPath(s.live->gridAt(0), {2, 0}); // Radio, under "R"
    ASSERT_TRUE(LiveLogic::isRadio(s.live->nowSelectedChannelObj()));
    ASSERT_TRUE(awaitAnswers(s.cms.server, s.cms.client->httpClient())); // Ace's guide too
    // Radio asks for no guide, and Ace's late guide is shown in neither panel.
    EXPECT_EQ(s.cms.count("get_playbill"), 1);
    EXPECT_TRUE(s.live->lookbackView()->lookbackObjsArray().isEmpty());
    EXPECT_EQ(s.live->lookbackView()->nameLabel()->text(), QString()) << "no guide of Ace under the radio's name";
    PlayerTimeShifftView* programmes = s.live->playerControlView()->timeShifftTable();
    EXPECT_TRUE(programmes->lookBackDayObjsArray().isEmpty());
    EXPECT_FALSE(programmes->activityIndicator()->isAnimating()) << "radio has no guide to wait for";
}

TEST(PlayFlowRequest, APassedProgrammeLackingItsDayStartOrLengthPlaysTheGuidesRecordOrShowsTheError)
{
    const QByteArray down = R"({"error":"down"})";
    struct Case {
        const char* name;
        QString day, begin, length;
        int guideStatus;
        int guideDelayMs; // the guide comes after the video information
        int infoDelayMs;  // the video information comes after the guide
        QString plays;    // what the one play request asks for; empty: the error
        QString toast;
    };
    // Rows trace how missing fields are resolved. "No length" at "20261213"/"090000" matches News
    // 13, waits for the guide, and plays with the guide's "1800". A start of "093000" matches
    // nothing, so it gets the start toast and no request. A missing day or start is reported
    // without a request. A failed guide gives the error without a toast.
    const Case cases[] = {
        {"no length", "20261213", "090000", "", 200, 1500, 0, "20261213-090000", ""},
        {"no length, guide first", "20261213", "090000", "", 200, 0, 1500, "20261213-090000", ""},
        {"no length, start not in the guide", "20261213", "093000", "", 200, 1500, 0, "", LivePlayFlow::BeginMissingToast},
        {"no day", "", "090000", "1800", 200, 1500, 0, "", LivePlayFlow::DayMissingToast},
        {"no start", "20261213", "", "1800", 200, 1500, 0, "", LivePlayFlow::BeginMissingToast},
        {"no length, guide fails", "20261213", "090000", "", 500, 1500, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayStage s;
        // The delays choose which reply comes first: the guide after the information, or the
        // information after the guide.
        s.cms.setReply("get_playbill", "a1", c.guideStatus == 200 ? guideJson() : down, c.guideStatus, c.guideDelayMs);
        s.cms.setReply("get_video_info", "a1", videoInfoJson({"std"}), 200, c.infoDelayMs);
        auto passed = std::make_shared<ProgramObject>();
        passed->day = c.day;
        passed->begin = c.begin;
        passed->time_len = c.length;
        passed->text = "Passed";
        s.open(channel("a1", "Ace"), passed);
        // When the information comes first, the flow waits for the guide instead of failing.
        // Meanwhile it shows loading under the passed programme's own text.
        if (c.guideDelayMs > 0) {
            // The video information has come: the play request waits for the guide, no error meanwhile.
            ASSERT_TRUE(waitUntil([&] { return s.live->playFlow()->playAwaitsGuide(); }));
            EXPECT_EQ(s.statusType(), PlayerStatusTypeLoading);
            EXPECT_EQ(s.statusText(), "即将播放：Passed");
        }
        if (!c.plays.isEmpty()) {
            ASSERT_TRUE(s.waitForUrls(1));
            EXPECT_EQ(s.lastUrl(), s.url("a1", c.plays));
            ASSERT_EQ(s.cms.count("apply_play_video"), 1);
            EXPECT_EQ(s.cms.calls("apply_play_video").first().queryValue("qvs_time_len"), "1800")
                << "the guide's record";
            // After the match, the playing programme is the guide's own record, not the object
            // that was passed in.
            EXPECT_EQ(s.live->playingProgramObj(), s.programme(1, 1));
            EXPECT_EQ(s.statusType(), PlayerStatusTypeLoading);
            EXPECT_TRUE(s.toasts(s.live->view()).isEmpty());
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return s.statusType() == PlayerStatusTypeRetry; }));
        EXPECT_EQ(s.statusText(), LivePlayFlow::PlayErrorText);
        settle(100);
        EXPECT_EQ(s.cms.count("apply_play_video"), 0);
        EXPECT_EQ(s.toasts(s.live->view()), c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
        // The retry asks for what the guide's match chose (live); without a
        // guide it asks for the guide again and plays its record.
        if (c.guideStatus != 200)
            s.cms.setReply("get_playbill", "a1", guideJson());
        UITest::tap(s.status()->replayButton());
        ASSERT_TRUE(s.waitForUrls(1));
        EXPECT_EQ(s.lastUrl(), c.guideStatus == 200 ? s.url("a1", "live") : s.url("a1", "20261213-090000"));
        EXPECT_EQ(s.cms.count("apply_play_video"), 1);
    }
}

TEST(PlayFlowGuide, PassedProgrammeIsMatchedInTheGuideAndItsStartOffsetSeeksOnce)
{
    enum Order {
        ReadyFirst,  // the player is ready before the guide comes
        GuideFirst,  // the guide comes after the play request, before the player is ready
    };
    struct Case {
        QString day, begin;
        QString toast;
        Order order;
    };
    // Each place of the passed programme is tried in both orders: a match in the guide, a day
    // absent from the guide, and a start absent from its day.
    const Case cases[] = {
        {"20261213", "090000", "", ReadyFirst},
        {"20261213", "090000", "", GuideFirst},
        {"20261201", "090000", LivePlayFlow::DayMissingToast, ReadyFirst},
        {"20261201", "090000", LivePlayFlow::DayMissingToast, GuideFirst},
        {"20261213", "093000", LivePlayFlow::BeginMissingToast, ReadyFirst},
        {"20261213", "093000", LivePlayFlow::BeginMissingToast, GuideFirst},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day.toStdString() + " " + c.begin.toStdString()
                     + (c.order == ReadyFirst ? " ready first" : " guide first"));
        const bool matched = c.toast.isEmpty();
        PlayStage s;
        // The guide comes after the play request.
        s.cms.setReply("get_playbill", "a1", guideJson(), 200, 1500);
        auto passed = std::make_shared<ProgramObject>();
        passed->day = c.day;
        passed->begin = c.begin;
        passed->time_len = "1800";
        passed->text = "Passed";
        // A start offset of 600 s must become exactly one seek to 600 once the player is ready,
        // whatever the order of the guide and readiness.
        passed->started_time_len = 600;
        s.open(channel("a1", "Ace"), passed);
        ASSERT_TRUE(s.waitForUrls(1));
        EXPECT_EQ(s.lastUrl(), s.url("a1", c.day + "-" + c.begin));
        if (c.order == ReadyFirst) {
            // A duration of 1800 makes the programme seekable. The seek happens on readiness even
            // before the guide is there.
            s.engine->becomeReady(1800);
            EXPECT_EQ(s.engine->seeks, QList<double>{600});
        }
        ASSERT_TRUE(s.waitForGuide());
        EXPECT_EQ(s.toasts(s.live->view()), matched ? QStringList() : QStringList{c.toast});
        // The guide's answer, matched or not, uses up the passed programme.
        EXPECT_EQ(s.live->passProgromObj(), nullptr);
        if (matched) {
            EXPECT_EQ(s.live->playingProgramObj(), s.programme(1, 1)) << "the guide's own record";
            EXPECT_EQ(s.live->lookbackView()->nowPlayingProgramObj(), s.programme(1, 1));
        } else {
            EXPECT_EQ(s.live->playingProgramObj(), nullptr);
        }
        if (c.order == GuideFirst) {
            // The player plays what it was asked for: the passed programme, from its offset.
            s.engine->becomeReady(1800);
            EXPECT_EQ(s.engine->seeks, QList<double>{600});
        }
        EXPECT_EQ(s.statusType(), 0);
        // The offset is cleared once used. This is why the quality change below does not seek a
        // second time.
        EXPECT_EQ(s.live->playFlow()->startedTimeLen(), 0);

        // Another quality starts from the beginning (of the programme, or live).
        s.live->definitionClickedAt("hd");
        ASSERT_TRUE(s.waitForUrls(2));
        // A matched programme is asked again in "hd". An unmatched one was never chosen, so the
        // new quality plays live.
        EXPECT_EQ(s.lastUrl(), s.url("a1", matched ? "20261213-090000" : "live", "hd"));
        s.engine->becomeReady(1800);
        EXPECT_EQ(s.engine->seeks, QList<double>{600}) << "the offset seeks once";
    }

    // A guide that matches nothing before the play request is sent: the
    // request asks for live, which the offset does not seek.
    PlayStage s;
    // The information is held for 1500 ms, so the guide comes first. It does not match the
    // "20261201" programme, so the single play request asks for live, and live is not sought by
    // the offset.
    s.cms.setReply("get_video_info", "a1", videoInfoJson({"std"}), 200, 1500);
    auto passed = std::make_shared<ProgramObject>();
    passed->day = "20261201";
    passed->begin = "090000";
    passed->time_len = "1800";
    passed->started_time_len = 600;
    s.open(channel("a1", "Ace"), passed);
    ASSERT_TRUE(s.waitForGuide());
    EXPECT_EQ(s.cms.count("apply_play_video"), 0);
    ASSERT_TRUE(s.waitForUrls(1));
    EXPECT_EQ(s.lastUrl(), s.url("a1", "live"));
    s.engine->becomeReady(qQNaN());
    EXPECT_TRUE(s.engine->seeks.isEmpty());
}

TEST(PlayFlowGuide, StartOffsetSeeksOnlyTheProgrammeThatCarriedIt)
{
    PlayStage s;
    auto passed = std::make_shared<ProgramObject>();
    passed->day = "20261213";
    passed->begin = "090000";
    passed->time_len = "1800";
    passed->started_time_len = 600;
    // The video information comes late: the user chooses another programme first.
    s.cms.setReply("get_video_info", "a1", videoInfoJson({"std"}), 200, 2000);
    s.open(channel("a1", "Ace"), passed);
    ASSERT_TRUE(s.waitForGuide());
    ASSERT_EQ(s.cms.count("apply_play_video"), 0);
    s.live->programClicked(s.programme(0, 0), s.day(0));
    ASSERT_TRUE(s.waitForUrls(1));
    // The late video information asks again for what is chosen now.
    ASSERT_TRUE(waitUntil([&] { return s.engine->opened.size() == 2; }, 8000));
    EXPECT_EQ(s.engine->opened, QStringList(2, s.url("a1", "20261212-080000")));
    s.engine->becomeReady(1800);
    EXPECT_TRUE(s.engine->seeks.isEmpty());
    EXPECT_EQ(s.live->playFlow()->startedTimeLen(), 0);
}

// ---- the live screen the program's links make ----

TEST(PlayFlowEntry, TheLinksLiveScreenPlaysWhatWasPassedBehindABackButton)
{
    struct Case {
        const char* name;
        bool fromSearch;
        bool programme; // a past programme of the channel, with its start offset
    };
    const Case cases[] = {
        {"from another screen", false, false},
        {"from search", true, false},
        {"a past programme", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayStage s;
        // The screen is pushed onto a fresh navigation controller, as a link from another screen
        // does. Popping it back should leave the root alone.
        s.window = std::make_unique<Window>();
        s.nav = new NavigationController(new BaseViewController);
        s.window->setRootViewController(s.nav);
        s.window->makeKeyAndVisible();
        UITest::ensureWindow(s.window.get());

        LiveScreenRequest request;
        request.title = QStringLiteral("Bee title");
        request.channel = channel("b1", "Bee");
        request.fromSearch = c.fromSearch;
        if (c.programme) {
            request.programme = std::make_shared<ProgramObject>();
            request.programme->day = "20261213";
            request.programme->begin = "090000";
            request.programme->time_len = "1800";
            request.programme->text = "News 13";
            request.programme->started_time_len = 600;
        }
        // The stage's client is passed, so every request of the new screen reaches the loopback
        // CMS.
        ASSERT_TRUE(ScreenNavigator::pushLiveScreen(s.nav, s.cms.client.get(), request));
        s.clock.advance(1.0);
        s.live = qobject_cast<LiveViewController*>(s.nav->topViewController());
        ASSERT_NE(s.live, nullptr);
        EXPECT_EQ(s.live->title(), request.title);
        EXPECT_TRUE(s.live->hidesBottomBarWhenPushed());
        // The height is the one LiveLogic gives for a pushed screen at the landscape screen
        // height.
        EXPECT_EQ(s.live->selfViewHeight(), LiveLogic::selfViewHeight(true, LandscapeScreenHeight));

        // It plays the channel passed (and the programme, from its offset), asked of the client given.
        ASSERT_TRUE(s.waitForUrls(1));
        EXPECT_EQ(s.engine->opened, QStringList{s.url("b1", c.programme ? "20261213-090000" : "live")});
        EXPECT_EQ(s.live->nowSelectedChannelObj(), request.channel);
        // A programme becomes seekable with a duration of 1800 and seeks to its 600 s offset.
        // Live, with a NaN duration, seeks nothing.
        s.engine->becomeReady(c.programme ? 1800 : qQNaN());
        EXPECT_EQ(s.engine->seeks, c.programme ? QList<double>{600} : QList<double>{});

        // From search the right of the bar holds the multi-screen button alone.
        EXPECT_EQ(s.live->navigationItem()->rightBarButtonItems().size(), c.fromSearch ? 1 : 3);
        // Its back button goes back to the screen that opened it.
        const QList<BarButtonItem*> left = s.live->navigationItem()->leftBarButtonItems();
        ASSERT_EQ(left.size(), 2);
        auto* back = qobject_cast<Button*>(left.last()->view());
        ASSERT_NE(back, nullptr);
        UITest::tap(back);
        s.clock.advance(1.0);
        // After the back button, only the root controller is left.
        EXPECT_EQ(s.nav->viewControllers().size(), 1);
    }
}

// ---- the player's states ----

TEST(PlayFlowStates, EachStateShowsItsReaction)
{
    struct Case {
        int state;
        bool radio;
        int status;           // the status view's type afterwards (0 hidden)
        QString text;
        bool playing;         // the bottom bar shows the playing state
        bool buffering;       // the buffering view shows and its timer runs
        bool radioSelected;
        bool radioEnabled;
        bool playError;
    };
    const QString none;
    // Each row drives one state directly for a TV or radio channel. Failed and Error both show
    // status type 4, with their own texts. On radio they also set the play error and toast that
    // text, while buffering disables radio's play button.
    const Case cases[] = {
        {PlayerStateReadyToPlay, false, 0, none, false, false, false, false, false},
        {PlayerStatePlaying, false, 1, none, true, false, false, false, false},
        {PlayerStatePaused, false, 1, none, false, false, false, false, false},
        {PlayerStateStopped, false, 1, none, false, false, false, false, false},
        {PlayerStateBufferStart, false, 1, none, false, true, false, false, false},
        {PlayerStateFailed, false, 4, LivePlayFlow::PlayFailedText, false, false, false, false, false},
        {PlayerStateError, false, 4, LivePlayFlow::PlayErrorText, false, false, false, false, false},
        {PlayerStateReadyToPlay, true, 0, none, false, false, false, true, false},
        {PlayerStatePlaying, true, 1, none, true, false, true, true, false},
        {PlayerStateBufferStart, true, 1, none, false, true, false, false, false},
        {PlayerStateFailed, true, 4, LivePlayFlow::PlayFailedText, false, false, false, true, true},
        {PlayerStateError, true, 4, LivePlayFlow::PlayErrorText, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + (c.radio ? " radio" : " tv"));
        PlayStage s;
        ASSERT_TRUE(s.openTab());
        if (c.radio) {
            s.live->gridAt(0)->scrollToItemAtIndexPath({2, 0}, CollectionView::ScrollPosition::Top, false);
            s.live->didSelectItemAtIndexPath(s.live->gridAt(0), {2, 0}); // Radio, under "R"
            ASSERT_TRUE(s.waitForUrls(2));
            ASSERT_TRUE(s.live->broadCastInfoView()->isVisible());
        }
        // The state is given to the flow directly, without going through the engine.
        s.live->playFlow()->showPlayerState(c.state);
        EXPECT_EQ(s.statusType(), c.status);
        if (!c.text.isNull()) {
            EXPECT_EQ(s.statusText(), c.text);
        }
        EXPECT_EQ(s.live->playerControlView()->bottomBar()->isPlay(), c.playing);
        EXPECT_EQ(s.live->playerControlView()->bufferView()->isVisible(), c.buffering);
        EXPECT_EQ(s.live->playFlow()->isStalledTimerActive(), c.buffering);
        // The player counts as ready only in the ready-to-play state.
        EXPECT_EQ(s.live->playerIsReady(), c.state == PlayerStateReadyToPlay);
        if (c.radio) {
            Button* button = s.live->broadCastInfoView()->playPauseBtn();
            EXPECT_EQ(button->isSelected(), c.radioSelected);
            EXPECT_EQ(button->isEnabled(), c.radioEnabled);
            EXPECT_EQ(s.live->playFlow()->isPlayError(), c.playError);
            if (c.playError) {
                EXPECT_EQ(s.toasts(s.live->view()), QStringList{c.text});
            }
        }
    }
}

TEST(PlayFlowStates, TheSpinnerSitsUnderTheNameOfWhatIsAboutToPlay)
{
    PlayStage s;
    ASSERT_TRUE(s.openTab());
    ASSERT_EQ(s.statusType(), PlayerStatusTypeLoading);
    EXPECT_EQ(s.statusText(), "即将播放：Ace");
    const QPointF label = UI::center(s.status()->showWordLabel());
    // The spinner's centre must sit 55 points below the label's centre, within half a point.
    EXPECT_NEAR(UI::center(s.status()->loadingActivityIndicatorView()).y(), label.y() + 55, 0.5)
        << "not in the middle, where the loading without a text had put it";
    EXPECT_TRUE(s.status()->loadingActivityIndicatorView()->isAnimating());
}

TEST(PlayFlowStates, BufferingShowsTheSpeedEverySecondUntilItEnds)
{
    PlayStage s;
    ASSERT_TRUE(s.openTab());
    s.engine->becomeReady(std::nan(""));
    // The shown speed is the growth of the log's second value over one second, divided by eight,
    // in units of 1024. For example, 16384/8 = 2048 shows "2.0 KB/s", and 800/8 = 100 shows "100.0
    // B/s". The first reading uses the whole 8000: 1000 shows "1.0 KB/s".
    s.engine->log = {1, 8000};
    s.live->playFlow()->showPlayerState(PlayerStateBufferStart);
    PlayerBufferView* buffer = s.live->playerControlView()->bufferView();
    EXPECT_TRUE(buffer->isVisible());
    EXPECT_EQ(buffer->percentLabel()->text(), "1.0 KB/s") << "read at once";
    s.engine->log = {1, 8000 + 16384};
    // After 0.9 s the label has not changed. Only the full second updates it.
    s.clock.advance(0.9);
    EXPECT_EQ(buffer->percentLabel()->text(), "1.0 KB/s");
    s.clock.advance(0.1);
    EXPECT_EQ(buffer->percentLabel()->text(), "2.0 KB/s") << "a second later";
    s.engine->log = {1, 8000 + 16384 + 800};
    s.clock.advance(1.0);
    EXPECT_EQ(buffer->percentLabel()->text(), "100.0 B/s");
    // The end of buffering hides the view and stops its timer.
    s.live->playFlow()->showPlayerState(PlayerStateBufferEnd);
    EXPECT_FALSE(buffer->isVisible());
    EXPECT_FALSE(s.live->playFlow()->isStalledTimerActive());
}

TEST(PlayFlowStates, ClockTicksHideTheCurtainAndFeedTheBar)
{
    PlayStage s;
    ASSERT_TRUE(s.openPastProgramme(0, 0));
    s.engine->becomeReady(1800);
    EXPECT_TRUE(UI::isUserInteractionEnabled(s.live->playerControlView()->bottomBar()->videoSlider()));
    EXPECT_FALSE(s.live->playerControlView()->isLive());
    EXPECT_EQ(s.live->playerControlView()->videoDuration(), 1800);
    // A failed state followed by a clock tick leaves the status hidden: the tick hides the
    // curtain. 900 s and 1800 s show as "00:15:00" and "00:30:00".
    s.live->playFlow()->showPlayerState(PlayerStateFailed);
    s.live->playFlow()->videoCurrentPlayTime(900);
    EXPECT_EQ(s.statusType(), 0);
    EXPECT_EQ(s.live->playerControlView()->bottomBar()->currentTimeLabelStr(), "00:15:00");
    EXPECT_EQ(s.live->playerControlView()->bottomBar()->totalTimeLabelStr(), "00:30:00");

    // Another channel starts at nought: the programme's times do not stay on its bar.
    s.live->channelClickedAt(1);
    EXPECT_EQ(s.live->playerControlView()->bottomBar()->currentTimeLabelStr(), "00:00:00");
    EXPECT_EQ(s.live->playerControlView()->bottomBar()->totalTimeLabelStr(), "00:00:00");
}

TEST(PlayFlowStates, PlayingWhileTheScreenIsHiddenPausesAtOnce)
{
    PlayStage s;
    ASSERT_TRUE(s.openTab());
    s.engine->becomeReady(std::nan(""));
    // The screen is marked as not shown. A playing state must then cause exactly one pause.
    s.live->setIsInMyView(false);
    const int pauses = s.engine->pauseCalls;
    s.live->playFlow()->showPlayerState(PlayerStatePlaying);
    EXPECT_EQ(s.engine->pauseCalls, pauses + 1);
}

// ---- network break ----

TEST(PlayFlowNetwork, BreakWhileBufferingResumesOnceAtTheSavedSecondOfTheSameProgramme)
{
    struct Case {
        bool seekInstead;    // the break is found by a seek, not by buffering
        bool changeChannel;  // another channel plays in between
    };
    // The break is found by buffering or by a seek. In a third case, another channel plays before
    // the network returns.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(std::string(c.seekInstead ? "seek" : "buffering") + (c.changeChannel ? " + channel" : ""));
        PlayStage s;
        // Plays News 12 with a duration of 1800, at second 300.
        ASSERT_TRUE(s.openPastProgramme(0, 1));
        s.engine->becomeReady(1800);
        s.engine->time = 300;

        s.network = NotReachable;
        const int stops = s.engine->stopCalls;
        if (c.seekInstead) {
            s.live->playFlow()->startSeek();
            s.live->playFlow()->endSeekTo(0.5);
            EXPECT_TRUE(s.engine->seeks.isEmpty()) << "the cancelled player is not asked to seek";
        } else {
            s.live->playFlow()->showPlayerState(PlayerStateBufferStart);
        }
        EXPECT_EQ(s.engine->stopCalls, stops + 1) << "the player is cancelled";
        EXPECT_EQ(s.statusType(), PlayerStatusTypeRetry);
        EXPECT_EQ(s.statusText(), LivePlayFlow::PlayErrorText);
        // Buffering saves the current second, 300. A seek saves its target, 0.5 × 1800 = 900,
        // which the cancelled player is never asked to reach.
        const double saved = c.seekInstead ? 900 : 300;
        EXPECT_EQ(s.live->playFlow()->beforeNetworkBreakTime(), saved);

        s.network = ReachableViaWiFi;
        // Opened URLs so far are the first live one and the programme. The resumed request is the
        // third, or the fourth after Bee's.
        int urls = 3;
        if (c.changeChannel) {
            s.live->channelClickedAt(1);
            ASSERT_TRUE(s.waitForUrls(urls++));
            s.engine->becomeReady(std::nan(""));
        }
        // With Bee playing there is no retry button, so the request is made directly.
        if (c.changeChannel)
            s.live->playFlow()->requestToPlay(); // the other channel plays: no retry button
        else
            UITest::tap(s.status()->replayButton()); // the retry
        ASSERT_TRUE(s.waitForUrls(urls));
        s.engine->becomeReady(1800);
        // Only a resume of the same programme seeks to the saved second. Using it clears it to
        // zero, and another channel drops it unused.
        EXPECT_EQ(s.engine->seeks, c.changeChannel ? QList<double>{} : QList<double>{saved});
        EXPECT_EQ(s.live->playFlow()->beforeNetworkBreakTime(), 0);
        s.live->playFlow()->requestToPlay();
        ASSERT_TRUE(s.waitForUrls(urls + 1));
        s.engine->becomeReady(1800);
        // A further request of the same programme must not seek again.
        EXPECT_EQ(s.engine->seeks.size(), c.changeChannel ? 0 : 1) << "once";
    }
}

TEST(PlayFlowNetwork, SeekWithNetworkGoesToTheFractionOfTheDuration)
{
    PlayStage s;
    ASSERT_TRUE(s.openPastProgramme(0, 1));
    s.engine->becomeReady(1800);
    s.live->playFlow()->startSeek();
    // Starting a seek pauses the engine. 0.25 of 1800 gives a seek to 450.
    EXPECT_TRUE(s.engine->paused);
    s.live->playFlow()->endSeekTo(0.25);
    EXPECT_EQ(s.engine->seeks, QList<double>{450});
}

// ---- the next programme ----

TEST(PlayFlowNext, NextPlayableProgrammeOrLive)
{
    // Each built programme starts on the hour from ten: i = 0 gives "100000" and i = 1 gives
    // "110000". can_play comes from the list.
    auto day = [](const QString& name, const QStringList& canPlay) {
        auto d = std::make_shared<DayProgramsObject>();
        d->day = name;
        QVariantList items;
        for (int i = 0; i < canPlay.size(); ++i)
            items << QVariantMap{{"begin", QStringLiteral("%10000").arg(10 + i)}, {"can_play", canPlay[i]}};
        d->setItem(items);
        return d;
    };
    // The first day ends with a programme that cannot play. The second has one programme, and the
    // third is empty. stray has the same day name as the first day but is a different object, so
    // it is found in no guide.
    const QList<DayProgramsObjectPtr> guide{day("1", {"1", "1", "0"}), day("2", {"1"}), day("3", {})};
    const auto stray = day("1", {"1", "1"});
    struct Case {
        const char* what;
        DayProgramsObjectPtr day;
        ProgramObjectPtr program;
        DayProgramsObjectPtr nextDay;
        ProgramObjectPtr next;
    };
    // The rule looks only at the programme right after the chosen one. When that programme cannot
    // play, the result is empty rather than a later programme. After a day's last programme it
    // takes the next day's first programme, and an empty next day gives none.
    const Case cases[] = {
        {"next in the day", guide[0], guide[0]->item()[0], guide[0], guide[0]->item()[1]},
        {"next cannot play", guide[0], guide[0]->item()[1], nullptr, nullptr},
        {"first of the next day", guide[0], guide[0]->item()[2], guide[1], guide[1]->item()[0]},
        {"next day is empty", guide[1], guide[1]->item()[0], nullptr, nullptr},
        {"nothing chosen", nullptr, nullptr, nullptr, nullptr},
        {"day not in the guide", stray, stray->item()[0], nullptr, nullptr},
        {"programme not in its day", guide[0], stray->item()[0], nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LivePlayFlow::Choice next = LivePlayFlow::nextPlayableProgramme(guide, c.day, c.program);
        EXPECT_EQ(next.day, c.nextDay);
        EXPECT_EQ(next.program, c.next);
    }
    const QList<DayProgramsObjectPtr> last{day("9", {"1", "1"})};
    // The last programme of the last day has no successor.
    EXPECT_EQ(LivePlayFlow::nextPlayableProgramme(last, last[0], last[0]->item()[1]).program, nullptr)
        << "the last programme of the last day goes live";
}

TEST(PlayFlowNext, EndOfAProgrammePlaysTheNextAndMarksItInBothPanels)
{
    PlayStage s;
    ASSERT_TRUE(s.openPastProgramme(0, 1));
    // The end of News 12, the last programme of the first day, leads to the first programme of the
    // second day, "20261213-080000". Both panels mark it as playing.
    s.live->playFlow()->showPlayerState(PlayerStateDidEnd);
    ASSERT_TRUE(s.waitForUrls(3));
    EXPECT_EQ(s.lastUrl(), s.url("a1", "20261213-080000"));
    EXPECT_EQ(s.live->playingLookBackDayObj(), s.day(1));
    EXPECT_EQ(s.live->lookbackView()->nowPlayingProgramObj(), s.programme(1, 0));
    EXPECT_EQ(s.live->playerControlView()->timeShifftTable()->playingProgramObj(), s.programme(1, 0));

    // Today's last playable programme is followed by one still running: live.
    s.live->programClicked(s.programme(2, 0), s.day(2));
    ASSERT_TRUE(s.waitForUrls(4));
    s.live->playFlow()->showPlayerState(PlayerStateDidEnd);
    ASSERT_TRUE(s.waitForUrls(5));
    EXPECT_EQ(s.lastUrl(), s.url("a1", "live"));
    EXPECT_EQ(s.live->playingProgramObj(), nullptr);
    EXPECT_EQ(s.live->lookbackView()->nowPlayingProgramObj(), nullptr);
    EXPECT_FALSE(UI::isUserInteractionEnabled(s.live->playerControlView()->bottomBar()->videoSlider()))
        << "the slider takes no touches while live";

    // A live stream that ends starts live again.
    s.live->playFlow()->showPlayerState(PlayerStateDidEnd);
    ASSERT_TRUE(s.waitForUrls(6));
    EXPECT_EQ(s.lastUrl(), s.url("a1", "live"));
}

// ---- the overlay's and the radio panel's requests ----

TEST(PlayFlowRequests, ChannelQualityAndPlayPause)
{
    PlayStage s;
    ASSERT_TRUE(s.openTab());
    s.engine->becomeReady(std::nan(""));

    // The channel that plays live only says so.
    s.live->channelClickedAt(0);
    // Clicking the channel that already plays live only toasts. The short settle confirms no new
    // information request followed.
    EXPECT_EQ(s.toasts(s.live->playerControlView()), QStringList{LiveViewController::WatchingChannelToast});
    settle(50);
    EXPECT_EQ(s.cms.count("get_video_info"), 1);
    // An index past the three channels is ignored.
    s.live->channelClickedAt(7); // out of range
    EXPECT_EQ(s.cms.count("get_video_info"), 1);

    s.live->definitionClickedAt("hd");
    ASSERT_TRUE(s.waitForUrls(2));
    EXPECT_EQ(s.lastUrl(), s.url("a1", "live", "hd"));

    // The argument is whether to play. false pauses the engine and true resumes it.
    s.live->playFlow()->clickBtnToPlayOrPauseVideoBy(false);
    EXPECT_TRUE(s.engine->paused);
    s.live->playFlow()->clickBtnToPlayOrPauseVideoBy(true);
    EXPECT_FALSE(s.engine->paused);

    s.live->channelClickedAt(1);
    ASSERT_TRUE(s.waitForUrls(3));
    EXPECT_EQ(s.lastUrl(), s.url("b1", "live"));
    EXPECT_EQ(s.live->nowSelectedChannelObj()->video_id, "b1");
    // The switch also asks for Bee's guide, as its last guide request shows.
    EXPECT_EQ(s.cms.calls("get_playbill").last().queryValue("qvs_video_id"), "b1");
}

TEST(PlayFlowRequests, RadioButtonAfterAFailureAsksForTheStreamAgain)
{
    PlayStage s;
    ASSERT_TRUE(s.openTab());
    s.live->didSelectItemAtIndexPath(s.live->gridAt(0), {2, 0});
    ASSERT_TRUE(s.waitForUrls(2));
    Button* button = s.live->broadCastInfoView()->playPauseBtn();
    // After a failure, the radio button asks for the stream again, which is the third URL, and
    // clears the play error.
    s.live->playFlow()->showPlayerState(PlayerStateFailed);
    UITest::tap(button);
    ASSERT_TRUE(s.waitForUrls(3));
    EXPECT_FALSE(s.live->playFlow()->isPlayError());
    s.engine->becomeReady(std::nan(""));
    s.live->playFlow()->showPlayerState(PlayerStatePlaying);
    // In the playing state the button is selected, and taps toggle between pause and play.
    ASSERT_TRUE(button->isSelected());
    UITest::tap(button); // now the play image: pause
    EXPECT_TRUE(s.engine->paused);
    UITest::tap(button);
    EXPECT_FALSE(s.engine->paused);
}

// ---- full screen and lifecycle ----

TEST(PlayFlowFullScreen, InAndOut)
{
    PlayStage s;
    ASSERT_TRUE(s.openTab());
    PlayerControlView* overlay = s.live->playerControlView();
    s.live->fullScreen(true);
    EXPECT_TRUE(overlay->isFullScreen());
    EXPECT_TRUE(s.live->prefersStatusBarHidden());
    // Full screen moves the overlay and player onto the navigation controller's view, over all
    // 1024×768.
    EXPECT_EQ(overlay->parentWidget(), s.nav->view()) << "the window's root view";
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 1024, 768));
    EXPECT_EQ(s.live->playerView()->geometry(), QRect(0, 0, 1024, 768));
    EXPECT_EQ(s.live->playerView()->parentWidget(), s.nav->view());

    s.live->fullScreen(false);
    EXPECT_FALSE(overlay->isFullScreen());
    EXPECT_FALSE(s.live->prefersStatusBarHidden());
    // Leaving full screen puts them back in the screen's view at the small frame (25, 10, 635,
    // 385).
    EXPECT_EQ(overlay->parentWidget(), s.live->view());
    EXPECT_EQ(overlay->geometry(), QRect(25, 10, 635, 385));
    EXPECT_EQ(s.live->playerView()->geometry(), QRect(25, 10, 635, 385));
    EXPECT_TRUE(s.live->broadCastImageView()->isHidden()) << "a TV channel keeps the radio picture hidden";

    // Back from the remote control after a push: full screen in the next pass.
    s.live->setIsMultiConnected(true);
    auto* other = new BaseViewController;
    s.nav->pushViewController(other, false);
    s.nav->popViewControllerAnimated(false);
    EXPECT_FALSE(s.live->isMultiConnected());
    s.clock.advance(0);
    EXPECT_TRUE(overlay->isFullScreen());
}

// A video frame repaints the player alone, not the screen and the tab bar
// under it; the overlay above is drawn over it. That holds because the player
// view paints every pixel of its own (black where no picture shows).
TEST(PlayFlowFullScreen, AFrameRepaintsThePlayerNotTheWidgetsUnderIt)
{
    PlayStage s;
    ASSERT_TRUE(s.openTab());
    View* player = s.live->playerView();
    PlayerControlView* overlay = s.live->playerControlView();
    // A picture over the whole player, as the engine's surface shows it.
    auto* surface = new VideoSurface(player);
    surface->setGeometry(player->rect());
    surface->show();
    QImage picture(player->size(), QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);

    // Paint events that reach widgets under the player or above it.
    struct PaintLog : QObject {
        QWidget* player;
        QWidget* overlay;
        QStringList under;
        int above = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* widget = qobject_cast<QWidget*>(watched);
            // Paints of the player and its children are ignored. Paints of the overlay or its
            // children count as drawn above. Any other widget's paint is listed as drawn under.
            if (event->type() != QEvent::Paint || !widget || widget == player || player->isAncestorOf(widget))
                return false;
            if (widget == overlay || overlay->isAncestorOf(widget))
                ++above;
            else
                under << QString::fromLatin1(widget->metaObject()->className()) + ' ' + widget->objectName();
            return false;
        }
    } log;
    log.player = player;
    log.overlay = overlay;

    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full screen" : "small");
        s.live->fullScreen(full);
        const QRect area = full ? QRect(0, 0, 1024, 768) : QRect(25, 10, 635, 385);
        surface->setGeometry(player->rect());
        picture = picture.scaled(player->size());
        // The move's own repaint runs before the filter is installed, so only the frame's paints
        // are counted.
        QCoreApplication::processEvents(); // the move's own repaint
        qApp->installEventFilter(&log);
        log.under.clear();
        log.above = 0;
        const int painted = surface->paintedFrames();
        // The assertion below requires setFrame to paint before it returns. The filter is removed
        // right after, so later paints are not counted.
        surface->setFrame(picture);
        qApp->removeEventFilter(&log);
        ASSERT_EQ(surface->paintedFrames(), painted + 1);
        EXPECT_TRUE(log.under.isEmpty()) << log.under.join(", ").toStdString();
        EXPECT_GT(log.above, 0) << "the overlay is drawn over the new picture";
        EXPECT_EQ(player->geometry().size(), area.size());

        // Without a picture, the view's own paint covers it all: no red shows through.
        QImage image(player->size(), QImage::Format_ARGB32);
        image.fill(Qt::red);
        // With empty RenderFlags neither the background nor the children are drawn, so only the
        // player's own paint reaches the image. Any red left means a pixel it does not cover.
        player->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        int notBlack = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                notBlack += image.pixel(x, y) != qRgb(0, 0, 0) ? 1 : 0;
        EXPECT_EQ(notBlack, 0);
    }
}

TEST(PlayFlowLifecycle, LeavingAndComingBack)
{
    PlayStage s;
    // The video information is still loading when the screen is left.
    s.cms.setReply("get_video_info", "a1", videoInfoJson({"std"}), 200, 1000);
    ASSERT_TRUE(s.startTab());
    ASSERT_TRUE(waitUntil([&] { return s.cms.count("get_video_info") == 1; }));
    auto* other = new BaseViewController;
    s.nav->pushViewController(other, false);
    ASSERT_TRUE(s.waitForUrls(1)); // the URL arrives while hidden
    s.engine->becomeReady(std::nan(""));
    s.engine->time = 1;
    s.live->playFlow()->showPlayerState(PlayerStatePlaying);
    // A stream that starts playing while the screen is hidden is paused at once. Buffering and
    // stopping follow while hidden.
    EXPECT_TRUE(s.engine->paused) << "a stream that starts while hidden is paused";
    s.live->playFlow()->showPlayerState(PlayerStateBufferStart);
    s.live->playFlow()->showPlayerState(PlayerStateStopped);

    s.nav->popViewControllerAnimated(false);
    // Returning resumes a player that is ready, without asking for information again.
    EXPECT_FALSE(s.engine->paused) << "ready: it plays again";
    EXPECT_EQ(s.cms.count("get_video_info"), 1);

    // Hidden before the player is ready: cancelled, and asked for anew on return.
    s.live->definitionClickedAt("std");
    ASSERT_TRUE(s.waitForUrls(2));
    const int stops = s.engine->stopCalls;
    s.nav->pushViewController(new BaseViewController, false);
    EXPECT_EQ(s.engine->stopCalls, stops + 1);
    s.nav->popViewControllerAnimated(false);
    ASSERT_TRUE(s.waitForUrls(3));
    EXPECT_EQ(s.cms.count("get_video_info"), 1) << "the play request is repeated, not the video information";
}

TEST(PlayFlowLifecycle, BackClosesThePlayerAndDropsRunningRequests)
{
    PlayStage s;
    // The play reply answers after 300 ms. The back button is pressed before it arrives, and after
    // 500 ms nothing has been opened.
    s.cms.setReply("apply_play_video", "a1", jsonBytes(QJsonObject{{"url", "http://127.0.0.1:9/x.m3u8"}}), 200, 300);
    s.open(channel("a1", "Ace"));
    ASSERT_TRUE(waitUntil([&] { return s.cms.count("apply_play_video") == 1; }));
    QPointer<PlayerControlView> overlay = s.live->playerControlView();
    s.live->clickLeftButton();
    settle(500);
    EXPECT_TRUE(!s.engine || s.engine->opened.isEmpty());
}

} // namespace
