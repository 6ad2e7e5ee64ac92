// How a screen opens another screen without including it: pushes and presents
// what the program's links (Common/AppLinks.h) make.
#pragma once

#include "Common/AppLinks.h"

#include <QString>
#include <functional>

class NavigationController;
class NetRequestClient;
class ViewController;

namespace ScreenNavigator {

using LiveScreenRequest = ::LiveScreenRequest;

// Pushes the screen the link makes onto nav, animated; whether one was pushed.
bool pushLiveScreen(NavigationController* nav, NetRequestClient* client, const LiveScreenRequest& request);
bool pushSearchResults(NavigationController* nav, NetRequestClient* client, const QString& videoId,
                       const QString& searchKey);

// The links' login sheet (AppLinks::presentLoginSheet, closeLoginSheet).
ViewController* presentLoginSheet(ViewController* fromVC, NetRequestClient* client, ViewController* presenter,
                                  std::function<void(ViewController* sheet)> back);
void closeLoginSheet(ViewController* sheet);

// The links' share settings (AppLinks::shareSettings), for callers not yet
// reading them there.
QString shareAppKey();
QString shareUrl();

} // namespace ScreenNavigator
