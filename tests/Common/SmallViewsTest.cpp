// The enlarged touch area of ALButton, the progress bar and the frame accessors.
#include "Common/ALButton.h"
#include "Common/ViewFrame.h"
#include "Common/ZTProgressView.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/View.h"
#include "uikit/Window.h"

#include <gtest/gtest.h>

namespace {

// The button covers x 100 to 130 and y 15 to 45 in the bar. With 10 points added on every side,
// touches land from x 90 to 140 and y 5 to 55, which the table rows test on both sides of each
// edge.
TEST(ALButton, TouchAreaReachesTenPointsBeyondTheFrame)
{
    UIClockScope clock;
    Window window;
    auto* bar = new View(&window);
    bar->setGeometry(0, 500, 800, 60);
    auto* button = new ALButton(bar);
    button->setGeometry(100, 15, 30, 30);
    int taps = 0;
    QObject::connect(button, &Control::touchUpInside, [&] { ++taps; });
    window.makeKeyAndVisible();
    struct Row {
        QPoint at; // in the bar
        bool hits;
    };
    const Row rows[] = {
        {QPoint(115, 30), true},   // inside
        {QPoint(92, 30), true},    // 8 to the left
        {QPoint(88, 30), false},   // 12 to the left
        {QPoint(115, 6), true},    // 9 above
        {QPoint(139, 54), true},   // 9 right and below
        {QPoint(141, 30), false},  // 11 to the right
    };
    for (const Row& r : rows) {
        // Counting per row shows which row failed, instead of only a wrong total.
        const int before = taps;
        UITest::tap(bar, r.at);
        EXPECT_EQ(taps - before, r.hits ? 1 : 0) << r.at.x() << "," << r.at.y();
    }
    button->setHidden(true);
    UITest::tap(bar, QPoint(92, 30));
    UITest::tap(bar, QPoint(115, 30));
    // Both taps are ignored while the button is hidden, so the total stays at the 4 hits from the
    // table.
    EXPECT_EQ(taps, 4) << "a hidden button takes no taps";
    // (5, 5) is inside the frame in button coordinates, yet a hidden button reports no hit.
    EXPECT_FALSE(button->pointInside(QPoint(5, 5)));
}

TEST(ZTProgressView, PartsFollowTheValue)
{
    UIClockScope clock(1.0);
    ZTProgressView bar;
    bar.resize(300, 2);
    bar.show();
    EXPECT_EQ(bar.progressPart()->width(), 0);
    EXPECT_EQ(bar.trackPart()->geometry(), QRect(0, 0, 300, 2));
    bar.setProgress(0.5f);
    // 0.5 of 300 points is 150.
    EXPECT_EQ(bar.progressPart()->geometry(), QRect(0, 0, 150, 2));
    bar.setProgress(0.2f);
    bar.setProgress(0.7f, true);
    // An animated set keeps the old value until the animation ends.
    EXPECT_FLOAT_EQ(bar.progress(), 0.2f) << "stored at the end of the animation";
    clock.advance(0.1);
    // Partway through, the width must lie strictly between the old 0.2 × 300 = 60 and the new 0.7
    // × 300 = 210.
    EXPECT_GT(bar.progressPart()->width(), 60);
    EXPECT_LT(bar.progressPart()->width(), 210);
    clock.advance(0.025); // 0.125 s in all
    EXPECT_EQ(bar.progressPart()->width(), 210);
    EXPECT_FLOAT_EQ(bar.progress(), 0.7f);
    bar.resize(100, 4);
    // The part follows a resize: 0.7 × 100 = 70, at the new height of 4.
    EXPECT_EQ(bar.progressPart()->geometry(), QRect(0, 0, 70, 4));
    bar.setProgress(1.5f);
    // 1.5 × 100 = 150, wider than the bar itself.
    EXPECT_EQ(bar.progressPart()->width(), 150) << "not clamped";
    EXPECT_EQ(bar.progressTintColor(), QColor(0, 0, 255));
    EXPECT_EQ(bar.trackTintColor(), QColor(Qt::white));
}

TEST(ViewFrame, Accessors)
{
    QWidget w;
    w.setGeometry(10, 20, 30, 40);
    EXPECT_EQ(ViewFrame::left(&w), 10);
    EXPECT_EQ(ViewFrame::top(&w), 20);
    // right is left plus width (10 + 30 = 40); bottom is top plus height (20 + 40 = 60).
    EXPECT_EQ(ViewFrame::right(&w), 40);
    EXPECT_EQ(ViewFrame::bottom(&w), 60);
    EXPECT_EQ(ViewFrame::width(&w), 30);
    EXPECT_EQ(ViewFrame::height(&w), 40);
    // A null widget gives 0 rather than being dereferenced.
    EXPECT_EQ(ViewFrame::right(nullptr), 0);
}

} // namespace
