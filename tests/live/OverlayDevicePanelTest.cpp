// The overlay's device button on the live screen's own overlay, and the list
// of announced boxes the live screen supplies to it, over the process-wide
// discovery: the list is made at the first press, copied again at every
// opening (so it is current after another screen took the hand-over), and a
// tapped box closes it and goes to the live screen to push to.
#include "app/AppTestSupport.h"
#include "Common/ALButton.h"
#include "live/LiveViewController.h"
#include "multiscreen/API.h"
#include "multiscreen/MultiDevicesTableView.h"
#include "net/NetRequestComData.h"
#include "platform/IdleTimer.h"
#include "player/PlayerControlView.h"
#include "player/PlayerStatusView.h"
#include "player/PlayerTopBar.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/Geometry.h"
#include "uikit/Label.h"
#include "uikit/NavigationController.h"
#include "uikit/Window.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

const QString Dir = QStringLiteral(VEXO_BUILD_DIR "/screenshots/");

// A CMS with one category and no channel: the screen builds its page and plays nothing.
class OneCategoryCms : public apptest::LoopbackCms {
public:
    OneCategoryCms()
    {
        session->n3_a_d = server.baseUrl() + "/assets";
        server.routeHandler("/assets", [](const TestHttpServer::Request& r) {
            if (r.queryValue("qvs_func") == "get_media_assets_info")
                return TestHttpServer::Response::json(R"({"category":[{"id":"11","name":"新闻"}]})");
            return TestHttpServer::Response::json(R"({"item":[]})");
        });
    }
};

// The live screen, recording the boxes its overlay asks it to push to.
class PushRecordingLive : public LiveViewController {
public:
    using LiveViewController::LiveViewController;
    QStringList calls;
    void pushVideoToBoxBy(const DeviceObjectPtr& device) override { calls << "push " + device->name; }
    void resetLookBackView() override {}
    void requestVideoInfo() override {}
    void requestPlayString() override {}
};

class OverlayDevicePanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        devices().clear();
        live = new PushRecordingLive(cms.client.get());
        live->setIdleTimer(&idle);
        nav = new NavigationController(live);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        UITest::ensureWindow(window.get());
        live->addPlayerReloatedViews();
        overlay = live->playerControlView();
        ASSERT_NE(overlay, nullptr);
        // Full screen, as the full-screen button puts it (the panel buttons
        // show only there), with the player ready.
        live->fullScreen(true);
        overlay->layoutSubviews();
        overlay->statuView()->setStatusBy(PlayerStatusTypeNone, QString());
        overlay->topBar()->titleLabel()->setText(QStringLiteral("CCTV-1 综合"));
    }
    void TearDown() override
    {
        window.reset();
        UIClockScope::drain();
        devices().clear();
        API::shareAPI().setMultiCompletion(nullptr, {});
    }

    static QList<MultiObjectPtr>& devices() { return NetRequestComData::shareComData().mutltiDevices(); }
    static void announce(const QString& name, int n)
    {
        API::shareAPI().addNewDevicesWithDictionary({{QStringLiteral("ctrl_ips"), QStringLiteral("192.168.1.%1").arg(n)},
                                                     {QStringLiteral("mac"), QStringLiteral("02:00:00:00:00:%1").arg(n)},
                                                     {QStringLiteral("name"), name}});
    }
    MultiDevicesTableView* panel() const
    {
        return qobject_cast<MultiDevicesTableView*>(overlay->panel(PlayerPanel::Devices));
    }
    // As a user does: the bars shown (closing a panel fades them), then the button.
    void pressDeviceButton()
    {
        overlay->showTopAndBottomBar();
        UITest::tap(overlay->panelButton(PlayerPanel::Devices));
    }

    UIClockScope clock;
    OneCategoryCms cms;
    IdleTimer idle{std::nullopt};
    std::unique_ptr<Window> window = std::make_unique<Window>();
    NavigationController* nav = nullptr;
    QPointer<PushRecordingLive> live;
    PlayerControlView* overlay = nullptr;
};

TEST_F(OverlayDevicePanel, OpensOnTheCurrentListAndATapGoesToTheLiveScreen)
{
    announce(QStringLiteral("客厅的盒子"), 1);
    announce(QStringLiteral("卧室"), 2);
    EXPECT_EQ(panel(), nullptr) << "made at the first press";
    pressDeviceButton();
    ASSERT_NE(panel(), nullptr);
    EXPECT_TRUE(overlay->isPanelOpen(PlayerPanel::Devices));
    EXPECT_EQ(panel()->geometry(), QRect(LandscapeScreenWidth - 250, 70, 250, LandscapeScreenHeight - 140));
    EXPECT_EQ(panel()->numberOfRowsInSection(0), 2);
    EXPECT_FALSE(panel()->emptyNote()->isVisible());
    ASSERT_TRUE(UITest::saveScreenshot(window.get(), Dir + "player-device-panel.png"));

    UITest::tap(panel(), QPoint(100, MultiDevicesTableView::RowHeight + 18));
    EXPECT_EQ(live->calls, QStringList{QStringLiteral("push 卧室")});
    EXPECT_FALSE(overlay->isPanelOpen(PlayerPanel::Devices)) << "closed before the owner hears";

    // Another screen (the remote-control screen) takes the hand-over while
    // the panel is closed; opening the panel copies the list and takes it back.
    QObject remoteScreen;
    API::shareAPI().setMultiCompletion(&remoteScreen, [](const QList<MultiObjectPtr>&) {});
    announce(QStringLiteral("书房"), 3);
    API::shareAPI().send();
    EXPECT_EQ(panel()->numberOfRowsInSection(0), 2);
    pressDeviceButton();
    EXPECT_EQ(panel()->numberOfRowsInSection(0), 3);
    announce(QStringLiteral("阳台"), 4);
    API::shareAPI().send();
    EXPECT_EQ(panel()->numberOfRowsInSection(0), 4);

    // Closing does not copy: what shows stays until the next hand-over or opening.
    devices().removeFirst();
    pressDeviceButton();
    EXPECT_EQ(panel()->numberOfRowsInSection(0), 4);
}

TEST_F(OverlayDevicePanel, WithNoBoxThePanelSaysSo)
{
    pressDeviceButton();
    ASSERT_NE(panel(), nullptr);
    clock.advance(PlayerControlView::PanelDuration + 0.05);
    EXPECT_EQ(panel()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(panel()->emptyNote()->isVisible());
    EXPECT_EQ(panel()->emptyNote()->text(), BoxListNote::NoBoxText);
    ASSERT_TRUE(UITest::saveScreenshot(window.get(), Dir + "player-device-panel-no-box.png"));
    announce(QStringLiteral("客厅的盒子"), 1);
    API::shareAPI().send();
    EXPECT_FALSE(panel()->emptyNote()->isVisible());
}

} // namespace
