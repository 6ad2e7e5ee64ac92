// Appearance calls across push, pop, tab switch, presentation and the
// back-swipe; the tab bar hiding for pushed screens; the bar's item layout.
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/Geometry.h"
#include "uikit/Control.h"
#include "uikit/Label.h"
#include "uikit/NavigationController.h"
#include "uikit/TabBarController.h"
#include "uikit/View.h"
#include "uikit/Window.h"

#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

namespace {

class Recorder : public ViewController {
public:
    // The log is borrowed and must outlive the recorder; each override appends one "name:event"
    // entry and ignores the animated flag, so a test can compare the exact order of calls across
    // several controllers.
    Recorder(QString name, QStringList* log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }
    void viewDidLoad() override { *m_log << m_name + ":load"; }
    void viewWillAppear(bool) override { *m_log << m_name + ":willAppear"; }
    void viewDidAppear(bool) override { *m_log << m_name + ":didAppear"; }
    void viewWillDisappear(bool) override { *m_log << m_name + ":willDisappear"; }
    void viewDidDisappear(bool) override { *m_log << m_name + ":didDisappear"; }

private:
    QString m_name;
    QStringList* m_log;
};

// Shared fixture: a shown window whose root is a tab bar holding two navigation stacks, with A at
// the root of the first tab and B at the root of the second.
struct Stage {
    QStringList log;
    // Declared after log, so the window is destroyed before the list, and anything logged while
    // the window is torn down still has a live list to write to.
    std::unique_ptr<Window> window = std::make_unique<Window>();
    TabBarController* tab = new TabBarController;
    Recorder* a = new Recorder("A", &log);
    Recorder* b = new Recorder("B", &log);
    NavigationController* nav1 = new NavigationController(a);
    NavigationController* nav2 = new NavigationController(b);

    Stage()
    {
        tab->setViewControllers({nav1, nav2});
        window->setRootViewController(tab);
        window->makeKeyAndVisible();
        UITest::ensureWindow(window.get());
        // Drops the setup calls, such as A's load and appearance, so each test sees only the calls
        // it causes.
        log.clear();
    }
};

// One row of the parameterised test: prepare runs before the log is cleared, act runs after it,
// and expected is the exact log act must leave once pending work is drained.
struct LifecycleCase {
    const char* name;
    std::function<void(Stage&)> prepare;   // not logged
    std::function<void(Stage&)> act;       // logged
    QStringList expected;
};

// gtest calls PrintTo to name a failing parameter; printing only the name avoids a byte dump of
// the std::function members.
void PrintTo(const LifecycleCase& c, std::ostream* os)
{
    *os << c.name;
}

class LifecycleTest : public ::testing::TestWithParam<LifecycleCase> {
protected:
    UIClockScope clock;
};

TEST_P(LifecycleTest, CallsInOrder)
{
    const LifecycleCase& c = GetParam();
    Stage s;
    // prepare is optional; a null prepare means act starts from the fixture exactly as it was set
    // up.
    if (c.prepare)
        c.prepare(s);
    // Clears again so calls made by prepare, such as the push that precedes a pop, are not
    // compared.
    s.log.clear();
    c.act(s);
    // Runs pending timed work so animated transitions finish and their did-calls are in the log
    // before the comparison.
    UIClockScope::drain();
    EXPECT_EQ(s.log, c.expected) << c.name;
}

// Pushes a new recorder C, animated, onto the first tab's stack, which is the one on display, and
// returns it.
Recorder* pushC(Stage& s)
{
    auto* c = new Recorder("C", &s.log);
    s.nav1->pushViewController(c, true);
    return c;
}

// The expected rows share one order: a new incoming screen loads first, the outgoing willDisappear
// precedes the incoming willAppear, and the two did-calls follow in the same order. A form sheet
// leaves the presenter's calls out, and a push onto the hidden tab logs nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Appearance, LifecycleTest,
    ::testing::Values(
        LifecycleCase{"push", nullptr, [](Stage& s) { pushC(s); },
                      {"C:load", "A:willDisappear", "C:willAppear", "A:didDisappear", "C:didAppear"}},
        LifecycleCase{"pop", [](Stage& s) { pushC(s); }, [](Stage& s) { s.nav1->popViewControllerAnimated(true); },
                      {"C:willDisappear", "A:willAppear", "C:didDisappear", "A:didAppear"}},
        LifecycleCase{"tab switch", nullptr, [](Stage& s) { s.tab->setSelectedIndex(1); },
                      {"B:load", "A:willDisappear", "B:willAppear", "A:didDisappear", "B:didAppear"}},
        LifecycleCase{"tab switch back", [](Stage& s) { s.tab->setSelectedIndex(1); },
                      [](Stage& s) { s.tab->setSelectedIndex(0); },
                      {"B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}},
        LifecycleCase{"present full screen", nullptr,
                      [](Stage& s) { s.a->presentViewController(new Recorder("D", &s.log), true); },
                      {"D:load", "A:willDisappear", "D:willAppear", "A:didDisappear", "D:didAppear"}},
        LifecycleCase{"dismiss full screen",
                      [](Stage& s) { s.a->presentViewController(new Recorder("D", &s.log), true); },
                      [](Stage& s) { s.a->presentedViewController()->dismissViewControllerAnimated(true); },
                      {"D:willDisappear", "A:willAppear", "D:didDisappear", "A:didAppear"}},
        LifecycleCase{"present form sheet", nullptr,
                      [](Stage& s) {
                          // Presented as a form sheet, so A stays on display beneath it and gets
                          // no disappear calls.
                          auto* e = new Recorder("E", &s.log);
                          e->setModalPresentationStyle(ViewController::PresentationStyle::FormSheet);
                          s.a->presentViewController(e, true);
                      },
                      {"E:load", "E:willAppear", "E:didAppear"}},
        LifecycleCase{"push onto a stack that is not on display", nullptr,
                      [](Stage& s) { s.nav2->pushViewController(new Recorder("F", &s.log), true); }, {}},
        LifecycleCase{"present from a pushed screen, then dismiss", [](Stage& s) { pushC(s); },
                      [](Stage& s) {
                          // After prepare, C is the top of nav1; presenting and dismissing without
                          // animation in one act makes C the presenter for both halves of the
                          // expected log.
                          ViewController* c = s.nav1->topViewController();
                          c->presentViewController(new Recorder("D", &s.log), false);
                          c->dismissViewControllerAnimated(false);
                      },
                      {"D:load", "C:willDisappear", "D:willAppear", "C:didDisappear", "D:didAppear",
                       "D:willDisappear", "C:willAppear", "D:didDisappear", "C:didAppear"}}),
    [](const ::testing::TestParamInfo<LifecycleCase>& info) {
        // gtest test names may hold only letters, digits and underscores, so every other character
        // becomes '_'; "tab switch back" becomes "tab_switch_back". The unsigned char cast keeps
        // isalnum defined for bytes above 127.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(LifecycleFirstShow, WindowShowMakesTheSelectedTopAppear)
{
    UIClockScope clock;
    QStringList log;
    Window window;
    auto* tab = new TabBarController;
    auto* a = new Recorder("A", &log);
    tab->setViewControllers({new NavigationController(a), new NavigationController(new Recorder("B", &log))});
    window.setRootViewController(tab);
    // Setting the root alone may load A, but no appearance call may come before the window is
    // shown.
    EXPECT_FALSE(log.contains("A:willAppear")) << "nothing appears before the window shows";
    // A:load may or may not be logged by now; removing it leaves only the appearance calls for the
    // next check.
    log.removeAll("A:load");
    window.makeKeyAndVisible();
    EXPECT_EQ(log, (QStringList{"A:willAppear", "A:didAppear"}));
}

TEST(LifecycleFirstShow, OnlyTheChosenTabLoadsItsScreen)
{
    // Styling a navigation bar loads nothing; the chosen tab loads at once,
    // the others when first chosen.
    UIClockScope clock;
    QStringList log;
    Window window;
    // Unlike the previous test, the window is shown before the root is set, so choosing tabs makes
    // the chosen screen appear at once.
    window.makeKeyAndVisible();
    auto* tab = new TabBarController;
    window.setRootViewController(tab);
    QList<ViewController*> tabs;
    for (const char* name : {"A", "B", "C"}) {
        auto* nav = new NavigationController(new Recorder(name, &log));
        // Touching navigationBar() before the view loads must not load the screen; the empty-log
        // check below proves it.
        nav->navigationBar()->setBackgroundImage(QPixmap(4, 4));
        tabs << nav;
    }
    EXPECT_TRUE(log.isEmpty()) << log.join(' ').toStdString();
    // The second argument picks the starting tab; with 1, only B is loaded and shown.
    tab->setViewControllers(tabs, 1);
    EXPECT_EQ(tab->selectedIndex(), 1);
    EXPECT_EQ(log, (QStringList{"B:load", "B:willAppear", "B:didAppear"}));
    log.clear();
    tab->setSelectedIndex(0);
    EXPECT_EQ(log, (QStringList{"A:load", "B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));
    EXPECT_FALSE(log.contains("C:load"));
    auto* nav = qobject_cast<NavigationController*>(tabs[0]);
    // The bar created early by navigationBar() must be reparented into the controller's view once
    // that view loads.
    EXPECT_EQ(nav->navigationBar()->parentWidget(), nav->view()) << "the bar made early joins the view";
    EXPECT_TRUE(nav->navigationBar()->isVisible());

    // An index out of range shows the first tab.
    auto* other = new TabBarController;
    QStringList log2;
    // Index 5 is past the single tab, and the test expects selection to fall back to 0.
    other->setViewControllers({new NavigationController(new Recorder("D", &log2))}, 5);
    EXPECT_EQ(other->selectedIndex(), 0);
    delete other;
    // A navigation controller whose view never loaded frees its bar.
    QPointer<NavigationBar> bar;
    {
        // QPointer turns null when its QObject is destroyed, showing the bar went with its
        // controller even though the view never loaded.
        auto* unused = new NavigationController(new Recorder("E", &log2));
        bar = unused->navigationBar();
        delete unused;
    }
    EXPECT_TRUE(bar.isNull());
}

TEST(LifecycleAnimated, DidCallsWaitForTheSlide)
{
    // Built with an argument, unlike the default scopes elsewhere; here the test steps time itself
    // with advance, so mid-slide states can be checked.
    UIClockScope clock(1.0);
    Stage s;
    auto* c = new Recorder("C", &s.log);
    s.nav1->pushViewController(c, true);
    // The will-calls run during the push itself; the did-calls wait for the slide to end.
    EXPECT_EQ(s.log, (QStringList{"C:load", "A:willDisappear", "C:willAppear"}));
    EXPECT_TRUE(s.nav1->isTransitioning());
    // At half the duration C's view is strictly between 0 and its width, so it is still sliding in
    // from the right.
    clock.advance(NavigationController::TransitionDuration / 2);
    EXPECT_GT(c->view()->x(), 0);
    EXPECT_LT(c->view()->x(), c->view()->width());
    // A further full duration passes the end of the slide, so the did-calls land and x settles at
    // 0.
    clock.advance(NavigationController::TransitionDuration);
    // mid(3) skips the three will-phase entries already checked above.
    EXPECT_EQ(s.log.mid(3), (QStringList{"A:didDisappear", "C:didAppear"}));
    EXPECT_EQ(c->view()->x(), 0);
    EXPECT_FALSE(s.nav1->isTransitioning());
}

TEST(LifecycleAnimated, APushDuringAPopFinishesThePopFirst)
{
    UIClockScope clock(1.0);
    Stage s;
    s.nav1->pushViewController(new Recorder("C", &s.log), false);
    // C was pushed without animation, so this animated pop is still in flight when G is pushed.
    s.nav1->popViewControllerAnimated(true);
    s.log.clear();
    s.nav1->pushViewController(new Recorder("G", &s.log), true);
    // The pending pop completes first with its did-calls, then G's push runs with A as the top.
    EXPECT_EQ(s.log, (QStringList{"C:didDisappear", "A:didAppear", "G:load", "A:willDisappear", "G:willAppear"}));
    clock.advance(1);
    // After the slide ends the stack holds A and G.
    EXPECT_EQ(s.nav1->viewControllers().size(), 2);
}

TEST(BackSwipe, DragFromTheLeftEdgePops)
{
    UIClockScope clock;
    Stage s;
    auto* c = new Recorder("C", &s.log);
    s.nav1->pushViewController(c, false);
    s.log.clear();
    QPointer<Recorder> guard(c);
    // A drag that starts inside the edge and goes far enough pops.
    UITest::drag(s.window.get(), QPoint(8, 300), QPoint(400, 310), 8);
    UIClockScope::drain();
    // The swipe gives the same call order as an animated pop.
    EXPECT_EQ(s.log, (QStringList{"C:willDisappear", "A:willAppear", "C:didDisappear", "A:didAppear"}));
    EXPECT_EQ(s.nav1->viewControllers().size(), 1);
    EXPECT_TRUE(guard.isNull()) << "the popped screen is freed";
}

TEST(BackSwipe, ShortDragOrOneAwayFromTheEdgeDoesNot)
{
    UIClockScope clock;
    Stage s;
    auto* c = new Recorder("C", &s.log);
    s.nav1->pushViewController(c, false);
    s.log.clear();
    // Starts inside the edge but moves only 42 px.
    UITest::drag(s.window.get(), QPoint(8, 300), QPoint(50, 300), 4);   // short of the threshold
    // Travels far but starts at x 60, which the test expects to lie outside the edge zone.
    UITest::drag(s.window.get(), QPoint(60, 300), QPoint(600, 300), 8); // not from the edge
    UIClockScope::drain();
    EXPECT_EQ(s.log, QStringList{});
    EXPECT_EQ(s.nav1->viewControllers().size(), 2);
    // C's view is back at x 0 after the failed drags.
    EXPECT_EQ(c->view()->x(), 0) << "the screen snaps back";
}

TEST(TabBar, HidesWhilePushedScreenAsksAndChildrenResize)
{
    UIClockScope clock;
    Stage s;
    TabBar* bar = s.tab->tabBar();
    EXPECT_TRUE(bar->isVisible());
    // A's view height is the screen height minus the navigation bar and tab bar heights.
    EXPECT_EQ(s.a->view()->height(), LandscapeScreenHeight - NavigationBar::Height - TabBar::Height);
    auto* c = new Recorder("C", &s.log);
    // With this flag set, C hides the tab bar while it is on top, and its view takes the tab bar's
    // height.
    c->setHidesBottomBarWhenPushed(true);
    s.nav1->pushViewController(c, false);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(c->view()->height(), LandscapeScreenHeight - NavigationBar::Height);
    // A screen pushed above it keeps the bar hidden.
    auto* g = new Recorder("G", &s.log);
    // G lacks the flag, yet with C beneath it the bar stays hidden.
    s.nav1->pushViewController(g, false);
    EXPECT_FALSE(bar->isVisible());
    // Two pops return to A and the bar shows again.
    s.nav1->popViewControllerAnimated(false);
    s.nav1->popViewControllerAnimated(false);
    EXPECT_TRUE(bar->isVisible());
    // Hidden from outside, it stays hidden and gives its space to the children.
    bar->setHidden(true);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(s.a->view()->height(), LandscapeScreenHeight - NavigationBar::Height);
    bar->setHidden(false);
    EXPECT_TRUE(bar->isVisible());
}

// The test sets allow to accept or refuse each selection; every accepted selection is recorded in
// selected.
class TabDelegate : public TabBarControllerDelegate {
public:
    bool allow = true;
    QList<ViewController*> selected;
    bool shouldSelectViewController(TabBarController*, ViewController*) override { return allow; }
    void didSelectViewController(TabBarController*, ViewController* vc) override { selected.append(vc); }
};

TEST(TabBar, TappingAnItemAsksTheDelegateAndSelects)
{
    UIClockScope clock;
    Stage s;
    TabDelegate d;
    s.tab->setDelegate(&d);
    // With allow false the tap is refused and the selection stays at 0.
    d.allow = false;
    UITest::tap(s.tab->tabBar()->itemView(1));
    EXPECT_EQ(s.tab->selectedIndex(), 0);
    d.allow = true;
    UITest::tap(s.tab->tabBar()->itemView(1));
    EXPECT_EQ(s.tab->selectedIndex(), 1);
    // Only the accepted tap reaches didSelectViewController; the refused one does not.
    ASSERT_EQ(d.selected.size(), 1);
    EXPECT_EQ(d.selected[0], s.nav2);
    {
        // gone is destroyed at the end of the block; the controller must drop its pointer, so
        // delegate() then reads null.
        TabDelegate gone;
        s.tab->setDelegate(&gone);
    }
    EXPECT_EQ(s.tab->delegate(), nullptr) << "a destroyed delegate is cleared";
    // With the delegate cleared, a tap still selects with nothing to consult.
    UITest::tap(s.tab->tabBar()->itemView(0));
    EXPECT_EQ(s.tab->selectedIndex(), 0);
}

TEST(NavigationBarLayout, ItemsFromTheEdgesWithSpacesAndTitleCentred)
{
    UIClockScope clock;
    Stage s;
    auto* left = new View;
    left->resize(40, 30);
    auto* r1 = new View;
    r1->resize(30, 30);
    auto* r2 = new View;
    r2->resize(30, 20);
    NavigationItem* item = s.a->navigationItem();
    // The negative fixed space pulls the left view 30 px toward the edge, so x = EdgeMargin - 30.
    item->setLeftBarButtonItems({BarButtonItem::fixedSpace(-30), BarButtonItem::withCustomView(left)});
    item->setRightBarButtonItems({BarButtonItem::withCustomView(r1), BarButtonItem::fixedSpace(20),
                                  BarButtonItem::withCustomView(r2)});
    s.a->setTitle(QStringLiteral("标题"));
    const int W = LandscapeScreenWidth;
    // Items centre vertically in a 44 px band starting at y 20: 20 + (44 - 30) / 2 = 27.
    EXPECT_EQ(left->geometry(), QRect(NavigationBar::EdgeMargin - 30, 27, 40, 30));
    // Right items are laid out from the right edge inward, so r1, first in the list, sits at W -
    // EdgeMargin - 30.
    EXPECT_EQ(r1->geometry(), QRect(W - NavigationBar::EdgeMargin - 30, 27, 30, 30));
    // r2 ends at r1's x minus the 20 px fixed space minus one ItemSpacing.
    EXPECT_EQ(r2->geometry().right() + 1, r1->x() - 20 - NavigationBar::ItemSpacing);
    EXPECT_EQ(r2->y(), 20 + (44 - 20) / 2);
    Label* title = s.nav1->navigationBar()->titleLabel();
    EXPECT_EQ(title->text(), QStringLiteral("标题"));
    // The title is centred to within 1 px of the bar's middle.
    EXPECT_NEAR(title->geometry().center().x(), W / 2, 1);
    // Replacing the items frees the old ones with their views.
    QPointer<View> gone(r1);
    // The empty list replaces the right items, and r1's view is deleted with its item.
    item->setRightBarButtonItems({});
    EXPECT_TRUE(gone.isNull());
}

TEST(NavigationBarLayout, FlexibleSpacesShareTheFreeWidth)
{
    UIClockScope clock;
    Stage s;
    auto* button = new View;
    button->resize(50, 30);
    auto* box = new View;
    box->resize(300, 34);
    NavigationItem* item = s.a->navigationItem();
    // Clearing the left side gives the right group the whole bar.
    item->setLeftBarButtonItems({});
    item->setRightBarButtonItems({BarButtonItem::flexibleSpace(), BarButtonItem::withCustomView(button),
                                  BarButtonItem::withCustomView(box), BarButtonItem::flexibleSpace()});
    const int W = LandscapeScreenWidth;
    // Item widths plus one ItemSpacing between the two real views; the flexible spaces add no
    // spacing in this sum.
    const int used = 50 + NavigationBar::ItemSpacing + 300;
    // The free width after both margins and the used width is split evenly between the two
    // flexible spaces; integer division rounds down.
    const int flex = (W - 2 * NavigationBar::EdgeMargin - used) / 2;
    // The trailing flexible space touches the right margin, so the button ends flex px left of it.
    EXPECT_EQ(button->geometry().right() + 1, W - NavigationBar::EdgeMargin - flex);
    EXPECT_EQ(box->geometry().right() + 1, button->x() - NavigationBar::ItemSpacing);
    // The leading flexible space fills the gap from the margin to the box.
    EXPECT_EQ(box->x() - flex, NavigationBar::EdgeMargin);
}

TEST(Presentation, DismissFromInsideAPresentedStackAndOrderOfCompletion)
{
    UIClockScope clock;
    Stage s;
    auto* inner = new Recorder("S", &s.log);
    auto* modal = new NavigationController(inner);
    bool presented = false;
    // The test expects the completion to have run by the time the call returns, with no drain in
    // between.
    s.a->presentViewController(modal, true, [&] { presented = true; });
    EXPECT_TRUE(presented);
    EXPECT_EQ(s.a->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), s.a);
    EXPECT_EQ(inner->navigationController(), modal);
    EXPECT_EQ(modal->view()->geometry(), QRect(0, 0, LandscapeScreenWidth, LandscapeScreenHeight));
    // A full-screen presentation hides the tab controller's view beneath it.
    EXPECT_FALSE(s.tab->view()->isVisible()) << "the covered screen is put away";
    QPointer<NavigationController> guard(modal);
    bool dismissed = false;
    // Dismiss is called on inner, the root of the presented stack, and the whole modal is expected
    // to go.
    inner->dismissViewControllerAnimated(true, [&] { dismissed = true; });
    UIClockScope::drain();
    EXPECT_TRUE(dismissed);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(s.a->presentedViewController(), nullptr);
    EXPECT_TRUE(s.tab->view()->isVisible());
    EXPECT_TRUE(s.a->isOnScreen());
}

TEST(Presentation, FormSheetSitsInABoxOnADimmedBackdrop)
{
    UIClockScope clock;
    Stage s;
    auto* sheet = new Recorder("E", &s.log);
    sheet->setModalPresentationStyle(ViewController::PresentationStyle::FormSheet);
    s.a->presentViewController(sheet, true);
    // presentationContainer is the box that hosts the sheet's view.
    QWidget* box = sheet->presentationContainer();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(sheet->view()->parentWidget(), box);
    // By default the box is 540 by 620 and centred on the screen.
    EXPECT_EQ(box->size(), QSize(540, 620));
    EXPECT_EQ(box->geometry().center(), QRect(0, 0, LandscapeScreenWidth, LandscapeScreenHeight).center());
    // The screen may place the sheet itself; its view follows the box.
    box->setGeometry(0, 0, 600, 600);
    // Moving the centre: centre x 512 minus half of 600 gives 212, and centre y 679 minus 300
    // gives 379.
    UI::setCenter(box, LandscapeScreenWidth / 2.0, LandscapeScreenHeight - 89);
    EXPECT_EQ(sheet->view()->size(), QSize(600, 600));
    EXPECT_EQ(box->geometry(), QRect(212, 379, 600, 600));
    // Touches outside the sheet do not reach the screen below.
    int taps = 0;
    // The button lies on A's view at (10, 10), outside the box and under the backdrop.
    auto* below = new Button(s.a->view());
    below->setGeometry(10, 10, 100, 100);
    below->show();
    QObject::connect(below, &Control::touchUpInside, [&] { ++taps; });
    UITest::tap(below);
    // The backdrop swallows the tap, so the count stays 0.
    EXPECT_EQ(taps, 0);
    sheet->dismissViewControllerAnimated(false);
    UIClockScope::drain();
    UITest::tap(below);
    // Once the sheet is dismissed, the tap reaches the button.
    EXPECT_EQ(taps, 1);
}

} // namespace
