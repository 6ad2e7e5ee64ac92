// The client end to end against the demo CMS on loopback: the client program
// itself up to its tabs, and the application in this process with
// screenshots of the start-up advertisement and the tabs (written to
// <build>/screenshots/).
#include "AppTestSupport.h"

#include "DemoCms.h"
#include "app/AppDelegate.h"
#include "app/TabBarViewController.h"
#include "support/ClientEnvironment.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/NavigationController.h"
#include "uikit/UIImage.h"
#include "uikit/ViewHelpers.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace apptest;

namespace {

// The build directory comes from a compile-time macro joined to the literal; the trailing slash
// lets file names be appended directly.
const QString ScreenshotDir = QStringLiteral(VEXO_BUILD_DIR "/screenshots/");

// Starts the demo CMS on a free port and keeps every request line it logs.
struct DemoStage {
    QStringList requests;
    // Declared after the request list, so the CMS is destroyed first and its log callback never
    // writes into a destroyed list.
    std::unique_ptr<democms::DemoCms> cms;
    QString hostAndPort;

    DemoStage()
    {
        democms::CmsOptions options;
        // Port zero lets the system choose a free port; the real one is read back from the CMS to
        // build the host and port.
        options.port = 0;
        options.makeMissingStreams = false; // no streams: the tabs do not need them
        options.requestLog = [this](const QString& line) { requests.append(line); };
        cms = std::make_unique<democms::DemoCms>(options);
        // A failed start is recorded but construction goes on.
        EXPECT_TRUE(cms->start()) << cms->errorString().toStdString();
        hostAndPort = QStringLiteral("127.0.0.1:%1").arg(cms->port());
    }

    // Counts matching lines, not occurrences: a line that contains the text twice counts once.
    int requestsContaining(const QString& text) const
    {
        int n = 0;
        for (const QString& line : requests)
            n += line.contains(text) ? 1 : 0;
        return n;
    }
};

QStringList tabTitles(TabBarViewController* tabs)
{
    QStringList out;
    for (ViewController* tab : tabs->viewControllers())
        out.append(tab->tabBarItem()->title());
    return out;
}

TEST(EndToEnd, ClientProgramBuildsItsTabsFromTheDemoCms)
{
    DemoStage demo;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());

    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    setClientSurroundings(env, home.path(), demo.hostAndPort);
    // Info logging is switched on so the client prints its tabs line, which is what the wait below
    // looks for.
    env.insert("QT_LOGGING_RULES", "vexo.*.info=true");
    client.setProcessEnvironment(env);
    // Merged channels put log output from stderr into the same reads as stdout.
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral(VEXO_BUILD_DIR "/src/vexo-hd"), {});
    ASSERT_TRUE(client.waitForStarted(5000)) << client.errorString().toStdString();

    QByteArray output;
    // The predicate appends whatever is readable on each poll and stops when the tabs line appears
    // or the process has ended, so an early exit ends the wait and the checks below decide.
    const bool tabs = waitUntil(
        [&] {
            output += client.readAll();
            return output.contains("tabs:") || client.state() == QProcess::NotRunning;
        },
        30000);
    // A polite terminate first, then a kill if the client has not finished within five seconds.
    client.terminate();
    if (!client.waitForFinished(5000)) {
        client.kill();
        client.waitForFinished(5000);
    }
    // Reads what the client wrote while shutting down, so failure messages show the whole output.
    output += client.readAll();
    ASSERT_TRUE(tabs) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("tabs: 精选, 直播, 发现, 账户").toUtf8())) << output.toStdString();
    EXPECT_EQ(demo.requestsContaining("/lookup"), 1) << "the store check asked the loopback address";
    EXPECT_GE(demo.requestsContaining("n3_a_3"), 1) << "the home page was requested";
    // The login token must never appear in the client's output.
    EXPECT_FALSE(output.contains("t0k3n"));
}

TEST(EndToEnd, ApplicationShowsTheAdvertisementThenTheTabsAndNextTimeTheStoredAdvertisement)
{
    UIClockScope clock;
    DemoStage demo;
    qputenv("VEXO_CMS_IN_HOST", demo.hostAndPort.toUtf8());
    qputenv("VEXO_CMS_OUT_HOST", demo.hostAndPort.toUtf8());
    setCMSEntranceUrl(Settings::CMSInNetworkEntranceUrl());
    QTemporaryDir dir;
    // The defaults file sits in the temporary directory and survives the first launch, carrying
    // the stored advertisement key into the second.
    UserDefaults defaults(dir.filePath("defaults"));
    auto secure = makeMemorySecureStore();
    auto session = std::make_unique<NetRequestComData>(defaults, *secure);
    auto client = std::make_unique<NetRequestClient>(*session);

    // Each launch builds a delegate on the same request client and defaults, so the second start
    // sees what the first one stored.
    auto launch = [&] {
        AppDelegate::Options options;
        options.checkStoreVersion = false;
        options.openListener = [] {};
        options.closeListener = [] {};
        options.requestClient = client.get();
        options.userDefaults = &defaults;
        auto app = std::make_unique<AppDelegate>(options);
        app->didFinishLaunchingWithOptions();
        UITest::ensureWindow(app->window());
        return app;
    };

    auto app = launch();
    TabBarViewController* tabs = app->tabBarViewController();
    ASSERT_TRUE(waitUntil([&] { return tabs->hasTabs(); }, 10000));
    EXPECT_EQ(tabTitles(tabs), QStringList({"精选", "直播", "发现", "账户"}));
    // At start the second tab, index one, is selected.
    EXPECT_EQ(tabs->selectedIndex(), 1);
    // The menu icons come from the demo CMS.
    ASSERT_TRUE(waitUntil([&] {
        return !tabs->viewControllers()[1]->tabBarItem()->image().isNull()
               && !tabs->viewControllers()[2]->tabBarItem()->image().isNull();
    }));
    EXPECT_EQ(app->adView()->image().toImage(), UIImage::imageNamed("Default-Landscape").toImage());
    EXPECT_TRUE(UITest::saveScreenshot(app->window(), ScreenshotDir + "app_startup_ad.png"));

    // After 5.3 seconds on the test clock the advertisement has faded to alpha zero.
    clock.advance(5.3);
    EXPECT_DOUBLE_EQ(UI::alpha(app->adView()), 0.0);
    EXPECT_TRUE(UITest::saveScreenshot(app->window(), ScreenshotDir + "app_tabs.png"));

    // The entry list named an advertisement position: its picture is kept for the next start.
    ASSERT_TRUE(waitUntil([&] { return !defaults.stringForKey(NetRequestComData::AdImageFileKey).isEmpty(); }, 10000));
    app.reset();
    UIClockScope::drain();

    // The client goes first because it refers to its session; a new session and client are then
    // built on the same defaults and secure store.
    client.reset(); // the client refers to its session
    session = std::make_unique<NetRequestComData>(defaults, *secure);
    client = std::make_unique<NetRequestClient>(*session);
    setCMSEntranceUrl(Settings::CMSInNetworkEntranceUrl());
    app = launch();
    ASSERT_FALSE(app->adView()->image().isNull());
    // The second start shows the stored picture instead of the bundled launch image.
    EXPECT_NE(app->adView()->image().toImage(), UIImage::imageNamed("Default-Landscape").toImage());
    ASSERT_TRUE(waitUntil([&] { return app->tabBarViewController()->hasTabs(); }, 10000));
    EXPECT_TRUE(UITest::saveScreenshot(app->window(), ScreenshotDir + "app_second_start_ad.png"));

    // Teardown keeps the same order: application, then client, then session.
    app.reset();
    client.reset();
    session.reset();
    qunsetenv("VEXO_CMS_IN_HOST");
    qunsetenv("VEXO_CMS_OUT_HOST");
}

} // namespace
