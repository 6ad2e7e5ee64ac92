// The remote-control screen in a window, as the application shows it: a tab
// bar with one navigation stack whose base screen pushes it with the tab bar
// hidden. Discovery is an API of the test's own over its own list (not
// opened: boxes are added and handed over by the test).
#pragma once

#include "Common/BaseViewController.h"
#include "multiscreen/API.h"
#include "multiscreen/InteractiveViewController.h"
#include "net/NetRequestComData.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/NavigationController.h"
#include "uikit/TabBarController.h"
#include "uikit/UIImage.h"
#include "uikit/Window.h"

#include <QPointer>
#include <memory>

struct RemoteControlStage {
    QList<MultiObjectPtr> devices;
    std::unique_ptr<API> api;
    std::unique_ptr<Window> window = std::make_unique<Window>();
    TabBarController* tabs = new TabBarController;
    BaseViewController* home = new BaseViewController;
    NavigationController* nav = new NavigationController(home);
    QPointer<InteractiveViewController> screen;

    explicit RemoteControlStage(DiscoveryConfig config = DiscoveryConfig())
    {
        config.ownAddress = QString();
        config.localBroadcasts = QList<QHostAddress>();
        api = std::make_unique<API>(devices, config);
        home->setTitle(QStringLiteral("直播"));
        nav->navigationBar()->setBackgroundImage(UIImage::imageNamed(QStringLiteral("header_ios7")));
        nav->tabBarItem()->setTitle(home->title());
        tabs->setViewControllers({nav});
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        UITest::ensureWindow(window.get());
        NetRequestComData::shareComData().setSelectedDeviceObj(nullptr);
    }

    ~RemoteControlStage()
    {
        window.reset();
        UIClockScope::drain();
        NetRequestComData::shareComData().setSelectedDeviceObj(nullptr);
    }

    // A box as discovery lists it (it ages out like one).
    MultiObjectPtr addBox(const QString& name, const QString& mac, const QString& ctrlIps)
    {
        api->addNewDevicesWithDictionary(
            {{QStringLiteral("ctrl_ips"), ctrlIps}, {QStringLiteral("mac"), mac}, {QStringLiteral("name"), name}});
        return devices.last();
    }

    // Pushes a new screen, as the header button or the live screen's push does.
    InteractiveViewController* open(const DeviceObjectPtr& preset = nullptr, bool fromPush = false)
    {
        auto* remote = new InteractiveViewController(nullptr, api.get());
        remote->setHidesBottomBarWhenPushed(true);
        remote->setFromPlayVideoVC(fromPush);
        remote->setSelectedDeviceObj(preset);
        nav->pushViewController(remote, false);
        screen = remote;
        return remote;
    }
};
