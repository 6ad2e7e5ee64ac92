// The search screen against a loopback CMS, presented from a screen's header
// as the user opens it: the bar and the word areas, searching (trimmed,
// recorded, pushed), blank keywords, tapped words, the hot-word request and its
// failures, the history when coming back, clearing it, and closing the modal.
// Screenshots go to <build>/screenshots/.
#include "SearchTestSupport.h"

#include "Common/BaseViewController.h"
#include "app/AppRoot.h"
#include "search/SearchDataViewController.h"
#include "search/SearchViewController.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/AlertView.h"
#include "uikit/Label.h"
#include "uikit/NavigationController.h"
#include "uikit/ProgressHUD.h"
#include "uikit/UIImage.h"
#include "uikit/ViewHelpers.h"
#include "uikit/Window.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace searchtest;

namespace {

// The program's links, whose search screen uses the test's CMS client.
struct SearchLinks : AppRoot {
    // Keeps the CMS client pointer as given, without taking ownership; each search screen it
    // builds is handed this same client.
    explicit SearchLinks(NetRequestClient* client) : client(client) {}
    // Builds a new search screen on every call and remembers it in a QPointer. That pointer turns
    // null once the screen is destroyed, which the modal-closing test checks.
    ViewController* makeSearchScreen() override
    {
        search = new SearchViewController(client);
        return search.data();
    }
    NetRequestClient* client;
    QPointer<SearchViewController> search;
};

struct SearchStage : Stage {
    BaseViewController* home = nullptr;
    // Uses the client of the cms member in the Stage base. Base members are built before this one,
    // so the pointer is already valid here.
    SearchLinks links{cms.client.get()};
    // Aliases links.search, so the tests and makeSearchScreen share one pointer. It must stay
    // declared after links, which it refers to.
    QPointer<SearchViewController>& search = links.search;

    // Starts from no history file, then records the given words last to first. Recording puts the
    // newest word in front, so the history reads back in the order given: {"纪录片", "足球"} shows as
    // 纪录片 then 足球.
    explicit SearchStage(const QStringList& storedHistory = {})
    {
        QFile::remove(SearchHistory().path());
        for (auto it = storedHistory.rbegin(); it != storedHistory.rend(); ++it)
            SearchHistory().record(*it);
        home = new BaseViewController;
        showWindow(new NavigationController(home));
    }
    // Dismisses any alerts still up and removes the history file before the Stage base destructor
    // drops the window and drains the UI clock.
    ~SearchStage() override
    {
        for (AlertView* alert : AlertView::visibleAlerts())
            alert->dismiss();
        QFile::remove(SearchHistory().path());
    }

    // Opens the screen as the header's search button does and waits for the hot words.
    void open(bool waitForHotWords = true)
    {
        // Presents the screen the way the header's search button does. The clock advance lets the
        // presentation run before the pointer is checked.
        home->showSearch();
        clock.advance(1);
        ASSERT_TRUE(search);
        // Pass false when the hot-word reply is expected to fail, because the hot-word area is
        // then never built and the wait would time out.
        if (waitForHotWords) {
            ASSERT_TRUE(waitUntil([this] { return search->hotWordsView() != nullptr; }));
        }
    }
    // Null both before the screen is opened and after it is destroyed.
    NavigationController* modal() const { return search ? search->navigationController() : nullptr; }
    SearchDataViewController* results() const
    {
        // Null while the search screen itself is on top; a results screen exists only after a
        // search has been pushed.
        return modal() ? qobject_cast<SearchDataViewController*>(modal()->topViewController()) : nullptr;
    }
    void typeAndReturn(const QString& text)
    {
        UITest::typeText(search->searchName(), text);
        QTest::keyClick(search->searchName(), Qt::Key_Return);
        // One clock step lets the push of the results screen happen.
        clock.advance(1);
    }
    void back()
    {
        // Pops the results screen. The clock step and drain let the animated pop finish, so the
        // search screen has rebuilt its history area when this returns.
        modal()->popViewControllerAnimated(true);
        clock.advance(1);
        UIClockScope::drain();
    }
    QList<Control*> words(QWidget* area) const
    {
        QList<Control*> out;
        // Keeps only the subviews named "word", in subview order; the tests index into this list
        // by position.
        for (QWidget* w : UI::subviews(area))
            if (w->objectName() == "word")
                out << qobject_cast<Control*>(w);
        return out;
    }
    QStringList toasts() const { return toastsIn(search->view()); }
};

} // namespace

TEST(SearchScreen, BarAndWordAreasAsLaidOut)
{
    SearchStage s({"纪录片", "足球"});
    s.open();
    // Exactly one hot-word request is made for one opening.
    ASSERT_EQ(s.cms.hotWordRequests(), 1);
    const auto hot = s.cms.server.requestsForPath("/hot").first();
    EXPECT_EQ(hot.queryValue("qvs_func"), "hot_word_list");
    EXPECT_EQ(hot.queryValue("qvs_page_index"), "0");
    EXPECT_EQ(hot.queryValue("qvs_page_size"), "8");

    EXPECT_EQ(qobject_cast<View*>(s.search->view())->backgroundColor(), QColor(235, 235, 235));
    // Bar: back button on the left; from the right edge a flexible space, the button, the box, a flexible space.
    NavigationBar* bar = s.modal()->navigationBar();
    EXPECT_NE(bar->findChild<QWidget*>("back"), nullptr);
    EXPECT_EQ(bar->findChild<QWidget*>("search_btn"), nullptr) << "the header buttons are replaced";
    const auto items = s.search->navigationItem()->rightBarButtonItems();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->kind(), BarButtonItem::Kind::FlexibleSpace);
    EXPECT_EQ(items[1]->view(), s.search->searchButton());
    EXPECT_EQ(items[2]->view(), s.search->searchBox());
    EXPECT_EQ(items[3]->kind(), BarButtonItem::Kind::FlexibleSpace);
    // The search box takes its size from its background image, so the field rectangle below is
    // derived from that image's size.
    const QSize box = UIImage::imageNamed("search_box").size();
    EXPECT_EQ(s.search->searchBox()->size(), box);
    EXPECT_LT(s.search->searchBox()->geometry().right(), s.search->searchButton()->x());
    // The field sits 30 in from the left, is 30 high and is centred vertically. It is 75 narrower
    // than the box. A 300×40 box, for example, gives QRect(30, 5, 225, 30).
    EXPECT_EQ(s.search->searchName()->geometry(), QRect(30, box.height() / 2 - 15, box.width() - 75, 30));
    EXPECT_EQ(s.search->searchButton()->size(), QSize(50, 30));
    EXPECT_EQ(s.search->searchButton()->currentTitle(), "搜索");

    // Hot words left, history right; two columns 210 apart, rows 50 apart from y 55.
    View* hotArea = s.search->hotWordsView();
    View* historyArea = s.search->historyView();
    ASSERT_TRUE(hotArea && historyArea);
    EXPECT_EQ(hotArea->geometry(), QRect(80, 115, 380, 600));
    // 1024 - 460 = 564, so the history area ends at 944. That leaves the same 80 margin on the
    // right as the hot-word area keeps on the left.
    EXPECT_EQ(historyArea->geometry(), QRect(1024 - 460, 115, 380, 600));
    EXPECT_EQ(SearchViewController::wordsIn(hotArea),
              QStringList({"新闻", "天气预报", "足球", "电视剧", "纪录片", "综艺", "CCTV", "音乐"}));
    const auto hotWords = s.words(hotArea);
    ASSERT_EQ(hotWords.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(hotWords[i]->geometry(), QRect(210 * (i % 2), 55 + 50 * (i / 2), 160, 30)) << i;
    auto labelOf = [](Control* word) {
        return qobject_cast<Label*>(UI::viewWithTag(word, SearchViewController::WordLabelTag));
    };
    // Hot words are grey and history words black, told apart by the label each word carries under
    // WordLabelTag.
    EXPECT_EQ(labelOf(hotWords[0])->textColor(), QColor(144, 144, 144));
    EXPECT_EQ(SearchViewController::wordsIn(historyArea), QStringList({"纪录片", "足球"}));
    EXPECT_EQ(labelOf(s.words(historyArea)[0])->textColor(), QColor(Qt::black));
    auto* clear = historyArea->findChild<QWidget*>("clearButton");
    ASSERT_NE(clear, nullptr);
    const QSize empty = UIImage::imageNamed("empty_btn").size();
    // The clear button is flush with the area's top right corner. Its rule lies 16 below it, while
    // the hot-word rule lies 20 below that area's title.
    EXPECT_EQ(clear->geometry(), QRect(380 - empty.width(), 0, empty.width(), empty.height()));
    EXPECT_EQ(historyArea->findChild<QWidget*>("rule")->geometry(), QRect(0, empty.height() + 16, 380, 1));
    QWidget* hotTitle = hotArea->findChild<QWidget*>("title");
    EXPECT_EQ(qobject_cast<Label*>(hotTitle)->text(), "● 热门搜索");
    EXPECT_EQ(hotArea->findChild<QWidget*>("rule")->geometry(), QRect(0, hotTitle->height() + 20, 380, 1));
    s.shoot("search_screen.png");

    // A touch on the screen puts the keyboard away.
    UITest::tap(s.search->searchName());
    ASSERT_TRUE(s.search->searchName()->hasFocus());
    // The point (500, 700) lies outside the field, so the tap lands on the bare screen.
    UITest::tap(s.search->view(), QPoint(500, 700));
    EXPECT_FALSE(s.search->searchName()->hasFocus());
}

TEST(SearchScreen, SearchTrimsRecordsAndPushesTheResults)
{
    // U+3000 is a whitespace character for QString::trimmed, so both cases expect only the inner
    // text as the keyword.
    const std::vector<std::pair<QString, bool>> cases = {
        {"  abc ", true},     // the keyboard's search key
        {" \u3000新闻联播  ", false}, // the "搜索" button
    };
    for (const auto& [typed, byReturn] : cases) {
        SCOPED_TRACE(typed.toStdString());
        SearchStage s;
        s.open();
        if (byReturn) {
            s.typeAndReturn(typed);
        } else {
            UITest::typeText(s.search->searchName(), typed);
            UITest::tap(s.search->searchButton());
            s.clock.advance(1);
        }
        const QString keyword = typed.trimmed();
        ASSERT_NE(s.results(), nullptr);
        EXPECT_EQ(s.results()->search_key(), keyword);
        // A keyword search carries no video id, and the request it sends has an empty
        // qvs_video_id.
        EXPECT_EQ(s.results()->video_id(), QString());
        EXPECT_EQ(s.search->searchName()->text(), "") << "the field is emptied";
        EXPECT_EQ(s.search->history().read(), QStringList{keyword});
        // The results request goes out asynchronously, so the test waits for it rather than
        // checking at once.
        ASSERT_TRUE(waitUntil([&] { return s.cms.searches().size() == 1; }));
        EXPECT_EQ(s.cms.searches()[0].queryValue("qvs_video_id"), "");
    }
}

TEST(SearchScreen, BlankKeywordAlertsAndRecordsNothing)
{
    // An empty string, plain spaces and an ideographic space are all blank once trimmed, so each
    // must raise the alert.
    for (const QString& typed : {QString(), QString("   "), QString("\u3000 ")}) {
        SearchStage s;
        s.open();
        s.typeAndReturn(typed);
        const auto alerts = AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0]->title(), "提示");
        EXPECT_EQ(alerts[0]->message(), "请输入你想要搜索的关键字.");
        EXPECT_EQ(alerts[0]->numberOfButtons(), 1);
        EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "确定");
        if (typed == "   ")
            s.shoot("search_alert_blank.png");
        alerts[0]->tapButton(0);
        EXPECT_EQ(s.modal()->viewControllers().size(), 1) << "nothing pushed";
        // A blank keyword creates no history file, and so no history area is built.
        EXPECT_FALSE(s.search->history().exists());
        EXPECT_EQ(s.search->historyView(), nullptr);
        // Gives any stray request time to reach the server before checking that none did.
        settle(50);
        EXPECT_TRUE(s.cms.searches().isEmpty());
    }
}

TEST(SearchScreen, TappedWordsFillTheFieldAndSearchNothing)
{
    SearchStage s({"往期节目"});
    s.open();
    UITest::typeText(s.search->searchName(), "typed");
    // The word is copied as soon as the finger touches it.
    UITest::press(s.words(s.search->hotWordsView())[2]);
    EXPECT_EQ(s.search->searchName()->text(), "足球");
    UITest::release(s.words(s.search->hotWordsView())[2]);
    UITest::tap(s.words(s.search->historyView())[0]);
    EXPECT_EQ(s.search->searchName()->text(), "往期节目");
    // The clock step and settle would let any deferred push or request show up before the checks
    // below.
    s.clock.advance(1);
    settle(50);
    EXPECT_EQ(s.modal()->viewControllers().size(), 1);
    EXPECT_TRUE(s.cms.searches().isEmpty());
    EXPECT_EQ(s.search->history().read(), QStringList{"往期节目"}) << "nothing recorded";
}

TEST(SearchScreen, HotWordRepliesAndFailures)
{
    struct Case {
        const char* name;
        QByteArray body;
        int status;
        std::optional<QStringList> shown; // none: no hot-word area
    };
    const std::vector<Case> cases = {
        {"eight words", hotWords({"1", "2", "3", "4", "5", "6", "7", "8"}), 200,
         QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"empty list: title and rule only", hotWords({}), 200, QStringList{}},
        {"server error", "{}", 500, std::nullopt},
        {"no list in the reply", R"({"hot_word_list":"x"})", 200, std::nullopt},
        {"not JSON", "<html>", 200, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchStage s;
        // The reply is set before opening, so the screen's first request gets it.
        s.cms.setHotWords(c.body, c.status);
        s.open(false);
        // Waits for the request, then settles so the reply has been handled before the absence of
        // the area is judged.
        ASSERT_TRUE(waitUntil([&] { return s.cms.hotWordRequests() == 1; }));
        settle(150);
        if (!c.shown) {
            EXPECT_EQ(s.search->hotWordsView(), nullptr);
            continue;
        }
        ASSERT_NE(s.search->hotWordsView(), nullptr);
        EXPECT_EQ(SearchViewController::wordsIn(s.search->hotWordsView()), *c.shown);
        EXPECT_NE(s.search->hotWordsView()->findChild<QWidget*>("title"), nullptr);
        EXPECT_NE(s.search->hotWordsView()->findChild<QWidget*>("rule"), nullptr);
    }
}

TEST(SearchScreen, ComingBackShowsTheHistoryAndClearingEmptiesIt)
{
    SearchStage s;
    s.open();
    // isAreadlyCome already holds after the first opening.
    EXPECT_TRUE(s.search->isAreadlyCome());
    EXPECT_EQ(s.search->historyView(), nullptr) << "no history yet";

    s.typeAndReturn("a");
    // The history area appears only on returning from the results, not right after the search.
    s.back();
    EXPECT_EQ(SearchViewController::wordsIn(s.search->historyView()), QStringList{"a"});
    s.typeAndReturn("b");
    s.back();
    // Searching "a" again moves it to the front without duplicating it, which gives {"a", "b"}.
    s.typeAndReturn("a");
    s.back();
    EXPECT_EQ(SearchViewController::wordsIn(s.search->historyView()), QStringList({"a", "b"}));
    EXPECT_EQ(s.search->view()->findChildren<QWidget*>("historyView").size(), 1) << "one area, built anew";

    // Cancel leaves everything; confirm clears.
    QWidget* clear = s.search->historyView()->findChild<QWidget*>("clearButton");
    UITest::tap(clear);
    auto alerts = AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->title(), "温馨提示");
    EXPECT_EQ(alerts[0]->message(), "您确定要清空所有历史记录吗");
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "取消");
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(1), "确定");
    s.shoot("search_alert_clear.png");
    // Button 0 is Cancel, so the area and the stored list both survive.
    alerts[0]->tapButton(0);
    EXPECT_NE(s.search->historyView(), nullptr);
    EXPECT_EQ(s.search->history().read(), QStringList({"a", "b"}));

    UITest::tap(s.search->historyView()->findChild<QWidget*>("clearButton"));
    alerts = AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    // Button 1 confirms: a toast is shown, the area goes and an empty list is written.
    alerts[0]->tapButton(1);
    EXPECT_EQ(s.toasts(), QStringList{"清空历史记录成功"});
    EXPECT_EQ(s.search->historyView(), nullptr);
    EXPECT_TRUE(s.search->history().exists()) << "an empty list is written";
    EXPECT_TRUE(s.search->history().read().isEmpty());
    s.shoot("search_history_cleared.png");

    s.clock.advance(3);
    s.typeAndReturn("c");
    s.back();
    // Recording works again after a clear, and only the new word is listed.
    EXPECT_EQ(SearchViewController::wordsIn(s.search->historyView()), QStringList{"c"});
}

TEST(SearchScreen, BackButtonClosesTheWholeModal)
{
    SearchStage s;
    s.open();
    s.typeAndReturn("abc");
    // The stack holds the search screen under its results screen.
    ASSERT_EQ(s.modal()->viewControllers().size(), 2);
    s.back();
    // Taps the bar's back button inside its bounds; on the search screen this closes the whole
    // modal rather than popping.
    UITest::tap(s.modal()->navigationBar()->findChild<QWidget*>("back"), QPoint(40, 22));
    s.clock.advance(1);
    UIClockScope::drain();
    EXPECT_EQ(s.home->presentedViewController(), nullptr);
    // The QPointer clears because the search screen is destroyed along with the dismissed
    // navigation stack.
    EXPECT_EQ(s.search, nullptr) << "the screen goes with its stack";
}
