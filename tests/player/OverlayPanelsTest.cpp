// The real panels in the overlay's places: made by the overlay, opened by its
// buttons, and reporting through it to the owner.
#include "OverlayTestSupport.h"
#include "Common/ALButton.h"
#include "support/Guide.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/Geometry.h"
#include "uikit/ViewHelpers.h"

#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test gets its own window, fake volume and recording owner, and SetUp builds the full-screen
// overlay in that window before the test body runs.
class OverlayPanels : public ::testing::Test {
protected:
    // Declared first, so it is constructed before and destroyed after every widget the fixture
    // holds.
    UIClockScope clock;
    QWidget window;
    FakeSystemVolume volume;
    // Held by unique_ptr so a test can destroy the owner while the overlay still lives, as
    // OwnerOverlayAndPanelsGoInAnyOrder does with reset().
    std::unique_ptr<RecordingOwner> owner = std::make_unique<RecordingOwner>();
    // A QPointer reads null once the overlay is deleted, so the fixture holds no dangling pointer
    // after the last test deletes it through data().
    QPointer<PlayerControlView> overlay;

    void SetUp() override
    {
        // The panel geometries checked below are measured against this size: closed panels sit at
        // x = LandscapeScreenWidth, just past the right edge.
        window.resize(LandscapeScreenWidth, LandscapeScreenHeight);
        overlay = fullScreenOverlay(&window, &volume, owner.get());
        // The keys come in mixed order and case; the quality test expects them back as hd, std,
        // LOW, with std marked at index 1.
        overlay->createDefinitionButtonWithOtherMedia({"LOW", "hd", "std"}, "std"); // every medium, as the live screen gives them
        UITest::ensureWindow(&window);
    }
    // As a user: the bars first (closing a panel hides them), then the button.
    void press(PlayerPanel panel)
    {
        overlay->showTopAndBottomBar();
        UITest::tap(overlay->panelButton(panel));
    }
};

TEST_F(OverlayPanels, ChannelAndProgrammePanelsStandInTheirPlaces)
{
    PlayerChannelView* channels = overlay->channelPan();
    PlayerTimeShifftView* programmes = overlay->timeShifftTable();
    ASSERT_TRUE(channels);
    ASSERT_TRUE(programmes);
    // Both panels start just past the right edge, 70 from the top and 140 shorter than the screen
    // (70 off at top and at bottom), and differ only in width: 260 and 415.
    EXPECT_EQ(channels->geometry(), QRect(LandscapeScreenWidth, 70, 260, LandscapeScreenHeight - 140));
    EXPECT_EQ(programmes->geometry(), QRect(LandscapeScreenWidth, 70, 415, LandscapeScreenHeight - 140));
    // The overlay is the delegate of both panels; the static_casts compare against the right
    // base-class pointer, since with several bases a base's address can differ from
    // overlay.data().
    EXPECT_EQ(channels->channelViewDelegate(), static_cast<PlayerChannelViewDelegate*>(overlay.data()));
    EXPECT_EQ(programmes->delegate(), static_cast<PlayerTimeShifftViewDelegate*>(overlay.data()));
    EXPECT_FALSE(overlay->definitionPan()) << "made at the first press";

    channels->loadData({"CCTV-1", "CCTV-2", "CCTV-3"});
    press(PlayerPanel::Channels);
    // Opening slides the panel in by its own width, from LandscapeScreenWidth to
    // LandscapeScreenWidth - 260.
    EXPECT_EQ(channels->x(), LandscapeScreenWidth - 260);
    // Rows are 44 high, so y = 44 + 22 is the middle of row index 1, which the owner records as
    // "channel 1".
    UITest::tap(channels, QPoint(100, 44 + 22));
    EXPECT_FALSE(overlay->isPanelOpen(PlayerPanel::Channels)) << "closed before the owner hears";
    EXPECT_EQ(owner->calls, QStringList{"channel 1"});

    const auto guide = makeGuide(QDate(2024, 6, 3), 7, 20);
    programmes->addDataWithArrry(guide);
    press(PlayerPanel::Programmes);
    EXPECT_EQ(programmes->x(), LandscapeScreenWidth - 415);
    UITest::tap(programmes->dayButton(2));
    EXPECT_TRUE(overlay->isPanelOpen(PlayerPanel::Programmes)) << "a day keeps the list open";
    // Below a 50-point top, 40-point rows put y = 50 + 40 * 3 + 20 in the middle of row index 3;
    // the owner's record is matched exactly against the text makeGuide produced.
    UITest::tap(programmes, QPoint(200, 50 + 40 * 3 + 20));
    EXPECT_FALSE(overlay->isPanelOpen(PlayerPanel::Programmes));
    EXPECT_EQ(owner->calls, (QStringList{"channel 1", "day 2", "program 节目 2-3 20240530"}));
}

TEST_F(OverlayPanels, QualityPickerShowsTheStoredKeysAndMarksWhatPlays)
{
    press(PlayerPanel::Definition);
    PlayerDefinitionView* picker = overlay->definitionPan();
    ASSERT_TRUE(picker);
    // The stored keys come back in a different order from the one SetUp gave, and std, the key
    // marked in SetUp, lands at index 1.
    EXPECT_EQ(picker->nameArray(), (QStringList{"hd", "std", "LOW"}));
    EXPECT_EQ(picker->currentIndex(), 1);
    EXPECT_NEAR(UI::center(picker).x(), UI::center(overlay->panelButton(PlayerPanel::Definition)).x(), 1)
        << "under its button";
    EXPECT_EQ(picker->y(), 70);
    // Tapping index 2 reports "definition LOW" and closes the picker in the same tap.
    UITest::tap(picker->buttons()[2]);
    EXPECT_EQ(owner->calls, QStringList{"definition LOW"});
    EXPECT_FALSE(overlay->isPanelOpen(PlayerPanel::Definition));

    press(PlayerPanel::Definition);
    EXPECT_TRUE(overlay->isPanelOpen(PlayerPanel::Definition));
    EXPECT_EQ(overlay->definitionPan(), picker) << "kept";
    EXPECT_EQ(picker->currentIndex(), 2) << "what plays now";
    UITest::tap(picker->buttons()[1]);
    EXPECT_EQ(owner->calls, (QStringList{"definition LOW", "definition std"}));

    // A new video's keys.
    overlay->createDefinitionButtonWithOtherMedia({"4k", "sd"}, "sd");
    // After new keys the same picker shows only them, with sd marked at index 1.
    press(PlayerPanel::Definition);
    EXPECT_EQ(picker->nameArray(), (QStringList{"4k", "sd"}));
    EXPECT_EQ(picker->currentIndex(), 1);
}

TEST_F(OverlayPanels, OwnerOverlayAndPanelsGoInAnyOrder)
{
    PlayerChannelView* channels = overlay->channelPan();
    channels->loadData({"CCTV-1", "CCTV-2", "CCTV-3"});
    press(PlayerPanel::Channels);
    // The owner is destroyed while the channel panel is open; the tap on row index 2 (y = 44 * 2 +
    // 22) must still close the panel with no owner to report to.
    owner.reset();
    UITest::tap(channels, QPoint(100, 44 * 2 + 22));
    EXPECT_FALSE(overlay->isPanelOpen(PlayerPanel::Channels)) << "the overlay works on without its owner";

    // A panel that goes leaves an empty place.
    delete overlay->timeShifftTable();
    // The overlay's accessor reads null once the panel is deleted, and its button is then pressed
    // twice with the place empty.
    EXPECT_FALSE(overlay->timeShifftTable());
    press(PlayerPanel::Programmes);
    press(PlayerPanel::Programmes);

    // The overlay goes first: its panels go with it and keep no link to it.
    QPointer<PlayerChannelView> panel = channels;
    // Deleting the overlay destroys its child panels, so the QPointer to the channel panel reads
    // null.
    delete overlay.data();
    EXPECT_FALSE(panel);
}

} // namespace
