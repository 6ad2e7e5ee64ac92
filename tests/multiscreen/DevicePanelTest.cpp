// The device panel: it lists discovery's boxes from its own copy, follows the
// hand-over, reports the tapped row's box once and leaves no row selected.
#include "multiscreen/API.h"
#include "multiscreen/MultiDevicesTableView.h"

#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/Geometry.h"
#include "uikit/Window.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class DevicePanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        DiscoveryConfig config;
        config.ownAddress = QString();
        config.localBroadcasts = QList<QHostAddress>();
        // The API keeps the fixture's list itself: devices.last() in addBox and devices.clear() in
        // a test act on the list the API hands over.
        api = std::make_unique<API>(devices, config);
        window.resize(LandscapeScreenWidth, LandscapeScreenHeight);
        window.makeKeyAndVisible();
        UITest::ensureWindow(&window);
    }

    // Feeds the API an announcement-like dictionary: n fills the last octet of the control address
    // and the last group of the mac, so boxes 1, 2 and 3 get distinct macs.
    MultiObjectPtr addBox(const QString& name, int n)
    {
        api->addNewDevicesWithDictionary({{QStringLiteral("ctrl_ips"), QStringLiteral("192.168.1.%1").arg(n)},
                                          {QStringLiteral("mac"), QStringLiteral("02:00:00:00:00:%1").arg(n)},
                                          {QStringLiteral("name"), name}});
        // The new box is taken to be the last entry of the shared list.
        return devices.last();
    }

    MultiDevicesTableView* makePanel()
    {
        auto* panel = new MultiDevicesTableView(QRect(700, 70, 250, 628), &window, api.get());
        panel->show();
        // Every reported box is appended to tapped, so tests check both which box was reported and
        // how many times.
        panel->setTapCompletion([this](const DeviceObjectPtr& box) { tapped << box; });
        return panel;
    }

    void tapRow(MultiDevicesTableView* panel, int row)
    {
        // Taps 18 px into the row at x 100 in panel coordinates, with RowHeight as the row pitch;
        // for example, row 2 lands at 2 * RowHeight + 18.
        UITest::tap(panel, QPoint(100, row * MultiDevicesTableView::RowHeight + 18));
    }

    QStringList rowTexts(MultiDevicesTableView* panel)
    {
        QStringList out;
        for (int row = 0; row < panel->numberOfRowsInSection(0); ++row) {
            // A null cell shows as "?", so a missing cell is visible in the failure output.
            auto* cell = static_cast<MultiDevicesTableViewCell*>(panel->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
            out << (cell ? cell->textLabel()->text() : QStringLiteral("?"));
        }
        return out;
    }

    // Members are built in declaration order and destroyed in reverse, so the clock scope exists
    // before the API and its entries and outlives them.
    UIClockScope clock;
    QList<MultiObjectPtr> devices;
    std::unique_ptr<API> api;
    Window window;
    QList<DeviceObjectPtr> tapped;
};

TEST_F(DevicePanel, ListsTheAnnouncedBoxesAndFollowsTheHandOver)
{
    MultiDevicesTableView* panel = makePanel();
    EXPECT_EQ(panel->numberOfRowsInSection(0), 0) << "no box, no rows";

    // The box enters the shared list at once, but the panel shows its own copy, which only send
    // refreshes.
    addBox(QStringLiteral("客厅"), 1);
    EXPECT_EQ(panel->numberOfRowsInSection(0), 0) << "not refreshed between hand-overs";
    api->send();
    EXPECT_EQ(rowTexts(panel), QStringList{QStringLiteral("客厅")});

    // Another receiver takes the hand-over; the panel takes it back when it
    // copies the list again.
    QObject other;
    int otherHandOvers = 0;
    // The new receiver replaces the panel's hand-over, so after send the panel still shows one
    // row.
    api->setMultiCompletion(&other, [&](const QList<MultiObjectPtr>&) { ++otherHandOvers; });
    addBox(QStringLiteral("卧室"), 2);
    api->send();
    EXPECT_EQ(otherHandOvers, 1);
    EXPECT_EQ(panel->numberOfRowsInSection(0), 1);
    // Copying the list again makes the panel the receiver once more, so the following send reaches
    // the panel and not other.
    panel->reloadFromDiscovery();
    EXPECT_EQ(rowTexts(panel), (QStringList{QStringLiteral("客厅"), QStringLiteral("卧室")}));
    addBox(QStringLiteral("书房"), 3);
    api->send();
    EXPECT_EQ(otherHandOvers, 1);
    EXPECT_EQ(panel->numberOfRowsInSection(0), 3);
}

TEST_F(DevicePanel, WithNoBoxItSaysSoUntilOneIsHandedOver)
{
    MultiDevicesTableView* panel = makePanel();
    BoxListNote* note = panel->emptyNote();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), BoxListNote::NoBoxText);
    EXPECT_EQ(note->textColor(), QColor(Qt::white));
    EXPECT_EQ(note->geometry().left(), BoxListNote::Margin);
    // QRect's right() is inclusive, left + width - 1, hence the -1 against the panel width.
    EXPECT_EQ(note->geometry().right(), panel->width() - 1 - BoxListNote::Margin);
    EXPECT_GT(note->drawnLines().size(), 1) << "wrapped within the panel";
    EXPECT_GE(note->height(), note->sizeThatFits(note->width()).height()) << "every line shows";
    ASSERT_TRUE(UITest::saveScreenshot(&window, QStringLiteral(VEXO_BUILD_DIR "/screenshots/device-panel-no-box.png")));

    addBox(QStringLiteral("客厅"), 1);
    api->send();
    EXPECT_FALSE(note->isVisible());
    // Clearing the shared list and sending hands over an empty list, so the note shows again.
    devices.clear();
    api->send();
    EXPECT_TRUE(note->isVisible());
    // It stays clear of taps: there is no row to report.
    tapRow(panel, 0);
    EXPECT_TRUE(tapped.isEmpty());
}

TEST_F(DevicePanel, RowsLookAsDrawn)
{
    addBox(QStringLiteral("客厅"), 1);
    MultiDevicesTableView* panel = makePanel();
    // Alpha 153 of 255 is 60% opacity over black.
    EXPECT_EQ(panel->backgroundColor(), QColor(0, 0, 0, 153));
    auto* cell = static_cast<MultiDevicesTableViewCell*>(panel->cellForRowAtIndexPath(IndexPath::forRow(0, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->height(), MultiDevicesTableView::RowHeight);
    EXPECT_EQ(cell->textLabel()->font().pixelSize(), 17);
    EXPECT_EQ(cell->textLabel()->textColor(), QColor(Qt::white));
    auto* line = cell->findChild<QWidget*>(QStringLiteral("rowLine"));
    ASSERT_NE(line, nullptr);
    // A 1 px separator inset 5 px on each side: 5 + 240 + 5 is the panel's width of 250.
    EXPECT_EQ(line->geometry(), QRect(5, 35, 240, 1));
    cell->setSelected(true);
    EXPECT_EQ(cell->textLabel()->textColor(), QColor(19, 81, 193));
    cell->setSelected(false);
    EXPECT_EQ(cell->textLabel()->textColor(), QColor(Qt::white));
}

TEST_F(DevicePanel, ATapReportsTheRowsBoxOnceFromTheShownCopy)
{
    const MultiObjectPtr a = addBox(QStringLiteral("客厅"), 1);
    const MultiObjectPtr b = addBox(QStringLiteral("卧室"), 2);
    MultiDevicesTableView* panel = makePanel();

    // Rows follow the order the boxes were added, so row 1 is b.
    tapRow(panel, 1);
    EXPECT_EQ(tapped, QList<DeviceObjectPtr>{b});
    EXPECT_FALSE(panel->indexPathForSelectedRow().has_value()) << "no row stays selected";

    // The first box ages out: until the next hand-over the panel shows, and
    // reports, its copy.
    clock.advance(10);
    b->refreshCount();
    clock.advance(11);
    ASSERT_EQ(devices, QList<MultiObjectPtr>{b});
    // The panel's copy still has a in row 0, so a is reported although the shared list no longer
    // holds it.
    tapRow(panel, 0);
    EXPECT_EQ(tapped, (QList<DeviceObjectPtr>{b, a}));
    // send hands over [b], leaving one row: the tap on row 1 reports nothing and the tap on row 0
    // reports b.
    api->send();
    tapRow(panel, 1); // below the last row
    tapRow(panel, 0);
    EXPECT_EQ(tapped, (QList<DeviceObjectPtr>{b, a, b}));

    // While a row is still selected, a new selection is refused.
    panel->selectRowAtIndexPath(IndexPath::forRow(0, 0), false, TableView::ScrollPosition::None);
    tapRow(panel, 0);
    EXPECT_EQ(tapped.size(), 3);
}

} // namespace
