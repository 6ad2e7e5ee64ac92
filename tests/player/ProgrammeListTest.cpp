// The programme list of the player overlay: day buttons over a paged strip of
// day tables, the marks, the taps and the swipes.
#include "Common/DateHelpers.h"
#include "Common/RemindPage.h"
#include "player/GuideDays.h"
#include "player/PlayerTimeShifftView.h"
#include "support/Guide.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/ActivityIndicatorView.h"
#include "uikit/Geometry.h"
#include "uikit/Label.h"
#include "uikit/ViewHelpers.h"
#include "uikit/Window.h"

#include <gtest/gtest.h>

namespace {

// Fixed date that every Stage hands to the panel through setTodaySource, so the day titles and the
// choice of "today" do not depend on the real clock.
const QDate Today(2024, 6, 3);
// Text colour expected on rows whose programme is not playable; ordinary rows are expected in
// white and the marked row in ThemeColor.
const QColor Dimmed(103, 102, 123);

// dayTitle takes a "yyyyMMdd" text and yields "今天" only when the whole date, year included, equals
// the given today; any other parsed date becomes month.day without leading zeros, and text that
// does not parse comes back unchanged.
TEST(GuideDays, DayTitles)
{
    struct Row {
        QString day;
        QDate today;
        QString title;
    };
    // The two 2024-12-31 rows check the year boundary: the next day, 2025-01-01, is titled "1.1"
    // and not "今天".
    const Row rows[] = {
        {"20240603", Today, "今天"},
        {"20230603", Today, "6.3"},  // same day of another year
        {"20240602", Today, "6.2"},
        {"20241105", Today, "11.5"}, // no leading zeros
        {"20241231", QDate(2024, 12, 31), "今天"},
        {"20250101", QDate(2024, 12, 31), "1.1"},
        {"2024060", Today, "2024060"}, // a day that does not parse keeps its text
        {"", Today, ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(GuideDays::dayTitle(r.day, r.today), r.title) << r.day.toStdString();
}

// pageForOffset rounds offset divided by width to the nearest page, with exact halves going up:
// 207.5/415 = 0.5 gives 1 and 622.5/415 = 1.5 gives 2, while -208/415 ≈ -0.501 gives -1 and -1
// stays on page 0. A zero width gives page 0 instead of a division by zero, and 3840/640 = 6 shows
// there is no upper clamp.
TEST(GuideDays, PageTurnsPastHalfAPage)
{
    struct Row {
        double x;
        double width;
        int page;
    };
    const Row rows[] = {
        {0, 415, 0},     {207, 415, 0},   {207.5, 415, 1}, {208, 415, 1},   {415, 415, 1},
        {622, 415, 1},   {622.5, 415, 2}, {-1, 415, 0},    {-208, 415, -1}, {319, 640, 0},
        {320, 640, 1},   {959, 640, 1},   {960, 640, 2},   {3840, 640, 6},  {100, 0, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(GuideDays::pageForOffset(r.x, r.width), r.page) << r.x << " / " << r.width;
}

TEST(GuideDays, BeginTimesAndPlayability)
{
    EXPECT_EQ(GuideDays::beginTime("083000"), "08:30");
    EXPECT_EQ(GuideDays::beginTime("235959"), "23:59");
    // A text that is not six digits, such as "8:30", gives an empty time.
    EXPECT_EQ(GuideDays::beginTime("8:30"), "");
    // Every time of day, and texts that are not one, as the date parse gives them.
    auto parsed = [](const QString& begin) {
        return DateHelpers::stringWithFormat(DateHelpers::dateFromString(begin, QStringLiteral("HHmmss")),
                                             QStringLiteral("HH:mm"));
    };
    // Covers 24 × 60 minutes, each with seconds "00" and "59", which is 2880 texts. ASSERT stops
    // at the first mismatch so one fault does not print thousands of failures.
    for (int minute = 0; minute < 24 * 60; ++minute)
        for (const char* seconds : {"00", "59"}) {
            // For example minute 605 gives "10", "05" and, with "59", the text "100559".
            const QString begin = QStringLiteral("%1%2").arg(minute / 60, 2, 10, QLatin1Char('0'))
                                      .arg(minute % 60, 2, 10, QLatin1Char('0')) + QLatin1String(seconds);
            ASSERT_EQ(GuideDays::beginTime(begin), parsed(begin)) << begin.toStdString();
        }
    // Out-of-range fields (hour 24, minute 60, second 60), letters, a leading space, seven digits,
    // a sign, full-width digits, empty text and short text must all match the reference parse as
    // well.
    for (const char* text : {"240000", "236000", "235960", "12345a", " 12345", "1234567", "-12345",
                             "\uff11\uff12\uff13\uff14\uff15\uff16", "", "99"}) {
        const QString odd = QString::fromUtf8(text);
        EXPECT_EQ(GuideDays::beginTime(odd), parsed(odd)) << text;
    }
    struct Row {
        QString canPlay;
        bool playable;
    };
    // A leading space or characters after "1" still count as playable; "0", empty, "2" and "yes"
    // do not.
    for (const Row& r : {Row{"1", true}, Row{" 1", true}, Row{"1x", true}, Row{"0", false}, Row{"", false},
                         Row{"2", false}, Row{"yes", false}}) {
        ProgramObject p;
        p.can_play = r.canPlay;
        EXPECT_EQ(GuideDays::isPlayable(&p), r.playable) << r.canPlay.toStdString();
    }
    // A null programme counts as not playable rather than being read.
    EXPECT_FALSE(GuideDays::isPlayable(nullptr));
}

// Records every delegate report in order, so tests can check both that a report came and how many
// came.
struct Log : PlayerTimeShifftViewDelegate {
    QList<int> days;
    QList<QPair<ProgramObjectPtr, DayProgramsObjectPtr>> programmes;
    void dayBtnClicked(int index) override { days << index; }
    void programClicked(const ProgramObjectPtr& p, const DayProgramsObjectPtr& d) override { programmes << qMakePair(p, d); }
};

// Builds a shown window holding one 415 × 628 panel at (609, 70). The window is the panel's Qt
// parent and deletes it, which is why the panel is a raw pointer.
struct Stage {
    UIClockScope clock;
    Window window;
    PlayerTimeShifftView* panel = new PlayerTimeShifftView(QRect(609, 70, 415, 628), &window);
    Log log;

    // With the default scale of 0, changes are checked without advancing the clock; only the
    // day-button test passes 1.0 and advances the clock by hand.
    explicit Stage(double animationScale = 0.0)
        : clock(animationScale)
    {
        panel->setTodaySource([] { return Today; });
        panel->setDelegate(&log);
        window.makeKeyAndVisible();
    }
    ScrollView* strip() const { return panel->lookbackContentScroll(); }
    // Text colour and texts of a row of a day table (the row must be on screen).
    struct RowLook {
        QString time, title;
        QColor colour;
    };
    RowLook row(int day, int row) const
    {
        // Off-screen rows have no cell, so an empty RowLook comes back. Its invalid colour then
        // fails any colour comparison instead of crashing.
        TableViewCell* cell = panel->dayTable(day)->cellForRowAtIndexPath(IndexPath::forRow(row, 0));
        if (!cell)
            return {};
        auto* time = static_cast<Label*>(UI::viewWithTag(cell, PlayerTimeShifftView::TimeLabelTag));
        auto* title = static_cast<Label*>(UI::viewWithTag(cell, PlayerTimeShifftView::TitleLabelTag));
        // The time and title labels of a row must always share one colour, and this is checked on
        // every row read.
        EXPECT_EQ(time->textColor(), title->textColor());
        return {time->text(), title->text(), title->textColor()};
    }
    // Taps a row of the day shown (in panel coordinates).
    void tapRow(int day, int row)
    {
        TableView* table = panel->dayTable(day);
        const QRect r = table->rectForRowAtIndexPath(IndexPath::forRow(row, 0));
        // The row's centre is moved from content to viewport coordinates by subtracting the
        // vertical scroll offset; x = 200 lies inside the 415-wide table.
        UITest::tap(table, QPoint(200, int(r.center().y() - table->contentOffset().y())));
    }
    QList<QColor> colours(int day) const
    {
        QList<QColor> out;
        // The first ten rows: at 40 pt a row they span 400 pt, which fits in the 578-pt table
        // without scrolling.
        for (int r = 0; r < 10; ++r)
            out << row(day, r).colour;
        return out;
    }
};

TEST(PlayerTimeShifftView, DayButtonsShareTheBarAndTheLastDayIsShown)
{
    // The bar's frames: 5 pt apart and from the edges.
    const QRectF seven = PlayerTimeShifftView::dayButtonFrame(0, 7, 415);
    // Eight gaps of 5 pt (two edges and six between buttons) take 40 pt, so each of seven buttons
    // is 375 / 7 ≈ 53.57 pt wide.
    EXPECT_NEAR(seven.width(), (415.0 - 40) / 7, 1e-4);
    EXPECT_NEAR(PlayerTimeShifftView::dayButtonFrame(6, 7, 415).right(), 410, 1e-3);
    EXPECT_EQ(PlayerTimeShifftView::dayButtonFrame(0, 1, 415), QRectF(5, 5, 405, 40));

    Stage s;
    // Before any days arrive, the spinner runs and the day bar stays hidden.
    EXPECT_TRUE(s.panel->activityIndicator()->isAnimating()) << "spinning until days arrive";
    EXPECT_TRUE(s.panel->lookbackTitleScroll()->isHidden());
    // Seven days of 30 programmes each; the titles below show that the days end on Today.
    s.panel->addDataWithArrry(makeGuide(Today, 7, 30));
    EXPECT_FALSE(s.panel->activityIndicator()->isAnimating());
    EXPECT_FALSE(s.panel->lookbackTitleScroll()->isHidden());
    QStringList titles;
    for (int i = 0; i < 7; ++i) {
        Button* b = s.panel->dayButton(i);
        const QRectF f = PlayerTimeShifftView::dayButtonFrame(i, 7, 415);
        EXPECT_EQ(b->geometry(), UI::fromFrame(f.x(), f.y(), f.width(), f.height())) << i;
        // Buttons are tagged 333333 + index and tables 222222 + index, so the two series cannot
        // collide.
        EXPECT_EQ(UI::tag(b), 333333 + i);
        EXPECT_EQ(UI::tag(s.panel->dayTable(i)), 222222 + i);
        // Each table fills one page: x = index × 415, below the 50-pt bar, 628 − 50 = 578 tall.
        EXPECT_EQ(s.panel->dayTable(i)->geometry(), QRect(i * 415, 50, 415, 578)) << i;
        titles << b->title(Control::Normal);
    }
    EXPECT_EQ(titles, (QStringList{"5.28", "5.29", "5.30", "5.31", "6.1", "6.2", "今天"}));
    EXPECT_EQ(s.panel->selectedDayIndex(), 6);
    // The last day is shown: the offset is 6 × 415 = 2490 inside content 7 × 415 = 2905 wide.
    EXPECT_EQ(s.strip()->contentOffset().x(), 6 * 415);
    EXPECT_EQ(s.strip()->contentSize().width(), 7 * 415);

    // A rebuild with one day: one button across the bar, selected and shown.
    s.panel->addDataWithArrry({makeGuideDay(Today.addYears(-1), 3)});
    // Draining lets the old buttons go before the bar's children are counted.
    UIClockScope::drain();
    EXPECT_EQ(s.panel->dayButton(0)->geometry(), QRect(5, 5, 405, 40));
    EXPECT_TRUE(s.panel->dayButton(0)->isSelected());
    EXPECT_EQ(s.panel->dayButton(0)->title(Control::Normal), "6.3") << "the same day a year earlier";
    EXPECT_FALSE(s.panel->dayButton(1));
    EXPECT_EQ(s.strip()->contentOffset().x(), 0);
    EXPECT_EQ(s.panel->lookbackTitleScroll()->findChildren<Button*>().size(), 1);

    // No days: the bar hides and the tables stay.
    s.panel->addDataWithArrry({});
    EXPECT_TRUE(s.panel->lookbackTitleScroll()->isHidden());
}

TEST(PlayerTimeShifftView, RowsShowPlayableMarkedAndDimmedProgrammes)
{
    Stage s;
    // Row 1 "0", row 2 "", row 3 "2": not playable.
    const auto guide = makeGuide(Today, 3, 10, [](int, int row) {
        return QStringList{"1", "0", "", "2"}.value(row, "1");
    });
    s.panel->addDataWithArrry(guide);
    // Programmes are 30 minutes apart: row 3 begins at 01:30, and titles read "节目 day-row".
    EXPECT_EQ(s.row(2, 0).time, "00:00");
    EXPECT_EQ(s.row(2, 3).time, "01:30");
    EXPECT_EQ(s.row(2, 3).title, "节目 2-3");
    EXPECT_EQ(s.colours(2), (QList<QColor>{Qt::white, Dimmed, Dimmed, Dimmed, Qt::white, Qt::white, Qt::white,
                                           Qt::white, Qt::white, Qt::white}));

    // Dimmed rows and the marked row are inert.
    for (int row : {1, 2, 3})
        s.tapRow(2, row);
    EXPECT_TRUE(s.log.programmes.isEmpty());
    s.tapRow(2, 5);
    ASSERT_EQ(s.log.programmes.size(), 1);
    // The delegate gets the guide's own record pointers, not copies with equal values.
    EXPECT_EQ(s.log.programmes[0].first, guide[2]->item()[5]) << "the very record";
    EXPECT_EQ(s.log.programmes[0].second, guide[2]);
    EXPECT_EQ(s.row(2, 5).colour, ThemeColor);
    s.tapRow(2, 5);
    EXPECT_EQ(s.log.programmes.size(), 1) << "a tap on the playing row does nothing";
    s.tapRow(2, 6);
    EXPECT_EQ(s.log.programmes.size(), 2);
    // Marking row 6 returns row 5 to white, so only one row is marked at a time.
    EXPECT_EQ(s.row(2, 5).colour, QColor(Qt::white));
    EXPECT_EQ(s.row(2, 6).colour, ThemeColor);
    EXPECT_FALSE(s.panel->dayTable(2)->indexPathForSelectedRow()) << "rows do not stay selected";
}

TEST(PlayerTimeShifftView, MarksCompareRecordsByIdentity)
{
    Stage s;
    const auto guide = makeGuide(Today, 7, 30);
    s.panel->addDataWithArrry(guide);
    // Counts visible rows whose title is in ThemeColor, which should be at most one on the marked
    // day.
    auto themed = [&s](int day) {
        int n = 0;
        for (TableViewCell* cell : s.panel->dayTable(day)->visibleCells())
            n += static_cast<Label*>(UI::viewWithTag(cell, PlayerTimeShifftView::TitleLabelTag))->textColor()
                    == ThemeColor;
        return n;
    };

    // A programme of day 1: that day shows, its row at the top, in the brand colour.
    s.panel->selectedProgram(guide[1]->item()[10], guide[1]);
    EXPECT_EQ(s.panel->selectedDayIndex(), 1);
    EXPECT_EQ(s.strip()->contentOffset().x(), 415);
    // Programme 10 at 40 pt a row puts the table at offset 400, with that row at the top.
    EXPECT_EQ(s.panel->dayTable(1)->contentOffset().y(), 10 * 40);
    EXPECT_EQ(s.row(1, 10).colour, ThemeColor);
    EXPECT_EQ(themed(1), 1);

    // Live: nothing marked, the last day shown.
    s.panel->selectedProgram(nullptr, nullptr);
    EXPECT_EQ(s.panel->selectedDayIndex(), 6);
    EXPECT_EQ(s.strip()->contentOffset().x(), 6 * 415);
    EXPECT_EQ(themed(1), 0);
    EXPECT_EQ(themed(6), 0);

    // Records with the same values are other records: the day is not found, so
    // the last day shows, nothing is marked and no table moves.
    s.panel->dayTable(1)->setContentOffset(QPointF(0, 0));
    // A new day built for the same date as guide[1], which is day index 1 of the seven days ending
    // Today.
    const DayProgramsObjectPtr copy = makeGuideDay(Today.addDays(-5), 30, 1);
    s.panel->selectedProgram(copy->item()[10], copy);
    EXPECT_EQ(s.panel->selectedDayIndex(), 6);
    EXPECT_EQ(s.panel->dayTable(1)->contentOffset().y(), 0);
    EXPECT_EQ(themed(1) + themed(6), 0);

    // A programme handed in with another day marks no row of either.
    s.panel->selectedProgram(guide[1]->item()[3], guide[4]);
    EXPECT_EQ(s.panel->selectedDayIndex(), 4);
    EXPECT_EQ(s.panel->dayTable(4)->contentOffset().y(), 0);
    EXPECT_EQ(themed(4), 0);
    // None of the selectedProgram calls above reached dayBtnClicked.
    EXPECT_TRUE(s.log.days.isEmpty()) << "marking from outside reports nothing";

    // A rebuild keeps the mark; clearing drops it with the days.
    s.panel->selectedProgram(guide[2]->item()[0], guide[2]);
    // The same guide records come back, so the identity mark still matches and row 0 of day 2
    // stays themed.
    s.panel->addDataWithArrry(guide);
    EXPECT_EQ(s.panel->playingProgramObj(), guide[2]->item()[0]);
    EXPECT_EQ(s.row(2, 0).colour, ThemeColor);
    // Clearing drops the records, the mark and the tables, hides the bar and restarts the spinner;
    // draining lets the tables go before they are counted.
    s.panel->clearViewAndLoading();
    UIClockScope::drain();
    EXPECT_FALSE(s.panel->playingProgramObj());
    EXPECT_FALSE(s.panel->playingLookBackDayObj());
    EXPECT_TRUE(s.panel->lookBackDayObjsArray().isEmpty());
    EXPECT_FALSE(s.panel->dayTable(0));
    EXPECT_TRUE(s.strip()->contentView()->findChildren<TableView*>().isEmpty());
    EXPECT_TRUE(s.panel->lookbackTitleScroll()->isHidden());
    EXPECT_TRUE(s.panel->activityIndicator()->isAnimating());
    // New data after a clear brings back no old mark.
    s.panel->addDataWithArrry(guide);
    EXPECT_EQ(themed(6), 0);
}

TEST(PlayerTimeShifftView, RetryPageLiesOverTheShownPage)
{
    Stage s;
    int retries = 0;
    // The retry handler is attached to the strip, so the tap below must reach the page and not a
    // day table.
    RemindPage::setRemindPageClickBlock(s.strip(), [&] { ++retries; });
    s.panel->addDataWithArrry(makeGuide(Today, 7, 30));
    RemindPage::requestFailed(s.strip());
    QWidget* page = RemindPage::remindPage(s.strip());
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isVisible());
    // The strip is scrolled to 6 × 415, yet the page sits at the viewport origin with the strip's
    // full 415 × 628 size.
    EXPECT_EQ(page->geometry(), QRect(0, 0, 415, 628)) << "on the viewport, not on the first page";
    EXPECT_FALSE(s.panel->activityIndicator()->isAnimating()) << "no spinner over the retry page";
    UITest::tap(s.panel, QPoint(200, 300));
    EXPECT_EQ(retries, 1) << "the page, not a table, takes the tap";

    s.panel->clearViewAndLoading();
    EXPECT_TRUE(s.panel->activityIndicator()->isAnimating());
    // A failure while loading also stops the spinner.
    RemindPage::requestFailed(s.strip());
    EXPECT_FALSE(s.panel->activityIndicator()->isAnimating());
}

TEST(PlayerTimeShifftView, HorizontalDragsTurnTheDayVerticalDragsScrollIt)
{
    Stage s;
    s.panel->addDataWithArrry(makeGuide(Today, 7, 30));
    // Drags on the panel (the tables move under the pointer).
    // Past half a page to the right: the day before, reported once.
    UITest::drag(s.panel, QPoint(60, 300), QPoint(330, 300), 10);
    EXPECT_EQ(s.log.days, QList<int>{5});
    EXPECT_EQ(s.strip()->contentOffset().x(), 5 * 415);
    EXPECT_TRUE(s.panel->dayButton(5)->isSelected());
    EXPECT_FALSE(s.panel->dayButton(6)->isSelected());

    // There and back in one drag: the selection follows the page that shows.
    UITest::press(s.panel, QPoint(60, 300));
    for (int x = 90; x <= 330; x += 30)
        UITest::move(s.panel, QPoint(x, 300));
    for (int x = 300; x >= 90; x -= 30)
        UITest::move(s.panel, QPoint(x, 300));
    UITest::release(s.panel, QPoint(90, 300));
    EXPECT_EQ(s.log.days, (QList<int>{5, 4, 5}));
    EXPECT_EQ(s.strip()->contentOffset().x(), 5 * 415);
    EXPECT_EQ(s.panel->selectedDayIndex(), 5);

    // Less than half a page: nothing changes.
    UITest::drag(s.panel, QPoint(60, 300), QPoint(200, 300), 10);
    EXPECT_EQ(s.log.days.size(), 3);
    EXPECT_EQ(s.strip()->contentOffset().x(), 5 * 415);

    // Up: the day's list scrolls, the strip stays.
    UITest::drag(s.panel, QPoint(200, 500), QPoint(205, 150), 10);
    EXPECT_GT(s.panel->dayTable(5)->contentOffset().y(), 200);
    EXPECT_EQ(s.strip()->contentOffset().x(), 5 * 415);
    EXPECT_EQ(s.log.days.size(), 3);
}

TEST(PlayerTimeShifftView, DayButtonScrollsWithoutReportingThePagesOnTheWay)
{
    // A scale of 1.0 makes the strip animate, so the clock has to be advanced.
    Stage s(1.0);
    s.panel->addDataWithArrry(makeGuide(Today, 7, 30));
    // The animation runs from page 6 through pages 5–2 to page 1; ten steps of 0.05 s finish it,
    // and only the target day is reported.
    UITest::tap(s.panel->dayButton(1));
    for (int i = 0; i < 10; ++i)
        s.clock.advance(0.05);
    EXPECT_EQ(s.log.days, QList<int>{1});
    EXPECT_EQ(s.strip()->contentOffset().x(), 415);
    UITest::tap(s.panel->dayButton(1));
    EXPECT_EQ(s.log.days.size(), 1) << "the selected day does nothing";

    // From outside: no report, no animation.
    s.panel->selectedDayBtn(3);
    EXPECT_EQ(s.strip()->contentOffset().x(), 3 * 415);
    EXPECT_EQ(s.log.days.size(), 1);

    // Once the scroll is over, the strip's own movement selects again.
    s.strip()->setContentOffset(QPointF(4 * 415, 0), true);
    s.clock.advance(0.5);
    EXPECT_EQ(s.log.days, (QList<int>{1, 4}));
}

} // namespace
