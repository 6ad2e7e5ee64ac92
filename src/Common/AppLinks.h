// What a screen needs of the program and may not include: the screens it
// opens, the login sheet, the share settings and client, the web view, and the
// services the account tab lends. The program's composition root (app/AppRoot)
// implements every link and installs it at launch; until then a use logs a
// warning and makes nothing.
#pragma once

#include "model/DeviceObject.h"
#include "model/FancyItemObject.h"
#include "model/ItemObject.h"
#include "model/ProgramObject.h"

#include <QPointer>
#include <QString>
#include <functional>

class NetRequestClient;
class ShareClient;
class ViewController;
class WebView;

// The live screen as another screen opens it: titled, without the tab bar,
// starting on channel (and on programme, a past one of it, when set).
struct LiveScreenRequest {
    QString title;
    ItemObjectPtr channel;
    ProgramObjectPtr programme;
    bool fromSearch = false;
};

// The share sheet's app key and download link.
struct ShareSettings {
    QString appKey;
    QString url;
};

class AppLinks {
public:
    virtual ~AppLinks() = default;

    // The installed links; links that warn and make nothing when none are.
    static AppLinks& current();
    // Installs links (null: none); returns the ones installed before.
    static AppLinks* install(AppLinks* links);

    // ---- screens ----
    // The screen a home-page menu item's action names, set up for the item;
    // null for an action of no screen here.
    virtual ViewController* makeMenuScreen(const FancyItemObjectPtr& item, NetRequestClient* client) = 0;
    // The search screen (presented in its own navigation stack).
    virtual ViewController* makeSearchScreen() = 0;
    // The remote-control screen without the tab bar: on the last chosen box,
    // or, after a push, on the box pushed to.
    virtual ViewController* makeRemoteControlScreen(const DeviceObjectPtr& pushedTo = DeviceObjectPtr()) = 0;
    virtual ViewController* makeLiveScreen(NetRequestClient* client, const LiveScreenRequest& request) = 0;
    // The search results of a video id and a search key, without the tab bar.
    virtual ViewController* makeSearchResults(NetRequestClient* client, const QString& videoId,
                                              const QString& searchKey) = 0;
    // Presents a new login sheet whose form works for fromVC, on presenter;
    // back(sheet) is its back button's action. Returns the sheet.
    virtual ViewController* presentLoginSheet(ViewController* fromVC, NetRequestClient* client,
                                              ViewController* presenter,
                                              std::function<void(ViewController* sheet)> back) = 0;
    // Closes a login sheet when it is still presented.
    virtual void closeLoginSheet(ViewController* sheet) = 0;

    // ---- program-wide services ----
    virtual ShareSettings shareSettings() = 0;
    virtual ShareClient* shareClient() = 0;
    // A web view for the web tab (the caller parents it).
    virtual WebView* makeWebView() = 0;
    // Presents the feedback client's own screen over presenter.
    virtual void presentFeedback(ViewController* presenter) = 0;
    // Whether the store check lets the About page show its download code (yes
    // when not installed).
    virtual bool qrCodeVisible() = 0;
    // The running version (the application's when not installed).
    virtual QString shortVersion() = 0;

protected:
    // Logs that a link has nothing to make.
    static void missing(const char* link);
};

// The login sheet of one owner (a screen, a view), through the links: its back
// button runs onBack while owner lives, then closes the sheet.
class LoginSheetHandle {
public:
    // Presents a new sheet whose form works for fromVC, on presenter.
    void present(ViewController* fromVC, NetRequestClient* client, ViewController* presenter, QObject* owner,
                 std::function<void()> onBack = {});
    // Closes the sheet when it is still presented.
    void close();
    // The last sheet presented, until it goes.
    ViewController* sheet() const;
    // Whether that sheet is still up.
    bool isPresented() const;

private:
    QPointer<ViewController> m_sheet;
};
