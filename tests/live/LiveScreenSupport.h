// Showing the live screen in a window for tests of the screen.
#pragma once

#include "Common/BaseViewController.h"
#include "live/LiveViewController.h"
#include "support/ScreenLinks.h"
#include "support/ui/UITest.h"
#include "uikit/NavigationController.h"
#include "uikit/Window.h"

// Shows live in the window in a navigation controller: as its root, or pushed
// over a first screen (as when opened from another screen). Returns the
// navigation controller.
inline NavigationController* showLiveScreen(Window& window, LiveViewController* live, bool pushed)
{
    NavigationController* nav = nullptr;
    if (pushed) {
        nav = new NavigationController(new BaseViewController);
        nav->pushViewController(live, false);
    } else {
        nav = new NavigationController(live);
    }
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    UITest::ensureWindow(&window);
    return nav;
}
