// The composition root: the one object the launch makes that links the
// screens to each other and to the program-wide services they need (the
// screens of the menu actions, the search, remote-control, live and search
// results screens, the login sheet, the share settings and client, the web
// view module, the account tab's services). Made, it installs itself as the
// program's links (AppLinks::current()); destroyed, it puts back the links it
// replaced.
#pragma once

#include "Common/AppLinks.h"

#include <QString>
#include <functional>

class FeedbackClient;

// The class name of the screen a menu action opens; "" for an unknown action.
QString getViewControllerNameByAction(const QString& action);

class AppRoot : public AppLinks {
public:
    // What the launch lends the root; each may be left out (a test of screens
    // alone): no share client and no feedback screen (a use warns), the
    // download code shown.
    struct Services {
        ShareClient* share = nullptr;
        FeedbackClient* feedback = nullptr;
        std::function<bool()> qrCodeVisible;
    };

    AppRoot();
    explicit AppRoot(Services services);
    ~AppRoot() override;
    AppRoot(const AppRoot&) = delete;
    AppRoot& operator=(const AppRoot&) = delete;

    ViewController* makeMenuScreen(const FancyItemObjectPtr& item, NetRequestClient* client) override;
    ViewController* makeSearchScreen() override;
    ViewController* makeRemoteControlScreen(const DeviceObjectPtr& pushedTo = DeviceObjectPtr()) override;
    ViewController* makeLiveScreen(NetRequestClient* client, const LiveScreenRequest& request) override;
    ViewController* makeSearchResults(NetRequestClient* client, const QString& videoId,
                                      const QString& searchKey) override;
    ViewController* presentLoginSheet(ViewController* fromVC, NetRequestClient* client, ViewController* presenter,
                                      std::function<void(ViewController* sheet)> back) override;
    void closeLoginSheet(ViewController* sheet) override;

    ShareSettings shareSettings() override;
    ShareClient* shareClient() override;
    WebView* makeWebView() override;
    void presentFeedback(ViewController* presenter) override;
    bool qrCodeVisible() override;
    QString shortVersion() override;

private:
    Services m_services;
    AppLinks* m_replaced = nullptr;
};
