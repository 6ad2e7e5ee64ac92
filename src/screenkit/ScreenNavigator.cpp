/*
 * Pushes screens made by AppLinks::current() onto a navigation controller, animated, and returns
 * false when nav is null or the link makes no screen.
 */
#include "screenkit/ScreenNavigator.h"

#include "uikit/NavigationController.h"

namespace ScreenNavigator {

namespace {
bool push(NavigationController* nav, ViewController* screen)
{
    // A null screen is not pushed, so the caller learns the link had nothing to open.
    if (!screen)
        return false;
    nav->pushViewController(screen, true);
    return true;
}
} // namespace

bool pushLiveScreen(NavigationController* nav, NetRequestClient* client, const LiveScreenRequest& request)
{
    return nav && push(nav, AppLinks::current().makeLiveScreen(client, request));
}

bool pushSearchResults(NavigationController* nav, NetRequestClient* client, const QString& videoId,
                       const QString& searchKey)
{
    return nav && push(nav, AppLinks::current().makeSearchResults(client, videoId, searchKey));
}

} // namespace ScreenNavigator
