// The results screen against a loopback CMS: the request and its date window,
// the keyword on the wire, paging and the footer, the count line, failures
// and the retry page, replies of other shapes, a refresh during a load-more,
// the end of the list reached by wheel or keys, the rows and their date
// text, and opening a programme on the live screen.
// Screenshots go to <build>/screenshots/.
#include "SearchTestSupport.h"

#include "Common/RemindPage.h"
#include "live/LiveViewController.h"
#include "search/SearchDataViewController.h"
#include "search/SearchTableViewCell.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/NavigationController.h"
#include "uikit/ProgressHUD.h"
#include "uikit/RefreshControls.h"
#include "uikit/Window.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

using namespace searchtest;

namespace {

// Wheel notches (positive: towards the top) at a point of a widget, delivered
// through its window as the system does: to the widget under the pointer, then
// up its parents.
void wheel(QWidget* widget, QPoint at, int notches)
{
    // The point is mapped into the top-level widget's coordinates because the event goes to the
    // window, which routes it to the widget under the pointer.
    QWindow* window = UITest::ensureWindow(widget);
    const QPoint inWindow = widget->mapTo(widget->window(), at);
    // One event per notch; 120 is one full notch, and the sign of notches picks up or down.
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent e(inWindow, widget->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        // Marked spontaneous, the event passes for system input rather than a synthesized one.
        QSpontaneKeyEvent::setSpontaneous(&e);
        QCoreApplication::instance()->notify(window, &e); // as sent, not re-marked as synthesized
    }
}

// A results screen pushed onto a fresh navigation stack and wired to Stage's loopback CMS, with
// queries for its header, footer, retry page, labels and toasts.
struct ResultsStage : Stage {
    NavigationController* nav = nullptr;
    // A QPointer turns null if the screen is deleted, so later checks cannot reach a destroyed
    // object.
    QPointer<SearchDataViewController> results;

    void open(const QString& key = "新闻", const QDate& today = QDate(2015, 3, 3), const QString& videoId = QString())
    {
        // A plain root controller makes the results screen second on the stack and an opened live
        // screen third.
        nav = new NavigationController(new BaseViewController);
        showWindow(nav);
        // Key, channel and date source are set before the push, because the first request, made
        // when the screen appears, already carries them.
        results = new SearchDataViewController(cms.client.get());
        results->setSearch_key(key);
        // A null video id leaves the screen's default, which the first request sends as an empty
        // qvs_video_id.
        if (!videoId.isNull())
            results->setVideo_id(videoId);
        // The date comes from a function, so the seven-day window follows the test's date and not
        // the system clock.
        results->setTodaySource([today] { return today; });
        nav->pushViewController(results, false);
    }

    RefreshHeader* header() const { return RefreshHeader::headerOf(results->resultTable()); }
    LoadMoreFooter* footer() const { return LoadMoreFooter::footerOf(results->resultTable()); }
    bool idle() const { return !header()->isRefreshing() && !footer()->isRefreshing(); }
    // Waits for the n-th search request to be answered.
    bool answered(int requests)
    {
        // Waits for at least n search requests with both the header and the footer done; after
        // clearRequests the count starts again from zero.
        return waitUntil([&] { return cms.searches().size() >= requests && idle(); });
    }
    // The wheel down to the list's end, as a user reaches the footer (first a
    // notch up, off the end where a failed page left the list).
    void wheelToTheEnd()
    {
        // The first notch goes up so that a list already at its end still scrolls onto its end
        // again. At most 200 notches down are sent, stopping once the maximum offset is reached.
        TableView* table = results->resultTable();
        const QPoint at(table->width() / 2, table->height() / 2);
        wheel(table, at, 1);
        for (int i = 0; i < 200 && table->contentOffset() != table->maximumOffset(); ++i)
            wheel(table, at, -1);
        EXPECT_EQ(table->contentOffset(), table->maximumOffset()) << "the wheel reached the end";
    }
    // The next page, by the wheel.
    bool loadMore()
    {
        // Counts the requests before scrolling and waits for one more to be answered, returning
        // false on a timeout.
        const int before = int(cms.searches().size());
        wheelToTheEnd();
        return answered(before + 1);
    }
    bool retryShown() const
    {
        // The retry page is looked up under the table and counts only while visible.
        QWidget* page = RemindPage::remindPage(results->resultTable());
        return page && page->isVisible();
    }
    bool noResultShown() const
    {
        return results->noResultLabel() && results->noResultLabel()->isVisible();
    }
    QStringList toasts() const { return toastsIn(results->view()); }
    QStringList titles() const
    {
        QStringList out;
        for (const auto& p : results->resultDataArr())
            out << p->text;
        return out;
    }
};

// Titles as the support's result pages carry them: numbered(20, 3) gives programmes 20, 21 and 22.
QStringList numbered(int first, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("节目 %1").arg(first + i);
    return out;
}

} // namespace

TEST(SearchResults, RequestArgumentsAndTheSevenDayWindow)
{
    struct Case {
        QDate today;
        const char* begin;
        const char* end;
    };
    // The window runs from six days before today to today. So 2015-03-03 gives 20150225; in 2016
    // February has 29 days and gives 20160226; and early January reaches back into the previous
    // December.
    const std::vector<Case> cases = {
        {QDate(2015, 3, 3), "20150225", "20150303"},
        {QDate(2016, 3, 3), "20160226", "20160303"}, // a leap year
        {QDate(2016, 1, 3), "20151228", "20160103"},
    };
    for (const Case& c : cases) {
        // The arguments are built without a screen: key, no channel, page 0 and the given day.
        const QVariantMap args = SearchDataViewController::searchParameters("k", QString(), 0, c.today);
        EXPECT_EQ(args.value("qvs_day_begin").toString(), c.begin);
        EXPECT_EQ(args.value("qvs_day_end").toString(), c.end);
    }

    ResultsStage s;
    s.open("新闻", QDate(2015, 3, 3));
    ASSERT_TRUE(s.answered(1));
    EXPECT_TRUE(s.header()->state() == RefreshHeader::State::Idle) << "the first page came by the pull-to-refresh";
    const TestHttpServer::Request r = s.cms.searches().first();
    const QList<QPair<QString, QString>> expected = {
        {"qvs_func", "search_playbill"},   {"qvs_media_assets_id", "mobile_live_v2"},
        {"qvs_category_id", "1000"},       {"qvs_day_begin", "20150225"},
        {"qvs_day_end", "20150303"},       {"qvs_video_type", "1"},
        {"qvs_time_zone", "8"},            {"qvs_video_id", ""},
        {"qvs_search_type", "name_likechar"}, {"qvs_page_index", "0"},
        {"qvs_page_size", "20"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(r.queryValue(key), value) << key.toStdString();
    // Only the key's presence is checked here, since its value is escaped twice and
    // KeywordLeavesEscapedTwice checks it.
    EXPECT_TRUE(r.hasQueryKey("qvs_search_key"));

    // A channel given by the pusher goes with the request.
    ResultsStage channel;
    channel.open("新闻", QDate(2015, 3, 3), "tv007");
    ASSERT_TRUE(channel.answered(1));
    EXPECT_EQ(channel.cms.searches().first().queryValue("qvs_video_id"), "tv007");
}

TEST(SearchResults, KeywordLeavesEscapedTwice)
{
    struct Case {
        QString key;
        QByteArray onWire;   // as the query carries it
        QString formEscaped; // what the CMS has after undoing the query encoding
    };
    // For a&b, the form escape gives a%26b, and the query then encodes that % as %25, so the wire
    // carries a%2526b. The CMS undoes one layer to a%26b, and fromPercentEncoding restores a&b.
    const std::vector<Case> cases = {
        {"a&b", "a%2526b", "a%26b"},
        {"a/b", "a%252Fb", "a%2Fb"},
        {"中", "%25E4%25B8%25AD", "%E4%B8%AD"},
        {"a b", "a%2520b", "a%20b"},
        {"CCTV-5+", "CCTV-5%252B", "CCTV-5%2B"},
        {"x_y.z~'", "x_y.z~%27", "x_y.z~'"}, // the apostrophe stays for the form, not for the query
        {"a’b", "a%25E2%2580%2599b", "a%E2%80%99b"},
    };
    ResultsStage s;
    s.open();
    ASSERT_TRUE(s.answered(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        // Clearing the recorded requests makes the next search the first again. A new key and a
        // pull-to-refresh send it without reopening the screen.
        s.cms.server.clearRequests();
        s.results->setSearch_key(c.key);
        s.header()->beginRefreshing();
        ASSERT_TRUE(s.answered(1));
        const TestHttpServer::Request r = s.cms.searches().first();
        // The trailing & shows that the key ends where the next parameter begins, neither cut
        // short nor merged.
        EXPECT_TRUE(r.rawQuery.contains("qvs_search_key=" + c.onWire + "&")) << r.rawQuery.constData();
        EXPECT_EQ(r.queryValue("qvs_search_key"), c.formEscaped);
        EXPECT_EQ(QUrl::fromPercentEncoding(r.queryValue("qvs_search_key").toUtf8()), c.key);
    }
}

TEST(SearchResults, PagesAppendAndTheFooterHidesAfterAShortPage)
{
    ResultsStage s;
    // Page 0 gives its total as a string and page 1 as a number; both read as 45.
    s.cms.setPage(0, resultPage(0, 20, "45"));
    s.cms.setPage(1, resultPage(20, 20, 45)); // the total as a number
    s.open();
    ASSERT_TRUE(s.answered(1));
    EXPECT_EQ(s.results->headerLabel()->text(), "共搜索到45条结果") << "the server's total, not the rows";
    EXPECT_EQ(s.titles(), numbered(0, 20));
    EXPECT_EQ(s.results->resultTable()->numberOfRowsInSection(0), 20);
    EXPECT_FALSE(s.footer()->isFooterHidden());
    EXPECT_FALSE(s.noResultShown());
    s.shoot("search_results.png");

    ASSERT_TRUE(s.loadMore());
    EXPECT_EQ(s.cms.searches().last().queryValue("qvs_page_index"), "1");
    EXPECT_EQ(s.results->pageIndex(), 1);
    EXPECT_EQ(s.titles(), numbered(0, 40));
    EXPECT_EQ(s.results->headerLabel()->text(), "共搜索到45条结果");
    EXPECT_FALSE(s.footer()->isFooterHidden());

    // At the end of the list the footer loads the next page.
    s.cms.setPage(2, resultPage(40, 5, "45"), 200, 300);
    s.wheelToTheEnd();
    // The footer begins refreshing as soon as the wheel reaches the end.
    EXPECT_TRUE(s.footer()->isRefreshing());
    ASSERT_TRUE(waitUntil([&] { return s.cms.searches().size() == 3; }));
    s.shoot("search_results_loading_more.png");
    ASSERT_TRUE(s.answered(3));
    EXPECT_EQ(s.titles(), numbered(0, 45));
    EXPECT_TRUE(s.footer()->isFooterHidden()) << "five programmes: no more pages";
    s.results->resultTable()->setContentOffset(s.results->resultTable()->maximumOffset());
    s.shoot("search_results_end.png");

    // Pulling down starts again from the first page.
    s.header()->beginRefreshing();
    ASSERT_TRUE(s.answered(4));
    EXPECT_EQ(s.cms.searches().last().queryValue("qvs_page_index"), "0");
    EXPECT_EQ(s.titles(), numbered(0, 20));
    EXPECT_FALSE(s.footer()->isFooterHidden());
}

TEST(SearchResults, AnEmptyNextPageHidesTheFooterAndKeepsTheList)
{
    ResultsStage s;
    // The total of 20 equals the rows already shown, and page 1 is not set; that reply, empty,
    // hides the footer and keeps all 20 rows.
    s.cms.setPage(0, resultPage(0, 20, "20"));
    s.open();
    ASSERT_TRUE(s.answered(1));
    ASSERT_TRUE(s.loadMore());
    EXPECT_EQ(s.titles(), numbered(0, 20));
    EXPECT_TRUE(s.footer()->isFooterHidden());
    EXPECT_FALSE(s.noResultShown());
}

TEST(SearchResults, NoResultShowsOnePairOfLabelsOnlyWhileEmpty)
{
    ResultsStage s;
    s.cms.setPage(0, resultPage(0, 0, "0"));
    s.open("没有的节目");
    ASSERT_TRUE(s.answered(1));
    EXPECT_EQ(s.results->headerLabel()->text(), "共搜索到0条结果");
    EXPECT_TRUE(s.footer()->isFooterHidden());
    ASSERT_TRUE(s.noResultShown());
    EXPECT_EQ(s.results->noResultLabel()->text(), "没有符合条件的视频");
    // Both labels span the full 1024 width, at y 340 and 370.
    EXPECT_EQ(s.results->noResultLabel()->geometry(), QRect(0, 340, 1024, 25));
    EXPECT_EQ(s.results->noResultLabel()->textColor(), QColor(177, 177, 177));
    EXPECT_EQ(s.results->noResultHintLabel()->text(), "试试直接搜索视频名称");
    EXPECT_EQ(s.results->noResultHintLabel()->geometry(), QRect(0, 370, 1024, 20));
    EXPECT_EQ(s.results->noResultHintLabel()->textColor(), QColor(200, 200, 200));
    s.shoot("search_results_none.png");

    s.header()->beginRefreshing();
    ASSERT_TRUE(s.answered(2));
    // All labels under the table are searched, so an extra pair made by the second empty reply
    // would be counted.
    const auto labels = s.results->resultTable()->findChildren<Label*>();
    EXPECT_EQ(std::count_if(labels.begin(), labels.end(), [](Label* l) { return l->text() == "没有符合条件的视频"; }), 1)
        << "one pair, however often the list is empty";

    // A non-empty page hides both labels again.
    s.cms.setPage(0, resultPage(0, 3, "3"));
    s.header()->beginRefreshing();
    ASSERT_TRUE(s.answered(3));
    EXPECT_EQ(s.titles(), numbered(0, 3));
    EXPECT_FALSE(s.noResultShown());
    EXPECT_FALSE(s.results->noResultHintLabel()->isVisible());
}

TEST(SearchResults, FailuresStepThePageBack)
{
    ResultsStage s;
    // Page 0 answers with status 500 and an empty JSON object.
    s.cms.setPage(0, "{}", 500);
    s.open();
    EXPECT_TRUE(s.footer()->isFooterHidden()) << "nothing to load more of yet";
    ASSERT_TRUE(s.answered(1));
    // Nothing shown: the retry page, and the index one before the failed page.
    EXPECT_TRUE(s.retryShown());
    EXPECT_TRUE(s.footer()->isFooterHidden());
    // The index steps back to -1, one before the failed page 0, so the next load asks for page 0
    // again.
    EXPECT_EQ(s.results->pageIndex(), -1);
    EXPECT_TRUE(s.toasts().isEmpty());
    s.shoot("search_results_retry.png");

    // Its tap starts again from the first page.
    s.cms.setPage(0, resultPage(0, 20, "30"));
    // Page 1 is set to fail, for the load-more that follows.
    s.cms.setPage(1, "{}", 500);
    UITest::tap(RemindPage::remindPage(s.results->resultTable()));
    ASSERT_TRUE(s.answered(2));
    EXPECT_EQ(s.cms.searches().last().queryValue("qvs_page_index"), "0");
    EXPECT_FALSE(s.retryShown());
    EXPECT_EQ(s.titles(), numbered(0, 20));

    // A failed next page: a toast, the rows kept, and the same page asked again.
    ASSERT_TRUE(s.loadMore());
    // A failed later page shows a toast, keeps the 20 rows and leaves the index at 0, so the next
    // load-more asks for page 1 again once it is fixed.
    EXPECT_EQ(s.toasts(), QStringList{"请求失败，请检查您的网络"});
    EXPECT_EQ(s.titles(), numbered(0, 20));
    EXPECT_EQ(s.results->pageIndex(), 0);
    EXPECT_FALSE(s.retryShown());
    s.cms.setPage(1, resultPage(20, 10, "30"));
    ASSERT_TRUE(s.loadMore());
    EXPECT_EQ(s.cms.searches().last().queryValue("qvs_page_index"), "1");
    EXPECT_EQ(s.titles(), numbered(0, 30));
}

TEST(SearchResults, RepliesOfOtherShapes)
{
    struct Case {
        const char* name;
        QByteArray body;
        QStringList titles;
        bool noResult;
    };
    // Programmes grouped under a day array are flattened in day order, giving programmes 1, 2 and
    // 3.
    QJsonArray days{QJsonObject{{"day", "20150302"}, {"item", QJsonArray{programmeJson(1), programmeJson(2)}}},
                    QJsonObject{{"day", "20150303"}, {"item", QJsonArray{programmeJson(3)}}}};
    const std::vector<Case> cases = {
        {"no list: an empty page", R"({"count_num":"5"})", {}, true},
        {"guide days: their programmes in order", jsonBytes(QJsonObject{{"count_num", "3"}, {"day", days}}),
         numbered(1, 3), false},
        {"empty body", "", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultsStage s;
        s.cms.setPage(0, c.body);
        s.open();
        ASSERT_TRUE(s.answered(1));
        EXPECT_EQ(s.titles(), c.titles);
        EXPECT_EQ(s.noResultShown(), c.noResult);
        EXPECT_FALSE(s.retryShown());
        // Rows that are missing or cannot be parsed step the index back, as a failure does, yet no
        // retry page shows and the count line stays as it was.
        if (c.titles.isEmpty()) {
            EXPECT_EQ(s.results->pageIndex(), -1) << "a page that does not parse steps back";
            EXPECT_EQ(s.results->headerLabel()->text(), "") << "the count line stays";
            EXPECT_TRUE(s.footer()->isFooterHidden()) << "nothing to load more of";
        }
    }
}

TEST(SearchResults, ARefreshDuringALoadMoreWins)
{
    ResultsStage s;
    s.cms.setPage(0, resultPage(0, 20, "60"));
    s.open();
    ASSERT_TRUE(s.answered(1));

    // The next page is slow; a pull-to-refresh cancels it, and it never lands.
    s.cms.setPage(1, resultPage(20, 20, "60"), 200, 400);
    s.cms.setPage(0, resultPage(100, 20, "60"));
    s.wheelToTheEnd();
    // Waiting for the second request ensures the load-more is in flight before the refresh starts.
    ASSERT_TRUE(waitUntil([&] { return s.cms.searches().size() == 2; }));
    s.header()->beginRefreshing();
    EXPECT_FALSE(s.footer()->isRefreshing());
    ASSERT_TRUE(s.answered(3));
    EXPECT_EQ(s.titles(), numbered(100, 20));
    // Waiting past the slow reply's delay shows that the cancelled page is dropped, not appended.
    settle(600);
    EXPECT_EQ(s.titles(), numbered(100, 20)) << "the cancelled page does not come late";
    EXPECT_EQ(s.results->pageIndex(), 0);
    EXPECT_TRUE(s.toasts().isEmpty()) << "the cancelled request is no failure";

    // While the first page loads, a load-more waits for it.
    s.cms.setPage(0, resultPage(200, 20, "60"), 200, 300);
    s.header()->beginRefreshing();
    ASSERT_TRUE(waitUntil([&] { return s.cms.searches().size() == 4; }));
    s.wheelToTheEnd();
    EXPECT_FALSE(s.footer()->isRefreshing());
    ASSERT_TRUE(s.answered(4));
    // After the refresh lands no further request follows, so the scroll made during the load was
    // not queued.
    settle(100);
    EXPECT_EQ(s.cms.searches().size(), 4);
    EXPECT_EQ(s.titles(), numbered(200, 20));
    EXPECT_EQ(s.results->pageIndex(), 0);
}

TEST(SearchResults, TheEndOfTheListReachedByWheelOrKeysLoadsTheNextPage)
{
    // The list has the keys from the moment the screen appears; a tap on it
    // (its count line) keeps them there.
    const auto keys = [](ResultsStage& s, Qt::Key key, int times, bool tapFirst = false) {
        TableView* table = s.results->resultTable();
        if (tapFirst)
            UITest::tap(table, QPoint(table->width() / 2, 30));
        ASSERT_EQ(QApplication::focusWidget(), table);
        for (int i = 0; i < times && table->contentOffset() != table->maximumOffset(); ++i)
            QTest::keyClick(QApplication::focusWidget(), key);
    };
    const struct {
        const char* how;
        std::function<void(ResultsStage&)> scroll;
    } means[] = {
        {"wheel", [](ResultsStage& s) { s.wheelToTheEnd(); }},
        {"End", [&](ResultsStage& s) { keys(s, Qt::Key_End, 1); }},
        {"Page Down", [&](ResultsStage& s) { keys(s, Qt::Key_PageDown, 10); }},
        {"Down", [&](ResultsStage& s) { keys(s, Qt::Key_Down, 100); }},
        {"Down after a tap", [&](ResultsStage& s) { keys(s, Qt::Key_Down, 100, true); }},
    };
    for (const auto& m : means) {
        SCOPED_TRACE(m.how);
        ResultsStage s;
        s.cms.setPage(0, resultPage(0, 20, "60"));
        s.cms.setPage(1, resultPage(20, 20, "60"));
        s.open();
        ASSERT_TRUE(s.answered(1));
        m.scroll(s);
        ASSERT_TRUE(s.answered(2)) << "no next page";
        EXPECT_EQ(s.cms.searches().last().queryValue("qvs_page_index"), "1");
        EXPECT_EQ(s.titles(), numbered(0, 40));
        // Home takes it back to its top.
        if (QApplication::focusWidget() == s.results->resultTable()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
            EXPECT_EQ(s.results->resultTable()->contentOffset(), s.results->resultTable()->minimumOffset());
        }
    }
}

TEST(SearchResults, RowDateText)
{
    struct Case {
        QString day;
        QString begin;
        std::optional<QString> text;
    };
    // A begin of five or more characters shows its first four as hh:mm plus a space, so 19300
    // gives 19:30. A four-character begin is appended as given. A nine-character day keeps its
    // extra digit in the day part, while a seven-character or empty day gives no text.
    const std::vector<Case> cases = {
        {"20150303", "190000", "2015-03-03 19:00 "},
        {"20150303", "19300", "2015-03-03 19:30 "},
        {"20150303", "1930", "2015-03-03 1930"},
        {"20150303", "", "2015-03-03 "},
        {"201503031", "190000", "2015-03-031 19:00 "},
        {"2015033", "190000", std::nullopt},
        {"", "190000", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchTableViewCell::dateText(c.day, c.begin), c.text)
            << c.day.toStdString() << " " << c.begin.toStdString();
}

TEST(SearchResults, RowsLayOutAndReusedRowsKeepNoOldDate)
{
    SearchTableViewCell cell;
    cell.resize(1024, 60);
    cell.show(); // resizes reach a shown row at once
    ProgramObject p;
    // Eighty wide characters are wider than half the row, so the title is capped at 512 minus the
    // 10 margin, where the channel name starts.
    p.text = QString(80, QChar(u'长'));
    p.video_name = "频道 1";
    p.day = "20150303";
    p.begin = "190000";
    cell.setProgramme(p);
    EXPECT_EQ(cell.textLabel()->geometry().left(), 10);
    EXPECT_EQ(cell.textLabel()->width(), 512 - 10) << "a long title stops short of the channel";
    EXPECT_EQ(cell.detailTextLabel()->x(), 512);
    EXPECT_EQ(cell.dateLable()->text(), "2015-03-03 19:00 ");
    // QRect::right() is one short of the edge, so the date ends 10 short of the row's 1024.
    EXPECT_EQ(cell.dateLable()->geometry().right() + 1, 1024 - 10);
    EXPECT_EQ(cell.dateLable()->height(), 20);
    // The rule is the last pixel row of the 60-high row.
    EXPECT_EQ(cell.bottomRule()->geometry(), QRect(0, 59, 1024, 1));

    p.text = "短";
    // A four-character day gives no date, and the label is emptied rather than keeping the earlier
    // text, which matters because rows are reused.
    p.day = "2015";
    cell.setProgramme(p);
    // A short title takes its fitting width, not the capped half.
    EXPECT_EQ(cell.textLabel()->width(), cell.textLabel()->sizeThatFits().width());
    EXPECT_EQ(cell.dateLable()->text(), "") << "a row without a date shows none";
    cell.resize(800, 60);
    EXPECT_EQ(cell.bottomRule()->geometry(), QRect(0, 59, 800, 1)) << "the rule keeps to the bottom edge";
}

TEST(SearchResults, ATappedProgrammeOpensTheLiveScreenOnce)
{
    ResultsStage s;
    s.cms.setPage(0, resultPage(0, 5, "5"));
    s.open();
    ASSERT_TRUE(s.answered(1));
    TableView* table = s.results->resultTable();
    // The row's centre in content coordinates, minus the offset, gives the point to tap in the
    // visible area.
    const QPoint row2 = table->rectForRowAtIndexPath(IndexPath::forRow(2, 0)).center() - table->contentOffset().toPoint();

    UITest::tap(table, row2);
    UITest::tap(table, row2); // a second tap while the push runs
    s.clock.advance(1);
    // Three controllers: the root, the results screen and one live screen, so the second tap
    // pushed nothing.
    ASSERT_EQ(s.nav->viewControllers().size(), 3) << "one live screen";
    auto* live = qobject_cast<LiveViewController*>(s.nav->topViewController());
    ASSERT_NE(live, nullptr);
    const ProgramObjectPtr programme = s.results->resultDataArr()[2];
    EXPECT_TRUE(live->isFromOtherVC());
    EXPECT_TRUE(live->isFromSearch());
    EXPECT_TRUE(live->hidesBottomBarWhenPushed());
    EXPECT_EQ(live->title(), programme->text);
    ASSERT_NE(live->passChannelObj(), nullptr);
    EXPECT_EQ(live->passChannelObj()->video_id, programme->video_id);
    EXPECT_EQ(live->passChannelObj()->name(), programme->video_name);
    EXPECT_EQ(live->passProgromObj(), programme) << "the listed record itself";
    // nowIndex holds the tapped row while the live screen is open; after the pop it returns to -1.
    EXPECT_EQ(s.results->nowIndex(), 2);
    // The tapped row is not left selected.
    EXPECT_FALSE(table->indexPathForSelectedRow().has_value());

    // Back on the list the same programme opens again.
    s.nav->popViewControllerAnimated(false);
    // Draining the UI clock finishes the pop, after which focus returns to the table.
    UIClockScope::drain();
    EXPECT_EQ(s.results->nowIndex(), -1);
    EXPECT_EQ(QApplication::focusWidget(), table) << "the keys are the list's again";
    // The same row opens a live screen again, and the stack is back at three.
    UITest::tap(table, row2);
    s.clock.advance(1);
    EXPECT_EQ(s.nav->viewControllers().size(), 3);
}
