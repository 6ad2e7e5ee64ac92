// The grid and the table: widgets only for what is visible, reuse, flow
// layout columns, selection by tap; scroll view dragging, paging and nesting.
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/CollectionView.h"
#include "uikit/TableView.h"
#include "uikit/Window.h"

#include <gtest/gtest.h>

namespace {

// A cell that counts its prepareForReuse calls.
class Cell : public CollectionViewCell {
public:
    int reuses = 0;
    void prepareForReuse() override { ++reuses; }
};

// Acts as both data source and delegate, so a test sets the counts and reads back what was asked
// for and what was selected.
class GridSource : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    // Item counts per section; the default is one section of 1000 items.
    QList<int> counts{1000};
    QList<IndexPath> selected;
    // Every index path the grid asked a cell for, in order.
    QList<IndexPath> asked;
    int numberOfSectionsInCollectionView(CollectionView*) override { return int(counts.size()); }
    // QList::value gives 0 for a section index past the list.
    int numberOfItemsInSection(CollectionView*, int s) override { return counts.value(s); }
    CollectionViewCell* cellForItemAtIndexPath(CollectionView* v, const IndexPath& ip) override
    {
        asked.append(ip);
        return v->dequeueReusableCell("Cell", ip);
    }
    CollectionReusableView* viewForSupplementaryElementOfKind(CollectionView* v, const QString& kind,
                                                              const IndexPath& ip) override
    {
        return v->dequeueReusableSupplementaryView(kind, "Header", ip);
    }
    void didSelectItemAtIndexPath(CollectionView*, const IndexPath& ip) override { selected.append(ip); }
};

// clock is declared first, so it is built before the window and grid and destroyed after them.
struct GridStage {
    UIClockScope clock;
    Window window;
    GridSource source;
    CollectionView* grid;
    explicit GridStage(CollectionViewFlowLayout layout = {})
    {
        // Parented to window, so the window deletes it; 348 wide matches the header width in
        // twoColumns.
        grid = new CollectionView(layout, &window);
        grid->setGeometry(0, 0, 348, 600);
        // Registered before the data source is set, so the ids GridSource dequeues exist when it
        // is first asked.
        grid->registerCellClass<Cell>("Cell");
        grid->registerSupplementaryClass<CollectionReusableView>(CollectionView::SectionHeader, "Header");
        grid->setDataSource(&source);
        grid->setDelegate(&source);
        window.makeKeyAndVisible();
        UITest::ensureWindow(&window);
    }
};

// Two 150-wide columns in 348 points: the first at x 11, the second at 11 + 150 + 11 = 172, and 26
// on the right make 348 in all; rows are 100 high with 10 between, below a 20-high header and a
// 13-point top inset.
CollectionViewFlowLayout twoColumns()
{
    CollectionViewFlowLayout l;
    l.itemSize = QSize(150, 100);
    l.minimumLineSpacing = 10;
    l.headerReferenceSize = QSize(348, 20);
    // The live screen's insets for two columns: g - 5 and g + 10, g = (348 - 2 * 150) / 3.
    l.sectionInset = QMargins(11, 13, 26, 13);
    return l;
}

TEST(CollectionView, AThousandItemsMakeWidgetsOnlyForTheVisibleOnes)
{
    GridStage s(twoColumns());
    s.grid->reloadData();
    // Rows start at 33, 143, 253, 363, 473 and 583, so 600 points hold up to six rows, 12 cells.
    const int visible = int(s.grid->visibleCells().size());
    // 600 points show the header and at most six rows of two.
    EXPECT_GE(visible, 10);
    EXPECT_LE(visible, 12);
    // One more than the visible cells allows for the header view.
    EXPECT_LE(s.grid->viewsCreated(), visible + 1);
    const int created = s.grid->viewsCreated();
    // Scrolling far down reuses the same widgets.
    for (int y = 0; y <= 20000; y += 300)
        s.grid->setContentOffset(QPointF(0, y));
    s.grid->setContentOffset(QPointF(0, 20000));
    // Stepping through 20000 points 300 at a time must reuse the cells, creating at most four
    // more.
    EXPECT_LE(s.grid->viewsCreated(), created + 4);
    for (CollectionViewCell* c : s.grid->visibleCells())
        EXPECT_TRUE(c->geometry().intersects(QRect(0, 20000, 348, 600)));
    // 1000 items make 500 rows: 20 + 13 + 50000 + 4990 + 13 = 55036.
    EXPECT_EQ(s.grid->contentSize().height(), 20 + 13 + 500 * 100 + 499 * 10 + 13);
}

TEST(CollectionView, FlowLayoutKeepsColumnsAndHeadersPerSection)
{
    GridStage s(twoColumns());
    s.source.counts = {3, 1};
    s.grid->reloadData();
    EXPECT_EQ(s.grid->frameForHeader(0), QRect(0, 0, 348, 20));
    EXPECT_EQ(s.grid->frameForItem({0, 0}), QRect(11, 33, 150, 100));
    EXPECT_EQ(s.grid->frameForItem({0, 1}), QRect(172, 33, 150, 100));
    // The last, short line keeps the first column.
    EXPECT_EQ(s.grid->frameForItem({0, 2}), QRect(11, 143, 150, 100));
    // Section 1's header starts after the last row's bottom, 243, plus the bottom inset, 13: 256.
    EXPECT_EQ(s.grid->frameForHeader(1).top(), 143 + 100 + 13);
    EXPECT_EQ(s.grid->frameForItem({1, 0}).left(), 11);
    // A section that does not exist gives an invalid frame.
    EXPECT_FALSE(s.grid->frameForItem({2, 0}).isValid());
}

TEST(CollectionView, TapSelectsTheItemUnderTheMouseButNotAfterADrag)
{
    GridStage s(twoColumns());
    s.source.counts = {40};
    s.grid->reloadData();
    // (180, 80) lies in the second column (172 to 322) of the first row (33 to 133), which is item
    // 1.
    UITest::tap(s.grid, QPoint(180, 80));
    ASSERT_EQ(s.source.selected.size(), 1);
    EXPECT_EQ(s.source.selected[0], (IndexPath{0, 1}));
    UITest::tap(s.grid, QPoint(166, 80)); // the gap between the columns
    EXPECT_EQ(s.source.selected.size(), 1);
    // A 200-point drag scrolls by that much and selects nothing.
    UITest::drag(s.grid, QPoint(100, 400), QPoint(100, 200), 5);
    EXPECT_EQ(s.source.selected.size(), 1);
    EXPECT_NEAR(s.grid->contentOffset().y(), 200, 1);
}

TEST(CollectionView, ScrollToItemPutsItAtTheTopWithinTheContent)
{
    GridStage s(twoColumns());
    s.source.counts = {10, 10, 2};
    s.grid->reloadData();
    // Sections of 10, 10 and 2 items are 586, 586 and 146 high, 1318 in all, so the offset can
    // reach 718; item {1, 0} starts at 619, which fits.
    s.grid->scrollToItemAtIndexPath({1, 0}, CollectionView::ScrollPosition::Top, false);
    EXPECT_EQ(s.grid->contentOffset().y(), s.grid->frameForItem({1, 0}).top());
    // Item {2, 0} starts at 1205, past 718, so the offset stops at the maximum.
    s.grid->scrollToItemAtIndexPath({2, 0}, CollectionView::ScrollPosition::Top, false);
    EXPECT_EQ(s.grid->contentOffset().y(), s.grid->maximumOffset().y()) << "clamped at the end";
}

class TableSource : public TableViewDataSource, public TableViewDelegate {
public:
    int rows = 100;
    bool refuseWhileSelected = false;
    QStringList events;
    int numberOfRowsInSection(TableView*, int) override { return rows; }
    TableViewCell* cellForRowAtIndexPath(TableView* t, const IndexPath& ip) override
    {
        // Returns null when no row is free for reuse, in which case a new one is made with the
        // same id.
        TableViewCell* c = t->dequeueReusableCell("Row");
        if (!c)
            c = new TableViewCell(TableViewCell::Style::Default, "Row");
        c->textLabel()->setText(QString::number(ip.row()));
        return c;
    }
    // Returns nullopt to refuse the tap when refuseWhileSelected is set and a row is already
    // selected; otherwise the row asked for is selected.
    std::optional<IndexPath> willSelectRowAtIndexPath(TableView* t, const IndexPath& ip) override
    {
        if (refuseWhileSelected && t->indexPathForSelectedRow())
            return std::nullopt;
        return ip;
    }
    void didSelectRowAtIndexPath(TableView*, const IndexPath& ip) override
    {
        events << QStringLiteral("select %1").arg(ip.row());
    }
    void didDeselectRowAtIndexPath(TableView*, const IndexPath& ip) override
    {
        events << QStringLiteral("deselect %1").arg(ip.row());
    }
};

TEST(TableView, RowsReuseAndSelectionCallsInOrder)
{
    UIClockScope clock;
    Window window;
    TableSource source;
    auto* table = new TableView(&window);
    table->setGeometry(0, 0, 300, 440);
    table->setDataSource(&source);
    table->setDelegate(&source);
    window.makeKeyAndVisible();
    table->reloadData();
    // Ten rows fill 440 points, 44 points each.
    EXPECT_EQ(table->visibleCells().size(), 10);
    for (int y = 0; y < 3000; y += 100)
        table->setContentOffset(QPointF(0, y));
    EXPECT_LE(table->viewsCreated(), 12);
    table->setContentOffset(QPointF(0, 0));
    // y 66 falls in row 1 (44 to 88) and y 154 in row 3 (132 to 176); tapping row 3 twice reports
    // its selection twice and leaves it selected.
    UITest::tap(table, QPoint(100, 66));
    UITest::tap(table, QPoint(100, 66 + 88));
    UITest::tap(table, QPoint(100, 66 + 88));
    EXPECT_EQ(source.events, (QStringList{"select 1", "deselect 1", "select 3", "select 3"}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 3})->isSelected());
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isSelected());
    source.refuseWhileSelected = true;
    // y 10 is row 0; with row 3 still selected, the delegate refuses it.
    UITest::tap(table, QPoint(100, 10));
    EXPECT_EQ(source.events.size(), 4) << "a refused selection changes nothing";
    table->deselectRowAtIndexPath({0, 3}, false);
    EXPECT_FALSE(table->indexPathForSelectedRow());
    // Fewer rows after a reload: nothing asks for a row that is gone.
    source.rows = 2;
    table->reloadData();
    EXPECT_EQ(table->visibleCells().size(), 2);
}

// Records the delegate calls in order; "+" marks an end of dragging that goes on to decelerate.
class ScrollLog : public ScrollViewDelegate {
public:
    QStringList events;
    void scrollViewWillBeginDragging(ScrollView*) override { events << "willBeginDragging"; }
    void scrollViewDidEndDragging(ScrollView*, bool decelerate) override
    {
        events << (decelerate ? "didEndDragging+" : "didEndDragging");
    }
    void scrollViewDidEndDecelerating(ScrollView*) override { events << "didEndDecelerating"; }
    void scrollViewDidEndScrollingAnimation(ScrollView*) override { events << "didEndScrollingAnimation"; }
};

TEST(ScrollView, PagingSnapsToTheNearerPageAndReportsInOrder)
{
    UIClockScope clock;
    Window window;
    auto* pager = new ScrollView(&window);
    pager->setGeometry(0, 0, 348, 500);
    pager->setContentSize(QSize(348 * 4, 500));
    pager->setPagingEnabled(true);
    ScrollLog log;
    pager->setDelegate(&log);
    window.makeKeyAndVisible();
    // Pages are 348 wide, so a drag of more than 174 points turns the page.
    UITest::drag(pager, QPoint(300, 100), QPoint(100, 100), 5); // 200 of 348: past half a page
    EXPECT_EQ(pager->contentOffset().x(), 348);
    EXPECT_EQ(pager->currentPage(), 1);
    EXPECT_EQ(log.events, (QStringList{"willBeginDragging", "didEndDragging+", "didEndDecelerating"}));
    // 100 points, less than 174, snaps back to the same page.
    UITest::drag(pager, QPoint(300, 100), QPoint(200, 100), 5); // less than half
    EXPECT_EQ(pager->contentOffset().x(), 348);
    // Dragging past the first page rubber-bands and comes back.
    pager->setContentOffset(QPointF(0, 0));
    // Pulled right from the first page, the offset comes back to 0.
    UITest::drag(pager, QPoint(100, 100), QPoint(300, 100), 5);
    EXPECT_EQ(pager->contentOffset().x(), 0);
    log.events.clear();
    // An animated setContentOffset reports only the end of its animation, with no dragging calls.
    pager->setContentOffset(QPointF(348 * 2, 0), true);
    EXPECT_EQ(log.events, QStringList{"didEndScrollingAnimation"});
}

TEST(ScrollView, InnerVerticalListAndOuterPagerShareTheDrags)
{
    UIClockScope clock;
    Window window;
    auto* pager = new ScrollView(&window);
    pager->setGeometry(0, 0, 348, 500);
    pager->setContentSize(QSize(348 * 3, 500));
    pager->setPagingEnabled(true);
    auto* list = new ScrollView;
    list->setGeometry(0, 0, 348, 500);
    list->setContentSize(QSize(348, 3000));
    pager->addSubview(list);
    window.makeKeyAndVisible();
    // 300 points down and 10 across: the list takes the drag and scrolls by 300.
    UITest::drag(list, QPoint(150, 400), QPoint(160, 100), 6);
    EXPECT_NEAR(list->contentOffset().y(), 300, 1) << "vertical drags scroll the list";
    EXPECT_EQ(pager->contentOffset().x(), 0);
    // 250 points across and 10 up: the pager turns one page while the list keeps its 300.
    UITest::drag(pager, QPoint(300, 250), QPoint(50, 240), 6);
    EXPECT_EQ(pager->contentOffset().x(), 348) << "horizontal drags turn the page";
    EXPECT_NEAR(list->contentOffset().y(), 300, 1);
}

} // namespace
