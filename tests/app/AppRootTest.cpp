// The composition root: the launch's root is the program's links while the
// application delegate lives, lending the screens its share client, share
// settings, feedback screen and store answer; the screens it makes for the menu
// actions and for the remote control; links not installed warn.
#include "AppTestSupport.h"

#include "app/AppDelegate.h"
#include "app/AppRoot.h"
#include "app/FeedbackViewController.h"
#include "home/DiscoverViewController.h"
#include "live/LiveViewController.h"
#include "multiscreen/InteractiveViewController.h"
#include "screenkit/ScreenNavigator.h"
#include "screenkit/ShareClient.h"
#include "support/InstalledLinks.h"
#include "support/StandInLinks.h"
#include "support/LogCapture.h"
#include "support/ui/UIClockScope.h"
#include "uikit/NavigationController.h"
#include "uikit/Window.h"

#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

using namespace apptest;

namespace {

TEST(AppRoot, TheDelegatesRootIsTheProgramsLinksWhileItLives)
{
    UIClockScope clock;
    qputenv("VEXO_ANALYTICS_KEY", "0123456789abcdef01234567");
    qputenv("VEXO_SHARE_URL", "https://share.example/dl");
    AppLinks* before = &AppLinks::current();
    {
        AppDelegate::Options options;
        options.checkStoreVersion = false;
        options.openListener = [] {};
        options.closeListener = [] {};
        AppDelegate app(options);
        ASSERT_NE(app.root(), nullptr);
        // The links are compared by address, so this shows the delegate's own root is installed as
        // soon as the constructor returns, before any launch call.
        EXPECT_EQ(&AppLinks::current(), app.root()) << "installed when the delegate is made";
        // Both sides are raw pointers, so the links lend the very share client the delegate holds
        // in its service clients.
        EXPECT_EQ(AppLinks::current().shareClient(), app.serviceClients().share.get());
        // The share settings carry exactly the values put in the environment above, which is why
        // both variables are set before the delegate is built and unset only after its scope ends.
        EXPECT_EQ(AppLinks::current().shareSettings().appKey, "0123456789abcdef01234567");
        EXPECT_EQ(AppLinks::current().shareSettings().url, "https://share.example/dl");
        EXPECT_TRUE(AppLinks::current().qrCodeVisible());
        // The flag changed through the delegate reads back at once through the links, so the links
        // report the store's answer as it is now, not a value taken at install time.
        app.setQrCodeByAppstoreVersionVisible(false);
        EXPECT_FALSE(AppLinks::current().qrCodeVisible()) << "the store's answer as it stands";

        // The feedback row's screen is the delegate's feedback client's.
        Window window;
        // The presenter is handed to the window as its root and is not deleted by the test itself.
        auto* presenter = new ViewController;
        window.setRootViewController(presenter);
        window.makeKeyAndVisible();
        AppLinks::current().presentFeedback(presenter);
        // qobject_cast gives null both when nothing was presented and when some other screen was,
        // so this one check covers both failures.
        EXPECT_NE(qobject_cast<FeedbackViewController*>(presenter->presentedViewController()), nullptr);
        // The feedback screen is dismissed without animation and the clock drained while the
        // window and delegate still exist, so nothing presented outlives them.
        presenter->dismissViewControllerAnimated(false);
        UIClockScope::drain();
    }
    qunsetenv("VEXO_ANALYTICS_KEY");
    qunsetenv("VEXO_SHARE_URL");
    // After the delegate's scope ends, the address taken before it was made is current again.
    EXPECT_EQ(&AppLinks::current(), before) << "the links before come back";
}

TEST(AppRoot, MenuActionsMakeTheirScreensOnTheGivenClient)
{
    AppRoot root;
    LoopbackCms cms;
    auto item = [](const QString& action) {
        auto fancy = std::make_shared<FancyItemObject>();
        fancy->action = action;
        fancy->url = QStringLiteral("https://www.vexo.example/page");
        return fancy;
    };
    // Only warnings about a missing link are captured; an empty capture at the end shows that
    // unhandled actions return null quietly.
    LogCapture log(LogCapture::warningsWith("no link installed"));

    const FancyItemObjectPtr web = item("go_std_web");
    std::unique_ptr<ViewController> discover(root.makeMenuScreen(web, cms.client.get()));
    auto* discoverScreen = qobject_cast<DiscoverViewController*>(discover.get());
    ASSERT_NE(discoverScreen, nullptr);
    // shared_ptr equality compares addresses, so the discover screen keeps the same item object it
    // was made from.
    EXPECT_EQ(discoverScreen->fanDiscoverItemObject(), web);

    std::unique_ptr<ViewController> live(root.makeMenuScreen(item("show_live_list"), cms.client.get()));
    auto* liveScreen = qobject_cast<LiveViewController*>(live.get());
    ASSERT_NE(liveScreen, nullptr);
    EXPECT_FALSE(liveScreen->isFromOtherVC()) << "a tab of its own";

    // Each of these actions, and the empty one, yields null; the action is streamed into the
    // message so a failure names it.
    for (const char* action : {"show_video_list", "show_cp_list", "play_playbill", ""})
        EXPECT_EQ(root.makeMenuScreen(item(action), cms.client.get()), nullptr) << action;
    // A null item gives null as well.
    EXPECT_EQ(root.makeMenuScreen(nullptr, cms.client.get()), nullptr);
    EXPECT_TRUE(log.lines().isEmpty()) << "an action of no screen here is no missing link";
}

TEST(AppRoot, RemoteControlScreenIsTheLastBoxsOrAfterAPushTheBoxPushedTo)
{
    AppRoot root;
    // Called with no device, the screen is the header's: it hides the bottom bar but is not marked
    // as coming from video play.
    std::unique_ptr<ViewController> header(root.makeRemoteControlScreen());
    auto* fromHeader = qobject_cast<InteractiveViewController*>(header.get());
    ASSERT_NE(fromHeader, nullptr);
    EXPECT_TRUE(fromHeader->hidesBottomBarWhenPushed());
    EXPECT_FALSE(fromHeader->fromPlayVideoVC());

    auto box = std::make_shared<DeviceObject>();
    box->name = QStringLiteral("客厅");
    // Given a device, the screen is marked as coming from video play and selects that same device
    // object, compared by pointer below.
    std::unique_ptr<ViewController> pushed(root.makeRemoteControlScreen(box));
    auto* afterPush = qobject_cast<InteractiveViewController*>(pushed.get());
    ASSERT_NE(afterPush, nullptr);
    EXPECT_TRUE(afterPush->hidesBottomBarWhenPushed());
    EXPECT_TRUE(afterPush->fromPlayVideoVC());
    EXPECT_EQ(afterPush->selectedDeviceObj(), box);
}

TEST(AppRoot, ALinkNotInstalledWarnsAndOpensNothing)
{
    // For this scope no links are installed, so each call below takes its fallback.
    NoLinksInstalled none;
    LogCapture log(LogCapture::warningsWith("no link installed"));
    auto* home = new ViewController;
    NavigationController nav(home);
    // With no link the push returns false and the navigation stack keeps only its root, as checked
    // below.
    EXPECT_FALSE(ScreenNavigator::pushLiveScreen(&nav, nullptr, LiveScreenRequest()));
    EXPECT_FALSE(ScreenNavigator::pushSearchResults(&nav, nullptr, "v1", "key"));
    EXPECT_EQ(AppLinks::current().presentLoginSheet(home, nullptr, home, {}), nullptr);
    EXPECT_EQ(AppLinks::current().shareClient(), nullptr);
    EXPECT_EQ(nav.viewControllers().size(), 1);
    EXPECT_EQ(home->presentedViewController(), nullptr);
    // Exactly one warning per call, in call order, each naming the method that found no link; all
    // lines are joined into the failure message.
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains("makeLiveScreen"));
    EXPECT_TRUE(lines[1].contains("makeSearchResults"));
    EXPECT_TRUE(lines[2].contains("presentLoginSheet"));
    EXPECT_TRUE(lines[3].contains("shareClient"));
}

// A screen's login sheet goes through the links: its back button closes that
// sheet, and tells its owner while the owner lives.
struct SheetLinks : StandInLinks {
    // Guarded pointers, so an entry reads null once its sheet is deleted at the end of the test.
    QList<QPointer<ViewController>> presented;
    // The back callback is kept so the test can press the sheet's back button itself.
    std::function<void(ViewController*)> back;
    // Every close request is recorded in order, with repeats kept.
    QList<ViewController*> closed;
    ViewController* presentLoginSheet(ViewController*, NetRequestClient*, ViewController*,
                                      std::function<void(ViewController*)> onBack) override
    {
        back = std::move(onBack);
        // Each presentation makes a new screen; the test deletes them all at the end.
        presented << new ViewController;
        return presented.last();
    }
    void closeLoginSheet(ViewController* sheet) override { closed << sheet; }
};

TEST(AppRoot, ALoginSheetHandleClosesItsSheetAndTellsALivingOwner)
{
    InstalledLinks<SheetLinks> links;
    LoginSheetHandle handle;
    // A handle that never presented asks the links for nothing on close.
    handle.close();
    EXPECT_TRUE(links.closed.isEmpty()) << "no sheet, nothing to close";
    EXPECT_FALSE(handle.isPresented());

    // Both cases use the same handle, so the second present replaces the first sheet.
    for (const bool ownerLives : {true, false}) {
        SCOPED_TRACE(ownerLives ? "owner lives" : "owner gone");
        links.closed.clear();
        auto owner = std::make_unique<QObject>();
        int backs = 0;
        // The screen and client arguments are null because these links ignore them.
        handle.present(nullptr, nullptr, nullptr, owner.get(), [&backs] { ++backs; });
        ViewController* sheet = links.presented.last();
        EXPECT_EQ(handle.sheet(), sheet);
        // Destroying the owner before back is pressed checks that the owner's callback is no
        // longer run.
        if (!ownerLives)
            owner.reset();
        ASSERT_TRUE(links.back);
        links.back(sheet);
        EXPECT_EQ(backs, ownerLives ? 1 : 0);
        // Back closes the sheet whether or not the owner still lives.
        EXPECT_EQ(links.closed, QList<ViewController*>{sheet});
        handle.close();
        // Closing after back asks for the same sheet again, so it appears twice.
        EXPECT_EQ(links.closed, (QList<ViewController*>{sheet, sheet})) << "close asks for the sheet it holds";
    }
    for (const QPointer<ViewController>& sheet : std::as_const(links.presented))
        delete sheet.data();
    // Once the sheet object is deleted, the handle reports no sheet.
    EXPECT_EQ(handle.sheet(), nullptr) << "a sheet gone is no longer held";
}

} // namespace
