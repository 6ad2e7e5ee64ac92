// Search end to end against the demo CMS on loopback, in the application's own
// tab bar: the header's search button, hot words, a programme searched by
// name, its pages, a result opened on the live screen, and the history still
// there when the application starts again. Screenshots go to
// <build>/screenshots/.
#include "app/TabBarViewController.h"
#include "live/LiveViewController.h"
#include "search/SearchDataViewController.h"
#include "search/SearchViewController.h"
#include "support/DemoApp.h"
#include "support/Wait.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/NavigationController.h"
#include "uikit/RefreshControls.h"
#include "uikit/Window.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A demo application whose loopback CMS reads its time from now, pinned at 20:30 today, with
// helpers that drive search through the real tab bar. Each helper returns null when the expected
// screen does not appear, so the ASSERT_NE lines in the test stop there.
struct DemoSearch : DemoApp {
    QDateTime now = QDateTime(QDate::currentDate(), QTime(20, 30));

    DemoSearch()
    {
        // Removing the history file before the CMS starts means the first search screen has no
        // history. The later restart check then sees only the two keywords searched in this test.
        QFile::remove(SearchHistory().path());
        democms::CmsOptions options;
        options.makeMissingStreams = false; // nothing here plays
        // The lambda captures this, so each request sees now as the fixture holds it at that
        // moment.
        options.clock = [this] { return now; };
        startCms(options);
    }
    ~DemoSearch()
    {
        // The history file is removed again after quit so that no run leaves keywords for the next
        // one.
        quit();
        QFile::remove(SearchHistory().path());
    }

    // ASSERT_TRUE inside a void helper ends only the helper, which is why callers wrap start() in
    // ASSERT_NO_FATAL_FAILURE.
    void start() { ASSERT_TRUE(openTabs()); }

    NavigationController* shownTab() const
    {
        // Each tab is expected to hold a navigation controller; anything else yields null from the
        // cast.
        return qobject_cast<NavigationController*>(tabs->selectedViewController());
    }
    SearchViewController* openSearch()
    {
        // The button is found by its object name in the shown tab's navigation bar; without it the
        // caller gets null.
        QWidget* button = shownTab()->navigationBar()->findChild<QWidget*>("search_btn");
        if (!button)
            return nullptr;
        UITest::tap(button);
        // Advancing the clock lets the presentation run before the modal is looked up.
        clock.advance(1);
        // Search is presented modally inside its own navigation controller, whose root is the
        // search screen; a missing modal or a root of another type gives null.
        auto* modal = qobject_cast<NavigationController*>(shownTab()->topViewController()->presentedViewController());
        return modal ? qobject_cast<SearchViewController*>(modal->viewControllers().value(0)) : nullptr;
    }
    SearchDataViewController* searchFor(SearchViewController* search, const QString& keyword)
    {
        // Typing the keyword and pressing Return submits it, and the results screen is then pushed
        // onto the modal's own navigation stack.
        UITest::typeText(search->searchName(), keyword);
        QTest::keyClick(search->searchName(), Qt::Key_Return);
        clock.advance(1);
        auto* results = qobject_cast<SearchDataViewController*>(search->navigationController()->topViewController());
        // A results screen that is still loading when the wait times out gives null, the same as
        // no screen at all.
        if (results && !waitUntil([&] { return loaded(results); }, 10000))
            return nullptr;
        return results;
    }
    static bool loaded(SearchDataViewController* results)
    {
        // Loaded means that neither the pull-to-refresh header nor the load-more footer is busy,
        // which covers both the first page and any later page.
        return !RefreshHeader::headerOf(results->resultTable())->isRefreshing()
            && !LoadMoreFooter::footerOf(results->resultTable())->isRefreshing();
    }
};

} // namespace

TEST(SearchDemo, SearchPageOpenOnTheLiveScreenAndHistoryAfterARestart)
{
    DemoSearch d;
    ASSERT_NO_FATAL_FAILURE(d.start());
    SearchViewController* search = d.openSearch();
    ASSERT_NE(search, nullptr);
    // Hot words arrive from the CMS asynchronously, so their view is awaited before its words are
    // read.
    ASSERT_TRUE(waitUntil([&] { return search->hotWordsView() != nullptr; }, 10000));
    EXPECT_EQ(SearchViewController::wordsIn(search->hotWordsView()),
              QStringList({"新闻", "天气预报", "足球", "电视剧", "纪录片", "综艺", "CCTV", "音乐"}));

    // A programme by its name: the evening news of the week on two channels, newest first.
    SearchDataViewController* results = d.searchFor(search, "新闻联播");
    ASSERT_NE(results, nullptr);
    // Fourteen results are fewer than a page of twenty, so all arrive at once and the footer stays
    // hidden.
    EXPECT_EQ(results->headerLabel()->text(), "共搜索到14条结果");
    ASSERT_EQ(results->resultDataArr().size(), 14);
    const ProgramObjectPtr first = results->resultDataArr().first();
    EXPECT_EQ(first->text, "新闻联播");
    // Newest first means the first result's day is today under the pinned clock.
    EXPECT_EQ(first->day, d.now.date().toString("yyyyMMdd"));
    EXPECT_TRUE(LoadMoreFooter::footerOf(results->resultTable())->isFooterHidden());
    EXPECT_EQ(QApplication::focusWidget(), results->resultTable()) << "the keys leave the search field for the list";
    d.shoot("search_demo_results.png");
    // Popping back and draining the UI clock lets the pop finish before the next keyword goes into
    // the same search field.
    search->navigationController()->popViewControllerAnimated(false);
    UIClockScope::drain();

    // A word on many channels fills pages of twenty.
    results = d.searchFor(search, "CCTV");
    ASSERT_NE(results, nullptr);
    // The total is read out of the count line by stripping its fixed prefix and suffix; text that
    // is not a number gives 0 and fails the next check.
    const int total = results->headerLabel()->text().remove("共搜索到").remove("条结果").toInt();
    EXPECT_GT(total, 40);
    // Only the first page of twenty is loaded; starting the footer asks for the second, which
    // gives 40 rows and page index 1.
    EXPECT_EQ(results->resultDataArr().size(), 20);
    LoadMoreFooter::footerOf(results->resultTable())->beginRefreshing();
    ASSERT_TRUE(waitUntil([&] { return DemoSearch::loaded(results); }, 10000));
    EXPECT_EQ(results->resultDataArr().size(), 40);
    EXPECT_EQ(results->pageIndex(), 1);
    for (const ProgramObjectPtr& p : results->resultDataArr())
        EXPECT_TRUE(p->video_id.startsWith("tv")) << "TV channels only";
    // Scrolling to the end and back only serves the screenshot.
    results->resultTable()->setContentOffset(results->resultTable()->maximumOffset());
    d.shoot("search_demo_paged.png");
    results->resultTable()->setContentOffset(results->resultTable()->minimumOffset());

    // A result opens on the live screen, which starts on its channel and programme.
    TableView* table = results->resultTable();
    // The row's content rectangle is shifted by the content offset to give a point in the table's
    // visible area.
    UITest::tap(table, table->rectForRowAtIndexPath(IndexPath::forRow(3, 0)).center() - table->contentOffset().toPoint());
    d.clock.advance(1);
    // The live screen is pushed onto the search modal's stack, not onto a tab.
    auto* live = qobject_cast<LiveViewController*>(search->navigationController()->topViewController());
    ASSERT_NE(live, nullptr);
    const ProgramObjectPtr opened = results->resultDataArr()[3];
    EXPECT_TRUE(live->isFromSearch());
    EXPECT_EQ(live->title(), opened->text);
    ASSERT_TRUE(waitUntil([&] { return live->hasPlayerArea(); }, 10000));
    ASSERT_NE(live->nowSelectedChannelObj(), nullptr);
    EXPECT_EQ(live->nowSelectedChannelObj()->video_id, opened->video_id);
    EXPECT_EQ(live->nowSelectedChannelObj()->name(), opened->video_name);
    // The live screen holds the very programme record from the results list, compared by pointer.
    EXPECT_EQ(live->playingProgramObj(), opened);
    EXPECT_FALSE(live->liveCategorysArray().isEmpty()) << "the live screen's own requests reach the demo CMS";
    // Stepping past the live screen's RefreshDelay fires its delayed refresh, after which the
    // first channel grid receives sections.
    d.clock.advance(LiveViewController::RefreshDelay + 0.05);
    EXPECT_TRUE(waitUntil([&] { return live->gridAt(0) && live->gridAt(0)->numberOfSections() > 0; }, 10000));
    d.shoot("search_demo_live.png");

    // The next start shows the history, newest first.
    d.quit();
    ASSERT_NO_FATAL_FAILURE(d.start());
    search = d.openSearch();
    ASSERT_NE(search, nullptr);
    ASSERT_NE(search->historyView(), nullptr);
    EXPECT_EQ(SearchViewController::wordsIn(search->historyView()), QStringList({"CCTV", "新闻联播"}));
    ASSERT_TRUE(waitUntil([&] { return search->hotWordsView() != nullptr; }, 10000));
    d.shoot("search_demo_history.png");
}
