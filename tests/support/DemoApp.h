// The application's tab bar in a window against a demo CMS in this process on
// loopback: the client's shared session finds the CMS through its entry hosts.
// At the end the window goes, the session forgets the CMS's URLs and its user,
// and the entry hosts are unset. Screenshots go to <build>/screenshots/.
#pragma once

#include "DemoCms.h"
#include "app/TabBarViewController.h"
#include "live/LiveViewController.h"
#include "model/UserObect.h"
#include "net/NetRequestComData.h"
#include "net/PollingManager.h"
#include "platform/NotificationCenter.h"
#include "platform/Settings.h"
#include "support/Wait.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/NavigationController.h"
#include "uikit/Window.h"

#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

struct DemoApp {
    UIClockScope clock;
    std::unique_ptr<democms::DemoCms> cms;
    std::unique_ptr<Window> window;
    QPointer<TabBarViewController> tabs;

    explicit DemoApp(double animationScale = 0.0)
        : clock(animationScale)
    {
    }
    DemoApp(const DemoApp&) = delete;
    DemoApp& operator=(const DemoApp&) = delete;

    ~DemoApp()
    {
        quit();
        NetRequestComData::shareComData().setUserObject(std::make_shared<UserObect>());
        qunsetenv("VEXO_CMS_IN_HOST");
        qunsetenv("VEXO_CMS_OUT_HOST");
    }

    // Starts the CMS on a free port and points the client's entry hosts at it.
    bool startCms(democms::CmsOptions options)
    {
        options.port = 0;
        cms = std::make_unique<democms::DemoCms>(options);
        if (!cms->start()) {
            ADD_FAILURE() << cms->errorString().toStdString();
            return false;
        }
        const QByteArray host = QStringLiteral("127.0.0.1:%1").arg(cms->port()).toUtf8();
        qputenv("VEXO_CMS_IN_HOST", host);
        qputenv("VEXO_CMS_OUT_HOST", host);
        setCMSEntranceUrl(Settings::CMSInNetworkEntranceUrl());
        return true;
    }

    // The tab bar in a shown window, once it has its tabs.
    bool openTabs()
    {
        window = std::make_unique<Window>();
        tabs = new TabBarViewController;
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        UITest::ensureWindow(window.get());
        return waitUntil([this] { return tabs->hasTabs(); }, 10000);
    }

    // The application goes: the window with its screens, and the URLs the
    // session learnt from this CMS (the next one has another port).
    void quit()
    {
        window.reset();
        UIClockScope::drain();
        NetRequestComData& session = NetRequestComData::shareComData();
        for (QString* url : {&session.homePageOrCategoryUrl, &session.EPGEntranceUrl, &session.collectAndHistroyUrl,
                             &session.zanVideoUrl, &session.hotWordUrl, &session.checkUpdateUrl, &session.checkValidUrl,
                             &session.adValidUrl, &session.n50, &session.n3_a_a, &session.n3_a_d, &session.n3_a_g})
            url->clear();
    }

    NavigationController* tab(int index) const
    {
        return qobject_cast<NavigationController*>(tabs->viewControllers().value(index));
    }
    // The live tab's screen.
    LiveViewController* live() const
    {
        NavigationController* nav = tab(1);
        return nav ? qobject_cast<LiveViewController*>(nav->viewControllers().value(0)) : nullptr;
    }

    // Lets animations (pushes, header reveals) run on the test clock.
    void run(double seconds)
    {
        for (double t = 0; t < seconds; t += 0.05) {
            clock.advance(0.05);
            settle(10);
        }
    }

    void shoot(const QString& name)
    {
        EXPECT_TRUE(UITest::saveScreenshot(window.get(), QStringLiteral(VEXO_BUILD_DIR "/screenshots/") + name));
    }

    // Registers a demo account with these favourites and logs the client's
    // shared session in as it.
    void logIn(const QStringList& favourites = {})
    {
        democms::Accounts& accounts = cms->accounts();
        const QString phone = QStringLiteral("13800138000");
        QString codeId, code, token;
        ASSERT_TRUE(accounts.requestSmsCode(phone, "user_registe", &codeId, &code).ok());
        ASSERT_TRUE(accounts.registerUser("观众", phone, "secret123", code, codeId, &token).ok());
        for (const QString& videoId : favourites) {
            democms::Favourite f;
            f.videoId = videoId;
            f.videoName = cms->dataSet().channel(videoId)->name;
            democms::Favourite stored;
            ASSERT_TRUE(accounts.addFavourite(phone, f, &stored).ok());
        }
        auto user = std::make_shared<UserObect>();
        user->id = phone;
        user->name = QStringLiteral("观众");
        user->token = token;
        NetRequestComData::shareComData().setUserObject(user);
        NotificationCenter::defaultCenter().postNotificationName(ReloadCollectDataNotification);
    }
};
