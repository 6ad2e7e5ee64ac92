#include "screenkit/ScreenNavigator.h"

#include "uikit/NavigationController.h"

namespace ScreenNavigator {

Links& links()
{
    static Links installed;
    return installed;
}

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
    if (!nav || !links().makeLiveScreen)
        return false;
    return push(nav, links().makeLiveScreen(client, request));
}

bool pushSearchResults(NavigationController* nav, NetRequestClient* client, const QString& videoId,
                       const QString& searchKey)
{
    if (!nav || !links().makeSearchResults)
        return false;
    return push(nav, links().makeSearchResults(client, videoId, searchKey));
}

ViewController* presentLoginSheet(ViewController* fromVC, NetRequestClient* client, ViewController* presenter,
                                  std::function<void(ViewController* sheet)> back)
{
    return links().presentLoginSheet ? links().presentLoginSheet(fromVC, client, presenter, std::move(back))
                                     : nullptr;
}

void closeLoginSheet(ViewController* sheet)
{
    if (sheet && links().closeLoginSheet)
        links().closeLoginSheet(sheet);
}

QString shareAppKey() { return links().shareAppKey ? links().shareAppKey() : QString(); }
QString shareUrl() { return links().shareUrl ? links().shareUrl() : QString(); }

} // namespace ScreenNavigator
