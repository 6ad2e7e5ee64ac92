// The home and web tabs in the application's tab bar against the demo CMS on
// loopback: the home cards with their pictures, a programme's card and a
// channel's card playing on the live screen (the demo streams with libmpv), a
// card opening the search results, an unsupported card's toast; the web tab in
// Chromium (offscreen, loopback only, from the client's module) greeting the
// logged-in user, following a link, showing the back button and going back.
// Screenshots go to <build>/screenshots/.
#include "Common/AppConfig.h"
#include "Common/LoadingView.h"
#include "app/TabBarViewController.h"
#include "home/DiscoverViewController.h"
#include "home/HomeCell.h"
#include "home/HomeViewController.h"
#include "home/WebEngineWebView.h"
#include "home/WebViewModule.h"
#include "live/LiveViewController.h"
#include "player/BasePlayer.h"
#include "search/SearchDataViewController.h"
#include "PageScript.h"
#include "support/DemoApp.h"
#include "support/DemoStreams.h"
#include "support/StderrCapture.h"
#include "support/Wait.h"
#include "support/WebViewLinks.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/ImageView.h"
#include "uikit/UIImage.h"
#include "uikit/NavigationController.h"
#include "uikit/ProgressHUD.h"
#include "uikit/ViewHelpers.h"
#include "uikit/Window.h"

#include <QGuiApplication>
#include <QImage>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <optional>
#include <gtest/gtest.h>

namespace {

// Chromium reaches nothing but loopback: every other address goes to a closed
// proxy port (loopback never goes through a proxy).
void keepChromiumOnLoopback()
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--proxy-server=http://127.0.0.1:1");
}

// The tab bar against the demo CMS, with animations at their real speed on the
// test clock; with streams, the live screen plays them with libmpv.
struct DemoTabs : DemoApp {
    std::optional<DemoStreams> streams;

    explicit DemoTabs(bool withStreams = false)
        : DemoApp(1.0)
    {
        democms::CmsOptions options;
        options.makeMissingStreams = false;
        if (withStreams) {
            streams.emplace();
            options.makeMissingStreams = streams->configure(options);
        }
        startCms(options);
    }
    ~DemoTabs() { quit(); }

    void start()
    {
        if (streams) {
            ASSERT_TRUE(DemoStreams::ready(*cms)) << "no demo streams";
        }
        ASSERT_TRUE(openTabs());
    }

    // The live screen shows a picture: the curtain is gone and the player is lit.
    bool playing(LiveViewController* live)
    {
        return waitUntil(
            [&] {
                if (!live->playerIsReady() || !live->playerControlView()->statuView()->isHidden())
                    return false;
                const QImage image = live->playerView()->grab().toImage();
                int lit = 0;
                for (int y = 0; y < image.height(); y += 8)
                    for (int x = 0; x < image.width(); x += 8)
                        lit += qGray(image.pixel(x, y)) > 40 ? 1 : 0;
                return lit > 50;
            },
            20000);
    }
};

QStringList toastsOf(QWidget* view)
{
    QStringList out;
    for (ProgressHUD* hud : ProgressHUD::allHUDsForView(view))
        out << hud->labelText();
    return out;
}

// The client's page-engine module makes the web tab's views while it lives.
struct ModuleWebViews {
    WebViewModule module{QStringLiteral(VEXO_WEBENGINE_MODULE)};
    WebViewLinks links{[this] { return module.createWebView(); }};
};

bool picturesShown(CollectionView* grid)
{
    const QList<CollectionViewCell*> cells = grid->visibleCells();
    for (CollectionViewCell* c : cells) {
        auto* cell = qobject_cast<HomeCell*>(c);
        if (!cell || cell->hotImageView()->image().cacheKey() == UIImage::imageNamed("hot_placeholder").cacheKey())
            return false;
    }
    return !cells.isEmpty();
}

TEST(HomeDemo, HomeCardsOpenTheirProgrammeOrChannelOnTheLiveScreen)
{
    if (!DemoStreams::available())
        GTEST_SKIP() << "ffmpeg is not installed";
    DemoTabs demo(true);
    ASSERT_NO_FATAL_FAILURE(demo.start());
    demo.tabs->setSelectedIndex(0);
    auto* home = qobject_cast<HomeViewController*>(demo.tab(0)->viewControllers().value(0));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->title(), "精选");
    CollectionView* grid = home->homeCollectionView();
    ASSERT_NE(grid, nullptr);

    // The tab bar's cards, one or more for every action.
    QStringList actions;
    for (const FancyItemObjectPtr& card : home->recommendsDataArray())
        actions << card->action;
    for (const char* action : {"play_playbill", "show_live_list", "show_back_list", "show_shift_list",
                               "show_playbill_search_list", "show_asset_search_list"})
        EXPECT_TRUE(actions.contains(action)) << action;
    EXPECT_EQ(grid->numberOfItemsInSection(0), actions.size());
    ASSERT_TRUE(waitUntil([&] { return picturesShown(grid); }, 10000));
    demo.shoot("home_tab.png");

    // The last card is a film collection: not something this client opens.
    const int last = int(actions.size()) - 1;
    ASSERT_EQ(actions[last], "show_asset_search_list");
    grid->scrollToItemAtIndexPath({0, last}, CollectionView::ScrollPosition::Bottom, false);
    ASSERT_TRUE(waitUntil([&] { return picturesShown(grid); }, 10000));
    UITest::tap(grid, grid->frameForItem({0, last}).center() - grid->contentOffset().toPoint());
    QStringList toasts;
    for (ProgressHUD* hud : ProgressHUD::allHUDsForView(home->view()))
        toasts << hud->labelText();
    EXPECT_EQ(toasts, QStringList{HomeViewController::UnsupportedToast});
    demo.run(0.4);
    demo.shoot("home_unsupported_card.png");
    demo.run(2.0);

    // The first card: a finished programme of CCTV-1 on the live screen.
    grid->scrollToItemAtIndexPath({0, 0}, CollectionView::ScrollPosition::Top, false);
    const FancyItemObjectPtr first = home->recommendsDataArray().value(0);
    ASSERT_EQ(first->action, "play_playbill");
    UITest::tap(grid, grid->frameForItem({0, 0}).center() - grid->contentOffset().toPoint());
    demo.run(0.5);
    auto* live = qobject_cast<LiveViewController*>(demo.tab(0)->topViewController());
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->title(), first->name);
    EXPECT_TRUE(demo.tabs->tabBar()->isHidden());
    ASSERT_TRUE(waitUntil([&] { return !live->grids().isEmpty(); }, 10000));
    ASSERT_NE(live->nowSelectedChannelObj(), nullptr);
    EXPECT_EQ(live->nowSelectedChannelObj()->video_id, first->video_id);
    EXPECT_EQ(live->nowSelectedChannelObj()->name(), "CCTV-1");
    ASSERT_NE(live->playingProgramObj(), nullptr);
    EXPECT_EQ(live->playingProgramObj()->day, first->qvs_day);
    EXPECT_EQ(live->playingProgramObj()->begin, first->begin_time);
    EXPECT_EQ(live->playingProgramObj()->text, first->playbill_name);
    ASSERT_TRUE(demo.playing(live)) << "no picture of the card's programme";
    EXPECT_FALSE(live->player()->isLive());
    EXPECT_TRUE(toastsOf(live->view()).isEmpty());
    demo.shoot("home_card_programme.png");

    // Back on the home tab, the same card opens again.
    demo.tab(0)->popViewControllerAnimated(false);
    UIClockScope::drain();
    EXPECT_EQ(home->nowItemIndex(), -1);

    // A channel's card names no programme: the channel plays live, and no guide day is missed.
    const int liveIndex = int(actions.indexOf("show_live_list"));
    const FancyItemObjectPtr liveCard = home->recommendsDataArray().value(liveIndex);
    ASSERT_TRUE(liveCard->qvs_day.isEmpty());
    grid->scrollToItemAtIndexPath({0, liveIndex}, CollectionView::ScrollPosition::Top, false);
    UITest::tap(grid, grid->frameForItem({0, liveIndex}).center() - grid->contentOffset().toPoint());
    demo.run(0.5);
    live = qobject_cast<LiveViewController*>(demo.tab(0)->topViewController());
    ASSERT_NE(live, nullptr);
    ASSERT_TRUE(waitUntil([&] { return live->nowLookBackDayObjsArray().size() == 7; }, 10000));
    EXPECT_EQ(live->nowSelectedChannelObj()->video_id, liveCard->video_id);
    EXPECT_EQ(live->playingProgramObj(), nullptr);
    ASSERT_TRUE(demo.playing(live)) << "no picture of the card's channel";
    EXPECT_TRUE(live->player()->isLive());
    EXPECT_TRUE(toastsOf(live->view()).isEmpty()) << toastsOf(live->view()).join(", ").toStdString();
    demo.run(1.0);
    demo.shoot("home_card_live.png");
    demo.tab(0)->popViewControllerAnimated(false);
    UIClockScope::drain();

    // The programme-search card: the week's evening news of its one channel.
    const int searchIndex = int(actions.indexOf("show_playbill_search_list"));
    const FancyItemObjectPtr searchCard = home->recommendsDataArray().value(searchIndex);
    grid->scrollToItemAtIndexPath({0, searchIndex}, CollectionView::ScrollPosition::Top, false);
    UITest::tap(grid, grid->frameForItem({0, searchIndex}).center() - grid->contentOffset().toPoint());
    demo.run(0.5);
    auto* results = qobject_cast<SearchDataViewController*>(demo.tab(0)->topViewController());
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(demo.tabs->tabBar()->isHidden());
    ASSERT_TRUE(waitUntil([&] { return !results->resultDataArr().isEmpty(); }, 10000));
    EXPECT_EQ(results->headerLabel()->text(), QStringLiteral("共搜索到%1条结果").arg(results->resultDataArr().size()));
    for (const ProgramObjectPtr& p : results->resultDataArr()) {
        EXPECT_EQ(p->video_id, searchCard->video_id);
        EXPECT_EQ(p->text, searchCard->search_key);
    }
    demo.run(1.0);
    demo.shoot("home_card_search.png");
}

TEST(HomeDemo, WebTabInChromiumFollowsALinkShowsTheBackButtonAndGoesBack)
{
    keepChromiumOnLoopback();
    // Up to the first page, the console shows only the client's own lines.
    std::optional<StderrCapture> console(std::in_place);
    ModuleWebViews views;
    DemoTabs demo;
    ASSERT_NO_FATAL_FAILURE(demo.logIn());
    ASSERT_NO_FATAL_FAILURE(demo.start());
    ASSERT_EQ(demo.tabs->viewControllers().size(), 4);
    demo.tabs->setSelectedIndex(2);
    auto* web = qobject_cast<DiscoverViewController*>(demo.tab(2)->viewControllers().value(0));
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->title(), "发现");

    auto engine = [&]() -> QWebEngineView* {
        WebView* view = web->requestWebView();
        return view ? view->findChild<QWebEngineView*>() : nullptr;
    };
    auto leftItem = [&] {
        const auto items = web->navigationItem()->leftBarButtonItems();
        return items.isEmpty() ? QString() : items.last()->view()->objectName();
    };
    auto loading = [&] {
        auto* overlay = qobject_cast<LoadingView*>(UI::viewWithTag(web->view(), AppConfig::LoadingViewTag));
        return overlay && overlay->isShow();
    };
    auto script = [&](const QString& code) { return runPageScript(engine()->page(), code); };
    // Waits for a page with the title, loaded and painted.
    auto shown = [&](const QString& title, const QString& left) {
        return waitUntil([&] { return engine() && engine()->title() == title && !loading() && leftItem() == left; },
                         30000)
            && waitUntil([&] { return script("document.readyState").toString() == "complete"; }) && (settle(800), true);
    };

    ASSERT_TRUE(shown("发现", "logo"));
    // Qt WebEngine finds no GL platform under the offscreen platform (a
    // desktop session has GLX or EGL) and says so there.
    const bool offscreen = QGuiApplication::platformName() == "offscreen";
    for (const QByteArray& line : console->lines())
        EXPECT_TRUE(line.startsWith("vexo.") || (offscreen && line == "No suitable graphics backend found"))
            << line.constData();
    console.reset();
    EXPECT_EQ(web->requestWebView()->geometry(), QRect(0, 0, 1024, 654));
    EXPECT_TRUE(script("document.querySelector('.hello').textContent").toString().startsWith("您好，观众"))
        << "the page knows the user from the appended id and token";
    demo.shoot("web_tab.png");

    // Follow a link with the mouse.
    const QVariantList box =
        script("(() => { const r = document.querySelector('a[href=\"channels.html\"]').getBoundingClientRect();"
               " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
            .toList();
    ASSERT_EQ(box.size(), 2);
    const QPoint link(box[0].toInt(), box[1].toInt());
    UITest::tap(engine(), link);
    ASSERT_TRUE(shown("频道一览", "back"));
    EXPECT_TRUE(engine()->history()->canGoBack());
    demo.shoot("web_tab_link.png");

    // The back button goes back to the first page, and the logo returns.
    UITest::tap(web->navigationItem()->leftBarButtonItems().last()->view());
    ASSERT_TRUE(shown("发现", "logo"));
    EXPECT_EQ(demo.tab(2)->viewControllers().size(), 1);

    // A drag down at the page's top loads it afresh in a new web view, without history.
    QPointer<WebView> before = web->requestWebView();
    UITest::drag(engine(), QPoint(500, 120), QPoint(500, 450), 12, [&] { demo.clock.advance(0.02); });
    demo.run(0.5);
    ASSERT_NE(web->requestWebView(), before.data()) << "a new web view";
    UIClockScope::drain();
    EXPECT_TRUE(before.isNull()) << "the old one is gone";
    ASSERT_TRUE(shown("发现", "logo"));
    EXPECT_FALSE(engine()->history()->canGoBack());
}

TEST(WebEngine, TheModulesViewsAreWebViewsOfThisProgram)
{
    WebViewModule module(QStringLiteral(VEXO_WEBENGINE_MODULE));
    std::unique_ptr<WebView> view(module.createWebView());
    ASSERT_TRUE(module.isLoaded()) << module.errorString().toStdString();
    EXPECT_STREQ(view->metaObject()->className(), "WebEngineWebView");
    // One WebView class in the process: the module's view derives from this program's.
    EXPECT_EQ(view->metaObject()->superClass(), &WebView::staticMetaObject);
    QObject* object = view.get();
    EXPECT_EQ(qobject_cast<WebView*>(object), view.get());
    EXPECT_EQ(qobject_cast<ScrollView*>(object), view.get());
    EXPECT_NE(view->findChild<QWebEngineView*>(), nullptr);
    int changes = 0;
    QObject::connect(view.get(), &ScrollView::contentSizeChanged, [&] { ++changes; });
    view->scrollView()->setContentSize(QSize(300, 2000));
    EXPECT_EQ(changes, 1);
}

TEST(WebEngine, ChromiumSandboxIsOffOnlyForRoot)
{
    static const char* const Switch = "QTWEBENGINE_DISABLE_SANDBOX";
    static const char* const Flags = "QTWEBENGINE_CHROMIUM_FLAGS";
    const QByteArray savedSwitch = qgetenv(Switch), savedFlags = qgetenv(Flags);
    const bool switchWasSet = qEnvironmentVariableIsSet(Switch), flagsWereSet = qEnvironmentVariableIsSet(Flags);
    auto put = [](const char* name, const char* value) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    };
    struct Case {
        bool root;
        const char* switchBefore; // null: unset
        const char* flagsBefore;  // null: unset
        bool sandboxed;
        const char* flagsAfter;   // null: unset
    } const cases[] = {
        {true, nullptr, nullptr, false, "--no-sandbox"},
        {true, "1", "--log-level=3", false, "--log-level=3 --no-sandbox"},
        {true, "0", "--no-sandbox --no-sandbox", false, "--no-sandbox"},
        {false, "1", nullptr, true, nullptr},
        {false, nullptr, "--no-sandbox", true, nullptr},
        {false, nullptr, " --proxy-server=x  --no-sandbox --log-level=3 ", true, "--proxy-server=x --log-level=3"},
        {false, nullptr, "--log-level=3", true, "--log-level=3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flagsBefore ? c.flagsBefore : "(no flags)");
        put(Switch, c.switchBefore);
        put(Flags, c.flagsBefore);
        EXPECT_EQ(WebEngineWebView::prepareSandbox(c.root), c.sandboxed);
        // Qt WebEngine's own switch is never left set: it prints a line of its own.
        EXPECT_FALSE(qEnvironmentVariableIsSet(Switch));
        EXPECT_EQ(qEnvironmentVariableIsSet(Flags), c.flagsAfter != nullptr);
        EXPECT_EQ(qgetenv(Flags), QByteArray(c.flagsAfter ? c.flagsAfter : ""));
    }
    put(Switch, switchWasSet ? savedSwitch.constData() : nullptr);
    put(Flags, flagsWereSet ? savedFlags.constData() : nullptr);
}

TEST(WebEngine, PagesAreComposedInSoftwareOnlyOnASoftwareRasteriser)
{
    struct Case {
        const char* renderer;
        bool software;
    } const cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"Microsoft Basic Render Driver", true},
        {"", true}, // no OpenGL at all
        {"  ", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebEngineWebView::isSoftwareRenderer(c.renderer), c.software) << c.renderer;
}

} // namespace
