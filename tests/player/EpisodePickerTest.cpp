// The episode picker: numbered buttons in sections of 1000, or a name table.
#include "player/PanelSelection.h"
#include "player/PlayerEpisodesContainer.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/Geometry.h"
#include "uikit/Window.h"

#include <gtest/gtest.h>

namespace {

// Collects every index the picker passes to its delegate, in order, so a test can check which taps
// were reported and how often.
struct EpisodeLog : PlayerEpisodesContainerDelegate {
    QList<int> indexes;
    void episodeClickedAt(int index) override { indexes << index; }
};

QStringList sectionTitles(const PlayerEpisodesContainer& picker)
{
    QStringList out;
    for (Button* b : picker.sectionButtons())
        out << b->title(Control::Normal);
    return out;
}

// Counts the indexes from 0 to totalNum() - 1 for which the picker returns a button; in these
// tests that matches the size of the unfolded section, and 0 when every section is folded.
int laidOut(const PlayerEpisodesContainer& picker)
{
    int n = 0;
    for (int i = 0; i < picker.totalNum(); ++i)
        n += picker.episodeButton(i) ? 1 : 0;
    return n;
}

// 2345 episodes with index 1500 current split into 1-1000, 1001-2000 and 2001-2345, so index 1500
// (titled "1501") lies in section 1, and the last section holds 345.
TEST(PlayerEpisodesContainer, SectionsOfAThousandUnfoldOneAtATime)
{
    UIClockScope clock;
    Window window;
    auto* picker = new PlayerEpisodesContainer(QRect(0, 70, 415, 628), 2345, 1500, false, &window);
    window.makeKeyAndVisible();
    EXPECT_EQ(sectionTitles(*picker), (QStringList{"01-1000", "1001-2000", "2001-2345"}));
    EXPECT_EQ(picker->unfoldedSection(), 1) << "the current episode's section";
    EXPECT_EQ(laidOut(*picker), 1000);
    EXPECT_EQ(picker->episodeButton(1500)->title(Control::Normal), "1501");
    EXPECT_EQ(picker->episodeButton(1500)->backgroundColor(), PanelSelection::plateColor());
    EXPECT_EQ(picker->episodeButton(1500)->currentTitleColor(), ThemeColor);
    EXPECT_EQ(picker->episodeButton(1501)->backgroundColor(), QColor(Qt::black));
    EXPECT_EQ(picker->episodeButton(1500)->size(), QSize(44, 38));
    // Counted before switching sections, so the equal count after the switch shows the new
    // section's buttons were reused rather than made anew.
    const int buttons = picker->findChildren<Button*>().size();

    UITest::tap(picker->sectionButtons()[2]);
    EXPECT_EQ(picker->unfoldedSection(), 2);
    EXPECT_EQ(laidOut(*picker), 345);
    EXPECT_TRUE(picker->sectionButtons()[2]->isSelected());
    EXPECT_FALSE(picker->sectionButtons()[1]->isSelected());
    EXPECT_FALSE(picker->episodeButton(1500));
    EXPECT_EQ(picker->findChildren<Button*>().size(), buttons) << "buttons come from the pool";
    UITest::tap(picker->sectionButtons()[2]);
    EXPECT_EQ(picker->unfoldedSection(), -1) << "a second tap folds it";
    EXPECT_EQ(laidOut(*picker), 0);

    // Selecting an index in a folded section unfolds the section that holds it: index 12 is in
    // section 0.
    picker->selectedEpisodeBtnAt(12);
    EXPECT_EQ(picker->unfoldedSection(), 0);
    EXPECT_EQ(picker->episodeButton(12)->backgroundColor(), PanelSelection::plateColor());
    // The fold buttons stand in one row above the grid, which shows the current episode.
    const QList<Button*> sections = picker->sectionButtons();
    EXPECT_EQ(sections[0]->y(), sections[2]->y());
    EXPECT_LT(sections[0]->geometry().right(), sections[1]->x());
    EXPECT_LE(picker->sectionBar()->geometry().bottom(), picker->numberScroll()->y());
    picker->selectedEpisodeBtnAt(900);
    // The visible part of the grid in content coordinates: the scroll's vertical offset with the
    // scroll's own size, x taken as 0.
    const QRect shown(QPoint(0, int(picker->numberScroll()->contentOffset().y())), picker->numberScroll()->size());
    EXPECT_TRUE(shown.contains(picker->episodeButton(900)->geometry()));
}

TEST(PlayerEpisodesContainer, DescendingNumbersAndTaps)
{
    UIClockScope clock;
    Window window;
    // Twelve episodes numbered downwards with index 0 current; titles are padded to two digits, so
    // index 0 reads "01".
    auto* picker = new PlayerEpisodesContainer(QRect(0, 70, 415, 628), 12, 0, true, &window);
    EpisodeLog log;
    picker->setDelegate(&log);
    window.makeKeyAndVisible();
    EXPECT_TRUE(picker->sectionButtons().isEmpty()) << "one section needs no fold button";
    EXPECT_EQ(picker->episodeButton(11)->title(Control::Normal), "12");
    EXPECT_EQ(picker->episodeButton(0)->title(Control::Normal), "01");
    // Folds each position into one reading-order key, row first, then column; this holds while x
    // stays under 1000.
    EXPECT_LT(picker->episodeButton(11)->y() * 1000 + picker->episodeButton(11)->x(),
              picker->episodeButton(0)->y() * 1000 + picker->episodeButton(0)->x())
        << "numbered from the total downwards";
    // A tap on the current episode reports nothing: index 0 is current at first, and after the
    // first tap on 5, index 5 is, so only one 5 is logged.
    UITest::tap(picker->episodeButton(0));
    UITest::tap(picker->episodeButton(5));
    UITest::tap(picker->episodeButton(5));
    EXPECT_EQ(log.indexes, QList<int>{5});
    EXPECT_EQ(picker->currentIndex(), 5);
    EXPECT_EQ(picker->episodeButton(0)->backgroundColor(), QColor(Qt::black));

    // In descending order the first section takes the top 1000 numbers (1200 down to 201) and the
    // rest go to the second, which holds episode 1, the current one.
    PlayerEpisodesContainer many(QRect(0, 0, 415, 628), 1200, 0, true);
    EXPECT_EQ(sectionTitles(many), (QStringList{"1200-201", "200-01"}));
    EXPECT_EQ(many.unfoldedSection(), 1) << "episode 1 is in the last section";
}

TEST(PlayerEpisodesContainer, DragThatStartsOnANumberScrollsTheGrid)
{
    UIClockScope clock;
    Window window;
    auto* picker = new PlayerEpisodesContainer(QRect(0, 0, 415, 600), 300, 0, false, &window);
    EpisodeLog log;
    picker->setDelegate(&log);
    window.makeKeyAndVisible();
    Button* b = picker->episodeButton(30);
    const QPoint start = b->mapTo(picker, b->rect().center());
    // A 250-pixel upward drag in 10 steps, starting on a button, must scroll the grid and must not
    // count as a tap.
    UITest::drag(picker, start, start - QPoint(0, 250), 10);
    EXPECT_GT(picker->numberScroll()->contentOffset().y(), 100);
    EXPECT_TRUE(log.indexes.isEmpty());
}

TEST(PlayerEpisodesContainer, NameTableMarksTheCurrentRow)
{
    UIClockScope clock;
    Window window;
    QStringList names;
    for (int i = 1; i <= 40; ++i)
        names << QStringLiteral("第%1集").arg(i);
    auto* picker = new PlayerEpisodesContainer(QRect(0, 0, 415, 600), names, 1, "大宅门", &window);
    EpisodeLog log;
    picker->setDelegate(&log);
    window.makeKeyAndVisible();
    TableView* table = picker->nameTable();
    auto colourOf = [table](int row) {
        TableViewCell* cell = table->cellForRowAtIndexPath(IndexPath::forRow(row, 0));
        return cell ? cell->textLabel()->textColor() : QColor();
    };
    EXPECT_EQ(colourOf(1), ThemeColor);
    EXPECT_EQ(colourOf(0), QColor(Qt::white));
    EXPECT_TRUE(UITest::findViewByText(picker, "大宅门"));
    // The test takes rows as 40 px apart from y 20: the first tap lands on row 1, already current,
    // so only the second, on row 3, is reported.
    UITest::tap(table, QPoint(100, 20 + 40));
    UITest::tap(table, QPoint(100, 20 + 3 * 40));
    EXPECT_EQ(log.indexes, QList<int>{3});
    EXPECT_EQ(colourOf(3), ThemeColor);
    EXPECT_EQ(colourOf(1), QColor(Qt::white));

    // Selecting from code moves the mark without calling the delegate, so the log keeps its single
    // entry.
    picker->selectedEpisodeBtnAt(30);
    EXPECT_EQ(colourOf(30), ThemeColor);
    EXPECT_EQ(log.indexes.size(), 1);
    // Replaces both the names and the title; the table then holds two rows.
    picker->loadData({"上", "下"}, "新剧");
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_TRUE(UITest::findViewByText(picker, "新剧"));
}

} // namespace
