#include "app/ScreenRegistry.h"

#include "Common/BaseViewController.h"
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
}
