// The base screen: its bar, its buttons' actions, the back button, custom
// buttons and isInMyView across push, pop, tab switch and presentation.
#include "Common/BaseViewController.h"
#include "support/InstalledLinks.h"
#include "support/StandInLinks.h"
#include "support/LogCapture.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/Geometry.h"
#include "uikit/NavigationController.h"
#include "uikit/TabBarController.h"
#include "uikit/UIImage.h"
#include "uikit/View.h"
#include "uikit/Window.h"

#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Counts right-button taps so the tests can see that clickRightButton was reached.
class Screen : public BaseViewController {
public:
    int rightClicks = 0;
    void clickRightButton() override { ++rightClicks; }
};

// Two tabs, each a navigation stack, with home in the first, selected tab. Members are destroyed
// in reverse order: the window deletes tab as its root, and that happens before clock is
// destroyed. Stage never deletes its raw pointers.
struct Stage {
    UIClockScope clock;
    std::unique_ptr<Window> window = std::make_unique<Window>();
    TabBarController* tab = new TabBarController;
    Screen* home = new Screen;
    Screen* other = new Screen;
    NavigationController* nav = new NavigationController(home);

    Stage()
    {
        tab->setViewControllers({nav, new NavigationController(other)});
        window->setRootViewController(tab);
        window->makeKeyAndVisible();
        UITest::ensureWindow(window.get());
    }
    // Finds bar widgets by object name, only in home's bar.
    QWidget* barButton(const QString& name) { return nav->navigationBar()->findChild<QWidget*>(name); }
};

TEST(BaseViewController, BarHasLogoLeftAndSearchGapMultiScreenRight)
{
    Stage s;
    QWidget* logo = s.barButton("logo");
    QWidget* search = s.barButton("search_btn");
    QWidget* gap = s.barButton("multiScreenGap");
    QWidget* multi = s.barButton("multi_screen_btn");
    ASSERT_TRUE(logo && search && gap && multi);
    EXPECT_EQ(logo->size(), UIImage::imageNamed("logo").size());
    EXPECT_EQ(logo->x(), NavigationBar::EdgeMargin);
    // The logo is expected to ignore touches.
    EXPECT_TRUE(logo->testAttribute(Qt::WA_TransparentForMouseEvents)) << "the logo takes no touches";
    EXPECT_EQ(search->geometry().right() + 1, LandscapeScreenWidth - NavigationBar::EdgeMargin);
    EXPECT_EQ(gap->width(), 20);
    EXPECT_EQ(gap->height(), UIImage::imageNamed("multi_screen_btn").height());
    EXPECT_LT(gap->geometry().right(), search->x());
    EXPECT_LT(multi->geometry().right(), gap->x());
    EXPECT_EQ(qobject_cast<View*>(s.home->view())->backgroundColor(), QColor(243, 243, 243));
    // The view starts below the bar and ends above the tab bar.
    EXPECT_EQ(s.home->view()->mapTo(s.window.get(), QPoint(0, 0)).y(), NavigationBar::Height);
    // The bar and the tab bar together take 114 pixels of the screen height.
    EXPECT_EQ(s.home->view()->height(), LandscapeScreenHeight - 114);
}

TEST(BaseViewController, SearchPresentsItsStackAndMultiScreenPushesWithoutTabBar)
{
    Stage s;
    {
        // Without the program's links the buttons open nothing, and say so.
        LogCapture log(LogCapture::warningsWith("no link installed"));
        UITest::tap(s.barButton("search_btn"));
        UITest::tap(s.barButton("multi_screen_btn"));
        EXPECT_EQ(s.home->presentedViewController(), nullptr);
        EXPECT_EQ(s.nav->viewControllers().size(), 1);
        EXPECT_EQ(log.lines().size(), 2);
        EXPECT_TRUE(log.lines().value(0).contains("makeSearchScreen")) << log.lines().value(0).toStdString();
        EXPECT_TRUE(log.lines().value(1).contains("makeRemoteControlScreen"));
    }

    struct Links : StandInLinks {
        // A QPointer, so the test can tell whether the created screen still exists.
        QPointer<ViewController> search;
        ViewController* makeSearchScreen() override
        {
            search = new BaseViewController;
            return search.data();
        }
        ViewController* makeRemoteControlScreen(const DeviceObjectPtr&) override { return new BaseViewController; }
    };
    InstalledLinks<Links> links;
    QPointer<ViewController>& search = links.search;
    UITest::tap(s.barButton("search_btn"));
    ASSERT_TRUE(search);
    auto* modal = qobject_cast<NavigationController*>(s.home->presentedViewController());
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal->topViewController(), search.data());
    EXPECT_EQ(modal->navigationBar()->backgroundImage().size(), UIImage::imageNamed("header_ios7").size());
    EXPECT_EQ(modal->view()->geometry(), QRect(0, 0, LandscapeScreenWidth, LandscapeScreenHeight));
    // Dismissed without animation and drained, so home is no longer presenting when the next
    // button is tapped.
    search->dismissViewControllerAnimated(false);
    UIClockScope::drain();

    UITest::tap(s.barButton("multi_screen_btn"));
    ASSERT_EQ(s.nav->viewControllers().size(), 2);
    EXPECT_TRUE(s.nav->topViewController()->hidesBottomBarWhenPushed());
    // Pushing from the multi-screen button hides the tab bar.
    EXPECT_FALSE(s.tab->tabBar()->isVisible());
}

TEST(BaseViewController, BackButtonReplacesTheLogoPulledToTheEdgeAndPops)
{
    Stage s;
    auto* pushed = new Screen;
    s.nav->pushViewController(pushed, false);
    // Called after the push. The back button sits 30 pixels outside the edge margin and adds a
    // second left item.
    pushed->needBackBtn();
    QWidget* back = s.barButton("back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->x(), NavigationBar::EdgeMargin - 30);
    EXPECT_EQ(back->size(), UIImage::imageNamed("back").size());
    EXPECT_EQ(pushed->navigationItem()->leftBarButtonItems().size(), 2);
    // The tap lands 10 pixels in from the right end of the image, halfway down.
    UITest::tap(back, QPoint(back->width() - 10, back->height() / 2));
    UIClockScope::drain();
    EXPECT_EQ(s.nav->viewControllers().size(), 1);
}

TEST(BaseViewController, CustomRightButtonNilEmptiesImageCallsClickRight)
{
    Stage s;
    // A null pixmap empties the right side, which removes the default buttons as well.
    s.home->setCustomRightButtonBy(QPixmap());
    EXPECT_TRUE(s.home->navigationItem()->rightBarButtonItems().isEmpty());
    EXPECT_EQ(s.barButton("search_btn"), nullptr) << "the old buttons are gone";
    s.home->setCustomRightButtonBy(UIImage::imageNamed("multi_screen_btn"));
    const auto items = s.home->navigationItem()->rightBarButtonItems();
    ASSERT_EQ(items.size(), 1);
    QWidget* button = items[0]->view();
    // The single custom button sits flush with the right margin, and tapping it reaches
    // clickRightButton.
    EXPECT_EQ(button->geometry().right() + 1, LandscapeScreenWidth - NavigationBar::EdgeMargin);
    UITest::tap(button);
    EXPECT_EQ(s.home->rightClicks, 1);
    // A null left pixmap likewise empties the left items, logo included.
    s.home->setCustomLeftButtonBy(QPixmap());
    EXPECT_TRUE(s.home->navigationItem()->leftBarButtonItems().isEmpty());
}

struct InMyViewCase {
    const char* name;
    std::function<void(Stage&)> act;
    bool homeExpected;
};

void PrintTo(const InMyViewCase& c, std::ostream* os)
{
    *os << c.name;
}

class InMyViewTest : public ::testing::TestWithParam<InMyViewCase> {};

// Home starts in view, and the other tab's screen does not.
TEST_P(InMyViewTest, FollowsAppearance)
{
    Stage s;
    ASSERT_TRUE(s.home->isInMyView());
    EXPECT_FALSE(s.other->isInMyView()) << "not loaded, not on display";
    GetParam().act(s);
    UIClockScope::drain();
    EXPECT_EQ(s.home->isInMyView(), GetParam().homeExpected) << GetParam().name;
}

// Covering home (push, tab switch, full-screen presentation) must clear isInMyView, and undoing it
// must set it again. A form sheet leaves home in view.
INSTANTIATE_TEST_SUITE_P(
    Cases, InMyViewTest,
    ::testing::Values(
        InMyViewCase{"push", [](Stage& s) { s.nav->pushViewController(new Screen, true); }, false},
        InMyViewCase{"push and pop",
                     [](Stage& s) {
                         s.nav->pushViewController(new Screen, true);
                         s.nav->popViewControllerAnimated(true);
                     },
                     true},
        InMyViewCase{"tab switch", [](Stage& s) { s.tab->setSelectedIndex(1); }, false},
        InMyViewCase{"tab switch and back",
                     [](Stage& s) {
                         s.tab->setSelectedIndex(1);
                         s.tab->setSelectedIndex(0);
                     },
                     true},
        InMyViewCase{"full-screen presentation", [](Stage& s) { s.home->presentViewController(new Screen, true); },
                     false},
        InMyViewCase{"presentation dismissed",
                     [](Stage& s) {
                         s.home->presentViewController(new Screen, true);
                         s.home->dismissViewControllerAnimated(true);
                     },
                     true},
        InMyViewCase{"form sheet over it",
                     [](Stage& s) {
                         auto* sheet = new Screen;
                         sheet->setModalPresentationStyle(ViewController::PresentationStyle::FormSheet);
                         s.home->presentViewController(sheet, true);
                     },
                     true}),
    [](const ::testing::TestParamInfo<InMyViewCase>& info) {
        // Turns each case name into a valid test name, as for the interface table.
        std::string n = info.param.name;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

TEST(BaseViewController, InMyViewIsSetAlreadyInViewWillAppear)
{
    class Probe : public BaseViewController {
    public:
        bool seen = false;
        void viewWillAppear(bool animated) override
        {
            BaseViewController::viewWillAppear(animated);
            seen = isInMyView();
        }
    };
    Stage s;
    auto* probe = new Probe;
    s.nav->pushViewController(probe, true);
    // Checked right after the animated push, before any drain, so the flag must already be true
    // inside viewWillAppear.
    EXPECT_TRUE(probe->seen);
}

} // namespace
