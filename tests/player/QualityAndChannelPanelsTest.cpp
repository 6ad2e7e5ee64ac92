// The quality picker and the channel panel of the player overlay.
#include "player/PlayerChannelView.h"
#include "player/PlayerDefinitionView.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/Geometry.h"
#include "uikit/Label.h"
#include "uikit/ViewHelpers.h"
#include "uikit/Window.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Records each reported key in order.
struct DefinitionLog : PlayerDefinitionViewDelegate {
    QStringList keys;
    void definitionClickedAt(const QString& key) override { keys << key; }
};

// Titles in button order, top to bottom.
QStringList titles(const PlayerDefinitionView& picker)
{
    QStringList out;
    for (Button* b : picker.buttons())
        out << b->title(Control::Normal);
    return out;
}

// Offered keys plus the current key are shown in the fixed order 4k, sd, hd, std, low whatever
// order they come in. Matching ignores case, a key given twice appears once in the spelling from
// the offered list, unknown keys are dropped, and an unknown current key gives index -1.
TEST(PlayerDefinitionView, ShowsOfferedKeysInFixedOrderAndMarksTheCurrentOne)
{
    struct Row {
        QStringList others;
        QString current;
        QStringList keys;   // shown, as given
        QStringList titles;
        int currentIndex;
    };
    const Row rows[] = {
        {{"low", "hd"}, "std", {"hd", "std", "low"}, {"高清", "标清", "流畅"}, 1},
        {{"hd", "low"}, "std", {"hd", "std", "low"}, {"高清", "标清", "流畅"}, 1},
        {{"std", "4k", "low", "sd", "hd"}, "low", {"4k", "sd", "hd", "std", "low"}, {"4k", "超清", "高清", "标清", "流畅"}, 4},
        // Case does not matter for showing and marking; the spelling given is kept.
        {{"LOW", "HD", "std"}, "Std", {"HD", "std", "LOW"}, {"高清", "标清", "流畅"}, 1},
        {{"4K", "SD"}, "sd", {"4K", "SD"}, {"4k", "超清"}, 1},
        // Unknown keys are not shown; an unknown current key marks nothing.
        {{"hd", "1080p", ""}, "fhd", {"hd"}, {"高清"}, -1},
        {{}, "std", {"std"}, {"标清"}, 0},
        {{}, "", {}, {}, -1},
    };
    for (const Row& r : rows) {
        PlayerDefinitionView picker(QRect(0, 70, 130, 768), r.others, r.current);
        const std::string where = (r.others.join(",") + " / " + r.current).toStdString();
        EXPECT_EQ(picker.nameArray(), r.keys) << where;
        EXPECT_EQ(titles(picker), r.titles) << where;
        EXPECT_EQ(picker.currentIndex(), r.currentIndex) << where;
        // Exactly one button is selected when the current key is shown, and none otherwise.
        int selected = 0;
        for (Button* b : picker.buttons())
            selected += b->isSelected() ? 1 : 0;
        EXPECT_EQ(selected, r.currentIndex >= 0 ? 1 : 0) << where;
        if (r.currentIndex >= 0) {
            EXPECT_EQ(picker.selectedBtn(), picker.buttons().at(r.currentIndex)) << where;
        }
    }
}

TEST(PlayerDefinitionView, ColumnIsCentredAndLinesSeparateTheButtons)
{
    PlayerDefinitionView one(QRect(40, 70, 130, 768), {}, "hd");
    EXPECT_EQ(one.pos(), QPoint(40, 70)) << "placed at the frame's origin";
    // The frame's 130 × 768 size is not used: the view takes the size of its background image.
    EXPECT_EQ(one.size(), one.image().size()) << "sized to its background";
    ASSERT_EQ(one.buttons().size(), 1);
    const int h = one.height();
    const int w = one.width();
    // One 30-pt button, inset 2 pt on each side and centred vertically.
    EXPECT_EQ(one.buttons()[0]->geometry(), UI::fromFrame(2, (h - 30) / 2.0, w - 4, 30));
    EXPECT_TRUE(one.findChildren<QWidget*>("definitionLine").isEmpty()) << "a single key has no line";

    PlayerDefinitionView three(QRect(0, 70, 130, 768), {"low", "hd"}, "std");
    const QList<Button*> buttons = three.buttons();
    ASSERT_EQ(buttons.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Three buttons form a 90-pt block centred the same way, each 30 pt below the last; a
        // separator line sits in every button but the last.
        EXPECT_EQ(buttons[i]->geometry(), UI::fromFrame(2, (h - 90) / 2.0 + 30 * i, w - 4, 30)) << i;
        EXPECT_EQ(buttons[i]->findChildren<QWidget*>("definitionLine").size(), i < 2 ? 1 : 0) << i;
    }
    // A rebuild with fewer keys leaves only the new buttons.
    three.reloadDefinitionsWith({"4k"}, "4k");
    UIClockScope::drain();
    EXPECT_EQ(titles(three), QStringList{"4k"});
}

TEST(PlayerDefinitionView, TapOnAnotherKeyReportsItOnceAndMovesTheMark)
{
    UIClockScope clock;
    Window window;
    // Offered "LOW" and "hd" with current "std" order the buttons as hd, std, LOW.
    auto* picker = new PlayerDefinitionView(QRect(0, 70, 130, 768), {"LOW", "hd"}, "std", &window);
    // Held in a unique_ptr so it can be destroyed while the picker lives on.
    auto log = std::make_unique<DefinitionLog>();
    picker->setDelegate(log.get());
    window.makeKeyAndVisible();
    const QList<Button*> b = picker->buttons(); // 高清, 标清, 流畅
    UITest::tap(b[1]);
    EXPECT_TRUE(log->keys.isEmpty()) << "the current key reports nothing";
    UITest::tap(b[2]);
    UITest::tap(b[2]);
    EXPECT_EQ(log->keys, QStringList{"LOW"}) << "once, in the spelling given";
    EXPECT_TRUE(b[2]->isSelected());
    EXPECT_FALSE(b[1]->isSelected());
    EXPECT_EQ(picker->selectedBtn(), b[2]);
    // A delegate that is gone is not called.
    log.reset();
    UITest::tap(b[0]);
    // The mark still moves after the delegate is destroyed.
    EXPECT_TRUE(b[0]->isSelected());
}

struct ChannelLog : PlayerChannelViewDelegate {
    QList<int> rows;
    void channelClickedAt(int row) override { rows << row; }
};

// A 260 × 628 panel listing 30 channels named 频道0 to 频道29, shown in a window that owns it.
struct ChannelStage {
    UIClockScope clock;
    Window window;
    PlayerChannelView* panel = new PlayerChannelView(QRect(0, 70, 260, 628), &window);
    ChannelLog log;

    ChannelStage()
    {
        panel->setChannelViewDelegate(&log);
        QStringList names;
        for (int i = 0; i < 30; ++i)
            names << QStringLiteral("频道%1").arg(i);
        panel->loadData(names);
        window.makeKeyAndVisible();
    }
    // Texts and colours of the rows on screen.
    QMap<int, QPair<QString, QColor>> shown() const
    {
        QMap<int, QPair<QString, QColor>> out;
        for (TableViewCell* cell : panel->visibleCells()) {
            auto* label = static_cast<Label*>(UI::viewWithTag(cell, PlayerChannelView::LabelTag));
            out.insert(cell->indexPath().row(), {label->text(), label->textColor()});
        }
        return out;
    }
    QPoint rowPoint(int row) const
    {
        const QRect r = panel->rectForRowAtIndexPath(IndexPath::forRow(row, 0));
        // The row's centre is converted to viewport coordinates; x = 100 lies inside the 260-wide
        // panel.
        return QPoint(100, int(r.center().y() - panel->contentOffset().y()));
    }
};

TEST(PlayerChannelView, LoadKeepsNamesOnEmptyAndMarksThePlayingRow)
{
    ChannelStage s;
    // After loading, channel 0 is current and its text carries the "正在播放：" prefix.
    EXPECT_EQ(s.panel->currentSelectedChannel(), 0);
    EXPECT_EQ(s.shown().value(0).first, "正在播放：频道0");
    s.panel->loadData({});
    EXPECT_EQ(s.panel->dataArray().size(), 30) << "an empty load keeps the names";

    s.panel->setCurrentChannelBy(20);
    EXPECT_EQ(s.panel->currentSelectedChannel(), 20);
    auto rows = s.shown();
    ASSERT_TRUE(rows.contains(20)) << "scrolled into view";
    EXPECT_EQ(rows.value(20), qMakePair(QStringLiteral("正在播放：频道20"), ThemeColor));
    const QRect r = s.panel->rectForRowAtIndexPath(IndexPath::forRow(20, 0));
    // The current row is scrolled to the vertical middle: its centre within 1 pt of 628 / 2 = 314.
    EXPECT_NEAR(r.center().y() - s.panel->contentOffset().y(), s.panel->height() / 2.0, 1) << "in the middle";
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        if (it.key() != 20) {
            EXPECT_EQ(it.value(), qMakePair(QStringLiteral("频道%1").arg(it.key()), QColor(Qt::white))) << it.key();
        }
    }

    // An index that is not a row clears the mark: the playing channel is not listed.
    for (int index : {-1, 30, 31}) {
        s.panel->setCurrentChannelBy(7);
        s.panel->setCurrentChannelBy(index);
        EXPECT_EQ(s.panel->currentSelectedChannel(), -1) << index;
        EXPECT_FALSE(s.panel->indexPathForSelectedRow()) << index;
        for (const auto& [text, colour] : s.shown())
            EXPECT_FALSE(text.startsWith("正在播放")) << index;
    }
}

TEST(PlayerChannelView, TapOnTheMarkedRowIsInertAnotherRowIsReportedOnce)
{
    ChannelStage s;
    s.panel->setCurrentChannelBy(2);
    // Scrolled to the top so that rows 2 and 4 are on screen for rowPoint.
    s.panel->setContentOffset(QPointF(0, 0));
    UITest::tap(s.panel, s.rowPoint(2));
    EXPECT_TRUE(s.log.rows.isEmpty());
    UITest::tap(s.panel, s.rowPoint(4));
    // The second tap lands on what is now the marked row, so it reports nothing.
    UITest::tap(s.panel, s.rowPoint(4));
    EXPECT_EQ(s.log.rows, QList<int>{4});
    EXPECT_EQ(s.panel->currentSelectedChannel(), 4);
    const auto rows = s.shown();
    EXPECT_EQ(rows.value(4), qMakePair(QStringLiteral("正在播放：频道4"), ThemeColor));
    EXPECT_EQ(rows.value(2), qMakePair(QStringLiteral("频道2"), QColor(Qt::white)));

    // With no row marked every row reports.
    s.panel->setCurrentChannelBy(-1);
    // Once the mark is cleared, row 4 reports again even though it was the last one tapped.
    UITest::tap(s.panel, s.rowPoint(4));
    EXPECT_EQ(s.log.rows, (QList<int>{4, 4}));
}

TEST(PlayerChannelView, OwnerAndPanelCanGoInEitherOrder)
{
    UIClockScope clock;
    {
        Window window;
        auto* panel = new PlayerChannelView(QRect(0, 0, 260, 400), &window);
        auto log = std::make_unique<ChannelLog>();
        panel->setChannelViewDelegate(log.get());
        panel->loadData({"a", "b", "c"});
        window.makeKeyAndVisible();
        // The delegate is destroyed before the tap, and the panel must still select row 1.
        log.reset();
        // Rows are 44 pt tall, so y = 66 is the centre of row 1.
        UITest::tap(panel, QPoint(100, 44 + 22));
        EXPECT_EQ(panel->currentSelectedChannel(), 1) << "the panel works on without its owner";
    }
    // The owner outlives its panel, then serves another one, and goes first
    // there: the gone panel left no link in it, the living one is unlinked.
    auto owner = std::make_unique<ChannelLog>();
    {
        Window window;
        auto* panel = new PlayerChannelView(QRect(0, 0, 260, 400), &window);
        // The window leaves this block and deletes the panel while the owner lives on.
        panel->setChannelViewDelegate(owner.get());
    }
    Window window;
    auto* panel = new PlayerChannelView(QRect(0, 0, 260, 400), &window);
    panel->setChannelViewDelegate(owner.get());
    panel->loadData({"a", "b", "c"});
    window.makeKeyAndVisible();
    UITest::tap(panel, QPoint(100, 44 + 22));
    EXPECT_EQ(owner->rows, QList<int>{1});
    owner.reset();
    // Destroying the owner first must leave the panel with no delegate, so the next tap below only
    // moves the selection.
    EXPECT_EQ(panel->channelViewDelegate(), nullptr);
    // y = 2 × 44 + 22 = 110, the centre of row 2.
    UITest::tap(panel, QPoint(100, 2 * 44 + 22));
    EXPECT_EQ(panel->currentSelectedChannel(), 2);
}

} // namespace
