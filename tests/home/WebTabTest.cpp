// The web tab over a web view of the test's own (no Chromium): the address
// with the identity and version arguments, what the load events do to the
// loading overlay, the bar's left item, the pull-to-refresh header and the
// retry page, going back, pulling down to start over, and the retry page's tap;
// the tab when the page engine's module cannot be loaded; menu items that name
// no web page; a page's dialogs inside the tab.
#include "Common/AppConfig.h"
#include "Common/LoadingView.h"
#include "Common/RemindPage.h"
#include "home/DiscoverViewController.h"
#include "home/WebViewModule.h"
#include "PageDialogs.h"
#include "model/UserObect.h"
#include "support/CmsSession.h"
#include "support/InstalledLinks.h"
#include "support/LogCapture.h"
#include "support/Wait.h"
#include "support/WebViewLinks.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/NavigationController.h"
#include "uikit/Label.h"
#include "uikit/ProgressHUD.h"
#include "uikit/RefreshControls.h"
#include "uikit/ViewHelpers.h"
#include "uikit/Window.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QUrlQuery>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// A web view that records what the tab asks of it, while a test fires load and dialog reports by
// hand through start, finish, fail and dialog; each of these calls straight into the base class's
// matching pageDid report, so the tab reacts as it would to a real page.
class FakeWebView : public WebView {
public:
    FakeWebView()
    {
        // A plain white View becomes the page widget, so the web view has something to show and
        // lay out without any page engine.
        auto* page = new View;
        page->setBackgroundColor(Qt::white);
        setPageWidget(page);
    }
    // Every URL the tab asked this view to load, in order; the tests expect exactly one per web
    // view.
    QList<QUrl> loads;
    int backs = 0;
    // What canGoBack reports; only finish sets it, and atTop below is what isPageAtTop reports,
    // changed by the pull cases.
    bool history = false;
    bool atTop = true;

    void loadRequest(const QUrl& url) override { loads << url; }
    bool canGoBack() const override { return history; }
    void goBack() override { ++backs; }
    bool isPageAtTop() const override { return atTop; }

    void start() { pageDidStartLoad(); }
    void finish(bool withHistory)
    {
        // Set before the report, so a tab that asks canGoBack while handling the finish already
        // sees the new history.
        history = withHistory;
        pageDidFinishLoad();
    }
    // Cancelled and FrameLoadInterrupted are the codes the tab treats specially; the cases use any
    // other code to mean a load that failed outright.
    void fail(int code) { pageDidFailLoad({code, QStringLiteral("test")}); }
    void dialog(const QString& message) { pageDidOpenDialog(message); }
};

const QString PageUrl = QStringLiteral("http://127.0.0.1:8098/web/index.html");
// The query tail the tab appends after the identity; the address cases compare whole strings
// against it.
const QString Version = QStringLiteral("qvs_version=3.1.0.PAD.TOLVEN.QX02.RELEASE&qvs_user_agent=qv_pad/ipad/1.0.0");

// One tab per test: a CMS session, a controllable UI clock, a network status the test can flip,
// and links whose factory makes a FakeWebView and keeps it in made, so a test can count how many
// web views the tab asked for.
struct WebStage : CmsSession {
    UIClockScope clock;
    std::unique_ptr<Window> window;
    NavigationController* nav = nullptr;
    QPointer<DiscoverViewController> web;
    // QPointers, so an entry turns null once the tab frees that web view while the list size still
    // counts every view made.
    QList<QPointer<FakeWebView>> made;
    // Read live by the provider installed in the constructor, so setting it mid-test changes what
    // the tab sees at its next report.
    NetworkStatus network = ReachableViaWiFi;
    WebViewLinks links{[this] {
        auto* view = new FakeWebView;
        made << view;
        return view;
    }};

    WebStage()
    {
        openCmsSession(QStringLiteral("127.0.0.1:9"));
        // The provider captures this stage, so the destructor clears it before the stage is gone.
        AppConfig::shareConfig().setNetworkStatusProvider([this] { return network; });
    }
    ~WebStage()
    {
        // The window goes first, freeing the tab and its web views; draining then runs their
        // queued deletions and timers before the provider and the session are removed.
        window.reset();
        UIClockScope::drain();
        AppConfig::shareConfig().setNetworkStatusProvider({});
        closeCmsSession();
    }

    void logIn(const QString& id, const QString& token)
    {
        auto user = std::make_shared<UserObect>();
        user->id = id;
        user->token = token;
        // Call before open: the tab builds its address and loads while open runs, so a later login
        // does not reach the first load.
        session->setUserObject(user);
    }

    // Each call makes a new window and a new tab fed a go_std_web menu item with the given url;
    // the tests look at the first load right after it returns.
    void open(const QString& url = PageUrl)
    {
        window = std::make_unique<Window>();
        web = new DiscoverViewController(client.get());
        auto item = std::make_shared<FancyItemObject>();
        item->name = QStringLiteral("发现");
        item->action = QStringLiteral("go_std_web");
        item->url = url;
        web->setFanDiscoverItemObject(item);
        nav = new NavigationController(web);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        UITest::ensureWindow(window.get());
    }

    // Null when the tab holds no web view, or one this stage's factory did not make.
    FakeWebView* page() const { return dynamic_cast<FakeWebView*>(web->requestWebView()); }
    RefreshHeader* header() const { return page() ? RefreshHeader::headerOf(page()) : nullptr; }
    bool overlayShown() const
    {
        // The loading overlay is looked up by its tag under the tab's view; no overlay counts as
        // not shown.
        auto* overlay = qobject_cast<LoadingView*>(UI::viewWithTag(web->view(), AppConfig::LoadingViewTag));
        return overlay && overlay->isShow();
    }
    bool retryShown() const
    {
        // Only a visible retry page counts; a hidden one left in the tree reads as not shown.
        QWidget* page = RemindPage::remindPage(web->view());
        return page && page->isVisible();
    }
    // "logo" or "back": the view of the bar's innermost left item.
    QString leftItem() const
    {
        const auto items = web->navigationItem()->leftBarButtonItems();
        // An empty list gives an empty string, so a bar with no left item fails both the "logo"
        // and the "back" expectation.
        return items.isEmpty() ? QString() : items.last()->view()->objectName();
    }
    QStringList toasts() const
    {
        QStringList out;
        // The label text of every HUD over the tab's view, so a case with no toast expects an
        // empty list.
        for (ProgressHUD* hud : ProgressHUD::allHUDsForView(web->view()))
            out << hud->labelText();
        return out;
    }
    // The page dialogs shown in the tab.
    QList<QWidget*> dialogs() const { return shownPageDialogs(web->view()); }
    QString dialogText() const { return shownPageDialogText(web->view()); }
    void closeDialog()
    {
        const QList<QWidget*> shown = dialogs();
        // A fatal assertion here returns only from this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_EQ(shown.size(), 1);
        UITest::tap(shown[0]->findChild<QWidget*>(QStringLiteral("pageDialogButton")));
        // Draining lets a queued next dialog appear before the caller looks again.
        UIClockScope::drain();
    }
    // A pull on the page from one point to another, and the header's reveal after it.
    void pull(QPoint from, QPoint to)
    {
        // Ten move steps; advancing the test clock 0.3 s and draining lets whatever the release
        // started run to its end before the test checks.
        UITest::drag(page(), from, to, 10);
        clock.advance(0.3);
        UIClockScope::drain();
    }
};

// An empty id means logged out; expected is the whole address wrapperUrl must give.
struct AddressCase {
    const char* name;
    QString url;
    QString id, token;
    QString expected;
};

TEST(WebTab, AddressCarriesTheIdentityAndTheVersionEachEscaped)
{
    // In the last case the token a+b&c#d=e becomes a%2Bb%26c%23d%3De, so its + & # = cannot split
    // or end the query, and decoding the loaded address gives the token back unchanged.
    const AddressCase cases[] = {
        {"no query, logged out", PageUrl, "", "", PageUrl + "?qvs_user_id=&qvs_token=&" + Version},
        {"a query, logged out", "http://op/p?a=1&b=2", "", "",
         "http://op/p?a=1&b=2&qvs_user_id=&qvs_token=&" + Version},
        {"logged in", "http://op/p", "13800138000", "abc123",
         "http://op/p?qvs_user_id=13800138000&qvs_token=abc123&" + Version},
        {"a token of query characters", "http://op/p?x=1", "13800138000", "a+b&c#d=e",
         "http://op/p?x=1&qvs_user_id=13800138000&qvs_token=a%2Bb%26c%23d%3De&" + Version},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new stage per case, so one case's login or web view never reaches the next.
        WebStage s;
        if (!c.id.isEmpty())
            s.logIn(c.id, c.token);
        s.open(c.url);
        // wrapperUrl is compared as a string; the address actually loaded is then checked item by
        // item, fully decoded.
        EXPECT_EQ(s.web->wrapperUrl(c.url), c.expected);
        ASSERT_NE(s.page(), nullptr);
        ASSERT_EQ(s.page()->loads.size(), 1);
        const QUrlQuery query(s.page()->loads[0]);
        EXPECT_EQ(query.queryItemValue("qvs_user_id", QUrl::FullyDecoded), c.id);
        EXPECT_EQ(query.queryItemValue("qvs_token", QUrl::FullyDecoded), c.token) << "arrives intact";
        EXPECT_EQ(query.queryItemValue("qvs_user_agent", QUrl::FullyDecoded), "qv_pad/ipad/1.0.0");
        EXPECT_FALSE(query.hasQueryItem("qvs_output_type"));
    }
}

TEST(WebTab, ScreenHasTheLogoNoRightItemsAndAPageOverTheView)
{
    WebStage s;
    s.open();
    EXPECT_EQ(s.leftItem(), "logo");
    EXPECT_TRUE(s.web->navigationItem()->rightBarButtonItems().isEmpty());
    ASSERT_NE(s.page(), nullptr);
    // The web view covers the tab's view from its top-left corner at 1024x654, the same area a
    // page dialog is later expected to take.
    EXPECT_EQ(s.page()->geometry(), QRect(0, 0, 1024, 654));
    ASSERT_NE(s.header(), nullptr);
    EXPECT_FALSE(s.header()->isHidden());
    EXPECT_FALSE(s.retryShown());
}

// NetworkDown turns reachability off and then reports a finish with history, so the tab has to
// consult the network at finish time.
enum Step { Start, Finish, FinishWithHistory, Cancelled, Interrupted, Failed, NetworkDown };

struct EventCase {
    const char* name;
    std::vector<Step> steps;
    bool overlay;
    bool page;    // the web view stays
    QString left; // "logo" or "back"
    QStringList toasts;
};

TEST(WebTab, LoadEventsDriveTheOverlayTheLeftItemThePullHeaderAndTheRetryPage)
{
    const QString toast = DiscoverViewController::PageErrorToast;
    // Tracing "failed on a linked page": the first finish brings history and the back item, then a
    // plain failure drops the web view, shows the retry page and puts the logo back, since no page
    // is left to go back in.
    const EventCase cases[] = {
        {"loading", {Start}, true, true, "logo", {}},
        {"first page", {Start, Finish}, false, true, "logo", {}},
        {"a followed link", {Start, Finish, Start, FinishWithHistory}, false, true, "back", {}},
        {"back on the first page", {Start, FinishWithHistory, Start, Finish}, false, true, "logo", {}},
        {"cancelled", {Start, Cancelled}, false, true, "logo", {}},
        {"cancelled on a linked page", {Start, FinishWithHistory, Start, Cancelled}, false, true, "back", {}},
        {"interrupted", {Start, Interrupted}, false, true, "logo", {toast}},
        {"interrupted on a linked page", {Start, FinishWithHistory, Start, Interrupted}, false, true, "back", {toast}},
        {"failed", {Start, Failed}, false, false, "logo", {}},
        {"failed on a linked page", {Start, FinishWithHistory, Start, Failed}, false, false, "logo", {}},
        {"no network at the end", {Start, NetworkDown}, false, false, "logo", {}},
        {"no network on a linked page", {Start, FinishWithHistory, Start, NetworkDown}, false, false, "logo", {}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        WebStage s;
        s.open();
        // Kept as a QPointer so the check after draining can see whether the tab freed the view.
        QPointer<FakeWebView> page = s.page();
        ASSERT_NE(page, nullptr);
        for (Step step : c.steps) {
            // Each step needs the view alive; one dropped mid-sequence fails here instead of being
            // used after it is freed.
            ASSERT_FALSE(page.isNull());
            switch (step) {
            case Start:
                page->start();
                break;
            case Finish:
                page->finish(false);
                break;
            case FinishWithHistory:
                page->finish(true);
                break;
            case Cancelled:
                page->fail(WebLoadError::Cancelled);
                break;
            case Interrupted:
                page->fail(WebLoadError::FrameLoadInterrupted);
                break;
            case Failed:
                page->fail(-105);
                break;
            case NetworkDown:
                s.network = NotReachable;
                page->finish(true);
                break;
            }
        }
        EXPECT_EQ(s.overlayShown(), c.overlay);
        EXPECT_EQ(s.web->requestWebView() != nullptr, c.page);
        EXPECT_EQ(s.retryShown(), !c.page);
        EXPECT_EQ(s.leftItem(), c.left);
        if (c.page) {
            EXPECT_EQ(s.header()->isHidden(), c.left == "back") << "the header hides exactly while the back button shows";
        }
        // Only an interrupted load brings up PageErrorToast; cancelled loads, finishes and
        // outright failures show none.
        EXPECT_EQ(s.toasts(), c.toasts);
        EXPECT_TRUE(s.web->navigationItem()->rightBarButtonItems().isEmpty());

        // A dropped web view is freed and its late reports reach nobody.
        UIClockScope::drain();
        EXPECT_EQ(page.isNull(), !c.page);
        // No load event in these cases makes the tab ask the factory for a second web view.
        EXPECT_EQ(s.made.size(), 1);
    }
}

TEST(WebTab, BackButtonGoesBackInThePageAndTheLogoIsInert)
{
    WebStage s;
    s.open();
    s.page()->start();
    s.page()->finish(true);
    ASSERT_EQ(s.leftItem(), "back");
    // The back item calls the page's goBack once and pushes nothing onto the navigation stack.
    UITest::tap(s.web->navigationItem()->leftBarButtonItems().last()->view());
    EXPECT_EQ(s.page()->backs, 1);
    EXPECT_EQ(s.nav->viewControllers().size(), 1);

    s.page()->start();
    s.page()->finish(false);
    ASSERT_EQ(s.leftItem(), "logo");
    UITest::tap(s.web->navigationItem()->leftBarButtonItems().last()->view());
    // With the logo showing, neither a tap on it nor a direct clickLeftButton reaches goBack, so
    // backs stays at 1.
    s.web->clickLeftButton();
    EXPECT_EQ(s.page()->backs, 1);
}

struct PullCase {
    const char* name;
    bool atTop;
    bool history;
    QPoint from, to;
    // Whether the pull should replace the web view with a new one.
    bool startsOver;
};

TEST(WebTab, PullingDownAtThePageTopStartsOverWithAFreshWebView)
{
    // Only a long downward pull at the page top with no back item starts over: "short" moves 60
    // px, "sideways" goes mostly across, "up" goes the other way.
    const PullCase cases[] = {
        {"down at the top", true, false, {500, 100}, {500, 450}, true},
        {"down below the top", false, false, {500, 100}, {500, 450}, false},
        {"up", true, false, {500, 450}, {500, 100}, false},
        {"sideways", true, false, {200, 200}, {700, 260}, false},
        {"short", true, false, {500, 100}, {500, 160}, false},
        {"while the back button shows", true, true, {500, 100}, {500, 450}, false},
    };
    for (const PullCase& c : cases) {
        SCOPED_TRACE(c.name);
        WebStage s;
        s.logIn("13800138000", "tok");
        s.open();
        QPointer<FakeWebView> first = s.page();
        first->start();
        first->finish(c.history);
        // Set after finish so only the pull sees the changed top state.
        first->atTop = c.atTop;
        s.pull(c.from, c.to);
        if (!c.startsOver) {
            EXPECT_EQ(s.made.size(), 1);
            EXPECT_EQ(s.page(), first.data());
            // A refused pull neither scrolls the page nor replaces it.
            EXPECT_EQ(first->contentOffset(), QPointF(0, 0)) << "the page does not move";
            continue;
        }
        ASSERT_EQ(s.made.size(), 2);
        // The replaced view has been freed by the time pull's drain returns.
        EXPECT_TRUE(first.isNull()) << "the old web view is gone";
        FakeWebView* fresh = s.page();
        ASSERT_NE(fresh, nullptr);
        // The new view loads exactly once the same wrapped address, identity included, that the
        // first view got.
        EXPECT_EQ(fresh->loads, QList<QUrl>{QUrl(s.web->wrapperUrl(PageUrl))});
        EXPECT_FALSE(s.header()->isRefreshing()) << "a fresh header";
        EXPECT_EQ(s.leftItem(), "logo");
    }
}

TEST(WebTab, RetryPageTapLoadsThePageInANewWebView)
{
    WebStage s;
    s.open();
    s.page()->start();
    s.page()->fail(-2);
    ASSERT_TRUE(s.retryShown());
    // The tap asks the factory for a second web view, which loads at once; the overlay shows only
    // after that view's start report.
    UITest::tap(RemindPage::remindPage(s.web->view()));
    EXPECT_FALSE(s.retryShown());
    ASSERT_EQ(s.made.size(), 2);
    ASSERT_NE(s.page(), nullptr);
    EXPECT_EQ(s.page()->loads.size(), 1);
    s.page()->start();
    EXPECT_TRUE(s.overlayShown());
    s.page()->finish(false);
    EXPECT_FALSE(s.overlayShown());
    EXPECT_FALSE(s.retryShown());
}

TEST(WebTab, WithoutItsPageEngineTheTabShowsTheRetryPageAndTheLoaderErrorIsLoggedOnce)
{
    struct Case {
        const char* name;
        QString module;
        const char* error; // in the loader's error
    } const cases[] = {
        {"no such file", QStringLiteral("/nonexistent/vexo-hd-webengine.so"), "No such file"},
        {"no factory in it", QLibraryInfo::path(QLibraryInfo::LibrariesPath) + "/libQt6Core.so.6",
         WebViewModule::FactorySymbol},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebStage s;
        WebViewModule module(c.module);
        int made = 0;
        // These links supply the factory for the tab opened below; made counts how often the tab
        // asked it for a view.
        WebViewLinks links([&] {
            ++made;
            return module.createWebView();
        });
        LogCapture log(LogCapture::category("vexo.web"));
        s.open();
        // Polled, because the retry page may appear only after open has returned.
        ASSERT_TRUE(waitUntil([&] { return s.retryShown(); }));
        EXPECT_EQ(s.web->requestWebView(), nullptr);
        EXPECT_FALSE(s.overlayShown());
        EXPECT_EQ(s.leftItem(), "logo");
        EXPECT_TRUE(s.toasts().isEmpty());
        EXPECT_FALSE(module.isLoaded());
        EXPECT_THAT(module.errorString().toStdString(), testing::HasSubstr(c.error));

        // The retry page's tap fails the same way, without trying the module again.
        UITest::tap(RemindPage::remindPage(s.web->view()));
        // The factory ran once per attempt, yet the single log line checked below shows the
        // module's failure is reported only once.
        EXPECT_EQ(made, 2);
        ASSERT_TRUE(waitUntil([&] { return s.retryShown(); }));
        EXPECT_EQ(s.web->requestWebView(), nullptr);
        const QStringList lines = log.lines();
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].contains(module.errorString()));
    }
}

TEST(WebTab, WithoutTheProgramsLinksTheTabShowsTheRetryPageAndSaysWhy)
{
    WebStage s;
    // With no links installed the stage's factory is never called, so made stays empty, and one
    // warning naming makeWebView is logged.
    NoLinksInstalled none;
    LogCapture log(LogCapture::warningsWith("no link installed"));
    s.open();
    EXPECT_TRUE(s.retryShown());
    EXPECT_EQ(s.web->requestWebView(), nullptr);
    EXPECT_EQ(s.leftItem(), "logo");
    EXPECT_TRUE(s.made.isEmpty());
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains("makeWebView"));
}

TEST(WebTab, AMenuItemThatNamesNoWebPageGetsTheRetryPageWithoutTheIdentity)
{
    struct Case {
        const char* name;
        QString url;
        const char* scheme; // of the page loaded; null: nothing loads
    } const cases[] = {
        {"a local file", "file:///etc/passwd", nullptr},
        {"a local file, upper case", "FILE:///etc/passwd", nullptr},
        {"a local file's source", "view-source:file:///etc/passwd", nullptr},
        {"a web page's source", "view-source:" + PageUrl, nullptr},
        {"script", "javascript:alert(location.href)", nullptr},
        {"inline page", "data:text/html,<script>alert(location.href)</script>", nullptr},
        {"ftp", "ftp://127.0.0.1/pub/", nullptr},
        {"about", "about:blank", nullptr},
        {"http without a host", "http:/etc/passwd", nullptr},
        {"no scheme", "127.0.0.1:8098/web/index.html", nullptr},
        {"empty", "", nullptr},
        {"http, upper case", "HTTP://127.0.0.1:8098/web/index.html", "http"},
        {"https, mixed case", "hTTpS://127.0.0.1:8098/web/index.html?a=1", "https"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebStage s;
        s.logIn("13800138000", "secret-token");
        LogCapture log(LogCapture::category("vexo.web"));
        s.open(c.url);
        if (c.scheme) {
            ASSERT_EQ(s.made.size(), 1);
            ASSERT_EQ(s.page()->loads.size(), 1);
            EXPECT_EQ(s.page()->loads[0].scheme(), c.scheme);
            // The identity goes out only with an accepted page.
            EXPECT_EQ(QUrlQuery(s.page()->loads[0]).queryItemValue("qvs_token"), "secret-token");
            EXPECT_FALSE(s.retryShown());
            // An accepted page writes nothing to the vexo.web log.
            EXPECT_TRUE(log.lines().isEmpty());
            continue;
        }
        EXPECT_TRUE(s.made.isEmpty()) << "no web view, nothing loaded";
        EXPECT_EQ(s.web->requestWebView(), nullptr);
        EXPECT_TRUE(s.retryShown());
        EXPECT_EQ(s.leftItem(), "logo");
        EXPECT_FALSE(s.overlayShown());

        // The retry page's tap refuses it again, without another log line.
        UITest::tap(RemindPage::remindPage(s.web->view()));
        EXPECT_TRUE(s.made.isEmpty());
        EXPECT_TRUE(s.retryShown());
        const QStringList lines = log.lines();
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        // The one refusal line must leave the token out.
        EXPECT_FALSE(lines[0].contains("secret-token"));
    }
}

TEST(WebTab, APagesDialogsShowInTheTabOneAtATimeAndAfterThreeInARowTheRestAreDropped)
{
    WebStage s;
    s.open();
    QPointer<FakeWebView> page = s.page();
    page->start();
    page->finish(true);
    // Five dialogs arrive back to back while the first is still open.
    for (const char* text : {"一", "二", "三", "四", "五"})
        page->dialog(QString::fromUtf8(text));
    ASSERT_EQ(s.dialogs().size(), 1);
    EXPECT_EQ(s.dialogText(), "一");
    // Over the page only: the bar above and the rest of the window take taps.
    EXPECT_EQ(s.dialogs()[0]->parentWidget(), s.web->view());
    EXPECT_EQ(s.dialogs()[0]->geometry(), QRect(0, 0, 1024, 654));
    // No application-wide modal widget, and the back tap below still reaches the page while the
    // dialog is up.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    UITest::tap(s.web->navigationItem()->leftBarButtonItems().last()->view());
    EXPECT_EQ(page->backs, 1);

    QStringList shown;
    // Closing them one by one shows the first three in order; the fourth and fifth were dropped on
    // arrival, and so is a dialog sent afterwards.
    while (!s.dialogs().isEmpty()) {
        shown << s.dialogText();
        ASSERT_NO_FATAL_FAILURE(s.closeDialog());
    }
    EXPECT_EQ(shown, QStringList({"一", "二", "三"}));
    page->dialog("六");
    EXPECT_TRUE(s.dialogs().isEmpty()) << "the page's further dialogs are dropped";

    // A new page may show dialogs again.
    page->fail(-2);
    // The retry tap gives a second web view, which starts with no dialogs counted against it.
    UITest::tap(RemindPage::remindPage(s.web->view()));
    ASSERT_EQ(s.made.size(), 2);
    s.page()->dialog("七");
    EXPECT_EQ(s.dialogText(), "七");

    // A failed load takes the page's dialogs with it.
    s.page()->dialog("八");
    // The open dialog and the queued one both go with the failed load.
    s.page()->fail(-2);
    UIClockScope::drain();
    EXPECT_TRUE(s.dialogs().isEmpty());
    EXPECT_TRUE(s.retryShown());
}

TEST(WebTab, DialogsClosedOneByOneAreNeverDroppedAndLongTextIsCut)
{
    WebStage s;
    s.open();
    // Each dialog is closed before the next arrives, so six in all never count as three in a row
    // and every one shows.
    for (int i = 0; i < 6; ++i) {
        s.page()->dialog(QString::number(i));
        EXPECT_EQ(s.dialogText(), QString::number(i));
        ASSERT_NO_FATAL_FAILURE(s.closeDialog());
    }
    // A 100000-character message is cut to DialogTextLength characters plus an ellipsis, and its
    // label is kept at most 360 high.
    s.page()->dialog(QString(100000, QLatin1Char('x')));
    EXPECT_EQ(s.dialogText(), QString(DiscoverViewController::DialogTextLength, QLatin1Char('x')) + QChar(0x2026));
    EXPECT_LE(s.dialogs()[0]->findChild<Label*>("pageDialogMessage")->height(), 360);
}

} // namespace
