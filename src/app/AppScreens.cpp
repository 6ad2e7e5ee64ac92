/*
 * Wires screens through global hooks rather than through an AppRoot. registerAppScreens registers
 * the live and discover classes by name and sets the base controller's search and multi-screen
 * factories. It then fills the account tab's services and installs the navigator links. Those
 * links build the live, search-result and login screens configured the same way as the matching
 * AppRoot methods.
 */
#include "app/ScreenRegistry.h"

#include "Common/BaseViewController.h"
#include "account/AccountViewController.h"
#include "account/LoginSheet.h"
#include "app/AppDelegate.h"
#include "app/AppSettings.h"
#include "home/DiscoverViewController.h"
#include "live/LiveViewController.h"
#include "multiscreen/InteractiveViewController.h"
#include "screenkit/ScreenNavigator.h"
#include "search/SearchDataViewController.h"
#include "search/SearchViewController.h"

void registerAppScreens()
{
    ScreenRegistry::registerClass(QStringLiteral("LiveViewController"), [] { return new LiveViewController; });
    ScreenRegistry::registerClass(QStringLiteral("DiscoverViewController"), [] { return new DiscoverViewController; });
    BaseViewController::searchViewControllerFactory = [] { return new SearchViewController; };
    BaseViewController::multiScreenViewControllerFactory = [] { return new InteractiveViewController; };
    // The delegate is looked up on each call, so one created after registration is still found;
    // with no delegate or no feedback client, the call does nothing.
    AccountViewController::appServices.presentFeedback = [](ViewController* presenter) {
        AppDelegate* app = AppDelegate::shared();
        if (app && app->serviceClients().feedback)
            app->serviceClients().feedback->presentModalFeedbackViewController(presenter, true);
    };
    AccountViewController::appServices.qrCodeVisible = [] {
        AppDelegate* app = AppDelegate::shared();
        // When there is no delegate, the code counts as visible.
        return !app || app->qrCodeByAppstoreVersionVisible();
    };
    AccountViewController::appServices.shortVersion = [] { return AppDelegate::shortVersion(); };
    installScreenLinks();
}

void installScreenLinks()
{
    ScreenNavigator::Links& links = ScreenNavigator::links();
    links.makeLiveScreen = [](NetRequestClient* client, const ScreenNavigator::LiveScreenRequest& request) {
        auto* live = new LiveViewController(client);
        live->setIsFromOtherVC(true);
        live->setIsFromSearch(request.fromSearch);
        live->setHidesBottomBarWhenPushed(true);
        live->setTitle(request.title);
        live->setPassChannelObj(request.channel);
        live->setPassProgromObj(request.programme);
        return live;
    };
    links.makeSearchResults = [](NetRequestClient* client, const QString& videoId, const QString& searchKey) {
        auto* results = new SearchDataViewController(client);
        results->setVideo_id(videoId);
        results->setSearch_key(searchKey);
        results->setHidesBottomBarWhenPushed(true);
        return results;
    };
    links.presentLoginSheet = [](ViewController* fromVC, NetRequestClient* client, ViewController* presenter,
                                 std::function<void(ViewController*)> back) {
        auto* sheet = new LoginSheet(fromVC, client);
        QPointer<LoginSheet> weakSheet(sheet);
        // The weak pointer hands the callback null if the sheet is gone before the back action
        // runs.
        sheet->onBack = [back = std::move(back), weakSheet] {
            if (back)
                back(weakSheet);
        };
        sheet->presentFrom(presenter);
        return sheet;
    };
    links.closeLoginSheet = [](ViewController* sheet) {
        if (auto* login = qobject_cast<LoginSheet*>(sheet))
            login->close();
    };
    // Both values are fetched through AppSettings on each call rather than captured when the links
    // are installed.
    links.shareAppKey = [] { return AppSettings::appKey(); };
    links.shareUrl = [] { return AppSettings::shareUrl(); };
}
