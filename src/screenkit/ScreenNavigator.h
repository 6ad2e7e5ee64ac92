// How a screen opens another screen, and what it needs of the program, without
// including either: the program installs the links at start
// (registerAppScreens). A link not installed opens nothing.
#pragma once

#include "model/ItemObject.h"
#include "model/ProgramObject.h"

#include <QString>
#include <functional>

class NavigationController;
class NetRequestClient;
class ViewController;

namespace ScreenNavigator {

// The live screen as another screen opens it: titled, without the tab bar,
// starting on channel (and on programme, a past one of it, when set).
struct LiveScreenRequest {
    QString title;
    ItemObjectPtr channel;
    ProgramObjectPtr programme;
    bool fromSearch = false;
};

struct Links {
    std::function<ViewController*(NetRequestClient* client, const LiveScreenRequest& request)> makeLiveScreen;
    // The search results of a video id and a search key, without the tab bar.
    std::function<ViewController*(NetRequestClient* client, const QString& videoId, const QString& searchKey)>
        makeSearchResults;
    // Presents a new login sheet whose form works for fromVC, on presenter;
    // back(sheet) is its back button's action. Returns the sheet.
    std::function<ViewController*(ViewController* fromVC, NetRequestClient* client, ViewController* presenter,
                                  std::function<void(ViewController* sheet)> back)>
        presentLoginSheet;
    // Closes a login sheet when it is still presented.
    std::function<void(ViewController* sheet)> closeLoginSheet;
    // The share sheet's app key and download link.
    std::function<QString()> shareAppKey;
    std::function<QString()> shareUrl;
};

// The program's links (empty until installed).
Links& links();

// Pushes the screen the link makes onto nav, animated; whether one was pushed.
bool pushLiveScreen(NavigationController* nav, NetRequestClient* client, const LiveScreenRequest& request);
bool pushSearchResults(NavigationController* nav, NetRequestClient* client, const QString& videoId,
                       const QString& searchKey);
ViewController* presentLoginSheet(ViewController* fromVC, NetRequestClient* client, ViewController* presenter,
                                  std::function<void(ViewController* sheet)> back);
void closeLoginSheet(ViewController* sheet);
QString shareAppKey();
QString shareUrl();

} // namespace ScreenNavigator
