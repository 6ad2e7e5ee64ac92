// Buttons, gestures, sliders, text fields, alerts, the transient overlay,
// pull-to-refresh and load-more, labels.
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/AlertView.h"
#include "uikit/Control.h"
#include "uikit/Font.h"
#include "uikit/GestureRecognizer.h"
#include "uikit/Label.h"
#include "uikit/ProgressHUD.h"
#include "uikit/RefreshControls.h"
#include "uikit/Slider.h"
#include "uikit/TableView.h"
#include "uikit/TextField.h"
#include "uikit/ViewHelpers.h"
#include "uikit/Window.h"

#include <QApplication>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A clock scope and a shown key window for one test; members are built in declaration order, so
// the clock scope exists before the window is made key and visible.
struct Stage {
    UIClockScope clock;
    Window window;
    Stage() { window.makeKeyAndVisible(); UITest::ensureWindow(&window); }
};

TEST(Button, ControlEventsAndStateValues)
{
    Stage s;
    auto* b = new Button(&s.window);
    b->setGeometry(100, 100, 80, 40);
    b->setTitle("normal");
    b->setTitle("selected", Control::Selected);
    b->show();
    QStringList events;
    QObject::connect(b, &Control::touchDown, [&] { events << "down"; });
    QObject::connect(b, &Control::touchUpInside, [&] { events << "upInside"; });
    QObject::connect(b, &Control::touchUpOutside, [&] { events << "upOutside"; });
    // A tap gives down then upInside. Pressing, moving to (200,20) outside the 80x40 button and
    // releasing there gives down then upOutside, and the highlight drops as the touch leaves.
    UITest::tap(b);
    UITest::press(b);
    EXPECT_TRUE(b->isHighlighted());
    UITest::move(b, QPoint(200, 20));
    EXPECT_FALSE(b->isHighlighted());
    UITest::release(b, QPoint(200, 20));
    EXPECT_EQ(events, (QStringList{"down", "upInside", "down", "upOutside"}));
    EXPECT_EQ(b->currentTitle(), "normal");
    b->setSelected(true);
    EXPECT_EQ(b->currentTitle(), "selected");
    b->setHighlighted(true);
    // Selected plus highlighted has no title of its own, so the title falls back to "normal", not
    // to the selected one.
    EXPECT_EQ(b->currentTitle(), "normal") << "an unset combined state falls back to normal";
    // The highlight is cleared after disabling, so only the enabled flag is tested: a tap on a
    // disabled button emits nothing.
    b->setEnabled(false);
    b->setHighlighted(false);
    events.clear();
    UITest::tap(b);
    EXPECT_TRUE(events.isEmpty());
}

TEST(Button, ImageAndTitleLaidOutSideBySideWithInsets)
{
    Button b;
    QPixmap img(40, 30);
    img.fill(Qt::red);
    b.setImage(img);
    b.setTitle("收  藏");
    b.resize(100, 30);
    const QRect ir = b.imageRect();
    const QRect tr = b.titleRect();
    EXPECT_EQ(ir.size(), QSize(40, 30));
    EXPECT_EQ(tr.left(), ir.right() + 1);
    // The midpoint of the image's left edge and the title's right edge sits near 50, half the
    // 100-point width, so image and title are centred as a pair.
    EXPECT_NEAR((ir.left() + tr.right()) / 2.0, 50, 1);
    b.setTitleEdgeInsets(QMargins(10, 4, 0, 0));
    // Insets of 10 left and 4 top move the title by (5,2), half of each inset.
    EXPECT_EQ(b.titleRect().topLeft(), tr.topLeft() + QPoint(5, 2));
}

TEST(Gestures, TapPanAndSwipeOnAPlainView)
{
    Stage s;
    auto* surface = new View(&s.window);
    surface->setGeometry(0, 0, 600, 400);
    surface->show();
    int taps = 0;
    QList<GestureRecognizer::State> panStates;
    QPointF lastTranslation;
    // A tap recognizer and a pan recognizer share one surface: a tap must not start the pan, and a
    // drag must not count as a tap.
    new TapGestureRecognizer(surface, [&](GestureRecognizer*) { ++taps; });
    new PanGestureRecognizer(surface, [&](GestureRecognizer* g) {
        panStates << g->state();
        lastTranslation = static_cast<PanGestureRecognizer*>(g)->translationInView();
    });
    UITest::tap(surface, QPoint(100, 100));
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(panStates.isEmpty());
    // Dragging from (100,100) to (160,90) in 6 steps gives a final translation of end minus start,
    // (60,-10).
    UITest::drag(surface, QPoint(100, 100), QPoint(160, 90), 6);
    EXPECT_EQ(taps, 1) << "a drag is no tap";
    // At least three calls are expected: Began first, Ended last, and at least one in between.
    ASSERT_GE(panStates.size(), 3);
    EXPECT_EQ(panStates.first(), GestureRecognizer::State::Began);
    EXPECT_EQ(panStates.last(), GestureRecognizer::State::Ended);
    EXPECT_EQ(lastTranslation, QPointF(60, -10));
    // A button inside keeps its touches.
    auto* b = new Button(surface);
    b->setGeometry(300, 300, 50, 50);
    b->show();
    // The button takes this touch, so the surface's tap recognizer stays at 1.
    UITest::tap(b);
    EXPECT_EQ(taps, 1);
    // A view that takes no touches passes them to what lies below.
    auto* glass = new View(&s.window);
    glass->setGeometry(0, 0, 600, 400);
    // The glass covers the whole surface but takes no touches, so a tap at (50,50) reaches the
    // surface and taps becomes 2.
    UI::setUserInteractionEnabled(glass, false);
    glass->show();
    UITest::tap(&s.window, QPoint(50, 50));
    EXPECT_EQ(taps, 2);
    int swipes = 0;
    auto* other = new View(&s.window);
    other->setGeometry(0, 450, 600, 200);
    other->show();
    // With only Left accepted, the right-to-left drag counts and the left-to-right drag back does
    // not, leaving one swipe.
    auto* swipe = new SwipeGestureRecognizer(other, SwipeGestureRecognizer::Left, [&](GestureRecognizer*) { ++swipes; });
    UITest::drag(other, QPoint(300, 100), QPoint(200, 100), 5);
    UITest::drag(other, QPoint(200, 100), QPoint(300, 100), 5);
    EXPECT_EQ(swipes, 1);
    EXPECT_EQ(swipe->recognizedDirection(), SwipeGestureRecognizer::Left);
}

TEST(Slider, DragChangesTheValueAndReportsTheTouch)
{
    Stage s;
    auto* slider = new Slider(&s.window);
    slider->setGeometry(100, 100, 223, 10);
    slider->setMaximumValue(100);
    slider->show();
    QStringList events;
    QObject::connect(slider, &Control::touchDown, [&] { events << QStringLiteral("down %1").arg(slider->value()); });
    QObject::connect(slider, &Control::valueChanged, [&] { events << "changed"; });
    QObject::connect(slider, &Control::touchUpInside, [&] { events << "upInside"; });
    QObject::connect(slider, &Control::touchUpOutside, [&] { events << "upOutside"; });
    // Grab the thumb at the left end (it stands out of the 10-point slider) and drag to the middle.
    const QPoint thumb = slider->thumbRect().center().toPoint();
    UITest::press(slider, QPoint(thumb.x(), -5));
    UITest::move(slider, QPoint(thumb.x() + 100, 5));
    // Releasing at y 60, far below the 10-point slider, ends with upOutside; touchDown reports the
    // value before any change, 0.
    UITest::release(slider, QPoint(thumb.x() + 100, 60));
    EXPECT_NEAR(slider->value(), 50, 0.5);
    EXPECT_EQ(events.first(), "down 0");
    EXPECT_TRUE(events.contains("changed"));
    EXPECT_EQ(events.last(), "upOutside");
    // Vertical: the minimum at the bottom.
    slider->setVertical(true);
    slider->setGeometry(100, 100, 20, 223);
    slider->setValue(0);
    // In vertical mode the minimum is at the bottom, so a tap at y 11 near the top of the
    // 223-point track gives about 100.
    UITest::tap(slider, QPoint(10, 11));
    EXPECT_NEAR(slider->value(), 100, 0.5);
}

// Counts the questions asked, answers them with allow, and gives up focus on return, so the tests
// can tell refusal apart from acceptance.
class FieldDelegate : public TextFieldDelegate {
public:
    bool allow = true;
    int asked = 0;
    int returns = 0;
    bool textFieldShouldBeginEditing(TextField*) override
    {
        ++asked;
        return allow;
    }
    bool textFieldShouldReturn(TextField* f) override
    {
        ++returns;
        f->resignFirstResponder();
        return true;
    }
};

TEST(TextField, DigitsOnlySecureAndRefusedEditing)
{
    Stage s;
    auto* phone = new TextField(&s.window);
    phone->setGeometry(10, 10, 300, 40);
    phone->setKeyboardType(TextField::KeyboardType::NumberPad);
    phone->setPlaceholderText("使用手机号登陆");
    phone->show();
    // A number pad keeps only the digits, so "13a8-00 1" becomes "138001".
    UITest::typeText(phone, "13a8-00 1");
    EXPECT_EQ(phone->text(), "138001");
    auto* password = new TextField(&s.window);
    password->setGeometry(10, 60, 300, 40);
    password->setSecureTextEntry(true);
    password->show();
    UITest::typeText(password, "secret");
    EXPECT_EQ(password->text(), "secret");
    // Secure entry keeps the real text but shows something else.
    EXPECT_NE(password->displayText(), "secret");
    auto* picker = new TextField(&s.window);
    picker->setGeometry(10, 110, 300, 40);
    picker->show();
    FieldDelegate d;
    d.allow = false;
    picker->setDelegate(&d);
    // With allow false the delegate is asked exactly once and the field does not take focus.
    UITest::tap(picker);
    EXPECT_EQ(d.asked, 1);
    EXPECT_FALSE(picker->hasFocus()) << "refused: no editing";
    d.allow = true;
    UITest::typeText(picker, "abc");
    // Return reaches textFieldShouldReturn, which resigns first responder, so the field loses
    // focus.
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_EQ(d.returns, 1);
    EXPECT_FALSE(picker->hasFocus());
}

// Records (tag, index) pairs and checks inside the callback that the alert has already left the
// visible list.
class AlertAnswer : public AlertViewDelegate {
public:
    QList<QPair<int, int>> clicks; // tag, index
    void clickedButtonAtIndex(AlertView* a, int index) override
    {
        EXPECT_FALSE(a->isVisibleAlert()) << "the alert is gone before the delegate hears";
        clicks.append({a->tag(), index});
    }
};

TEST(AlertView, ButtonsByIndexTagAndDelegate)
{
    Stage s;
    AlertAnswer answer;
    // The cancel title "取消" takes index 0 and the other buttons follow, so "确定" is index 1.
    auto* alert = new AlertView("删除收藏", "您确定要删除此频道吗？", &answer, "取消", {"确定"});
    alert->setTag(111111);
    alert->show();
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "取消");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "确定");
    // The alert is placed on the key window, not left without a parent.
    EXPECT_EQ(alert->parentWidget(), &s.window);
    // A real tap on "确定".
    QWidget* ok = UITest::findViewByText(alert, "确定");
    ASSERT_NE(ok, nullptr);
    UITest::tap(ok);
    // The checks follow UIClockScope::drain(), so any work the tap left on the clock has run
    // before them.
    UIClockScope::drain();
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(answer.clicks, (QList<QPair<int, int>>{{111111, 1}}));
    // No cancel button: the others start at 0; a delegate that is gone is not called.
    auto* second = new AlertView("提示", "请输入你想要搜索的关键字.", nullptr, QString(), {"确定"});
    {
        // The delegate is destroyed at the end of this block, so tapping the second alert must not
        // call it.
        AlertAnswer gone;
        second->setDelegate(&gone);
    }
    second->show();
    EXPECT_EQ(second->numberOfButtons(), 1);
    EXPECT_EQ(second->cancelButtonIndex(), -1);
    // Without a cancel button, "确定" is index 0 and cancelButtonIndex() is -1.
    AlertView::visibleAlerts().first()->tapButton(0);
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

TEST(ProgressHUD, HideAllForAViewRemovesTheOverlaysAtOnce)
{
    Stage s;
    auto* view = new View(&s.window);
    view->setGeometry(0, 0, 500, 500);
    view->show();
    // Two overlays on the same view; hideAllHUDsForView returns how many it removed, 2, and leaves
    // none behind.
    auto* a = ProgressHUD::showHUDAddedTo(view, true);
    a->setMode(ProgressHUD::Mode::Text);
    a->setLabelText("one");
    ProgressHUD::showHUDAddedTo(view, false);
    EXPECT_EQ(ProgressHUD::allHUDsForView(view).size(), 2);
    EXPECT_EQ(ProgressHUD::hideAllHUDsForView(view, false), 2);
    EXPECT_TRUE(ProgressHUD::allHUDsForView(view).isEmpty());
}

// Thirty rows of reused "Row" cells, enough to scroll the 500-point table to an end.
class ListSource : public TableViewDataSource {
public:
    int rows = 30;
    int numberOfRowsInSection(TableView*, int) override { return rows; }
    TableViewCell* cellForRowAtIndexPath(TableView* t, const IndexPath&) override
    {
        TableViewCell* c = t->dequeueReusableCell("Row");
        return c ? c : new TableViewCell(TableViewCell::Style::Default, "Row");
    }
};

TEST(RefreshControls, PullPastTheHeaderRefreshesAndTheEndLoadsMore)
{
    Stage s;
    ListSource source;
    auto* table = new TableView(&s.window);
    table->setGeometry(0, 0, 400, 500);
    table->setDataSource(&source);
    table->show();
    table->reloadData();
    int refreshes = 0;
    int loads = 0;
    RefreshHeader* header = RefreshHeader::attach(table, [&] { ++refreshes; });
    LoadMoreFooter* footer = LoadMoreFooter::attach(table, [&] { ++loads; });
    // A short pull does nothing.
    UITest::drag(table, QPoint(200, 100), QPoint(200, 200), 10);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(table->contentOffset().y(), 0);
    // Past the header's height (the pull moves at half speed): refresh.
    UITest::drag(table, QPoint(200, 50), QPoint(200, 300), 10);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(header->isRefreshing());
    // While refreshing, the offset holds at -Height; endRefreshing returns it to 0, and
    // beginRefreshing called from code runs the action too.
    EXPECT_EQ(table->contentOffset().y(), -RefreshHeader::Height) << "the header stays in view";
    header->endRefreshing();
    EXPECT_EQ(table->contentOffset().y(), 0);
    header->beginRefreshing();
    EXPECT_EQ(refreshes, 2);
    header->endRefreshing();
    // Scrolling to the end loads more, once until it ends.
    UITest::drag(table, QPoint(200, 450), QPoint(200, 50), 10);
    UITest::drag(table, QPoint(200, 450), QPoint(200, 50), 10);
    UITest::drag(table, QPoint(200, 450), QPoint(200, 50), 10);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(footer->isRefreshing());
    footer->endRefreshing();
    // Once the footer is hidden, reaching the end loads nothing more.
    footer->setFooterHidden(true);
    UITest::drag(table, QPoint(200, 450), QPoint(200, 50), 10);
    EXPECT_EQ(loads, 1) << "a hidden footer loads nothing";
}

// The action runs as the header starts to show, not after its reveal; a
// refresh that ends while the header is still coming into view puts it away.
TEST(RefreshControls, BeginRunsTheActionAtOnceAndAnEndStopsTheReveal)
{
    // With a scale of 1.0 the reveal takes clock time that advance() steps through; a scale of 0
    // makes animations instant, as ScaleZeroIsInstant shows.
    UIClockScope clock(1.0);
    Window window;
    window.makeKeyAndVisible();
    UITest::ensureWindow(&window);
    ListSource source;
    auto* table = new TableView(&window);
    table->setGeometry(0, 0, 400, 500);
    table->setDataSource(&source);
    table->show();
    table->reloadData();
    int refreshes = 0;
    RefreshHeader* header = RefreshHeader::attach(table, [&] { ++refreshes; });

    header->beginRefreshing();
    EXPECT_EQ(refreshes, 1) << "the action does not wait for the reveal";
    // At 0.1 s the reveal is partway through, so the offset lies strictly between 0 and -Height.
    clock.advance(0.1);
    QCoreApplication::processEvents();
    const double midway = table->contentOffset().y();
    EXPECT_LT(midway, 0);
    EXPECT_GT(midway, -RefreshHeader::Height) << "the reveal is still running";
    // Ending in the middle of the reveal sends the header back; a second later the offset is 0.
    header->endRefreshing();
    clock.advance(1.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(table->contentOffset().y(), 0) << "the ended refresh leaves the header out of view";

    // Ended from inside its own action (an answer already at hand).
    RefreshHeader* quick = header;
    // An action that ends the refresh itself: after beginRefreshing the header is no longer
    // refreshing, and once the reveal time has passed the offset is back at 0.
    quick->setAction([&] { ++refreshes; quick->endRefreshing(); });
    quick->beginRefreshing();
    EXPECT_EQ(refreshes, 2);
    EXPECT_FALSE(quick->isRefreshing());
    clock.advance(1.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(table->contentOffset().y(), 0);
}

// Twenty CJK characters at size 10 overflow 120 points, so the first drawn line ends with an
// ellipsis (U+2026); shrinking with a minimum scale of 0.1 draws a smaller font.
TEST(Label, TruncatesAtTheTailAndShrinksWhenAsked)
{
    Label label(QStringLiteral("一二三四五六七八九十一二三四五六七八九十"));
    label.setFont(Font::system(10));
    label.resize(120, 30);
    EXPECT_TRUE(label.drawnFirstLine().endsWith(QChar(0x2026)));
    label.setAdjustsFontSizeToFitWidth(true);
    label.setMinimumScaleFactor(0.1);
    EXPECT_LT(label.drawnFont().pixelSize(), label.font().pixelSize());
    label.setText("short");
    label.sizeToFit();
    EXPECT_EQ(label.drawnFirstLine(), "short");
}

TEST(Label, AKeptLayoutFollowsEveryChangeThatMovesTheText)
{
    // Laid out once, then changed: what is drawn is the new layout.
    const QString longText = QStringLiteral("一二三四五六七八九十一二三四五六七八九十");
    // Each case has a name for the trace, a change applied after the first layout, and a check on
    // what is then drawn.
    struct Case {
        const char* name;
        std::function<void(Label&)> change;
        std::function<bool(const Label&)> drawnAfter;
    };
    const std::vector<Case> cases = {
        {"text", [](Label& l) { l.setText("ok"); }, [](const Label& l) { return l.drawnFirstLine() == "ok"; }},
        {"wider", [](Label& l) { l.resize(1000, 30); },
         [&](const Label& l) { return l.drawnFirstLine() == longText; }},
        {"smaller font", [](Label& l) { l.setFont(Font::system(4)); },
         [&](const Label& l) { return l.drawnFirstLine() == longText; }},
        {"shrinking", [](Label& l) { l.setAdjustsFontSizeToFitWidth(true); l.setMinimumScaleFactor(0.1); },
         [](const Label& l) { return l.drawnFont().pixelSize() < l.font().pixelSize(); }},
        {"wrapping", [](Label& l) { l.setNumberOfLines(0); l.setLineBreakMode(Label::LineBreak::CharWrapping); },
         [&](const Label& l) { return !l.drawnFirstLine().endsWith(QChar(0x2026)) && longText.startsWith(l.drawnFirstLine()); }},
    };
    // Every case starts from a fresh label whose truncated layout is asserted first, so each
    // change acts on a layout that already exists.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Label label(longText);
        label.setFont(Font::system(10));
        label.resize(120, 30);
        ASSERT_TRUE(label.drawnFirstLine().endsWith(QChar(0x2026)));
        c.change(label);
        EXPECT_TRUE(c.drawnAfter(label)) << label.drawnFirstLine().toStdString();
    }
}

} // namespace
