// The overlay's device button and the list of announced boxes its owner
// supplies, over the process-wide discovery: the list is made at the first
// press, copied again at every opening (so it is current after another screen
// took the hand-over), and a tapped box closes it and goes to the owner to
// push to.
#include "player/OverlayTestSupport.h"
#include "live/OverlayDeviceList.h"
#include "multiscreen/API.h"
#include "multiscreen/MultiDevicesTableView.h"
#include "net/NetRequestComData.h"
#include "Common/ALButton.h"
#include "player/PlayerTopBar.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/Geometry.h"
#include "uikit/View.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

const QString Dir = QStringLiteral(VEXO_BUILD_DIR "/screenshots/");

class OverlayDevicePanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        devices().clear();
        root.setBackgroundColor(QColor(64, 92, 120)); // stands in for the picture
        root.resize(LandscapeScreenWidth, LandscapeScreenHeight);
        overlay = fullScreenOverlay(&root, &volume, &owner);
        OverlayDeviceList::supply(overlay);
        overlay->topBar()->titleLabel()->setText(QStringLiteral("CCTV-1 综合"));
        UITest::ensureWindow(&root);
    }
    void TearDown() override
    {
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
    View root;
    FakeSystemVolume volume{0.6};
    RecordingOwner owner;
    PlayerControlView* overlay = nullptr;
};

TEST_F(OverlayDevicePanel, OpensOnTheCurrentListAndATapGoesToTheOwner)
{
    announce(QStringLiteral("客厅的盒子"), 1);
    announce(QStringLiteral("卧室"), 2);
    EXPECT_EQ(panel(), nullptr) << "made at the first press";
    pressDeviceButton();
    ASSERT_NE(panel(), nullptr);
    EXPECT_TRUE(overlay->isPanelOpen(PlayerPanel::Devices));
    EXPECT_EQ(panel()->geometry(), QRect(LandscapeScreenWidth - 250, 70, 250, LandscapeScreenHeight - 140));
    EXPECT_EQ(panel()->numberOfRowsInSection(0), 2);
    ASSERT_TRUE(UITest::saveScreenshot(&root, Dir + "player-device-panel.png"));

    UITest::tap(panel(), QPoint(100, MultiDevicesTableView::RowHeight + 18));
    EXPECT_EQ(owner.calls, QStringList{QStringLiteral("push 卧室")});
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

} // namespace
