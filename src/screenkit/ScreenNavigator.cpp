#include "screenkit/ScreenNavigator.h"

#include "uikit/NavigationController.h"

namespace ScreenNavigator {

namespace {
bool push(NavigationController* nav, ViewController* screen)
{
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

ViewController* presentLoginSheet(ViewController* fromVC, NetRequestClient* client, ViewController* presenter,
                                  std::function<void(ViewController* sheet)> back)
{
    return AppLinks::current().presentLoginSheet(fromVC, client, presenter, std::move(back));
}

void closeLoginSheet(ViewController* sheet)
{
    if (sheet)
        AppLinks::current().closeLoginSheet(sheet);
}

QString shareAppKey() { return AppLinks::current().shareSettings().appKey; }
QString shareUrl() { return AppLinks::current().shareSettings().url; }

} // namespace ScreenNavigator
