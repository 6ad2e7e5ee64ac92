// The indexed grid: the letter strip's place and rows, touches on it, and
// scrolling the grid to a section.
#include "Common/CustomCollectionView.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/Window.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

// Section count comes from letters, but the strip titles come from the grid's own sectionsArr.
// Stage and the tests keep the two lists equal.
class Owner : public CollectionViewDataSource, public CustomCollectionViewIndexDelegate {
public:
    QStringList letters;
    // Twelve items per section give each section enough height for scrolling to a section to move
    // the offset.
    int perSection = 12;
    int numberOfSectionsInCollectionView(CollectionView*) override { return int(letters.size()); }
    int numberOfItemsInSection(CollectionView*, int) override { return perSection; }
    CollectionViewCell* cellForItemAtIndexPath(CollectionView* v, const IndexPath& ip) override
    {
        // "LiveCell" must match the identifier registered in Stage, or dequeuing has no class to
        // build.
        return v->dequeueReusableCell("LiveCell", ip);
    }
    QStringList sectionIndexTitlesForCustomCollectionView(CustomCollectionView* grid) override
    {
        return grid->sectionsArr;
    }
};

// Builds up to 26 letters starting at "A" and adds "#" after them when more than 26 are asked for.
// For example, 3 gives A, B, C and 27 gives A to Z plus "#". Zero or less gives an empty list, and
// any n above 26 still gives only 27 titles.
QStringList lettersOf(int n)
{
    QStringList out;
    for (int i = 0; i < n && i < 26; ++i)
        out << QString(QChar('A' + i));
    if (n > 26)
        out << "#";
    return out;
}

struct Stage {
    // Declared first, so the clock scope is in place before any view is created.
    UIClockScope clock;
    Window window;
    View* page = new View(&window);
    Owner owner;
    CustomCollectionView* grid;

    // The default height of 600 is the column height that the expected strip geometries below are
    // computed from.
    explicit Stage(int titles, int gridHeight = 600)
    {
        page->setGeometry(0, 0, 348, 700);
        CollectionViewFlowLayout layout;
        layout.itemSize = QSize(150, 100);
        layout.headerReferenceSize = QSize(348, 20);
        layout.sectionInset = QMargins(11, 13, 26, 13);
        grid = new CustomCollectionView(layout, page);
        grid->setGeometry(0, 0, 348, gridHeight);
        grid->registerCellClass<CollectionViewCell>("LiveCell");
        grid->setDataSource(&owner);
        grid->setIndexDelegate(&owner);
        // Titles are set after the delegates; the column is placed and filled only at reloadData,
        // as the tests check.
        owner.letters = lettersOf(titles);
        grid->sectionsArr = owner.letters;
        window.makeKeyAndVisible();
        UITest::ensureWindow(&window);
    }
};

TEST(IndexedGrid, ColumnBesideTheGridAndStripCentredInIt)
{
    Stage s(3);
    QWidget* column = s.grid->indexColumn();
    ASSERT_NE(column, nullptr);
    // The column exists as soon as an index delegate is set, but it is parented to the page only
    // by the first reload.
    EXPECT_NE(column->parentWidget(), s.page) << "made with the delegate, placed at the first reload";
    s.grid->reloadData();
    EXPECT_EQ(column->parentWidget(), s.page);
    // The column sits at the right edge of the grid's frame: x = 348 - 25 = 323, as high as the
    // 600-point grid.
    EXPECT_EQ(column->geometry(), QRect(348 - 25, 0, 25, 600));
    EXPECT_FALSE(column->isHidden());
    // Three titles in a 600-point column: 90 points high at y 255.
    EXPECT_EQ(s.grid->indexStrip()->geometry(), QRect(0, 255, 25, 90));
    // A later frame change leaves the column where it was.
    s.grid->setGeometry(0, 50, 300, 500);
    // A reload after a frame change does not re-place the column. Only turning the index off and
    // on again, below, moves it to the new frame: 300 - 25 = 275 at y 50, 500 high.
    s.grid->reloadData();
    EXPECT_EQ(column->geometry(), QRect(348 - 25, 0, 25, 600));
    s.grid->setShowIndexOrNot(false);
    EXPECT_NE(column->parentWidget(), s.page);
    s.grid->setShowIndexOrNot(true);
    EXPECT_EQ(column->parentWidget(), s.page);
    EXPECT_EQ(column->geometry(), QRect(300 - 25, 50, 25, 500));
}

TEST(IndexedGrid, NoTitlesHideTheColumnUntilTitlesCome)
{
    Stage s(0);
    s.grid->reloadData();
    EXPECT_TRUE(s.grid->indexColumn()->isHidden());
    // With no titles the strip has zero height as well as a hidden column.
    EXPECT_EQ(s.grid->indexStrip()->height(), 0);
    s.owner.letters = lettersOf(4);
    s.grid->sectionsArr = s.owner.letters;
    s.grid->reloadData();
    EXPECT_FALSE(s.grid->indexColumn()->isHidden());
    // Taking the delegate away has no effect until the next reload, which then detaches the column
    // from the page.
    s.grid->setIndexDelegate(nullptr);
    s.grid->reloadData();
    EXPECT_NE(s.grid->indexColumn()->parentWidget(), s.page) << "a reload without delegate takes it out";
}

// Visible top-level widgets other than the stage's window.
int strayWindows(const Stage& s)
{
    // Each visible top-level widget other than the stage window adds 1 (the bool converts to 0 or
    // 1). A column left with no parent would turn into such a window, so any count above 0 is a
    // failure.
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w != &s.window && w->isVisible();
    return n;
}

TEST(IndexedGrid, TheColumnTakenOutNeverBecomesAWindow)
{
    const struct {
        const char* what;
        std::function<void(Stage&)> takeOut;
        bool backWithTheIndexOn; // setShowIndexOrNot(true) shows it again
    } cases[] = {
        {"index turned off while shown", [](Stage& s) { s.grid->setShowIndexOrNot(false); }, true},
        {"reload without an index delegate",
         [](Stage& s) {
             s.grid->setIndexDelegate(nullptr);
             s.grid->reloadData();
         },
         false},
        {"grid taken out of its page and reloaded",
         [](Stage& s) {
             s.grid->setParent(nullptr);
             s.grid->reloadData();
         },
         false},
    };
    // Each case gets a fresh Stage, so one case's take-out cannot leak into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Stage s(3);
        // Declared after the Stage, so it is destroyed first. It owns the grid only when a case
        // leaves the grid without a parent, since nothing else would delete it then.
        std::unique_ptr<CustomCollectionView> detached;
        s.grid->reloadData();
        QWidget* column = s.grid->indexColumn();
        ASSERT_TRUE(column->isVisible());
        c.takeOut(s);
        if (!s.grid->parentWidget())
            detached.reset(s.grid);
        // Pending events are processed so that any queued show or hide has run before visibility
        // is checked.
        UITest::processEvents();
        EXPECT_FALSE(column->isVisible());
        EXPECT_FALSE(column->isWindow());
        EXPECT_EQ(strayWindows(s), 0);
        // Only turning the index off is expected to be undone by turning it on again; the other
        // two cases take the column out for good.
        if (c.backWithTheIndexOn) {
            s.grid->setShowIndexOrNot(true);
            EXPECT_EQ(column->parentWidget(), s.page);
            EXPECT_TRUE(column->isVisible()) << "back as it was";
        }
    }
    // A grid that has never been in a view, reloaded with its index.
    UIClockScope clock;
    Owner owner;
    owner.letters = lettersOf(3);
    CustomCollectionView lone;
    lone.registerCellClass<CollectionViewCell>("LiveCell");
    lone.setDataSource(&owner);
    lone.setIndexDelegate(&owner);
    lone.sectionsArr = owner.letters;
    // The lone grid is reloaded while it has no parent, so there is no page for the column to
    // join.
    lone.reloadData();
    UITest::processEvents();
    EXPECT_FALSE(lone.indexColumn()->isVisible());
    EXPECT_FALSE(lone.indexColumn()->isWindow());
    // Once in a page, the next reload shows it there.
    Window window;
    View page(&window);
    page.setGeometry(0, 0, 348, 700);
    // Giving the grid a parent does not move the column by itself; the reload below places it on
    // the new page.
    lone.setParent(&page);
    lone.setGeometry(0, 0, 348, 600);
    window.makeKeyAndVisible();
    lone.reloadData();
    EXPECT_EQ(lone.indexColumn()->parentWidget(), &page);
    EXPECT_TRUE(lone.indexColumn()->isVisible());
    // lone is declared before page and window, so it is destroyed after them. Detaching it here
    // keeps the page's destructor from deleting a stack object through Qt's parent ownership.
    lone.setParent(nullptr);
}

TEST(IndexedGrid, TouchesOnTheStripScrollToTheSections)
{
    Stage s(3);
    s.grid->reloadData();
    DSCollectionViewIndex* strip = s.grid->indexStrip();
    // Row hit table: y within the strip -> section.
    struct Hit {
        int y;
        int row;
    };
    // Three rows of 30 points: y 0 to 29 is section 0, 30 to 59 is section 1, 60 to 89 is section
    // 2, and y 90 or a negative y is no row (-1).
    for (const Hit& h : {Hit{0, 0}, Hit{29, 0}, Hit{30, 1}, Hit{45, 1}, Hit{89, 2}, Hit{90, -1}, Hit{-1, -1}})
        EXPECT_EQ(strip->rowAt(h.y), h.row) << h.y;
    UITest::tap(strip, QPoint(12, 45));
    // y 45 is in row 1, so the tap brings the first item of section 1 to the top of the grid.
    EXPECT_EQ(s.grid->contentOffset().y(), s.grid->frameForItem({1, 0}).top());
    // A drag from the A row down to the C row passes B; below the strip nothing changes.
    QList<double> offsets;
    // Every scroll during the drag is recorded, so that passing section B can be checked even
    // though the drag ends on C.
    QObject::connect(s.grid, &ScrollView::didScroll, [&] { offsets << s.grid->contentOffset().y(); });
    s.grid->setContentOffset(QPointF(0, 0));
    // The list is cleared after the reset, so the offset set just above is not counted as part of
    // the drag.
    offsets.clear();
    // y 5, 40 and 70 fall in rows A, B and C; y 95 is below the 90-point strip and must not change
    // the offset.
    UITest::press(strip, QPoint(12, 5));
    UITest::move(strip, QPoint(12, 40));
    UITest::move(strip, QPoint(12, 70));
    const double atC = s.grid->contentOffset().y();
    UITest::move(strip, QPoint(12, 95));
    UITest::release(strip, QPoint(12, 95));
    EXPECT_EQ(s.grid->contentOffset().y(), atC);
    EXPECT_TRUE(offsets.contains(s.grid->frameForItem({1, 0}).top()));
    // The last section cannot scroll all the way to the top, so the expected offset is capped at
    // the grid's maximum offset.
    EXPECT_EQ(atC, std::min<double>(s.grid->frameForItem({2, 0}).top(), s.grid->maximumOffset().y()));
}

TEST(IndexedGrid, RowsShrinkToFitAColumnTooShortForThemAll)
{
    // 27 titles at 30 points each would need 810 points in a 600-point column, so the rows shrink
    // to 600 / 27 ≈ 22.2 and the strip fills the column from y 0.
    Stage s(27);
    s.grid->reloadData();
    DSCollectionViewIndex* strip = s.grid->indexStrip();
    EXPECT_EQ(strip->titleIndexes().size(), 27);
    EXPECT_EQ(strip->geometry(), QRect(0, 0, 25, 600)) << "all 27 rows inside the column";
    EXPECT_NEAR(strip->rowHeight(), 600.0 / 27, 1e-9);
    // Every letter can be reached, the last one ("#") too.
    EXPECT_EQ(strip->rowAt(599), 26);
    UITest::tap(strip, QPoint(12, 595));
    EXPECT_EQ(s.grid->contentOffset().y(),
              std::min<double>(s.grid->frameForItem({26, 0}).top(), s.grid->maximumOffset().y()));
    // With room enough they keep 30 points.
    Stage tall(27, 900);
    tall.grid->reloadData();
    // In a 900-point column, 27 × 30 = 810 fits, so the rows keep their 30 points.
    EXPECT_EQ(tall.grid->indexStrip()->height(), 810);
}

} // namespace
