// Toasts, colours from hexadecimal text, image scaling, and the retry page.
#include "Common/RemindPage.h"
#include "Common/ShareMethods.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/Control.h"
#include "uikit/ProgressHUD.h"
#include "uikit/View.h"
#include "uikit/ViewHelpers.h"
#include "uikit/Window.h"

#include <QPointer>
#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(Toast, StacksAndEachGoesAfterItsOwnOneAndAHalfSecondsPlusTheFade)
{
    UIClockScope clock(1.0);
    View view;
    view.resize(600, 400);
    view.show();
    ShareMethods::showToastBy("first", &view);
    clock.advance(0.3);
    // The fade-in is over within 0.3 s.
    EXPECT_DOUBLE_EQ(UI::alpha(ProgressHUD::allHUDsForView(&view).first()), 1.0) << "faded in after 0.3 s";
    clock.advance(0.7); // t = 1.0
    ShareMethods::showToastBy("second", &view);
    auto huds = ProgressHUD::allHUDsForView(&view);
    ASSERT_EQ(huds.size(), 2);
    // Both boxes are centred on the view, so a second toast covers the first one instead of
    // stacking below it.
    EXPECT_EQ(huds[0]->boxRect().center(), QRect(0, 0, 600, 400).center());
    EXPECT_EQ(huds[1]->boxRect().center(), huds[0]->boxRect().center()) << "stacked in the same place";
    // A QPointer becomes null when its HUD is deleted, so testing it shows whether the toast still
    // exists.
    QPointer<ProgressHUD> first = huds[0];
    QPointer<ProgressHUD> second = huds[1];
    // The first toast stays 1.5 s and then fades: at 1.65 its alpha is between 0 and 1, and at
    // 1.85 it has been removed.
    clock.advance(0.65); // t = 1.65: the first fades
    EXPECT_TRUE(first);
    EXPECT_GT(UI::alpha(first), 0.0);
    EXPECT_LT(UI::alpha(first), 1.0);
    clock.advance(0.2); // t = 1.85: the first is gone
    EXPECT_EQ(ProgressHUD::allHUDsForView(&view).size(), 1);
    EXPECT_TRUE(second);
    // The second toast came at 1.0, so it is gone by 1.0 + 1.85 = 2.85.
    clock.advance(1.0); // t = 2.85: the second too (it came at 1.0)
    EXPECT_TRUE(ProgressHUD::allHUDsForView(&view).isEmpty());
}

TEST(Toast, LooksAndPassesTouchesThrough)
{
    UIClockScope clock;
    Window window;
    window.makeKeyAndVisible();
    auto* view = new View(&window);
    view->setGeometry(0, 0, 400, 300);
    view->show();
    int taps = 0;
    auto* button = new Button(view);
    button->setGeometry(150, 120, 100, 60);
    button->show();
    QObject::connect(button, &Control::touchUpInside, [&] { ++taps; });
    // 200 copies of one CJK character are far wider than the view, which forces the text to be
    // cut.
    const QString longText(200, QChar(0x4E2D));
    ShareMethods::showToastBy(longText, view);
    ProgressHUD* hud = ProgressHUD::allHUDsForView(view).first();
    // 400 - 40 = 360 points of text plus 20 points of margins gives a 380-point box.
    EXPECT_EQ(hud->boxRect().width(), 400 - 40 + 20) << "text at most the view less 40, plus the margins";
    EXPECT_TRUE(hud->displayedText().endsWith(QChar(0x2026))) << "truncated at its end";
    // The HUD ignores the mouse, so the tap below reaches the button underneath it.
    EXPECT_TRUE(hud->testAttribute(Qt::WA_TransparentForMouseEvents));
    UITest::tap(button);
    EXPECT_EQ(taps, 1);
    ShareMethods::showToastBy("", view);
    // An empty text still makes a box, taller than 20 points because of its margins.
    EXPECT_GT(ProgressHUD::allHUDsForView(view).last()->boxRect().height(), 20) << "an empty box";
    // A null view must be accepted without a crash; nothing else is checked for it.
    ShareMethods::showToastBy("nothing", nullptr);
}

TEST(ColorFromHexRGB, Table)
{
    struct Row {
        QString text;
        QColor expected;
    };
    // The digits form one number that splits into red, green and blue bytes from the left.
    // "2e91ff" gives 0x2e = 46, 0x91 = 145, 0xff = 255, and "ff" alone fills only the blue byte.
    // An optional 0x or 0X prefix is skipped.
    const Row rows[] = {
        {"2e91ff", QColor(46, 145, 255)},
        {"ff0000", QColor(255, 0, 0)},
        {"0xff0000", QColor(255, 0, 0)},
        {"0XFF0000", QColor(255, 0, 0)},
        {"5e6d81", QColor(0x5e, 0x6d, 0x81)},
        {"45474bzz", QColor(0x45, 0x47, 0x4b)},   // reading stops at the first other character
        {"ff", QColor(0, 0, 0xff)},
        {"xyz", QColor(0, 0, 0)},
        {"", QColor(0, 0, 0)},
        {QString(), QColor(0, 0, 0)},
        {"ffffffffff", QColor(255, 255, 255)},    // too many digits: the largest value
    };
    for (const Row& r : rows) {
        const QColor c = ShareMethods::colorFromHexRGB(r.text);
        EXPECT_EQ(c, r.expected) << r.text.toStdString();
        // Every result is fully opaque, whatever the text was.
        EXPECT_EQ(c.alpha(), 255);
    }
}

TEST(ScaleImage, ExactSizeAtScaleOne)
{
    QPixmap src(100, 50);
    src.fill(Qt::red);
    const QPixmap out = ShareMethods::scaleImage(src, 30, 30);
    // 100×50 becomes exactly 30×30; the aspect ratio is not kept.
    EXPECT_EQ(out.size(), QSize(30, 30));
    EXPECT_EQ(out.devicePixelRatio(), 1.0);
    EXPECT_EQ(out.toImage().pixelColor(15, 15), QColor(Qt::red));
    // A null pixmap still gives an image of the requested size.
    EXPECT_EQ(ShareMethods::scaleImage(QPixmap(), 10, 5).size(), QSize(10, 5));
}

class RetryHost : public View, public RemindPageHooks {
public:
    // Hook calls are recorded in order, so the test can check the full sequence at the end.
    QStringList hooks;
    void remindPageRequestFailed() override { hooks << "failed"; }
    void remindPageHidden() override { hooks << "hidden"; }
};

TEST(RemindPage, InstalledOnceBlockReplacedTapHidesBeforeTheBlock)
{
    UIClockScope clock;
    Window window;
    window.makeKeyAndVisible();
    auto* view = new RetryHost;
    view->setParent(&window);
    view->setGeometry(0, 0, 500, 400);
    view->show();
    // There is no page yet, so nothing is shown, but the failed hook still runs; it is the first
    // "failed" in the sequence checked at the end.
    RemindPage::requestFailed(view); // not installed: nothing
    EXPECT_EQ(RemindPage::remindPage(view), nullptr);
    int firstBlock = 0;
    RemindPage::setRemindPageClickBlock(view, [&] { ++firstBlock; });
    QWidget* page = RemindPage::remindPage(view);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(UI::tag(page), RemindPage::Tag);
    EXPECT_EQ(page->geometry(), QRect(0, 0, 500, 400));
    EXPECT_TRUE(page->isHidden());
    // Starts true, so only the block running with the page hidden can make the check below pass.
    bool shownDuringBlock = true;
    RemindPage::setRemindPageClickBlock(view, [&] {
        shownDuringBlock = !RemindPage::remindPage(view)->isHidden();
        RemindPage::requestFailed(view); // the load fails at once
    });
    // Setting a second block reuses the installed page instead of adding another child named
    // "RemindPage".
    EXPECT_EQ(view->findChildren<QWidget*>("RemindPage").size(), 1) << "one page per view";
    RemindPage::requestFailed(view);
    EXPECT_FALSE(page->isHidden());
    UITest::tap(page);
    EXPECT_EQ(firstBlock, 0) << "the second block replaced the first";
    EXPECT_FALSE(shownDuringBlock) << "the page is hidden before the block runs";
    EXPECT_FALSE(page->isHidden()) << "the failing block showed it again";
    // The page does not follow later size changes.
    view->resize(800, 600);
    EXPECT_EQ(page->size(), QSize(500, 400));
    RemindPage::hiddenAllRemindPage(view);
    EXPECT_TRUE(page->isHidden());
    // Sequence: the early failure, the explicit failure, the tap hiding the page, the block
    // failing again, and the final hide-all.
    EXPECT_EQ(view->hooks, (QStringList{"failed", "failed", "hidden", "failed", "hidden"}));
}

// The subview of view that holds the point (view coordinates), or nullptr.
QWidget* subviewAt(QWidget* view, QPoint p)
{
    // childAt returns the deepest widget at the point; climbing its parents finds the direct
    // subview of view that contains it.
    QWidget* w = view->childAt(p);
    while (w && w->parentWidget() != view)
        w = w->parentWidget();
    return w;
}

TEST(RemindPage, LiesAboveEarlierSubviewsAndBelowLaterOnes)
{
    UIClockScope clock;
    Window window;
    window.makeKeyAndVisible();
    auto* view = new View(&window);
    view->setGeometry(0, 0, 400, 300);
    view->show();
    auto* earlier = new View(view);
    earlier->setGeometry(0, 0, 400, 300);
    earlier->show();
    int taps = 0;
    RemindPage::setRemindPageClickBlock(view, [&] { ++taps; });
    RemindPage::requestFailed(view);
    QWidget* page = RemindPage::remindPage(view);
    // The page is installed above the subviews that the view already had.
    EXPECT_EQ(subviewAt(view, {100, 100}), page) << "installed over what the view held";

    // Covers the left half only, so the page stays reachable on the right.
    auto* later = new View(view); // the left half
    later->setGeometry(0, 0, 200, 300);
    later->show();
    const struct {
        const char* what;
        std::function<void()> step;
    } steps[] = {
        {"added later", [] {}},
        {"shown again", [&] {
             RemindPage::hiddenAllRemindPage(view);
             RemindPage::requestFailed(view);
         }},
        {"block set again", [&] { RemindPage::setRemindPageClickBlock(view, [&] { ++taps; }); }},
    };
    // Showing the page again or setting the block again must not raise it above the later subview.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.step();
        EXPECT_EQ(subviewAt(view, {100, 100}), later);
        EXPECT_EQ(subviewAt(view, {300, 100}), page);
        // A tap on the later subview does not reach the page below it.
        const int before = taps;
        // The tap on the left half goes to the later subview, so the block does not run and the
        // page stays shown.
        UITest::tap(view, {100, 100});
        EXPECT_EQ(taps, before);
        EXPECT_FALSE(page->isHidden());
    }
    // On the right half the page is on top, so the block runs once and the page hides.
    UITest::tap(view, {300, 100});
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(page->isHidden());
}

TEST(RemindPage, WithoutABlockATapLeavesThePage)
{
    UIClockScope clock;
    Window window;
    window.makeKeyAndVisible();
    auto* view = new View(&window);
    view->setGeometry(0, 0, 300, 300);
    view->show();
    RemindPage::setRemindPageClickBlock(view, nullptr);
    RemindPage::requestFailed(view);
    UITest::tap(RemindPage::remindPage(view));
    // With no block set, a tap does not hide the page.
    EXPECT_FALSE(RemindPage::remindPage(view)->isHidden());
}

} // namespace
