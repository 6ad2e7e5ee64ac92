// How a screen opens another screen without including it: pushes what the
// program's links (Common/AppLinks.h) make.
#pragma once

#include "Common/AppLinks.h"

#include <QString>

class NavigationController;
class NetRequestClient;

namespace ScreenNavigator {

using LiveScreenRequest = ::LiveScreenRequest;

// Pushes the screen the link makes onto nav, animated; whether one was pushed.
bool pushLiveScreen(NavigationController* nav, NetRequestClient* client, const LiveScreenRequest& request);
bool pushSearchResults(NavigationController* nav, NetRequestClient* client, const QString& videoId,
                       const QString& searchKey);

} // namespace ScreenNavigator
