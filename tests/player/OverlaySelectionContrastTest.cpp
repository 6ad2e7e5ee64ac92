// The chosen row of every overlay panel stands out as drawn: its text reads on
// its own background, and that background stands out from the rows that are
// not chosen, whatever picture lies below the panel (black to white).
#include "player/PlayerChannelView.h"
#include "player/PlayerDefinitionView.h"
#include "player/PlayerEpisodesContainer.h"
#include "player/PlayerTimeShifftView.h"
#include "support/Guide.h"
#include "support/ui/Contrast.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/Control.h"
#include "uikit/Label.h"
#include "uikit/ViewHelpers.h"

#include <QPalette>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The same folder the other overlay screenshot tests write to.
const QString Dir = QStringLiteral(VEXO_BUILD_DIR "/screenshots/");
// A fixed today handed to the programme panels through setTodaySource, so their days and guide do
// not depend on when the test runs.
const QDate Today(2024, 6, 3);

// A panel over a picture, with its chosen row and one that is not chosen.
struct Marked {
    // chosen and other are the widgets whose left-edge pixel is sampled; text stays an invalid
    // QColor unless the maker sets it, and the test stops on that.
    QWidget* chosen = nullptr;
    QWidget* other = nullptr;
    QColor text; // of the chosen row
};
using MakePanel = std::function<Marked(QWidget* host)>;

// Text colour of the Label carrying tag inside the cell; an invalid QColor when the cell or such a
// Label is missing, which the test's isValid check catches.
QColor labelColour(QWidget* cell, int tag)
{
    auto* label = qobject_cast<Label*>(UI::viewWithTag(cell, tag));
    return label ? label->textColor() : QColor();
}

struct Panel {
    const char* name;
    MakePanel make;
};

// Each maker builds its panel on host and returns the chosen row, another row and the chosen text
// colour; the test calls each once per background, three times in all.
const Panel Panels[] = {
    {"quality",
     [](QWidget* host) {
         auto* picker = new PlayerDefinitionView(QRect(20, 70, 130, 628), {"low", "sd"}, "hd", host);
         Marked m;
         // Every selected button lands in chosen and every other in other, so with several of
         // either kind the last one seen is kept.
         for (Button* b : picker->buttons())
             (b->isSelected() ? m.chosen : m.other) = b;
         // The text colour is read only when a button is selected; otherwise it stays invalid and
         // the ASSERT fails.
         if (m.chosen)
             m.text = static_cast<Button*>(m.chosen)->currentTitleColor();
         return m;
     }},
    {"channels",
     [](QWidget* host) {
         auto* panel = new PlayerChannelView(QRect(20, 70, 260, 628), host);
         QStringList names;
         for (int i = 0; i < 12; ++i)
             names << QStringLiteral("频道%1").arg(i);
         panel->loadData(names);
         panel->setCurrentChannelBy(2);
         // Scrolled to the top and shown before the cells are fetched, so rows 2 and 3 are fetched
         // from the table as displayed.
         panel->setContentOffset(QPointF(0, 0));
         UITest::ensureWindow(host);
         const TableView* table = panel;
         Marked m{table->cellForRowAtIndexPath(IndexPath::forRow(2, 0)),
                  table->cellForRowAtIndexPath(IndexPath::forRow(3, 0)), {}};
         m.text = labelColour(m.chosen, PlayerChannelView::LabelTag);
         return m;
     }},
    {"programmes",
     [](QWidget* host) {
         auto* panel = new PlayerTimeShifftView(QRect(20, 70, 415, 628), host);
         panel->setTodaySource([] { return Today; });
         const QList<DayProgramsObjectPtr> guide = makeGuide(Today, 3, 10);
         panel->addDataWithArrry(guide);
         // Marks the second programme of the third day; row 1 of that day's table is then taken as
         // chosen and row 0 as the other.
         panel->selectedProgram(guide[2]->item()[1], guide[2]);
         TableView* table = panel->dayTable(2);
         table->setContentOffset(QPointF(0, 0));
         UITest::ensureWindow(host);
         Marked m{table->cellForRowAtIndexPath(IndexPath::forRow(1, 0)),
                  table->cellForRowAtIndexPath(IndexPath::forRow(0, 0)), {}};
         m.text = labelColour(m.chosen, PlayerTimeShifftView::TitleLabelTag);
         return m;
     }},
    {"days",
     [](QWidget* host) {
         auto* panel = new PlayerTimeShifftView(QRect(20, 70, 415, 628), host);
         panel->setTodaySource([] { return Today; });
         panel->addDataWithArrry(makeGuide(Today, 3, 10));
         // dayButton(2) is taken as chosen and dayButton(0) as the other.
         Marked m{panel->dayButton(2), panel->dayButton(0), {}};
         m.text = panel->dayButton(2)->currentTitleColor();
         return m;
     }},
    {"episode numbers",
     [](QWidget* host) {
         auto* picker = new PlayerEpisodesContainer(QRect(20, 70, 415, 628), 30, 4, false, host);
         // episodeButton(4) is taken as chosen and episodeButton(5) as the other.
         Marked m{picker->episodeButton(4), picker->episodeButton(5), {}};
         m.text = picker->episodeButton(4)->currentTitleColor();
         return m;
     }},
    {"episode names",
     [](QWidget* host) {
         auto* picker = new PlayerEpisodesContainer(QRect(20, 70, 415, 628), QStringList{"第1集", "第2集", "第3集"}, 1,
                                                    QStringLiteral("剧名"), host);
         TableView* table = picker->nameTable();
         UITest::ensureWindow(host);
         Marked m{table->cellForRowAtIndexPath(IndexPath::forRow(1, 0)),
                  table->cellForRowAtIndexPath(IndexPath::forRow(0, 0)), {}};
         // If the cell is not a TableViewCell, text stays invalid and the test stops.
         if (auto* cell = qobject_cast<TableViewCell*>(m.chosen))
             m.text = cell->textLabel()->textColor();
         return m;
     }},
};

TEST(OverlaySelection, TheChosenRowOfEveryPanelReadsAndStandsOutOnAnyPicture)
{
    UIClockScope clock;
    for (const Panel& panel : Panels) {
        // Six panels over black, mid grey and white make eighteen fresh hosts, each destroyed at
        // the end of its pass.
        for (const QColor& picture : {QColor(Qt::black), QColor(128, 128, 128), QColor(Qt::white)}) {
            SCOPED_TRACE(std::string(panel.name) + " over " + picture.name().toStdString());
            QWidget host;
            host.resize(480, 768);
            QPalette palette = host.palette();
            palette.setColor(QPalette::Window, picture);
            host.setPalette(palette);
            // With the Window colour set and autoFillBackground on, the host paints the picture
            // colour behind the panel, so the grab shows each row as drawn over it.
            host.setAutoFillBackground(true);
            const Marked m = panel.make(&host);
            ASSERT_TRUE(m.chosen && m.other && m.text.isValid());
            UITest::ensureWindow(&host);
            UIClockScope::drain();
            const QImage shot = host.grab().toImage();
            // Just inside the row's left edge, before any text.
            const auto background = [&](QWidget* row) {
                // Three points in from the row's left edge at half its height, mapped into host
                // coordinates because the grab is of the whole host.
                return shot.pixelColor(row->mapTo(&host, QPoint(3, row->height() / 2)));
            };
            const QColor chosen = background(m.chosen);
            const QColor other = background(m.other);
            // Both checks use the same contrast::AA bound: the text against the chosen background,
            // then the chosen background against the unchosen one.
            EXPECT_GE(contrast::ratio(m.text, chosen), contrast::AA)
                << m.text.name().toStdString() << " on " << chosen.name().toStdString();
            EXPECT_GE(contrast::ratio(chosen, other), contrast::AA)
                << chosen.name().toStdString() << " beside " << other.name().toStdString();
            // Only the grey pass saves a screenshot, one per panel; spaces in the name become
            // underscores, as in overlay_selection_episode_numbers.png.
            if (picture == QColor(128, 128, 128)) {
                EXPECT_TRUE(UITest::saveScreenshot(
                    &host, Dir + QStringLiteral("overlay_selection_%1.png").arg(QString(panel.name).replace(' ', '_'))));
            }
        }
    }
}

} // namespace
