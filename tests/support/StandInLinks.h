// Links for tests: every link makes nothing and tells nothing; a test
// overrides the ones it watches.
#pragma once

#include "Common/AppLinks.h"

#include <QCoreApplication>

class StandInLinks : public AppLinks {
public:
    ViewController* makeMenuScreen(const FancyItemObjectPtr&, NetRequestClient*) override { return nullptr; }
    ViewController* makeSearchScreen() override { return nullptr; }
    ViewController* makeRemoteControlScreen(const DeviceObjectPtr&) override { return nullptr; }
    ViewController* makeLiveScreen(NetRequestClient*, const LiveScreenRequest&) override { return nullptr; }
    ViewController* makeSearchResults(NetRequestClient*, const QString&, const QString&) override { return nullptr; }
    // Returns nullptr and never calls the callback, so no login result is delivered.
    ViewController* presentLoginSheet(ViewController*, NetRequestClient*, ViewController*,
                                      std::function<void(ViewController*)>) override
    {
        return nullptr;
    }
    void closeLoginSheet(ViewController*) override {}
    // Default-constructed settings.
    ShareSettings shareSettings() override { return {}; }
    ShareClient* shareClient() override { return nullptr; }
    WebView* makeWebView() override { return nullptr; }
    void presentFeedback(ViewController*) override {}
    // The one query here that answers yes: the QR code counts as visible.
    bool qrCodeVisible() override { return true; }
    // Reads the application object's version, which test_main does not set, so it is whatever Qt
    // reports unless a test sets one.
    QString shortVersion() override { return QCoreApplication::applicationVersion(); }
};
