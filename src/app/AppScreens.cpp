#include "app/ScreenRegistry.h"

#include "Common/BaseViewController.h"
#include "account/AccountViewController.h"
#include "app/AppDelegate.h"
#include "home/DiscoverViewController.h"
#include "live/LiveViewController.h"
#include "multiscreen/InteractiveViewController.h"
#include "search/SearchViewController.h"

void registerAppScreens()
{
    ScreenRegistry::registerClass(QStringLiteral("LiveViewController"), [] { return new LiveViewController; });
    ScreenRegistry::registerClass(QStringLiteral("DiscoverViewController"), [] { return new DiscoverViewController; });
    BaseViewController::searchViewControllerFactory = [] { return new SearchViewController; };
    BaseViewController::multiScreenViewControllerFactory = [] { return new InteractiveViewController; };
    AccountViewController::appServices.presentFeedback = [](ViewController* presenter) {
        AppDelegate* app = AppDelegate::shared();
        if (app && app->serviceClients().feedback)
            app->serviceClients().feedback->presentModalFeedbackViewController(presenter, true);
    };
    AccountViewController::appServices.qrCodeVisible = [] {
        AppDelegate* app = AppDelegate::shared();
        return !app || app->qrCodeByAppstoreVersionVisible();
    };
    AccountViewController::appServices.shortVersion = [] { return AppDelegate::shortVersion(); };
}
