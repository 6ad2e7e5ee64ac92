// The look-back panel of the live screen: the segmented day bar, the paged
// grids, the marks, the taps and the loading and retry states.
#include "Common/CustomCollectionView.h"
#include "Common/RemindPage.h"
#include "Common/ShareMethods.h"
#include "live/LookBackCell.h"
#include "live/LookBackView.h"
#include "support/Guide.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/ActivityIndicatorView.h"
#include "uikit/Geometry.h"
#include "uikit/ProgressHUD.h"
#include "uikit/UIImage.h"
#include "uikit/ViewHelpers.h"
#include "uikit/Window.h"

#include <gtest/gtest.h>

namespace {

// A fixed date handed to the panel through setTodaySource in Stage, so the guide days built by
// makeGuide(Today, ...) and the panel's own idea of today agree without depending on the real
// clock.
const QDate Today(2024, 6, 3);

// Builds a channel record that carries only a name, which is all resetDataBy needs here for the
// panel's title "时移回看：" + name.
ItemObjectPtr channel(const QString& name)
{
    auto c = std::make_shared<ItemObject>();
    c->setName(name);
    return c;
}

// Members are initialized in declaration order, so the clock scope is built before the window,
// screen and panel and is destroyed after them; taps collects every (day, programme) pair the
// clicked block reports, in the order reported.
struct Stage {
    UIClockScope clock;
    Window window;
    View* screen = new View(&window);
    LookBackView* panel = new LookBackView(QRect(20, 440, 650, 250), screen);
    QList<QPair<DayProgramsObjectPtr, ProgramObjectPtr>> taps;

    // animationScale goes straight to the clock; the default of 0 is used by most tests, while the
    // tap test passes 1.0 so that a day button's scroll is still under way when the next tap
    // comes.
    explicit Stage(double animationScale = 0.0)
        : clock(animationScale)
    {
        screen->setGeometry(0, 0, 1024, 768);
        panel->setTodaySource([] { return Today; });
        panel->setLookbackClickedBlock(
            [this](const DayProgramsObjectPtr& d, const ProgramObjectPtr& p) { taps << qMakePair(d, p); });
        window.makeKeyAndVisible();
    }
    // The horizontal strip holds one grid per day, one 640-wide page each, so day d shows at
    // offset d * 640.
    ScrollView* strip() const { return panel->lookbackContentScroll(); }
    LookBackCell* cell(int day, int item) const
    {
        return static_cast<LookBackCell*>(panel->dayGrid(day)->cellForItemAtIndexPath(IndexPath::forItem(item, 0)));
    }
    // Taps a programme of the grid on screen (grid coordinates of the panel's strip).
    void tap(int day, int item)
    {
        CustomCollectionView* grid = panel->dayGrid(day);
        const QRect f = grid->frameForItem(IndexPath::forItem(item, 0));
        // The item frame is in grid content coordinates, so the grid's vertical offset is taken
        // off before mapping: an item centred at y 110 in a grid scrolled by 60 lands 50 below the
        // grid's top.
        const QPoint inStrip = grid->mapTo(strip(), f.center() - QPoint(0, int(grid->contentOffset().y())));
        UITest::tap(strip(), inStrip);
    }
    // Counts visible cells whose title is in ThemeColor, which is how the tests see the marked
    // programme; a marked row scrolled out of view is not counted.
    int themedCells(int day) const
    {
        int n = 0;
        for (CollectionViewCell* c : panel->dayGrid(day)->visibleCells())
            n += static_cast<LookBackCell*>(c)->titleLabel()->textColor() == ThemeColor;
        return n;
    }
};

// A null pixmap never matches, so a button with no background image fails the check instead of
// comparing cache keys.
bool sameImage(const QPixmap& a, const QString& name)
{
    return !a.isNull() && a.cacheKey() == UIImage::imageNamed(name).cacheKey();
}

TEST(LookBackView, DayBarIsOneSegmentedStripOfSevenPlaces)
{
    struct Row {
        int days;
        QStringList images; // normal images, first to last
    };
    // The first button always takes week_begin, the last takes week_last and any between take
    // week_middle; with a single day only week_begin is used.
    const Row rows[] = {
        {7, {"week_begin", "week_middle", "week_middle", "week_middle", "week_middle", "week_middle", "week_last"}},
        {3, {"week_begin", "week_middle", "week_last"}},
        {1, {"week_begin"}},
    };
    for (const Row& r : rows) {
        Stage s;
        s.panel->resetDataBy(channel("CCTV-1 综合"), makeGuide(Today, r.days, 10));
        for (int i = 0; i < r.days; ++i) {
            Button* b = s.panel->dayButton(i);
            // Each button is a seventh of the 480-wide bar whatever the day count; for example,
            // button 2 starts at 2 * 480 / 7 ≈ 137.1 and is about 68.6 wide.
            EXPECT_EQ(b->geometry(), UI::fromFrame(i * 480.0 / 7, 0, 480.0 / 7, 40)) << r.days << ":" << i;
            EXPECT_TRUE(sameImage(b->backgroundImage(Control::Normal), r.images[i])) << r.days << ":" << i;
            EXPECT_TRUE(sameImage(b->backgroundImage(Control::Selected), r.images[i] + "_on")) << r.days << ":" << i;
            // A day's button and its grid share the tag 222222 + index, e.g. 222224 for day 2.
            EXPECT_EQ(UI::tag(b), 222222 + i);
            EXPECT_EQ(UI::tag(s.panel->dayGrid(i)), 222222 + i);
        }
        // After a reset the last day is today: it is selected, titled 今天, and its page is shown,
        // e.g. offset 2 * 640 = 1280 for three days.
        EXPECT_TRUE(s.panel->dayButton(r.days - 1)->isSelected()) << r.days;
        EXPECT_EQ(s.panel->dayButton(r.days - 1)->title(Control::Normal), "今天");
        EXPECT_EQ(s.strip()->contentOffset().x(), (r.days - 1) * 640) << r.days;
        EXPECT_EQ(s.panel->nameLabel()->text(), "时移回看：CCTV-1 综合");
        EXPECT_TRUE(s.panel->lineLabel()->isVisible());
    }
    Stage s;
    s.panel->resetDataBy(channel("x"), makeGuide(Today, 7, 10));
    EXPECT_EQ(s.panel->dayButton(6)->geometry().right() + 1, 480) << "seven days fill the bar";
    s.panel->resetDataBy(channel("x"), makeGuide(Today, 8, 10));
    // An eighth button keeps the one-seventh width, so it starts at 7 * 480 / 7 = 480, just past
    // the bar.
    EXPECT_GE(s.panel->dayButton(7)->x(), 480) << "an eighth day lies beyond the bar";
    EXPECT_EQ(s.panel->lookbackTitleScroll()->contentSize(), QSize()) << "the bar does not scroll";
}

TEST(LookBackView, GridsHoldTwoColumnsOfTimesAndTitles)
{
    Stage s;
    // The row function gives row 1 of every day "0" and the other rows "1"; below, row 1 is
    // expected grey and called not playable.
    const auto guide = makeGuide(Today, 2, 12, [](int, int row) { return row == 1 ? "0" : "1"; });
    s.panel->resetDataBy(channel("x"), guide);
    CustomCollectionView* grid = s.panel->dayGrid(1);
    // Day 1's grid sits one page (640) into the strip and is 205 high inside the 250-high panel.
    EXPECT_EQ(grid->geometry(), QRect(640, 0, 640, 205));
    EXPECT_EQ(grid->frameForItem(IndexPath::forItem(0, 0)).size(), QSize(315, 20));
    EXPECT_EQ(grid->frameForItem(IndexPath::forItem(1, 0)).top(), grid->frameForItem(IndexPath::forItem(0, 0)).top());
    // Items 0 and 1 share a row of two 315x20 columns; item 2 starts 5 below item 0's bottom, so
    // rows are 25 apart.
    EXPECT_EQ(grid->frameForItem(IndexPath::forItem(2, 0)).top(),
              grid->frameForItem(IndexPath::forItem(0, 0)).bottom() + 1 + 5);
    // A title is the start time and the programme name joined by three spaces.
    EXPECT_EQ(s.cell(1, 3)->titleLabel()->text(), "01:30   节目 1-3");
    EXPECT_EQ(s.cell(1, 3)->titleLabel()->textColor(), QColor(Qt::black));
    EXPECT_EQ(s.cell(1, 1)->titleLabel()->textColor(), QColor(128, 128, 128)) << "not playable: grey";
}

TEST(LookBackView, TapsReportPlayableProgrammesWithTheDayOfTheGridTapped)
{
    // With an animation scale of 1.0, scrolls and HUD fades take time on the test clock instead of
    // finishing at once.
    Stage s(1.0);
    const auto guide = makeGuide(Today, 7, 12, [](int, int row) { return row == 2 ? "0" : "1"; });
    s.panel->resetDataBy(channel("x"), guide);

    s.tap(6, 2);
    EXPECT_TRUE(s.taps.isEmpty()) << "not playable";
    // A toast is put on the screen first, so the playable tap can be checked for hiding overlays.
    ShareMethods::showToastBy("网络请求失败，请检查您的网络", s.screen);
    s.tap(6, 4);
    ASSERT_EQ(s.taps.size(), 1);
    EXPECT_EQ(s.taps[0], qMakePair(guide[6], guide[6]->item()[4]));
    // The check passes either when no HUD is left or when the one left is already hiding.
    EXPECT_TRUE(ProgressHUD::allHUDsForView(s.screen).isEmpty() || ProgressHUD::allHUDsForView(s.screen)[0]->isHiding())
        << "overlays on the screen are hidden at once";
    EXPECT_EQ(s.cell(6, 4)->titleLabel()->textColor(), ThemeColor);

    // The playing programme only says so.
    s.tap(6, 4);
    EXPECT_EQ(s.taps.size(), 1);
    EXPECT_TRUE(UITest::findViewByText(s.screen, "您正在收看该节目"));
    // Advances the test clock 3 seconds before the day button is tapped.
    s.clock.advance(3);

    // A day button's scroll is still under way: the grid tapped gives the day.
    UITest::tap(s.panel->dayButton(2));
    EXPECT_EQ(s.panel->selectedDayIndex(), 2);
    EXPECT_EQ(s.strip()->contentOffset().x(), 6 * 640) << "the scroll has not started moving";
    s.tap(6, 6);
    ASSERT_EQ(s.taps.size(), 2);
    EXPECT_EQ(s.taps[1].first, guide[6]);
    EXPECT_EQ(s.taps[1].second, guide[6]->item()[6]);
}

TEST(LookBackView, MarkMovesBetweenDaysAndIsClearedByANewGuide)
{
    Stage s;
    // Forty programmes per day make the grids taller than the panel, so a selected row can be
    // scrolled to the top.
    const auto guide = makeGuide(Today, 7, 40);
    s.panel->resetDataBy(channel("x"), guide);
    s.tap(6, 5);
    EXPECT_EQ(s.themedCells(6), 1);

    // Marking from outside moves the selection, the strip page, the mark and the grid's scroll
    // together.
    s.panel->selectedDay(guide[2], guide[2]->item()[8]);
    EXPECT_EQ(s.panel->selectedDayIndex(), 2);
    EXPECT_EQ(s.strip()->contentOffset().x(), 2 * 640);
    EXPECT_EQ(s.themedCells(6), 0) << "the old day's grid lost its mark";
    EXPECT_EQ(s.cell(2, 8)->titleLabel()->textColor(), ThemeColor);
    EXPECT_EQ(s.panel->dayGrid(2)->contentOffset().y(), s.panel->dayGrid(2)->frameForItem(IndexPath::forItem(8, 0)).top())
        << "its row at the top";
    EXPECT_EQ(s.taps.size(), 1) << "marking from outside reports nothing";

    // A day that is not in the list (a copy is another record): the last day, nothing marked there.
    const DayProgramsObjectPtr copy = makeGuideDay(Today.addDays(-2), 40, 4);
    s.panel->selectedDay(copy, copy->item()[3]);
    EXPECT_EQ(s.panel->selectedDayIndex(), 6);
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(s.themedCells(d), 0) << d;

    s.panel->selectedDay(guide[6], guide[6]->item()[0]);
    EXPECT_EQ(s.themedCells(6), 1);
    // Resetting with the same guide still drops the playing programme.
    s.panel->resetDataBy(channel("x"), guide);
    EXPECT_FALSE(s.panel->nowPlayingProgramObj());
    EXPECT_EQ(s.themedCells(6), 0) << "a new guide clears the mark";
}

TEST(LookBackView, LoadingAndRetryStates)
{
    Stage s;
    int retries = 0;
    // The remind page's click block counts retries.
    RemindPage::setRemindPageClickBlock(s.panel, [&] { ++retries; });
    EXPECT_FALSE(s.panel->loadingLabel()->isVisible()) << "nothing before the first guide";
    s.panel->resetDataBy(channel("x"), makeGuide(Today, 3, 4));
    s.panel->clearViewAndLoading();
    // Drains pending clock work so the loading state is checked after any queued updates have run.
    UIClockScope::drain();
    EXPECT_TRUE(s.panel->loadingLabel()->isVisible());
    EXPECT_EQ(s.panel->loadingLabel()->text(), "正在加载...");
    EXPECT_TRUE(s.panel->loadingIndicatorView()->isAnimating());
    EXPECT_EQ(s.panel->nameLabel()->text(), "");
    EXPECT_FALSE(s.panel->lineLabel()->isVisible());
    EXPECT_TRUE(s.panel->lookbackObjsArray().isEmpty());
    EXPECT_TRUE(UI::subviews(s.strip()->contentView()).isEmpty());
    EXPECT_TRUE(UI::subviews(s.panel->lookbackTitleScroll()->contentView()).isEmpty());

    RemindPage::requestFailed(s.panel);
    EXPECT_TRUE(RemindPage::remindPage(s.panel)->isVisible());
    EXPECT_FALSE(s.panel->loadingLabel()->isVisible());
    EXPECT_FALSE(s.panel->loadingIndicatorView()->isAnimating());
    // A tap inside the panel's 650x250 area, at its horizontal middle, hits the retry page and
    // hides it.
    UITest::tap(s.panel, QPoint(325, 150));
    EXPECT_EQ(retries, 1);
    EXPECT_FALSE(RemindPage::remindPage(s.panel)->isVisible());
}

TEST(LookBackView, SwipeSelectionFollowsThePageThatShows)
{
    Stage s;
    s.panel->resetDataBy(channel("x"), makeGuide(Today, 7, 40));
    // From page 6 to the right past half a page, then back before letting go.
    UITest::press(s.strip(), QPoint(40, 100));
    for (int x = 80; x <= 400; x += 40)
        UITest::move(s.strip(), QPoint(x, 100));
    EXPECT_EQ(s.panel->selectedDayIndex(), 5);
    for (int x = 360; x >= 80; x -= 40)
        UITest::move(s.strip(), QPoint(x, 100));
    UITest::release(s.strip(), QPoint(80, 100));
    EXPECT_EQ(s.strip()->contentOffset().x(), 6 * 640);
    EXPECT_EQ(s.panel->selectedDayIndex(), 6) << "the button matches the page shown";

    // A vertical drag scrolls the day's grid.
    UITest::drag(s.strip(), QPoint(300, 180), QPoint(305, 20), 8);
    EXPECT_GT(s.panel->dayGrid(6)->contentOffset().y(), 100);
    EXPECT_EQ(s.strip()->contentOffset().x(), 6 * 640);
}

TEST(LookBackView, BlockRunsOnlyWhileItsContextLives)
{
    Stage s;
    const auto guide = makeGuide(Today, 1, 6);
    s.panel->resetDataBy(channel("x"), guide);
    int calls = 0;
    auto context = std::make_unique<QObject>();
    // Binding the block to a context object ties it to that object's life: the first tap counts
    // and the second, after the context is destroyed, does not, yet the panel still marks item 2.
    s.panel->setLookbackClickedBlock([&](const DayProgramsObjectPtr&, const ProgramObjectPtr&) { ++calls; },
                                     context.get());
    s.tap(0, 1);
    context.reset();
    s.tap(0, 2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s.panel->nowPlayingProgramObj(), guide[0]->item()[2]) << "the panel still marks the tap";
}

} // namespace
