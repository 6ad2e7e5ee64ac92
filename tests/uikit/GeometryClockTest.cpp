// The rounding rule of fractional frames, the manual clock, timers and animations.
#include "support/ui/UIClockScope.h"
#include "uikit/Animation.h"
#include "platform/Clock.h"
#include "uikit/Delegate.h"
#include "uikit/Geometry.h"
#include "uikit/ViewHelpers.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Fractional x, y, width and height, with the integer rectangle they must give.
struct FrameCase {
    double x, y, w, h;
    QRect expected;
};

// Lets gtest name a failing parameter by its four numbers.
void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << c.x << "," << c.y << "," << c.w << "," << c.h;
}

class FromFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FromFrameTest, RoundsEdgesAndDerivesSizes)
{
    const FrameCase& c = GetParam();
    EXPECT_EQ(UI::fromFrame(c.x, c.y, c.w, c.h), c.expected);
}

// Both edges are rounded and the size is taken from them: a 69.6 frame at 69.6 has edges 69.6 and
// 139.2, which round to 70 and 139, giving width 69; the next frame at 139.2 ends at 208.8, which
// rounds to 209, giving width 70. For 10.4,20.6,0.2,0.2 the bottom 20.8 rounds to 21, the same as
// the top, so the height is 0. For 6*480/7 ≈ 411.43, the left edge is 411 and the right edge is
// 480, so the width is 69.
INSTANTIATE_TEST_SUITE_P(
    Frames, FromFrameTest,
    ::testing::Values(FrameCase{0, 0, 100, 50, QRect(0, 0, 100, 50)},
                      // 69.6-point category buttons tile without gaps or overlaps.
                      FrameCase{69.6, 0, 69.6, 42, QRect(70, 0, 69, 42)},
                      FrameCase{139.2, 0, 69.6, 42, QRect(139, 0, 70, 42)},
                      FrameCase{278.4, 0, 69.6, 42, QRect(278, 0, 70, 42)},
                      // Halves round up, also below zero.
                      FrameCase{0.5, 0.5, 1.0, 1.0, QRect(1, 1, 1, 1)},
                      FrameCase{-0.5, -10.5, 10, 10, QRect(0, -10, 10, 10)},
                      FrameCase{10.4, 20.6, 0.2, 0.2, QRect(10, 21, 1, 0)},
                      // Day buttons of 480 / 7 points.
                      FrameCase{6 * 480.0 / 7, 0, 480.0 / 7, 40, QRect(411, 0, 69, 40)}));

// Seven frames of 480/7 tile a row exactly: each right edge plus one is the next frame's left
// edge, and the last ends at 480.
TEST(FromFrame, AdjacentFramesShareTheirEdge)
{
    const double w = 480.0 / 7;
    for (int i = 0; i < 6; ++i) {
        const QRect a = UI::fromFrame(i * w, 0, w, 40);
        const QRect b = UI::fromFrame((i + 1) * w, 0, w, 40);
        EXPECT_EQ(a.right() + 1, b.left()) << i;
    }
    EXPECT_EQ(UI::fromFrame(6 * w, 0, w, 40).right() + 1, 480);
}

// Timers fire only when advance() moves time, in order of due time: "fade" at 0.3, then over the
// next 2 s a tick at 1.0, "toast" at 1.5 and a tick at 2.0.
TEST(Clock, ManualTimersFireInOrderOnlyWhenTimeMoves)
{
    UIClockScope clock;
    QStringList fired;
    QObject owner;
    UITimer::singleShot(1.5, &owner, [&] { fired << "toast"; });
    UITimer::singleShot(0.3, &owner, [&] { fired << "fade"; });
    auto* repeating = UITimer::scheduledTimer(1.0, true, &owner, [&] { fired << "tick"; });
    clock.advance(0.29);
    EXPECT_TRUE(fired.isEmpty());
    clock.advance(0.01);
    EXPECT_EQ(fired, QStringList{"fade"});
    clock.advance(2.0);
    EXPECT_EQ(fired, (QStringList{"fade", "tick", "toast", "tick"}));
    // fire() adds a fifth entry by hand; after stop(), five more seconds add nothing.
    repeating->fire();
    EXPECT_TRUE(repeating->isActive()) << "firing a repeating timer keeps it scheduled";
    repeating->stop();
    clock.advance(5);
    EXPECT_EQ(fired.size(), 5);
}

TEST(Clock, ATimerWhoseContextIsGoneDoesNotFire)
{
    UIClockScope clock;
    bool fired = false;
    auto* context = new QObject;
    // The context is deleted before the timer is due, so the timer must not run.
    UITimer::singleShot(1, context, [&] { fired = true; });
    delete context;
    clock.advance(2);
    EXPECT_FALSE(fired);
}

TEST(Animation, RunsOnTheClockAndALaterOneTakesTheAttributeOver)
{
    UIClockScope clock(1.0);
    QWidget w;
    w.setGeometry(0, 0, 100, 100);
    bool firstDone = false;
    bool finished = true;
    Animation::Group(1.0, QEasingCurve::Linear).frame(&w, QRect(100, 0, 100, 100)).alpha(&w, 0.0).start([&](bool f) {
        firstDone = true;
        finished = f;
    });
    // Halfway through the 1-second linear group, x is near 50 and alpha near 0.5.
    clock.advance(0.5);
    EXPECT_NEAR(w.x(), 50, 2);
    EXPECT_NEAR(UI::alpha(&w), 0.5, 0.05);
    // A new frame animation takes the frame; the first keeps the alpha.
    Animation::Group(0.5, QEasingCurve::Linear).frame(&w, QRect(0, 0, 100, 100)).start();
    clock.advance(0.6);
    EXPECT_EQ(w.x(), 0);
    EXPECT_TRUE(firstDone);
    EXPECT_TRUE(finished);
    EXPECT_DOUBLE_EQ(UI::alpha(&w), 0.0);
    // At alpha 0 the widget becomes transparent to mouse events.
    EXPECT_TRUE(w.testAttribute(Qt::WA_TransparentForMouseEvents)) << "alpha 0 takes no touches";
}

TEST(Animation, ScaleZeroIsInstant)
{
    UIClockScope clock(0.0);
    QWidget w;
    bool done = false;
    // At scale 0 the 5-second animation completes inside start(), so the geometry and the
    // completion callback can be checked with no advance.
    Animation::Group(5.0).frame(&w, QRect(10, 20, 30, 40)).start([&](bool) { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(w.geometry(), QRect(10, 20, 30, 40));
}

// DelegateBase lets DelegatePtr notice when a Listener is destroyed.
struct Listener : DelegateBase {
    int calls = 0;
};

TEST(Delegate, PointerClearsWhenTheDelegateGoes)
{
    DelegatePtr<Listener> p;
    {
        Listener l;
        // Both the pointer and its copy point at l while it lives; when l leaves scope, p reads
        // null, and reset() with or without an argument leaves it null.
        p = &l;
        EXPECT_EQ(p.get(), &l);
        DelegatePtr<Listener> copy(p);
        EXPECT_EQ(copy.get(), &l);
    }
    EXPECT_EQ(p.get(), nullptr);
    Listener other;
    p.reset(&other);
    p.reset();
    EXPECT_EQ(p.get(), nullptr);
}

TEST(ViewHelpers, TagsAlphaAndInteraction)
{
    QWidget root;
    auto* a = new QWidget(&root);
    auto* b = new QWidget(a);
    UI::setTag(b, 213111);
    // The tag search goes below direct children: b, a grandchild of root, is found, and an absent
    // tag gives nullptr.
    EXPECT_EQ(UI::viewWithTag(&root, 213111), b);
    EXPECT_EQ(UI::viewWithTag(&root, 5), nullptr);
    UI::setUserInteractionEnabled(a, false);
    EXPECT_TRUE(a->testAttribute(Qt::WA_TransparentForMouseEvents));
    UI::setAlpha(a, 0.5);
    // Interaction is controlled separately from alpha: 0.5 leaves touches off until
    // setUserInteractionEnabled(true), and alpha 1.0 leaves no graphics effect.
    EXPECT_TRUE(a->testAttribute(Qt::WA_TransparentForMouseEvents)) << "alpha does not turn interaction back on";
    UI::setUserInteractionEnabled(a, true);
    EXPECT_FALSE(a->testAttribute(Qt::WA_TransparentForMouseEvents));
    UI::setAlpha(a, 1.0);
    EXPECT_EQ(a->graphicsEffect(), nullptr);
}

} // namespace
