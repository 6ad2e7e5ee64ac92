// The remote-control screen against two vexo-demo-box processes found by
// discovery on loopback: keys and a seek reach the chosen box, the slider
// follows the box's position, and the screenshots of the screen go to the
// build folder's screenshots/ for a person to look at. The demo box is found
// whichever of its discovery ports the client had to take.
#include "DemoBoxProcess.h"
#include "RemoteControlSupport.h"
#include "UdpTestSupport.h"

#include "support/Wait.h"
#include "uikit/Control.h"
#include "uikit/Slider.h"
#include "uikit/TableView.h"
#include "uikit/TextField.h"

#include <QSignalSpy>
#include <QUdpSocket>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

const QString Dir = QStringLiteral(VEXO_BUILD_DIR "/screenshots/");

TEST(RemoteControlDemoBox, DrivesTheBoxAndFollowsItsPosition)
{
    ASSERT_TRUE(DemoBoxProcess::isBuilt()) << "build the vexo-demo-box target";
    const quint16 port = udptest::freePortRun(2);
    ASSERT_NE(port, 0);
    DemoBoxProcess living, bedroom;
    ASSERT_TRUE(living.start(port, QStringLiteral("客厅机顶盒"), "02:00:00:00:00:a1")) << living.output().toStdString();
    ASSERT_TRUE(bedroom.start(port, QStringLiteral("卧室机顶盒"), "02:00:00:00:00:b2")) << bedroom.output().toStdString();

    UIClockScope clock;
    DiscoveryConfig config;
    config.basePort = port;
    RemoteControlStage stage(config);
    stage.api->open();
    ASSERT_TRUE(waitUntil([&] { return stage.devices.size() == 2; }, 10000));
    // The first one heard is offered first.
    const bool livingFirst = stage.devices.first()->name == QStringLiteral("客厅机顶盒");
    DemoBoxProcess& first = livingFirst ? living : bedroom;
    DemoBoxProcess& second = livingFirst ? bedroom : living;
    const QString firstName = stage.devices.first()->name;

    InteractiveViewController* screen = stage.open();
    QSignalSpy replies(screen, &InteractiveViewController::playStateReplied);
    ASSERT_TRUE(waitUntil([&] { return replies.count() == 1; }));
    Slider* slider = screen->progressSlider();
    EXPECT_EQ(screen->deviceText()->text(), "   输出盒子: " + firstName);
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_EQ(screen->videoDuration(), 3600);
    EXPECT_NEAR(slider->value(), screen->videoRuntime() / 3600.0, 1e-9);
    ASSERT_TRUE(UITest::saveScreenshot(stage.window.get(), Dir + "remote-control.png"));

    // Keys: the pad's upper sector, OK, menu and back.
    UITest::press(screen->controlImageView(), QPoint(134, 50));
    ASSERT_TRUE(UITest::saveScreenshot(stage.window.get(), Dir + "remote-control-pad-up.png"));
    UITest::release(screen->controlImageView(), QPoint(134, 50));
    EXPECT_TRUE(first.waitForLine("key VK_UP")) << first.output().toStdString();
    UITest::press(screen->okButton());
    ASSERT_TRUE(UITest::saveScreenshot(stage.window.get(), Dir + "remote-control-pad-ok.png"));
    UITest::release(screen->okButton());
    EXPECT_TRUE(first.waitForLine("key VK_ENTER"));
    UITest::tap(screen->menuButton());
    EXPECT_TRUE(first.waitForLine("key VK_HOMEPAGE"));
    UITest::tap(screen->backButton());
    EXPECT_TRUE(first.waitForLine("key VK_RETURN"));

    // A seek to about two thirds: the box moves there and the slider follows.
    const int y = slider->height() / 2;
    UITest::drag(slider, slider->thumbRect().center().toPoint(), QPoint(slider->width() * 2 / 3, y), 6);
    const int target = screen->videoRuntime();
    ASSERT_GT(target, 2000);
    EXPECT_TRUE(first.waitForLine(QStringLiteral("seek %1").arg(target))) << first.output().toStdString();
    const int before = int(replies.count());
    clock.advance(InteractiveViewController::PollInterval);
    ASSERT_TRUE(waitUntil([&] { return replies.count() > before; }));
    EXPECT_GE(screen->videoRuntime(), target);
    EXPECT_LT(screen->videoRuntime(), target + 10);
    EXPECT_NEAR(slider->value(), screen->videoRuntime() / 3600.0, 1e-9);

    // The other box, from the drop-down: the keys go to it from then on.
    UITest::tap(screen->deviceText());
    ASSERT_EQ(screen->deviceTable()->numberOfRowsInSection(0), 2);
    ASSERT_TRUE(UITest::saveScreenshot(stage.window.get(), Dir + "remote-control-devices.png"));
    UITest::tap(screen->deviceTable(), QPoint(60, InteractiveViewController::ListRowHeight * 3 / 2));
    EXPECT_EQ(screen->selectedDeviceObj(), stage.devices.at(1));
    UITest::tap(screen->okButton());
    EXPECT_TRUE(second.waitForLine("key VK_ENTER")) << second.output().toStdString();
    EXPECT_EQ(first.linesStartingWith("key ").size(), 4) << "nothing more to the first box";
}

TEST(RemoteControlDemoBox, BoxesRunAtOnceNameThemselvesApart)
{
    ASSERT_TRUE(DemoBoxProcess::isBuilt()) << "build the vexo-demo-box target";
    const quint16 port = udptest::freePortRun(1);
    ASSERT_NE(port, 0);
    // Two run commands at once, each with its box as the run command starts it.
    DemoBoxProcess firstRun, secondRun;
    ASSERT_TRUE(firstRun.start(port, QString(), QString())) << firstRun.output().toStdString();
    ASSERT_TRUE(secondRun.start(port, QString(), QString())) << secondRun.output().toStdString();
    EXPECT_TRUE(firstRun.output().contains("announcing \"Vexo demo box\" (02:56:58:00:00:01)"))
        << firstRun.output().toStdString();
    EXPECT_TRUE(secondRun.output().contains("announcing \"Vexo demo box 2\" (02:56:58:00:00:02)"))
        << secondRun.output().toStdString();

    UIClockScope clock;
    DiscoveryConfig config;
    config.basePort = port;
    RemoteControlStage stage(config);
    stage.api->open();
    ASSERT_TRUE(waitUntil([&] { return stage.devices.size() == 2; }, 10000));
    QStringList names;
    for (const MultiObjectPtr& box : stage.devices)
        names << box->name + " " + box->mac;
    names.sort();
    EXPECT_EQ(names, QStringList({"Vexo demo box 02:56:58:00:00:01", "Vexo demo box 2 02:56:58:00:00:02"}));

    // The second run's box chosen: its keys go to it, and its row stays marked.
    const int secondRow = stage.devices.at(0)->name == "Vexo demo box 2" ? 0 : 1;
    InteractiveViewController* screen = stage.open();
    UITest::tap(screen->deviceText());
    UITest::tap(screen->deviceTable(), QPoint(60, InteractiveViewController::ListRowHeight * secondRow + 22));
    EXPECT_EQ(screen->deviceText()->text(), "   输出盒子: Vexo demo box 2");
    UITest::tap(screen->okButton());
    EXPECT_TRUE(secondRun.waitForLine("key VK_ENTER")) << secondRun.output().toStdString();
    stage.api->send();
    ASSERT_TRUE(screen->deviceTable()->indexPathForSelectedRow());
    EXPECT_EQ(screen->deviceTable()->indexPathForSelectedRow()->row(), secondRow);
    EXPECT_TRUE(firstRun.linesStartingWith("key ").isEmpty());

    // Once the first has gone, a box started next takes its number again.
    firstRun.stop();
    DemoBoxProcess thirdRun;
    ASSERT_TRUE(thirdRun.start(port, QString(), QString())) << thirdRun.output().toStdString();
    EXPECT_TRUE(thirdRun.output().contains("announcing \"Vexo demo box\" (02:56:58:00:00:01)"))
        << thirdRun.output().toStdString();
}

TEST(RemoteControlDemoBox, IsFoundOnEveryPortTheClientMayTake)
{
    ASSERT_TRUE(DemoBoxProcess::isBuilt()) << "build the vexo-demo-box target";
    const DiscoveryConfig client; // the client's own range of ports
    const quint16 base = udptest::freePortRun(client.maxBindTries);
    ASSERT_NE(base, 0);
    DemoBoxProcess box;
    // The box's own default count of ports, from the client's first port.
    ASSERT_TRUE(box.start(base, QStringLiteral("Demo"), "02:00:00:00:00:c3", 50, std::nullopt))
        << box.output().toStdString();

    for (int taken = 0; taken < client.maxBindTries; ++taken) {
        SCOPED_TRACE(taken);
        // Another client, or another program, holds the ports before it.
        std::vector<std::unique_ptr<QUdpSocket>> held;
        for (int i = 0; i < taken; ++i) {
            held.push_back(std::make_unique<QUdpSocket>());
            ASSERT_TRUE(held.back()->bind(QHostAddress::AnyIPv4, quint16(base + i), QAbstractSocket::DontShareAddress));
        }
        DiscoveryConfig config = client;
        config.basePort = base;
        config.bindRetryMs = 5;
        config.ownAddress = QString();
        config.localBroadcasts = QList<QHostAddress>();
        QList<MultiObjectPtr> devices;
        API api(devices, config);
        api.open();
        ASSERT_TRUE(waitUntil([&] { return api.succeedBindPort(); }, 5000));
        EXPECT_EQ(api.boundPort(), base + taken);
        EXPECT_TRUE(waitUntil([&] { return !devices.isEmpty(); }, 5000)) << "nothing heard on port " << base + taken;
        api.close();
    }
}

} // namespace
