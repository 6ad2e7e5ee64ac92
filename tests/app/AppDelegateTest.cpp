// The application delegate: the launch order with the service clients' calls,
// the window, the start-up advertisement and its fade, the store check and
// its alert, the feedback replies alert and screen, the set-top-box listener
// following the application's activity, incoming URLs and push events.
#include "AppTestSupport.h"

#include "app/AppDelegate.h"
#include "app/AppRoot.h"
#include "app/FeedbackViewController.h"
#include "app/LaunchRules.h"
#include "app/TabBarViewController.h"
#include "player/VideoSurface.h"
#include "support/ui/Contrast.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/Font.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/NavigationController.h"
#include "uikit/ProgressHUD.h"
#include "uikit/UIImage.h"
#include "uikit/ViewHelpers.h"

#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace apptest;

namespace {

// The texts of the toasts shown right in a view, oldest first.
QStringList toastsIn(QWidget* view)
{
    // Only direct children named "toast" are counted, so toasts shown inside nested views are not
    // included.
    QStringList texts;
    for (ProgressHUD* hud : view->findChildren<ProgressHUD*>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly))
        texts << hud->labelText();
    return texts;
}

// Each test case gets its own UI clock and loopback CMS. The counters record the listener's
// openings and closings, and every URL the delegate asks to open.
struct LaunchStage {
    UIClockScope clock;
    LoopbackCms cms;
    int opens = 0;
    int closes = 0;
    QList<QUrl> opened;
    std::unique_ptr<AppDelegate> app;

    // By default the store reports 3.1.0, the same version the constructor gives the application,
    // so no update alert appears. The scale goes to the UI clock scope; the fade test passes 1.0
    // to watch the fade step by step.
    explicit LaunchStage(const QByteArray& storeReply = R"({"resultCount":1,"results":[{"version":"3.1.0"}]})",
                         double animationScale = 0.0)
        : clock(animationScale)
    {
        cms.server.route("/lookup", TestHttpServer::Response::json(storeReply));
        // The store lookup is pointed at the loopback server's /lookup route through the
        // environment.
        qputenv("VEXO_STORE_LOOKUP_URL", (cms.server.baseUrl() + "/lookup").toUtf8());
        QCoreApplication::setApplicationVersion("3.1.0");
    }

    ~LaunchStage()
    {
        // The delegate is destroyed first, which also closes the listener. Then any leftover
        // alerts are dismissed and pending UI-clock work drained, so nothing from one case reaches
        // the next. The environment and version are reset last.
        app.reset();
        for (AlertView* alert : AlertView::visibleAlerts())
            alert->dismiss();
        UIClockScope::drain();
        qunsetenv("VEXO_STORE_LOOKUP_URL");
        QCoreApplication::setApplicationVersion(QString());
    }

    void launch(bool checkStore = true)
    {
        // The URL opener records each URL and always reports success, and the listener hooks only
        // count their calls.
        AppDelegate::Options options;
        options.checkStoreVersion = checkStore;
        options.openUrl = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
        options.openListener = [this] { ++opens; };
        options.closeListener = [this] { ++closes; };
        options.requestClient = cms.client.get();
        options.userDefaults = cms.defaults.get();
        app = std::make_unique<AppDelegate>(options);
        // Launching must report success, and the window must be really shown before the tests look
        // at it.
        EXPECT_TRUE(app->didFinishLaunchingWithOptions());
        UITest::ensureWindow(app->window());
    }

    AlertView* waitForAlert()
    {
        // The result of the wait is not checked: if no alert appears, value(0) yields a null
        // pointer, which callers assert against.
        waitUntil([] { return !AlertView::visibleAlerts().isEmpty(); });
        return AlertView::visibleAlerts().value(0);
    }

    // This cast takes it as given that the feedback client is a LocalFeedbackClient, as every
    // launch here sets it up.
    LocalFeedbackClient* feedback() { return static_cast<LocalFeedbackClient*>(app->serviceClients().feedback.get()); }
};

TEST(AppDelegate, LaunchStartsTheServiceClientsInOrderWithTheirKeysAndMakesTheWindow)
{
    const QList<QPair<const char*, const char*>> keys = {
        {"VEXO_ANALYTICS_KEY", "0123456789abcdef01234567"},
        {"VEXO_WECHAT_APP_ID", "wx0123456789abcdef"},
        {"VEXO_WECHAT_APP_SECRET", "ffffffffffffffffffffffffffffffff"},
        {"VEXO_QQ_APP_ID", "100000001"},
        {"VEXO_QQ_APP_KEY", "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},
        {"VEXO_SHARE_URL", "https://share.example/dl"},
        {"VEXO_WEIBO_REDIRECT_URL", "https://weibo.example/cb"},
        {"VEXO_SESSION_ANALYTICS_APP_ID", "ABCDEF0123456789ABCDEF0123456789"},
    };
    // The keys are only read during launch, so they are set before the stage is built and cleared
    // right after launching.
    for (const auto& [name, value] : keys)
        qputenv(name, value);
    LaunchStage s;
    s.launch(false);
    for (const auto& [name, value] : keys)
        qunsetenv(name);

    // Both app secrets appear in the log as <secret>; the checks below make sure neither value
    // leaks through the joined log.
    const QStringList expected = {
        "analytics.startWithAppkey(0123456789abcdef01234567, 1, )",
        "analytics.setAppVersion(3.1.0)",
        "share.setAppKey(0123456789abcdef01234567)",
        "share.setWXAppId(wx0123456789abcdef, <secret>, https://share.example/dl)",
        "share.setQQWithAppId(100000001, <secret>, https://share.example/dl)",
        "share.setSupportWebView(YES)",
        "share.openNewSinaSSOWithRedirectURL(https://weibo.example/cb)",
        "share.openRenrenSSO()",
        "feedback.setLogEnabled(YES)",
        "feedback.setAppkey(0123456789abcdef01234567)",
        "feedback.setAudioEnabled(YES)",
        "feedback.setCheckFinishedHandler()",
        "push.startWithAppkey(0123456789abcdef01234567, 0 options)",
        "push.registerForRemoteNotifications(badge|sound|alert; category1[action1_identifier action2_identifier])",
        "push.setLogEnabled(NO)",
        "sessionAnalytics.startSession(ABCDEF0123456789ABCDEF0123456789, AppStore)",
    };
    EXPECT_EQ(s.app->serviceCallLog().calls(), expected);
    const QString all = s.app->serviceCallLog().calls().join('\n');
    EXPECT_FALSE(all.contains("ffffffff")) << "secrets stay out of the log";
    EXPECT_FALSE(all.contains("eeeeeeee"));

    Window* window = s.app->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Vexo HD");
    EXPECT_EQ(window->size(), QSize(1024, 768));
    // Equal minimum and maximum sizes pin the window at 1024 by 768.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    EXPECT_EQ(Window::keyWindow(), window);
    ASSERT_NE(s.app->tabBarViewController(), nullptr);
    EXPECT_TRUE(s.app->qrCodeByAppstoreVersionVisible());
    // Showing the window opens the set-top-box listener once, and nothing has closed it yet.
    EXPECT_EQ(s.opens, 1) << "the window is shown: the listener opens";
    EXPECT_EQ(s.closes, 0);
    ASSERT_TRUE(waitUntil([&] { return s.app->tabBarViewController()->hasTabs(); }));

    // The launch look: white bold navigation titles of 20 points in every tab.
    for (ViewController* tab : s.app->tabBarViewController()->viewControllers()) {
        auto* navigation = qobject_cast<NavigationController*>(tab);
        ASSERT_NE(navigation, nullptr);
        const Label* title = navigation->navigationBar()->titleLabel();
        EXPECT_EQ(title->font(), Font::boldSystem(20));
        EXPECT_EQ(title->textColor(), QColor(Qt::white));
    }
}

TEST(AppDelegate, StartupAdShowsTheLaunchImageForFiveSecondsThenFadesAndLetsTouchesThrough)
{
    LaunchStage s;
    s.launch(false);
    // The advertisement covers the whole 1024 by 768 window and starts out with the bundled launch
    // image.
    ImageView* ad = s.app->adView();
    ASSERT_NE(ad, nullptr);
    EXPECT_TRUE(ad->isVisible());
    EXPECT_EQ(ad->geometry(), QRect(0, 0, 1024, 768));
    const QPixmap launchImage = UIImage::imageNamed("Default-Landscape");
    ASSERT_FALSE(launchImage.isNull());
    EXPECT_EQ(ad->image().toImage(), launchImage.toImage());
    auto* version = ad->findChild<Label*>("startupAdVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("版本: 3.1.0"));
    // The version label is 1014 wide, stopping 10 pixels short of the right edge. At y 728 and 40
    // high, it ends at the bottom edge, 728 + 40 = 768.
    EXPECT_EQ(version->geometry(), QRect(0, 728, 1014, 40));
    EXPECT_EQ(version->textAlignment(), Qt::AlignRight);
    EXPECT_EQ(version->font(), Font::system(20));

    // Over the tabs once they stand, and a tap reaches the tab bar below.
    TabBarViewController* tabs = s.app->tabBarViewController();
    ASSERT_TRUE(waitUntil([&] { return tabs->hasTabs(); }));
    const QObjectList children = s.app->window()->children();
    // A later index among the window's children means the advertisement is stacked above the tab
    // bar's view.
    EXPECT_GT(children.indexOf(ad), children.indexOf(tabs->view())) << "the advertisement lies over the root view";
    // Tab 1 is selected at launch. Tapping tab 0 while the advertisement is still opaque proves
    // that touches pass through it.
    EXPECT_EQ(tabs->selectedIndex(), 1);
    UITest::tap(tabs->tabBar()->itemView(0));
    EXPECT_EQ(tabs->selectedIndex(), 0);

    // At 4.9 s the advertisement is still fully opaque. The fade starts at 5 s and is done 0.25 s
    // later.
    s.clock.advance(4.9);
    EXPECT_DOUBLE_EQ(UI::alpha(ad), 1.0);
    s.clock.advance(0.1); // the fade starts at 5 s
    s.clock.advance(0.25);
    EXPECT_DOUBLE_EQ(UI::alpha(ad), 0.0);
    EXPECT_EQ(ad->parentWidget(), s.app->window()) << "it stays in place, transparent";
}

TEST(AppDelegate, StartupAdFadeRunsOverAQuarterSecond)
{
    // An empty result list means the store asks nothing.
    LaunchStage s(R"({"results":[]})", 1.0); // animations run on the test clock
    s.launch(false);
    ImageView* ad = s.app->adView();
    ASSERT_NE(ad, nullptr);
    // 0.125 s into the fade, the alpha must lie strictly between nearly opaque and nearly clear.
    UIClock::advanceSeconds(5.0);
    UIClock::advanceSeconds(0.125);
    const double halfway = UI::alpha(ad);
    EXPECT_GT(halfway, 0.05);
    EXPECT_LT(halfway, 0.95);
    UIClock::advanceSeconds(0.2);
    EXPECT_DOUBLE_EQ(UI::alpha(ad), 0.0);
}

TEST(AppDelegate, StartupAdUsesTheStoredPictureOrStaysEmptyWhenItDoesNotDecode)
{
    struct Case {
        const char* name;
        QByteArray data;
        QSize expected; // empty: no picture
    };
    // A stored picture is shown at its own size. Bytes that do not decode leave the image null
    // instead of falling back to the launch image, and the version label is there in both cases.
    const Case cases[] = {
        {"stored picture", pngBytes(QSize(320, 240), QColor(2, 85, 133)), QSize(320, 240)},
        {"undecodable", QByteArray("<html>not a picture</html>"), QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchStage s;
        s.cms.defaults->setObject(QStringLiteral("http://127.0.0.1:9/ad.jpg"), NetRequestComData::AdImageFileKey);
        s.cms.defaults->setObject(c.data, NetRequestComData::AdImageDataKey);
        s.launch(false);
        ASSERT_NE(s.app->adView(), nullptr);
        if (c.expected.isEmpty())
            EXPECT_TRUE(s.app->adView()->image().isNull());
        else
            EXPECT_EQ(s.app->adView()->image().size(), c.expected);
        EXPECT_NE(s.app->adView()->findChild<Label*>("startupAdVersion"), nullptr);
    }
}

// Paint events that reach one widget.
struct PaintCounter : QObject {
    int count = 0;
    // The filter returns false, so each paint event still reaches the widget after it is counted.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// A picture of the advertisement that hides the live tab keeps the player's
// frames from being painted under it; the latest is painted once it fades. A
// picture with transparency, or none, hides nothing: frames are painted.
TEST(AppDelegate, StartupAdThatHidesTheLiveTabHoldsThePlayersFramesUntilItFades)
{
    struct Case {
        const char* name;
        QByteArray stored; // empty: the launch image
        bool hides;
    };
    // The launch image and an opaque stored picture both hide the live tab. A translucent picture
    // and undecodable bytes hide nothing.
    const Case cases[] = {
        {"launch image", {}, true},
        {"opaque stored picture", pngBytes(QSize(1024, 768), QColor(2, 85, 133)), true},
        {"translucent stored picture", pngBytes(QSize(1024, 768), QColor(2, 85, 133, 128)), false},
        {"undecodable", QByteArray("<html>not a picture</html>"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchStage s;
        if (!c.stored.isEmpty()) {
            s.cms.defaults->setObject(QStringLiteral("http://127.0.0.1:9/ad.png"), NetRequestComData::AdImageFileKey);
            s.cms.defaults->setObject(c.stored, NetRequestComData::AdImageDataKey);
        }
        s.launch(false);
        TabBarViewController* tabs = s.app->tabBarViewController();
        ASSERT_TRUE(waitUntil([&] { return tabs->hasTabs(); }));
        // Where the live tab shows its player, fed as the player's render thread feeds it.
        auto* surface = new VideoSurface(tabs->view());
        // This rectangle stands where the live tab shows its player.
        surface->setGeometry(25, 74, 635, 385);
        surface->show();
        PaintCounter paints(surface);
        QSignalSpy inPlace(surface, &VideoSurface::frameInPlace);
        auto deliver = [&](const QColor& colour) {
            QImage picture(surface->size(), QImage::Format_RGB32);
            picture.fill(colour);
            surface->setFrame(picture);
        };
        deliver(Qt::red);
        deliver(Qt::green);
        QCoreApplication::processEvents();
        // frameInPlace is emitted once for each frame set, whether or not it was painted.
        EXPECT_EQ(inPlace.count(), 2) << "each picture is in place, painted or not";
        if (!c.hides) {
            EXPECT_EQ(surface->paintedFrames(), 2);
            continue;
        }
        // While a hiding advertisement is up, the surface gets no paint events and paints no
        // frame.
        EXPECT_EQ(paints.count, 0);
        EXPECT_EQ(surface->paintedFrames(), 0);

        s.clock.advance(5.0);
        s.clock.advance(0.25); // faded
        // Once the fade ends, only the latest of the two held frames is painted, so the painted
        // count becomes exactly 1.
        ASSERT_TRUE(waitUntil([&] { return surface->paintedFrames() == 1; })) << "the kept picture is painted";
        Window* window = s.app->window();
        // The screen is grabbed over the surface's rectangle to check that green, the second
        // frame, is what shows.
        const QImage shown = window->screen()->grabWindow(window->winId(), 25, 74, 635, 385).toImage();
        EXPECT_EQ(shown.pixelColor(300, 200), QColor(Qt::green)) << "the latest picture";
        EXPECT_EQ(inPlace.count(), 2);
        deliver(Qt::blue);
        // After the fade, each new frame is painted as soon as it arrives, which takes the count
        // from 1 to 2.
        EXPECT_EQ(surface->paintedFrames(), 2) << "painted as it comes";
    }
}

TEST(AppDelegate, StartupAdVersionReadsOnAnyPicture)
{
    // Plain pictures from white to black, the demo advertisement's navy foot among them.
    const QColor pictures[] = {Qt::white, QColor(255, 220, 0), QColor(128, 128, 128), QColor(1, 30, 52), Qt::black};
    for (const QColor& picture : pictures) {
        SCOPED_TRACE(picture.name().toStdString());
        LaunchStage s;
        s.cms.defaults->setObject(QStringLiteral("http://127.0.0.1:9/ad.png"), NetRequestComData::AdImageFileKey);
        s.cms.defaults->setObject(pngBytes(QSize(1024, 768), picture), NetRequestComData::AdImageDataKey);
        s.launch(false);
        auto* version = s.app->adView()->findChild<Label*>("startupAdVersion");
        ASSERT_NE(version, nullptr);
        // What lies right before the text's first letter, as drawn.
        const QImage shot = s.app->adView()->grab().toImage();
        // The label is right-aligned, so its text starts at the box's right edge + 1 minus the
        // fitted width. With the box from x 0 to 1013 and a text 90 wide, it starts at 924.
        const int textLeft = version->geometry().right() + 1 - version->sizeThatFits().width();
        // The sample is taken 3 pixels left of the first letter, at the label's vertical middle,
        // so it shows the background and not the text.
        const QColor below = shot.pixelColor(textLeft - 3, version->geometry().center().y());
        EXPECT_GE(contrast::ratio(version->textColor(), below), contrast::AA)
            << version->textColor().name().toStdString() << " on " << below.name().toStdString();
        // The text itself is drawn: some pixel in its box stands out from what is below it.
        double strongest = 0;
        // This scans every pixel from the text's start to the box's right edge and keeps the
        // strongest contrast against that background.
        for (int x = textLeft; x <= version->geometry().right(); ++x)
            for (int y = version->y(); y <= version->geometry().bottom(); ++y)
                strongest = std::max(strongest, contrast::ratio(shot.pixelColor(x, y), below));
        EXPECT_GE(strongest, contrast::AA);
        // The screenshot is saved only for the navy picture.
        if (picture == QColor(1, 30, 52))
            EXPECT_TRUE(UITest::saveScreenshot(s.app->window(), QStringLiteral(VEXO_BUILD_DIR "/screenshots/app_startup_ad_navy.png")));
    }
}

TEST(AppDelegate, NewerStoreVersionAsksToUpdateAndOpensOnlyAnHttpsStorePage)
{
    struct Case {
        const char* name;
        const char* trackViewUrl;
        bool opens;
    };
    // Only an https store page is opened. Plain http and any other scheme are dropped even after
    // 立即更新.
    const Case cases[] = {
        {"https page", "https://store.vexo.example/app/vexo-hd/id1012345678", true},
        {"plain http page", "http://store.vexo.example/app/vexo-hd/id1012345678", false},
        {"other scheme", "itms-apps://store.vexo.example/app/id1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store id in the environment becomes the lookup's id query value.
        qputenv("VEXO_STORE_ID", "1012345678");
        LaunchStage s(QStringLiteral(R"({"results":[{"version":"3.2","trackViewUrl":"%1","releaseNotes":"更快更稳"}]})")
                          .arg(c.trackViewUrl)
                          .toUtf8());
        s.launch();
        qunsetenv("VEXO_STORE_ID");
        AlertView* alert = s.waitForAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->tag(), UpdateAlertTag);
        EXPECT_EQ(alert->title(), QStringLiteral("Vexo HD 3.2版本更新"));
        EXPECT_EQ(alert->message(), QStringLiteral("更快更稳"));
        ASSERT_EQ(alert->numberOfButtons(), 2);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("暂不更新"));
        EXPECT_EQ(alert->buttonTitleAtIndex(1), QStringLiteral("立即更新"));
        EXPECT_EQ(alert->cancelButtonIndex(), 0);
        // The QR code stays visible while a newer store version waits.
        EXPECT_TRUE(s.app->qrCodeByAppstoreVersionVisible());
        const auto lookups = s.cms.server.requestsForPath("/lookup");
        ASSERT_EQ(lookups.size(), 1);
        EXPECT_EQ(lookups[0].queryValue("id"), "1012345678");

        alert->tapButton(1);
        if (c.opens)
            EXPECT_EQ(s.opened, QList<QUrl>{QUrl(c.trackViewUrl)});
        else
            EXPECT_TRUE(s.opened.isEmpty());
    }
}

TEST(AppDelegate, LaterThanTheStoreOrNoAnswerAsksNothing)
{
    struct Case {
        const char* name;
        QByteArray reply;
        int status;
        bool qrVisible;
    };
    // The QR code hides only when the store's version is older than the running one. The same
    // version, no results and a failed lookup all leave it visible.
    const Case cases[] = {
        {"store is older", R"({"results":[{"version":"3.0.9","trackViewUrl":"https://s/1"}]})", 200, false},
        {"same version", R"({"results":[{"version":"3.1.0"}]})", 200, true},
        {"no results", R"({"resultCount":0,"results":[]})", 200, true},
        {"store fails", "{}", 503, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchStage s;
        s.cms.server.route("/lookup", TestHttpServer::Response::json(c.reply, c.status));
        s.launch();
        ASSERT_TRUE(waitUntil([&] { return s.cms.server.requestsForPath("/lookup").size() == 1; }));
        // settle gives a possible alert time to appear after the lookup is answered.
        settle();
        EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
        EXPECT_EQ(s.app->qrCodeByAppstoreVersionVisible(), c.qrVisible);
        // The account tab's About page reads the same flag through AppLinks.
        EXPECT_EQ(AppLinks::current().qrCodeVisible(), c.qrVisible) << "the account tab's About page";
    }
    {
        SCOPED_TRACE("the cancel button");
        LaunchStage s(R"({"results":[{"version":"3.2","trackViewUrl":"https://s/1"}]})");
        s.launch();
        AlertView* alert = s.waitForAlert();
        ASSERT_NE(alert, nullptr);
        alert->tapButton(0);
        EXPECT_TRUE(s.opened.isEmpty());
        EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    }
}

TEST(AppDelegate, FeedbackRepliesAlertOpensTheFeedbackScreenWhichSaysItsTextWasNotSent)
{
    LaunchStage s;
    s.launch(false);
    // A finished check with no user info shows no alert.
    s.feedback()->finishCheck(QVariant());
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty()) << "no user info, no alert";

    const QVariantMap userInfo{{"newReplies", QVariantList{QVariantMap{{"datetime", "2026-12-01"}, {"content", "谢谢"}},
                                                           QVariantMap{{"datetime", "2026-12-02"}, {"content", "已修复"}}}}};
    s.feedback()->finishCheck(userInfo);
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    AlertView* alert = AlertView::visibleAlerts().first();
    EXPECT_EQ(alert->tag(), FeedbackAlertTag);
    EXPECT_EQ(alert->title(), QStringLiteral("有2条新回复"));
    // Each reply reads as its number, the date between dots, CRLF, its content and a blank line
    // before the next one.
    EXPECT_TRUE(alert->message().startsWith("1 .......2026-12-01.......\r\n谢谢\r\n\r\n2 "));
    // Button 0 cancels and presents nothing; the second round taps button 1, which presents the
    // feedback sheet.
    alert->tapButton(0);
    ViewController* root = s.app->tabBarViewController();
    EXPECT_EQ(root->presentedViewController(), nullptr) << "取消 opens nothing";

    s.feedback()->finishCheck(userInfo);
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    AlertView::visibleAlerts().first()->tapButton(1);
    auto* sheet = qobject_cast<FeedbackViewController*>(root->presentedViewController());
    ASSERT_NE(sheet, nullptr);
    // Draining the clock finishes the sheet's presentation before it is used.
    UIClockScope::drain();

    // A blank text goes nowhere near the client.
    const auto sends = [&] { return s.app->serviceCallLog().calls().filter("feedback.sendFeedback"); };
    UITest::tap(sheet->sendButton());
    EXPECT_TRUE(sends().isEmpty());
    EXPECT_EQ(toastsIn(sheet->view()), QStringList{QStringLiteral("请输入反馈内容")});
    EXPECT_EQ(root->presentedViewController(), sheet);

    // No feedback service is connected: the sheet says the text was not sent,
    // thanks nobody, and keeps the text and itself open.
    UITest::typeText(sheet->textView(), QStringLiteral("Channels switch fast"));
    UITest::tap(sheet->sendButton());
    // The log records only the length: "Channels switch fast" is 8 + 1 + 6 + 1 + 4 = 20
    // characters.
    EXPECT_EQ(sends(), QStringList{QStringLiteral("feedback.sendFeedback(20 characters) -> not sent")});
    // The not-sent toast is the second in the sheet, after the blank-text toast.
    EXPECT_EQ(toastsIn(sheet->view()).value(1), QStringLiteral("反馈未发出：未连接反馈服务"));
    EXPECT_FALSE(toastsIn(s.app->window()).contains(FeedbackViewController::SentToast));
    UIClockScope::drain();
    EXPECT_EQ(sheet->textView()->toPlainText(), QStringLiteral("Channels switch fast"));
    EXPECT_EQ(root->presentedViewController(), sheet);

    // Closing still works.
    UITest::tap(sheet->closeButton());
    UIClockScope::drain();
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST(AppDelegate, ListenerIsOpenExactlyWhileTheApplicationIsActive)
{
    LaunchStage s;
    s.launch(false);
    EXPECT_EQ(s.opens, 1);
    // Minimizing and restoring reach the listener only after events run, hence the waits. Hiding
    // and showing change the counts at once.
    s.app->window()->showMinimized();
    ASSERT_TRUE(waitUntil([&] { return s.closes == 1; }));
    s.app->window()->showNormal();
    ASSERT_TRUE(waitUntil([&] { return s.opens == 2; }));
    s.app->window()->hide();
    EXPECT_EQ(s.closes, 2);
    s.app->window()->show();
    EXPECT_EQ(s.opens, 3);
    // Destroying the delegate closes the listener a third time.
    s.app.reset();
    EXPECT_EQ(s.closes, 3) << "the listener closes when the application goes";
}

TEST(AppDelegate, IncomingUrlsAndPushEventsGoToTheirClients)
{
    LaunchStage s;
    s.launch(false);
    s.app->serviceCallLog().clear();
    // WeChat and QQ callback schemes go to the share client and are accepted, while a plain https
    // link is refused. The log keeps only each URL's scheme.
    EXPECT_TRUE(s.app->handleOpenURL(QUrl("wx3f9a2c7e1b5d8a04://oauth?code=1")));
    EXPECT_TRUE(s.app->handleOpenURL(QUrl("tencent101234567://qzapp/mqzone/0")));
    EXPECT_FALSE(s.app->handleOpenURL(QUrl("https://www.vexo.example/page")));
    // The device token appears in the log only as its byte count, 32.
    s.app->didRegisterForRemoteNotificationsWithDeviceToken(QByteArray(32, '\x01'));
    s.app->didReceiveRemoteNotification({{"aps", QVariantMap{{"alert", "hi"}}}});
    EXPECT_EQ(s.app->serviceCallLog().calls(),
              QStringList({"share.handleOpenURL(wx3f9a2c7e1b5d8a04:) -> YES", "share.handleOpenURL(tencent101234567:) -> YES",
                           "share.handleOpenURL(https:) -> NO", "push.registerDeviceToken(32 bytes)",
                           "push.didReceiveRemoteNotification(aps)"}));
}

} // namespace
