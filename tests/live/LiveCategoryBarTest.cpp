// The live screen's category bar under the mouse: drags that start on its
// buttons, taps, and the wheel either way.
#include "live/LiveCategoryBar.h"

#include "screenkit/LiveLogic.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/Control.h"
#include "uikit/ViewHelpers.h"

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

class CategoryBar : public ::testing::Test {
protected:
    // count categories, the last one the favourites.
    void open(int count)
    {
        QStringList names;
        for (int i = 0; i < count - 1; ++i)
            names << QStringLiteral("分类%1").arg(i);
        names << QStringLiteral("收藏");
        window.resize(int(LiveLogic::PanelWidth), int(LiveLogic::CategoryBarHeight));
        bar = new LiveCategoryBar(&window);
        bar->setGeometry(window.rect());
        bar->setCategoryNames(names);
        QObject::connect(bar, &LiveCategoryBar::categoryButtonTapped, bar, [this](Button* b) { tapped << b; });
        bar->show();
        UITest::ensureWindow(bar);
    }

    void drag(QPoint from, QPoint to)
    {
        UITest::drag(bar, from, to, 10, [&] { clock.advance(0.016); });
        clock.advance(2.0);
    }

    // A wheel turn over the bar, delivered through its window as the system
    // does: to the button under the pointer, then up its parents.
    void wheel(QPoint angle)
    {
        QWindow* w = UITest::ensureWindow(bar);
        const QPoint at = bar->rect().center();
        QWheelEvent event(bar->mapTo(&window, at), bar->mapToGlobal(at), QPoint(), angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QCoreApplication::instance()->notify(w, &event);
    }

    Button* favourites() const { return bar->buttonWithTag(LiveLogic::CategoryTagBase + bar->count() - 1); }

    UIClockScope clock;
    QWidget window;
    LiveCategoryBar* bar = nullptr;
    QList<Button*> tapped;
};

TEST_F(CategoryBar, ADragFromAButtonScrollsToTheFavouritesAndChoosesNothing)
{
    open(8);
    ASSERT_GT(bar->maximumOffset().x(), 0);
    ASSERT_FALSE(bar->rect().contains(favourites()->geometry().translated(-bar->contentOffset().toPoint())));
    const QPoint onButton(300, 21);
    ASSERT_TRUE(qobject_cast<Button*>(bar->childAt(onButton)));

    drag(onButton, QPoint(0, 21));
    EXPECT_EQ(bar->contentOffset().x(), bar->maximumOffset().x());
    EXPECT_TRUE(bar->rect().contains(favourites()->geometry().translated(-bar->contentOffset().toPoint())));
    EXPECT_TRUE(tapped.isEmpty()) << "a drag chose a category";

    // Back by a drag the other way; a tap still chooses the button tapped.
    drag(QPoint(40, 21), QPoint(340, 21));
    EXPECT_EQ(bar->contentOffset().x(), 0);
    EXPECT_TRUE(tapped.isEmpty());
    Button* second = bar->buttonWithTag(LiveLogic::CategoryTagBase + 1);
    UITest::tap(second);
    EXPECT_EQ(tapped, QList<Button*>{second});
    EXPECT_EQ(bar->contentOffset().x(), 0);
}

TEST_F(CategoryBar, EitherWheelScrollsItSideways)
{
    const struct {
        const char* what;
        QPoint forward; // one notch on
    } cases[] = {
        {"vertical wheel", QPoint(0, -120)},
        {"horizontal wheel", QPoint(-120, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open(8);
        wheel(c.forward);
        EXPECT_EQ(bar->contentOffset(), QPointF(60, 0));
        wheel(c.forward * 10);
        EXPECT_EQ(bar->contentOffset().x(), bar->maximumOffset().x());
        wheel(-c.forward);
        EXPECT_EQ(bar->contentOffset().x(), bar->maximumOffset().x() - 60);
        delete bar;
    }
}

TEST_F(CategoryBar, ButtonsAreMadeAsADragBringsThemIntoView)
{
    open(500);
    const auto made = [&] { return bar->findChildren<Button*>().size(); };
    const qsizetype before = made();
    EXPECT_LE(before, 20);
    for (int i = 0; i < 5; ++i)
        drag(QPoint(330, 21), QPoint(10, 21));
    const double x = bar->contentOffset().x();
    EXPECT_GE(x, 5 * 300);
    EXPECT_GT(made(), before);
    // Only those along the way: a bar's width either side of where it went.
    EXPECT_LE(made(), int((x + 3 * bar->width()) / LiveLogic::CategoryButtonWidth) + 2);
    // Every button in view is there.
    const int first = int(x / LiveLogic::CategoryButtonWidth);
    const int last = int((x + bar->width()) / LiveLogic::CategoryButtonWidth);
    for (int i = first; i <= last; ++i) {
        const auto buttons = bar->buttons();
        const bool there = std::any_of(buttons.begin(), buttons.end(), [&](Button* b) {
            return UI::tag(b) == LiveLogic::CategoryTagBase + i && b->isVisible();
        });
        EXPECT_TRUE(there) << i;
    }
}

} // namespace
