// The player overlay as a user meets it, offscreen on the test clock: the
// hide timer, taps, pans, the bars, the panels, the volume pan and full
// screen, reported to a recording owner.
#include "OverlayTestSupport.h"
#include "Common/ALButton.h"
#include "Common/ZTProgressView.h"
#include "player/PlayerBufferView.h"
#include "player/PlayerForwardRewindTipView.h"
#include "player/PlayerFullScreen.h"
#include "player/PlayerTopBar.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/ActivityIndicatorView.h"
#include "uikit/Control.h"
#include "uikit/Geometry.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/Slider.h"
#include "uikit/UIImage.h"
#include "uikit/ViewHelpers.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// The small-screen frame. The layout case below counts on its size: the bottom bar sits at y 325,
// which is 385 minus the 60-point small bar, and is 635 wide.
const QRect SmallFrame(25, 10, 635, 385);
// The full-screen frame. Panel and button positions below are written against a 1024-point width,
// and the full-screen layout case against a 768-point height (bottom bar at 698 = 768 - 70), so
// they hold only while this frame has those sizes.
const QRect FullFrame(0, 0, LandscapeScreenWidth, LandscapeScreenHeight);

// Shorthand for UI::alpha, so the many fade assertions stay on one line.
double alpha(QWidget* w)
{
    return UI::alpha(w);
}

// Each test gets a fresh window, a fake system volume at 0.6, a recording owner and an overlay in
// the small frame, all driven by the test clock. Tests change the overlay only through its public
// calls and simulated touches, then read alpha, geometry and the owner's recorded calls.
class Overlay : public ::testing::Test {
protected:
    // Fades and the hide timer move only when a test calls advance, so a test can stop exactly
    // halfway through a 0.4 s fade or just before the 5 s timer fires.
    UIClockScope clock{1.0};
    // Parent of the overlay, sized as the landscape screen; its destruction at the end of a test
    // also takes the overlay with it.
    QWidget window;
    // Starts at 0.6. The mute, pan and slider tests measure every change against this value.
    FakeSystemVolume volume{0.6};
    // Records each delegate call as a short string in calls. Its onCall hook runs as each call
    // arrives, which lets tests read the overlay's state at the moment the owner hears.
    RecordingOwner owner;
    // Guarded pointer: tests that delete the overlay, or have the owner delete it, can check
    // isNull instead of touching freed memory.
    QPointer<PlayerControlView> overlay;

    // The order matters. The overlay needs its parent and the volume source when it is made, the
    // owner takes it before it is shown, and the status is cleared last, because a showing curtain
    // would swallow the surface taps and pans the tests depend on.
    void SetUp() override
    {
        window.resize(LandscapeScreenWidth, LandscapeScreenHeight);
        overlay = new PlayerControlView(SmallFrame, &window, &volume);
        owner.own(overlay);
        UITest::ensureWindow(&window);
        overlay->statuView()->setStatusBy(PlayerStatusTypeNone, QString());
    }

    // As the owner does: the flag, then the frame.
    void setFullScreen(bool full)
    {
        // The flag goes first because the layout run by setGeometry reads it. For example, the
        // bottom bar becomes 70 tall in full screen and 60 in the small screen.
        overlay->setIsFullScreen(full);
        overlay->setGeometry(full ? FullFrame : SmallFrame);
    }

    // Full screen with the live screen's buttons and plain panels in the places.
    void fullScreenWithPanels()
    {
        // Panels and their buttons exist in full screen only, so the mode is set before the
        // buttons are built.
        setFullScreen(true);
        overlay->createLookBackButton();
        overlay->createChannelButton();
        overlay->createMultiScreenBtn();
        // Offers "low" and "hd" with "std" as the current key. The quality test reads these back
        // through currentDefinitonStr and definitionOtherArray.
        overlay->createDefinitionButtonWithOtherMedia({"low", "hd"}, "std");
        overlay->createMultiScreenBtn();
        // The list and channel panels are plain views handed over ready-made. The quality picker
        // and device list are built by makers at the first press of their buttons.
        overlay->setPanel(PlayerPanel::Programmes, new View);
        overlay->setPanel(PlayerPanel::Channels, new View);
        overlay->setPanelMaker(PlayerPanel::Definition, [] {
            auto* picker = new View;
            // A fixed size, so the test can check that the picker's centre lies under its button.
            picker->resize(130, 200);
            return picker;
        });
        overlay->setPanelMaker(PlayerPanel::Devices, [] { return new View; });
    }

    // Taps the top-bar button that opens or closes the given panel.
    void tapButton(PlayerPanel panel) { UITest::tap(overlay->panelButton(panel)); }
    // A point of the gesture surface away from every panel.
    void tapSurface() { UITest::tap(overlay->gestureSurface(), QPoint(120, 100)); }
    // Slide-in panels rest at x 1024 when closed, just off the right edge, and at 1024 minus their
    // width when open. For example, the channel list opens at 1024 - 260 = 764.
    int panelX(PlayerPanel panel) { return overlay->panel(panel)->x(); }
};

TEST_F(Overlay, BarsFadeOutFiveSecondsAfterCreationAndAfterShowing)
{
    // Just before the 5 s timer fires, the bars are still fully shown.
    clock.advance(4.9);
    EXPECT_EQ(alpha(overlay->bottomBar()), 1.0);
    clock.advance(0.3); // 0.2 s into the 0.4 s fade
    EXPECT_GT(alpha(overlay->bottomBar()), 0.0);
    EXPECT_LT(alpha(overlay->bottomBar()), 1.0);
    // At 5.5 s the 0.4 s fade that began at 5.0 s is over. The volume pan fades together with the
    // bottom bar.
    clock.advance(0.3);
    EXPECT_EQ(alpha(overlay->bottomBar()), 0.0);
    EXPECT_EQ(alpha(overlay->volumePan()), 0.0);

    // Both modes follow the same 5 s rule after an explicit show; only the top bar differs between
    // them.
    for (bool full : {false, true}) {
        setFullScreen(full);
        overlay->showTopAndBottomBar();
        EXPECT_EQ(alpha(overlay->bottomBar()), 1.0);
        EXPECT_EQ(alpha(overlay->volumePan()), 1.0);
        EXPECT_EQ(alpha(overlay->topBar()), full ? 1.0 : 0.0) << "the top bar shows in full screen only";
        // 5.5 s covers the 5 s timer plus the 0.4 s fade.
        clock.advance(5.5);
        EXPECT_EQ(alpha(overlay->bottomBar()), 0.0) << full;
        EXPECT_EQ(alpha(overlay->topBar()), 0.0) << full;
    }
}

// The mode is switched mid-fade. The top bar must end where the bottom bar ends, not stay frozen
// at the alpha it had when it joined.
TEST_F(Overlay, GoingFullScreenWhileTheBarsFadeTakesTheTopBarAlong)
{
    // Halfway through the fade out after creation, and through a tap's fade in.
    for (bool fadingIn : {false, true}) {
        SCOPED_TRACE(fadingIn ? "fading in" : "fading out");
        setFullScreen(false);
        if (fadingIn) {
            tapSurface(); // hides
            // After the hiding fade has finished, the second tap becomes a show.
            clock.advance(0.4);
            ASSERT_EQ(alpha(overlay->bottomBar()), 0.0);
            tapSurface(); // shows
        } else {
            // The creation timer fires at 5.0 s, so the following 0.2 s lands halfway through the
            // fade out.
            clock.advance(5.0);
        }
        clock.advance(0.2);
        ASSERT_GT(alpha(overlay->bottomBar()), 0.0);
        ASSERT_LT(alpha(overlay->bottomBar()), 1.0);

        setFullScreen(true);
        // A fade in ends shown and a fade out ends hidden; 0.4 s more always lets the running fade
        // finish.
        const double shown = fadingIn ? 1.0 : 0.0;
        clock.advance(0.4);
        EXPECT_EQ(alpha(overlay->bottomBar()), shown);
        EXPECT_EQ(alpha(overlay->topBar()), shown) << "the top bar is not left half shown";
        // After a fade in, the hide timer still runs, so both bars are gone 5.5 s later.
        clock.advance(5.5);
        EXPECT_EQ(alpha(overlay->topBar()), 0.0);
        EXPECT_EQ(alpha(overlay->bottomBar()), 0.0);
    }
}

TEST_F(Overlay, TapShowsOrHidesTheBars)
{
    // A tap while the bars are visible hides them and does not start the timer, so nothing is
    // waiting to fire.
    tapSurface(); // visible: hides, and no timer
    clock.advance(0.4);
    EXPECT_EQ(alpha(overlay->bottomBar()), 0.0);
    EXPECT_EQ(alpha(overlay->volumePan()), 0.0);
    EXPECT_FALSE(overlay->isHiddenTimerActive());

    // The timer starts only when the 0.4 s fade in ends. It then fires 5 s later, which is 5.4 s
    // after this point, and the bars are fully gone 0.4 s after that.
    tapSurface(); // hidden: shows, and the timer starts once the fade is over
    clock.advance(0.4);
    EXPECT_EQ(alpha(overlay->bottomBar()), 1.0);
    EXPECT_TRUE(overlay->isHiddenTimerActive());
    clock.advance(4.9);
    EXPECT_EQ(alpha(overlay->bottomBar()), 1.0);
    clock.advance(0.5);
    EXPECT_EQ(alpha(overlay->bottomBar()), 0.0);
}

TEST_F(Overlay, OpenPanelKeepsTheBarsAndATapOnlyClosesIt)
{
    // With a panel open, the hide timer stays stopped and the bars stay, however long the clock
    // runs.
    fullScreenWithPanels();
    overlay->showTopAndBottomBar();
    tapButton(PlayerPanel::Channels);
    clock.advance(0.25);
    // The channel list is 260 wide and slides in over 0.25 s.
    EXPECT_EQ(panelX(PlayerPanel::Channels), 1024 - 260);
    EXPECT_FALSE(overlay->isHiddenTimerActive());
    clock.advance(10);
    EXPECT_EQ(alpha(overlay->bottomBar()), 1.0);
    EXPECT_EQ(alpha(overlay->topBar()), 1.0);

    // This tap only closes the panel: the bars leave with it rather than the tap toggling them on
    // their own.
    tapSurface();
    EXPECT_FALSE(overlay->isPanelOpen(PlayerPanel::Channels));
    clock.advance(0.125);
    // At 0.125 s, halfway through, both the panel and the bar fade are mid-way, which shows they
    // share one animation.
    EXPECT_GT(panelX(PlayerPanel::Channels), 1024 - 260);
    EXPECT_GT(alpha(overlay->bottomBar()), 0.0);
    clock.advance(0.125); // the panel and the bars in one 0.25 s animation
    EXPECT_EQ(panelX(PlayerPanel::Channels), 1024);
    EXPECT_EQ(alpha(overlay->bottomBar()), 0.0);
    EXPECT_EQ(alpha(overlay->topBar()), 0.0);
    EXPECT_EQ(alpha(overlay->volumePan()), 0.0);

    // Once no panel is open, a tap is a plain toggle again and brings the bars back over 0.4 s.
    tapSurface(); // now a plain tap again
    clock.advance(0.4);
    EXPECT_EQ(alpha(overlay->bottomBar()), 1.0);
    EXPECT_EQ(alpha(overlay->topBar()), 1.0);
}

TEST_F(Overlay, OnePanelAtATime)
{
    fullScreenWithPanels();
    tapButton(PlayerPanel::Programmes);
    clock.advance(0.25);
    // The programme list is 415 wide.
    EXPECT_EQ(panelX(PlayerPanel::Programmes), 1024 - 415);

    // The picker is made at its first press, under its button, and fades in
    // while the list snaps out.
    tapButton(PlayerPanel::Definition);
    QWidget* picker = overlay->panel(PlayerPanel::Definition);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(UI::center(picker).x(), UI::center(overlay->panelButton(PlayerPanel::Definition)).x());
    // PanelTop is the top edge every dropdown panel uses.
    EXPECT_EQ(picker->y(), PlayerControlView::PanelTop);
    EXPECT_EQ(panelX(PlayerPanel::Programmes), 1024);
    EXPECT_FALSE(overlay->isPanelOpen(PlayerPanel::Programmes));
    clock.advance(0.125);
    EXPECT_GT(alpha(picker), 0.0);
    EXPECT_LT(alpha(picker), 1.0);
    clock.advance(0.125);
    EXPECT_EQ(alpha(picker), 1.0);

    // Each press of a button: which panel is open afterwards.
    struct Press {
        PlayerPanel button;
        int open; // -1: none
    };
    // Pressing the button of the panel that is open closes it; pressing another button opens that
    // one instead. Starting from the picker left open above, the sequence opens devices, then
    // channels, closes channels, then opens the list, opens the picker and closes it.
    const Press presses[] = {
        {PlayerPanel::Devices, int(PlayerPanel::Devices)},   {PlayerPanel::Channels, int(PlayerPanel::Channels)},
        {PlayerPanel::Channels, -1},                          {PlayerPanel::Programmes, int(PlayerPanel::Programmes)},
        {PlayerPanel::Definition, int(PlayerPanel::Definition)}, {PlayerPanel::Definition, -1},
    };
    for (const Press& p : presses) {
        // Closing a panel also hides the bars, so they are shown again before each press to give
        // every step the same start.
        overlay->showTopAndBottomBar(); // a closing panel takes the bars with it
        tapButton(p.button);
        clock.advance(0.25);
        for (PlayerPanel panel : {PlayerPanel::Programmes, PlayerPanel::Channels, PlayerPanel::Definition,
                                  PlayerPanel::Devices}) {
            const bool open = int(panel) == p.open;
            EXPECT_EQ(overlay->isPanelOpen(panel), open);
            // The picker fades rather than slides, so it is checked by alpha and the slide-in
            // panels by x.
            if (panel == PlayerPanel::Definition)
                EXPECT_EQ(alpha(overlay->panel(panel)), open ? 1.0 : 0.0);
            else
                EXPECT_EQ(panelX(panel), open ? 1024 - PlayerControlView::panelWidth(panel) : 1024);
        }
        // The hide timer runs only when no panel is open.
        EXPECT_EQ(overlay->isHiddenTimerActive(), p.open < 0);
    }
    // Later presses reuse the widget made at the first press; the maker runs once.
    EXPECT_EQ(overlay->panel(PlayerPanel::Definition), picker) << "the picker is made once";

    // The status curtain closes everything at once.
    tapButton(PlayerPanel::Channels);
    clock.advance(0.25);
    // A retry curtain closes every panel at once, without the 0.25 s slide, and restarts the hide
    // timer.
    overlay->statuView()->setStatusBy(PlayerStatusTypeRetry, "播放错误，请点击重试");
    EXPECT_FALSE(overlay->hasOpenPanel());
    EXPECT_EQ(panelX(PlayerPanel::Channels), 1024);
    EXPECT_TRUE(overlay->isHiddenTimerActive());
}

TEST_F(Overlay, InFullScreenTheTopBarStaysAtHandOverTheCurtain)
{
    fullScreenWithPanels();
    overlay->showTopAndBottomBar();
    // A channel chosen in its panel: the panel closes and the curtain comes up while the stream loads.
    tapButton(PlayerPanel::Channels);
    clock.advance(0.25);
    // Choosing a channel closes the channel panel.
    overlay->channelClickedAt(1);
    overlay->statuView()->setStatusBy(PlayerStatusTypeLoading, "即将播放：CCTV-2");
    // While the loading curtain shows in full screen, the hide timer does not take the top bar
    // away, even after 12 s.
    clock.advance(12); // a slow stream: the top bar does not fade while the curtain shows
    EXPECT_EQ(alpha(overlay->topBar()), 1.0);

    // Another channel, over the curtain: the taps reach the top bar, and closing the panel keeps it.
    tapButton(PlayerPanel::Channels);
    // The panel opens at once on the tap, even though the curtain is up, and then slides in like
    // any panel.
    EXPECT_TRUE(overlay->isPanelOpen(PlayerPanel::Channels)) << "the curtain takes the tap";
    clock.advance(0.25);
    EXPECT_EQ(panelX(PlayerPanel::Channels), 1024 - PlayerControlView::panelWidth(PlayerPanel::Channels));
    tapButton(PlayerPanel::Channels);
    // Closing a panel over the curtain normally takes the bars with it; here the top bar stays,
    // and 6 s later it is still fully shown.
    clock.advance(6);
    EXPECT_FALSE(overlay->hasOpenPanel());
    EXPECT_EQ(alpha(overlay->topBar()), 1.0);

    // A failure: the programme list opens over it, and the curtain's replay button still answers.
    overlay->statuView()->setStatusBy(PlayerStatusTypeRetry, "播放错误，请点击重试");
    clock.advance(6);
    tapButton(PlayerPanel::Programmes);
    EXPECT_TRUE(overlay->isPanelOpen(PlayerPanel::Programmes));
    tapButton(PlayerPanel::Programmes);
    // The earlier calls are cleared so the replay tap's report is checked alone. The list was
    // closed by the second press, and the replay button still reaches the owner.
    owner.calls.clear();
    UITest::tap(overlay->statuView()->replayButton());
    EXPECT_EQ(owner.calls, QStringList{"requestToPlay"});

    // The picture comes: the bars fade as ever.
    overlay->statuView()->setStatusBy(PlayerStatusTypeNone, QString());
    clock.advance(5.5);
    EXPECT_EQ(alpha(overlay->topBar()), 0.0);
    EXPECT_EQ(alpha(overlay->bottomBar()), 0.0);

    // In the small screen the curtain covers the overlay: its full-screen switch takes the tap.
    setFullScreen(false);
    overlay->statuView()->setStatusBy(PlayerStatusTypeLoading, "即将播放：CCTV-2");
    owner.calls.clear();
    UITest::tap(overlay->statuView()->fullScreenBtn());
    EXPECT_EQ(owner.calls, QStringList{"fullScreen 1"});
}

TEST_F(Overlay, PanelsAndTheirButtonsLiveInFullScreenOnly)
{
    fullScreenWithPanels();
    // The live screen's order: list, channels and devices first, quality later.
    struct Place {
        PlayerPanel button;
        int x;
    };
    // Laid out leftward from the right edge: each button's x is the previous one's x minus its own
    // width and a 35-point gap. For example, 1024 - 62 - 35 = 927 for the list, 927 - 97 = 830 for
    // channels, 830 - 97 = 733 for quality, and 733 - 32 - 35 = 666 for the narrower device
    // button.
    const Place places[] = {
        {PlayerPanel::Programmes, 1024 - 62 - 35},
        {PlayerPanel::Channels, 927 - 62 - 35},
        {PlayerPanel::Definition, 830 - 62 - 35},
        {PlayerPanel::Devices, 733 - 32 - 35},
    };
    for (const Place& p : places) {
        ALButton* b = overlay->panelButton(p.button);
        EXPECT_EQ(b->x(), p.x);
        // Buttons are centred in the part of the top bar below its first 20 points.
        EXPECT_EQ(b->y() + b->height() / 2, 20 + (PlayerTopBar::Height - 20) / 2);
        EXPECT_EQ(b->parentWidget(), overlay->topBar());
    }
    EXPECT_EQ(overlay->panelButton(PlayerPanel::Definition)->currentTitle(), "清晰度");
    // The title stays clear of the buttons.
    EXPECT_LE(overlay->topBar()->titleLabel()->geometry().right(), overlay->panelButton(PlayerPanel::Devices)->x());

    // The picker and the device list are both made here, so all four panels exist when the mode
    // changes.
    tapButton(PlayerPanel::Definition);
    tapButton(PlayerPanel::Devices);
    EXPECT_TRUE(overlay->panel(PlayerPanel::Devices)->isVisible());
    // Leaving full screen hides every panel, including the open device list, and takes the top bar
    // away.
    setFullScreen(false);
    for (PlayerPanel panel : {PlayerPanel::Programmes, PlayerPanel::Channels, PlayerPanel::Definition,
                              PlayerPanel::Devices})
        EXPECT_FALSE(overlay->panel(panel)->isVisible());
    EXPECT_EQ(alpha(overlay->topBar()), 0.0);
}

TEST_F(Overlay, LayoutForSmallAndFullScreen)
{
    // One expected layout per mode.
    struct Frames {
        bool full;
        QRect bottomBar, volumePan, surface, bufferView;
    };
    // In both modes the surface spans from x 75 to 3 points short of the right edge, and
    // vertically from the top bar's height down to the top of the bottom bar (60 to 325 small, 70
    // to 698 full). The 100-tall buffer view is centred vertically: (385 - 100) / 2 rounds to 143,
    // and (768 - 100) / 2 = 334.
    const Frames cases[] = {
        {false, {0, 325, 635, 60}, {15, 38, 53, 250}, {75, 60, 557, 265}, {0, 143, 635, 100}},
        {true, {0, 698, 1024, 70}, {15, 259, 53, 250}, {75, 70, 946, 628}, {0, 334, 1024, 100}},
    };
    for (const Frames& f : cases) {
        setFullScreen(f.full);
        EXPECT_EQ(overlay->bottomBar()->geometry(), f.bottomBar) << f.full;
        EXPECT_EQ(overlay->volumePan()->geometry(), f.volumePan) << f.full;
        EXPECT_EQ(overlay->gestureSurface()->geometry(), f.surface) << f.full;
        EXPECT_EQ(overlay->bufferView()->geometry(), f.bufferView) << f.full;
        // The status curtain always covers the whole overlay, and the seek tip stays centred
        // within half a point.
        EXPECT_EQ(overlay->statuView()->geometry(), overlay->rect());
        const QPointF tip = UI::center(overlay->forwardOrRewindTipView());
        EXPECT_NEAR(tip.x(), overlay->width() / 2.0, 0.5);
        EXPECT_NEAR(tip.y(), overlay->height() / 2.0, 0.5);
        // The bar's full-screen button shows selected exactly when the overlay is full screen.
        EXPECT_EQ(overlay->bottomBar()->fullScreenBtn()->isSelected(), f.full);
        EXPECT_EQ(UI::tag(overlay->gestureSurface()), PlayerControlView::GestureSurfaceTag);
    }
}

TEST_F(Overlay, QualityChosenBecomesCurrentAndCanBeChosenAgain)
{
    fullScreenWithPanels();
    QStringList seen;
    // The second callback runs on later presses and selections. Both callbacks record the current
    // key at the moment they run, which shows the key is already updated when the picker is told.
    overlay->setPanelMaker(
        PlayerPanel::Definition,
        [this, &seen] {
            seen << overlay->currentDefinitonStr();
            auto* picker = new View;
            picker->resize(130, 200);
            return picker;
        },
        [this, &seen](QWidget*) { seen << overlay->currentDefinitonStr(); });

    tapButton(PlayerPanel::Definition);
    // Choosing a key closes the picker, makes that key current and reports "definition" with the
    // key to the owner.
    overlay->definitionClickedAt("hd");
    EXPECT_FALSE(overlay->isPanelOpen(PlayerPanel::Definition));
    EXPECT_EQ(overlay->currentDefinitonStr(), "hd");
    tapButton(PlayerPanel::Definition); // reopened: marks what plays
    overlay->definitionClickedAt("std");
    tapButton(PlayerPanel::Definition);
    // Made with the first key; then at every press, closing ones included.
    EXPECT_EQ(seen, (QStringList{"std", "hd", "hd", "std", "std"}));
    EXPECT_EQ(owner.calls, (QStringList{"definition hd", "definition std"}));
    // Choosing a key does not change the list of keys given at creation.
    EXPECT_EQ(overlay->definitionOtherArray(), (QStringList{"low", "hd"}));

    // The live screen builds the button again with the keys of a new video.
    overlay->createDefinitionButtonWithOtherMedia({"hd", "std"}, "hd");
    EXPECT_EQ(overlay->currentDefinitonStr(), "hd");
    EXPECT_EQ(overlay->definitionOtherArray(), (QStringList{"hd", "std"}));
}

TEST_F(Overlay, PanelReportsCloseThePanelBeforeTheOwnerHears)
{
    fullScreenWithPanels();
    std::function<void(const DeviceObjectPtr&)> tapCompletion;
    // The completion is read only inside the maker, because the device list is built at the first
    // press of its button.
    overlay->setPanelMaker(PlayerPanel::Devices, [this, &tapCompletion] {
        tapCompletion = overlay->deviceTapCompletion();
        return new View;
    });
    QStringList openWhenHeard;
    // Records only the calls the owner hears while some panel is still open.
    owner.onCall = [this, &openWhenHeard](const QString& call) {
        if (overlay->hasOpenPanel())
            openWhenHeard << call;
    };

    tapButton(PlayerPanel::Devices);
    auto box = std::make_shared<DeviceObject>();
    box->name = "客厅";
    // Picking a device reports "push" with the device name.
    tapCompletion(box);
    tapButton(PlayerPanel::Channels);
    overlay->channelClickedAt(3);
    tapButton(PlayerPanel::Programmes);
    auto day = std::make_shared<DayProgramsObject>();
    day->day = "20240301";
    auto programme = std::make_shared<ProgramObject>();
    programme->text = "新闻联播";
    // Choosing a day leaves the list open, so "day 2" is the only report heard with a panel still
    // open. Every other report closes its panel first.
    overlay->dayBtnClicked(2); // the list stays open for a day
    EXPECT_TRUE(overlay->isPanelOpen(PlayerPanel::Programmes));
    overlay->programClicked(programme, day);

    EXPECT_EQ(owner.calls, (QStringList{"push 客厅", "channel 3", "day 2", "program 新闻联播 20240301"}));
    EXPECT_EQ(openWhenHeard, QStringList{"day 2"});

    // The block handed to the device list holds the overlay weakly.
    delete overlay.data();
    tapCompletion(box);
    EXPECT_EQ(owner.calls.size(), 4);
}

TEST_F(Overlay, LeavingFullScreenClosesThePanelsFirst)
{
    fullScreenWithPanels();
    overlay->showTopAndBottomBar();
    tapButton(PlayerPanel::Programmes);
    clock.advance(0.25);
    bool openWhenAsked = true;
    // Records whether any panel was still open when "fullScreen 0" arrived.
    owner.onCall = [&](const QString& call) {
        if (call == "fullScreen 0")
            openWhenAsked = overlay->hasOpenPanel();
    };
    UITest::tap(overlay->bottomBar()->fullScreenBtn());
    EXPECT_EQ(owner.calls, QStringList{"fullScreen 0"});
    EXPECT_FALSE(openWhenAsked);
    // The owner is told only after the list is closed, and the list goes to x 1024 at once instead
    // of sliding for 0.25 s.
    EXPECT_EQ(panelX(PlayerPanel::Programmes), 1024) << "closed without animation";

    // After a round trip through the small screen, the panels open and report as before.
    setFullScreen(false);
    setFullScreen(true);
    overlay->showTopAndBottomBar();
    tapButton(PlayerPanel::Programmes);
    clock.advance(0.25);
    EXPECT_EQ(panelX(PlayerPanel::Programmes), 1024 - 415);
    UITest::tap(overlay->bottomBar()->fullScreenBtn());
    EXPECT_EQ(owner.calls.last(), "fullScreen 0");
}

// Slider drags: how the finger leaves, and whether the drag ends at all.
TEST_F(Overlay, SliderDragAlwaysEndsWithEndSeek)
{
    // Three ways a drag can finish: lifted on the slider, lifted after moving off it, or cancelled
    // and then lifted.
    enum class End { Inside, Outside, Cancelled };
    for (End end : {End::Inside, End::Outside, End::Cancelled}) {
        owner.calls.clear();
        overlay->bottomBar()->setVideoCurrentTime(0, 3600);
        overlay->showTopAndBottomBar();
        Slider* slider = overlay->bottomBar()->videoSlider();
        // x 5 is taken as the thumb, because the value starts at 0 and the press has to grab it.
        const QPoint from(5, slider->height() / 2); // on the thumb
        const QPoint middle(slider->width() / 2, slider->height() / 2);
        UITest::press(slider, from);
        // Holding the slider stops the hide timer.
        EXPECT_FALSE(overlay->isHiddenTimerActive());
        UITest::move(slider, middle);
        const double value = slider->value();
        // The slider runs from 0 to 100, so the middle reads about 50. The time label shows value
        // / 100 of the 3600 s duration; for example, 50 gives 1800 s.
        EXPECT_NEAR(value, 50, 3);
        EXPECT_EQ(overlay->bottomBar()->currentTimeLabelStr(), PlayerBottomBar::convertTime(value / 100 * 3600));
        switch (end) {
        case End::Inside:
            UITest::release(slider, middle);
            break;
        case End::Outside:
            // Dragged 120 points below the slider before lifting.
            UITest::move(slider, middle + QPoint(0, 120));
            UITest::release(slider, middle + QPoint(0, 120));
            break;
        case End::Cancelled: {
            // A touch cancel, followed by a release, must still end the seek exactly once.
            UI::TouchCancelEvent cancel;
            QCoreApplication::sendEvent(slider, &cancel);
            UITest::release(slider, middle);
            break;
        }
        }
        // Every ending gives exactly one startSeek and one endSeekTo with the position as a
        // fraction from 0 to 1, and the hide timer starts again.
        ASSERT_EQ(owner.calls.size(), 2) << int(end);
        EXPECT_EQ(owner.calls.first(), "startSeek");
        EXPECT_EQ(owner.calls.last(), QStringLiteral("endSeekTo %1").arg(slider->value() / 100)) << int(end);
        EXPECT_TRUE(overlay->isHiddenTimerActive()) << int(end);
    }
}

TEST_F(Overlay, BottomBarTimesAndButtons)
{
    PlayerBottomBar* bar = overlay->bottomBar();
    // 1800 of 3600 s puts the slider at 50 and formats both times as hours, minutes and seconds.
    bar->setVideoCurrentTime(1800, 3600);
    EXPECT_EQ(bar->videoSlider()->value(), 50);
    EXPECT_TRUE(bar->videoSlider()->isEnabled());
    EXPECT_EQ(bar->currentTimeLabelStr(), "00:30:00");
    EXPECT_EQ(bar->totalTimeLabelStr(), "01:00:00");

    // A zero duration resets the slider and both labels to zero and disables the slider, whatever
    // the current time.
    bar->setVideoCurrentTime(1234, 0); // live
    EXPECT_EQ(bar->videoSlider()->value(), 0);
    EXPECT_FALSE(bar->videoSlider()->isEnabled());
    EXPECT_EQ(bar->currentTimeLabelStr(), "00:00:00");
    EXPECT_EQ(bar->totalTimeLabelStr(), "00:00:00");

    // The play button flips before the owner hears of it.
    bool playingWhenHeard = false;
    // Reads the button's state at the moment the owner hears, to check it has already flipped.
    owner.onCall = [&](const QString&) { playingWhenHeard = bar->isPlay(); };
    UITest::tap(bar->playOrPauseBtn());
    EXPECT_EQ(owner.calls, QStringList{"play 1"});
    EXPECT_TRUE(playingWhenHeard);
    EXPECT_EQ(bar->playOrPauseBtn()->currentImage().toImage(), UIImage::imageNamed("player_pause").toImage());
    bar->playOrPauseVideoBy(false);
    EXPECT_FALSE(bar->isPlay());

    // A slider that ignores touches stays where it is; the buffer bar restarts.
    Animation::setDurationScale(0);
    bar->setVideoCurrentTime(600, 3600);
    bar->updateProgressBy(0.5);
    EXPECT_EQ(bar->videoProgress()->progress(), 0.5f);
    // Setting the slider to ignore touches also resets the buffer progress to 0.
    bar->hiddenVideoSliderOrNot(true);
    EXPECT_EQ(bar->videoProgress()->progress(), 0.0f);
    owner.calls.clear();
    UITest::drag(bar->videoSlider(), QPoint(20, 5), QPoint(200, 5));
    EXPECT_TRUE(owner.calls.isEmpty());
    // 600 of 3600 s is 16.67, and the ignored drag leaves it exactly there with no report.
    EXPECT_NEAR(bar->videoSlider()->value(), 100.0 * 600 / 3600, 1e-9);
    // Once touches are accepted again, the same drag starts a seek.
    bar->hiddenVideoSliderOrNot(false);
    UITest::drag(bar->videoSlider(), QPoint(20, 5), QPoint(200, 5));
    EXPECT_EQ(owner.calls.first(), "startSeek");

    // The full-screen button asks for the other mode.
    owner.calls.clear();
    UITest::tap(bar->fullScreenBtn());
    EXPECT_EQ(owner.calls, QStringList{"fullScreen 1"});
}

// Pans on the gesture surface, starting halfway through a one-hour video with the bars shown.
class OverlayPan : public Overlay {
protected:
    // A starting point well inside the small surface, leaving room for the moves the tests make.
    const QPoint P{200, 130}; // in the gesture surface

    void SetUp() override
    {
        Overlay::SetUp();
        overlay->bottomBar()->setVideoCurrentTime(1800, 3600);
        // The pan seek uses this duration, set apart from the bottom bar's time.
        overlay->setVideoDuration(3600);
        overlay->showTopAndBottomBar();
    }
    void press(QPoint offset = {}) { UITest::press(overlay->gestureSurface(), P + offset); }
    void move(QPoint offset) { UITest::move(overlay->gestureSurface(), P + offset); }
    void release(QPoint offset) { UITest::release(overlay->gestureSurface(), P + offset); }
    // The seek slider's value, from 0 to 100.
    double slider() { return overlay->bottomBar()->videoSlider()->value(); }
};

TEST_F(OverlayPan, HorizontalPanSeeksWithTheTip)
{
    PlayerForwardRewindTipView* tip = overlay->forwardOrRewindTipView();
    press();
    // 12 points of movement begin the pan. The move to 33 points is 21 further along and mostly
    // sideways, which fixes the pan as a seek for the rest of the gesture.
    move({12, 0});  // the pan begins here
    move({33, 2});  // 21 points on: locked into seek
    EXPECT_EQ(owner.calls, QStringList{"startSeek"});
    EXPECT_EQ(alpha(tip), 1.0);
    EXPECT_FALSE(overlay->isHiddenTimerActive());
    // From 33 to 93 is 60 points, which moves 60 s. The slider becomes 50 + 100 × 60 / 3600, about
    // 51.67, and both the label and the tip read 00:31:00.
    move({93, 2}); // one minute later
    EXPECT_NEAR(slider(), 50 + 100.0 * 60 / 3600, 1e-9);
    EXPECT_EQ(overlay->bottomBar()->currentTimeLabelStr(), "00:31:00");
    EXPECT_EQ(tip->currentLabel()->text(), "00:31:00");
    EXPECT_EQ(tip->totalLabel()->text(), "/01:00:00");
    EXPECT_TRUE(tip->isForward());
    // A single point backward is enough to switch the tip to rewind.
    move({92, 2}); // the first step back turns the icon
    EXPECT_FALSE(tip->isForward());
    // Vertical movement in a seek pan leaves the value unchanged, so the icon stays as it was.
    move({92, 30}); // the same value: no change
    EXPECT_FALSE(tip->isForward());
    // Lifting the finger hides the tip, reports the position as a fraction and restarts the hide
    // timer.
    release({92, 30});
    EXPECT_EQ(alpha(tip), 0.0);
    ASSERT_EQ(owner.calls.size(), 2);
    EXPECT_EQ(owner.calls.last(), QStringLiteral("endSeekTo %1").arg(slider() / 100));
    EXPECT_TRUE(overlay->isHiddenTimerActive());
}

TEST_F(OverlayPan, SeekPanDoesNothingLiveOrWithoutDuration)
{
    for (bool live : {true, false}) {
        // A live stream, or a zero duration, makes horizontal pans do nothing: no reports, no tip,
        // and the slider stays at 50.
        overlay->setIsLive(live);
        overlay->setVideoDuration(live ? 3600 : 0);
        press();
        move({12, 0});
        move({40, 0});
        move({140, 0});
        release({140, 0});
        EXPECT_TRUE(owner.calls.isEmpty()) << live;
        EXPECT_EQ(slider(), 50);
        EXPECT_EQ(alpha(overlay->forwardOrRewindTipView()), 0.0);
    }
}

TEST_F(OverlayPan, VerticalPanSetsTheVolume)
{
    press();
    move({0, -12});
    // Upward movement fixes the pan as volume. The lock point itself does not change the volume,
    // which is still 0.6.
    move({2, -33}); // locked into volume at 0.6
    EXPECT_NEAR(volume.volume(), 0.6, 1e-9);
    // 20 more points up adds 0.2, so each point moves the volume by 0.01.
    move({2, -53});
    EXPECT_NEAR(volume.volume(), 0.8, 1e-9);
    EXPECT_NEAR(overlay->volumePan()->voiceSlider()->value(), 0.8, 1e-9) << "the pan's slider follows";
    // 87 points above the lock stops at full. Coming back down 10 points then gives 0.9, so the
    // change counts from the clamped value rather than from where the pan began.
    move({2, -120}); // past full, then back down
    move({2, -110});
    EXPECT_NEAR(volume.volume(), 0.9, 1e-9);
    release({2, -110});
    // The volume pan changes the system volume directly and sends the owner nothing.
    EXPECT_TRUE(owner.calls.isEmpty());
}

TEST_F(OverlayPan, PansDoNothingWhileTheCurtainShows)
{
    // Under loading, retry and login curtains alike, both kinds of pan are ignored.
    for (int type : {PlayerStatusTypeLoading, PlayerStatusTypeRetry, PlayerStatusTypeLogin}) {
        overlay->statuView()->setStatusBy(type, "请登录");
        for (QPoint way : {QPoint(140, 0), QPoint(0, -140)}) {
            press();
            // Each gesture moves in growing steps: a tenth, a quarter, then the whole way of 140
            // points.
            move(way / 10);
            move(way / 4);
            move(way);
            release(way);
        }
        EXPECT_EQ(volume.volume(), 0.6);
        EXPECT_EQ(slider(), 50);
        EXPECT_TRUE(owner.calls.isEmpty()) << type;
    }
}

TEST_F(Overlay, MuteAndUnmuteOverTheSystemVolume)
{
    PlayerVolumePan* pan = overlay->volumePan();
    Button* speaker = pan->voiceButton();
    auto muteImage = [&] { return speaker->isSelected(); };

    // Muting remembers 0.6, and the next tap puts it back.
    UITest::tap(speaker); // mute at 0.6
    EXPECT_EQ(volume.volume(), 0.0);
    EXPECT_TRUE(muteImage());
    EXPECT_EQ(speaker->currentImage().toImage(), UIImage::imageNamed("player_mute").toImage());
    UITest::tap(speaker); // back to 0.6
    EXPECT_NEAR(volume.volume(), 0.6, 1e-9);
    EXPECT_FALSE(muteImage());

    // Dragged to the bottom: muted without a saved value, so a tap only
    // brings the speaker back and the volume stays 0.
    Slider* slider = pan->voiceSlider();
    // Dragging the volume slider 30 points below its bottom end brings it to 0.
    UITest::drag(slider, QPoint(slider->width() / 2, slider->height() / 2), QPoint(slider->width() / 2, slider->height() + 30));
    EXPECT_EQ(volume.volume(), 0.0);
    EXPECT_TRUE(muteImage());
    // With no value remembered, the tap only switches the speaker image back; the volume stays 0.
    UITest::tap(speaker);
    EXPECT_FALSE(muteImage());
    EXPECT_EQ(volume.volume(), 0.0);

    // A change made elsewhere moves the slider and the image.
    volume.changeOutside(0.3);
    EXPECT_NEAR(slider->value(), 0.3, 1e-9);
    EXPECT_FALSE(muteImage());
    volume.changeOutside(0);
    EXPECT_TRUE(muteImage());
}

TEST_F(Overlay, VolumeSliderHoldsTheBarsWhileDragged)
{
    Slider* slider = overlay->volumePan()->voiceSlider();
    const QPoint middle(slider->width() / 2, slider->height() / 2);
    // The timer is stopped while the slider is held, and starts again when the finger lifts, even
    // off the slider or after a cancel.
    for (bool cancelled : {false, true}) {
        UITest::press(slider, middle);
        EXPECT_FALSE(overlay->isHiddenTimerActive());
        UITest::move(slider, middle - QPoint(0, 30));
        if (cancelled) {
            UI::TouchCancelEvent cancel;
            QCoreApplication::sendEvent(slider, &cancel);
        }
        UITest::release(slider, QPoint(-40, -40)); // outside
        EXPECT_TRUE(overlay->isHiddenTimerActive()) << cancelled;
    }
    // The 30-point upward drags raised the volume above its starting 0.6.
    EXPECT_GT(volume.volume(), 0.6);
}

// What each status code shows and what a tap on its replay button asks,
// after a loading state and after a login state.
TEST_F(Overlay, StatusTypes)
{
    // The expected state for one status code, and what a tap on its replay button reports, empty
    // when there is none.
    struct Case {
        int type;
        bool visible, spinner, replay, login, hidesPanels;
        const char* tap;
    };
    // Codes 0 and 2 hide the curtain. Code 1 is the only one that shows the spinner. Codes 3 to 5
    // show the replay button, 6 the login button, and 1, 3, 4 and 5 close open panels. The
    // unlisted code -1 still shows the curtain with nothing on it.
    const Case cases[] = {
        {0, false, false, false, false, false, ""},
        {1, true, true, false, false, true, ""},
        {2, false, false, false, false, false, ""},
        {3, true, false, true, false, true, "replay"},
        {4, true, false, true, false, true, "requestToPlay"},
        {5, true, false, true, false, true, "requestToPlay"},
        {6, true, false, false, true, false, ""},
        {7, true, false, false, false, false, ""},
        {-1, true, false, false, false, false, ""},
    };
    PlayerStatusView* status = overlay->statuView();
    fullScreenWithPanels();
    // Each code is set after a spinner state and after a login state, to check that neither the
    // spinner nor the login button is carried over.
    for (int before : {1, 6}) {
        for (const Case& c : cases) {
            status->setStatusBy(before, "before");
            // The curtain covers the top bar: pressed as by the button.
            overlay->pressPanelButton(PlayerPanel::Channels);
            ASSERT_TRUE(overlay->isPanelOpen(PlayerPanel::Channels));
            owner.calls.clear();
            status->setStatusBy(c.type, "即将播放：新闻联播");
            EXPECT_EQ(status->playerStatusType(), c.type);
            EXPECT_EQ(status->isVisible(), c.visible) << c.type;
            EXPECT_EQ(status->loadingActivityIndicatorView()->isAnimating(), c.spinner) << c.type << " after " << before;
            EXPECT_EQ(status->replayButton()->isVisible(), c.replay) << c.type;
            EXPECT_EQ(status->loginBtn()->isVisible(), c.login) << c.type;
            EXPECT_EQ(!overlay->isPanelOpen(PlayerPanel::Channels), c.hidesPanels) << c.type;
            if (c.visible) {
                EXPECT_TRUE(status->fullScreenBtn()->isVisible());
                EXPECT_TRUE(status->leftTipImageView()->isVisible());
                EXPECT_TRUE(status->rightTipImageView()->isVisible());
                // In the login state the text moves to the login button's title, and the label
                // stays empty.
                EXPECT_EQ(status->showWordLabel()->text(), c.login ? QString() : QStringLiteral("即将播放：新闻联播"));
            }
            if (c.replay) {
                UITest::tap(status->replayButton());
                EXPECT_EQ(owner.calls, QStringList{c.tap}) << c.type;
            }
            if (c.login) {
                EXPECT_EQ(status->loginBtn()->currentTitle(), "即将播放：新闻联播");
                owner.calls.clear();
                UITest::tap(status->loginBtn());
                EXPECT_EQ(owner.calls, QStringList{"gotoLogin"});
            }
            // Resets the overlay between cases, so each case starts again from the before state.
            overlay->hiddenAllComponents();
        }
    }
}

TEST_F(Overlay, StatusLayoutSpinnerAndTips)
{
    PlayerStatusView* status = overlay->statuView();
    const double w = status->width();
    const double h = status->height();
    // Without text, the spinner sits at the exact centre of the curtain.
    status->setStatusBy(PlayerStatusTypeLoading, QString());
    EXPECT_EQ(UI::center(status->loadingActivityIndicatorView()), QPointF(w / 2, h / 2));
    // No resize between the two: the status change itself lays the view out.
    status->setStatusBy(PlayerStatusTypeLoading, "即将播放：新闻联播");
    const QPointF label = UI::center(status->showWordLabel());
    // With text, the label sits 15 points below centre, the spinner 55 below the label, and the
    // logo 60 above centre.
    EXPECT_NEAR(label.y(), h / 2 + 15, 0.5);
    EXPECT_NEAR(UI::center(status->loadingActivityIndicatorView()).y(), label.y() + 55, 0.5);
    EXPECT_NEAR(UI::center(status->logoImgView()).y(), h / 2 - 60, 0.5);

    // The status view's login button, and the way back from it.
    status->setStatusBy(PlayerStatusTypeLogin, "请登录");
    EXPECT_EQ(status->showWordLabel()->text(), QString());
    EXPECT_EQ(status->loginBtn()->currentTitle(), "请登录");
    const QSize login = UIImage::imageNamed("goto_login").size();
    // The login button is its image scaled by 1.3 and rounded.
    EXPECT_EQ(status->loginBtn()->size(), QSize(qRound(login.width() * 1.3), qRound(login.height() * 1.3)));
    status->setStatusBy(PlayerStatusTypeNone, QString());
    // Code None hides the curtain. The login button also stays hidden when the next state is not
    // login.
    EXPECT_TRUE(status->isHidden());
    status->setStatusBy(PlayerStatusTypeLoading, "x");
    EXPECT_FALSE(status->loginBtn()->isVisible());

    // Tips at half size in the small screen, full size in full screen.
    const QSize tip = UIImage::imageNamed("player_tip_1").size();
    EXPECT_EQ(status->leftTipImageView()->size(), tip / 2);
    setFullScreen(true);
    EXPECT_EQ(status->leftTipImageView()->size(), tip);
    // QRect's right() is x + width - 1, so this puts the tip's edge 15 points from the right.
    EXPECT_EQ(status->rightTipImageView()->geometry().right(), 1024 - 15 - 1);
    EXPECT_TRUE(status->fullScreenBtn()->isSelected());
    // In full screen the curtain's button shows selected and asks for the small screen.
    UITest::tap(status->fullScreenBtn());
    EXPECT_EQ(owner.calls, QStringList{"fullScreen 0"});
    setFullScreen(false);
    EXPECT_EQ(status->leftTipImageView()->size(), tip / 2);
}

TEST_F(Overlay, BufferViewAndSeekTip)
{
    PlayerBufferView* buffer = overlay->bufferView();
    EXPECT_TRUE(buffer->isHidden());
    // Starting the buffer shows the view and its spinner with an empty rate text. Ending it hides
    // both and stops the spinner.
    buffer->startBuffer();
    EXPECT_TRUE(buffer->isVisible());
    EXPECT_TRUE(buffer->activityView()->isAnimating());
    EXPECT_EQ(buffer->percentLabel()->text(), QString());
    buffer->setBufferPercent("12.5 KB/s");
    EXPECT_EQ(buffer->percentLabel()->text(), "12.5 KB/s");
    buffer->setBufferPercent(QString());
    EXPECT_EQ(buffer->percentLabel()->text(), QString());
    buffer->endBuffer();
    EXPECT_TRUE(buffer->isHidden());
    EXPECT_FALSE(buffer->activityView()->isAnimating());

    PlayerForwardRewindTipView* tip = overlay->forwardOrRewindTipView();
    EXPECT_EQ(tip->size(), QSize(182, 91));
    tip->setCurrent("00:30:00", "01:00:00");
    EXPECT_EQ(tip->currentLabel()->text(), "00:30:00");
    EXPECT_EQ(tip->totalLabel()->text(), "/01:00:00");
    EXPECT_EQ(tip->currentLabel()->textAlignment(), Qt::AlignRight);
    // The total label starts at 91, half the tip's 182-point width, and the current label is
    // right-aligned so the two texts meet in the middle.
    EXPECT_EQ(tip->totalLabel()->x(), 91);
}

// The owner, the overlay and a panel may go in any order.
TEST_F(Overlay, NothingCallsIntoWhatIsGone)
{
    fullScreenWithPanels();
    overlay->showTopAndBottomBar();
    // A panel destroyed while open: its button still works.
    tapButton(PlayerPanel::Channels);
    // The overlay still refers to the panel after it is destroyed. Later presses and the surface
    // tap must not reach the freed panel, and the panel counts as closed.
    delete overlay->panel(PlayerPanel::Channels);
    tapButton(PlayerPanel::Channels);
    tapButton(PlayerPanel::Channels);
    tapSurface();
    EXPECT_FALSE(overlay->isPanelOpen(PlayerPanel::Channels));

    // An owner that goes away hears nothing more.
    {
        // When this owner goes out of scope, the overlay's two delegate pointers become null. The
        // taps that follow are then heard by no one.
        RecordingOwner shortLived;
        shortLived.own(overlay);
    }
    EXPECT_EQ(overlay->delegate(), nullptr);
    EXPECT_EQ(overlay->playbackDelegate(), nullptr);
    UITest::tap(overlay->bottomBar()->playOrPauseBtn());
    overlay->statuView()->setStatusBy(PlayerStatusTypeRetry, "x");
    UITest::tap(overlay->statuView()->replayButton());

    // An owner that frees the overlay while it is being told something.
    owner.own(overlay);
    overlay->statuView()->setStatusBy(PlayerStatusTypeNone, QString());
    overlay->showTopAndBottomBar();
    // The owner deletes the overlay inside the first report it hears.
    owner.onCall = [this](const QString&) { delete overlay.data(); };
    UITest::press(overlay->bottomBar()->videoSlider(), QPoint(30, 5));
    EXPECT_TRUE(overlay.isNull());
    // The release lands on the window because the slider is gone. Neither it nor the timer's 6 s
    // reaches the freed overlay, so only startSeek is ever recorded.
    UITest::release(&window, QPoint(500, 500));
    clock.advance(6);
    EXPECT_EQ(owner.calls, QStringList{"startSeek"});
}

// The player view and the overlay move to the whole window and back; the
// player keeps its engine and its picture surface.
TEST_F(Overlay, FullScreenMovesTheViewsNotThePlayer)
{
    // A small-screen parent holding the player view, the overlay and a later sibling, plus a host
    // covering the window, which is the full-screen parent.
    QWidget screen(&window);
    screen.setGeometry(0, 0, 1024, 768);
    QWidget host(&window);
    host.setGeometry(0, 0, 1024, 768);
    auto* playerView = new QWidget(&screen);
    playerView->setGeometry(SmallFrame);
    overlay->setParent(&screen);
    auto* radio = new QWidget(&screen);
    radio->setGeometry(SmallFrame);
    screen.show();
    host.show();
    // A child of the player view that has to stay with it through both moves.
    QWidget* surface = new QWidget(playerView); // stands for the picture surface

    // Entering moves the player view and the overlay to the host, sizes both to the full frame,
    // sets the overlay's full-screen state with the larger bottom bar, and stacks the picture
    // under the overlay.
    PlayerFullScreen::enter(overlay, playerView, nullptr, &host);
    EXPECT_EQ(playerView->parentWidget(), &host);
    EXPECT_EQ(overlay->parentWidget(), &host);
    EXPECT_EQ(overlay->geometry(), FullFrame);
    EXPECT_EQ(playerView->geometry(), FullFrame);
    EXPECT_TRUE(overlay->isFullScreen());
    EXPECT_EQ(overlay->bottomBar()->height(), PlayerBottomBar::FullScreenHeight);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(playerView->isVisible());
    QList<QWidget*> order = UI::subviews(&host);
    EXPECT_LT(order.indexOf(playerView), order.indexOf(overlay)) << "the picture lies under the overlay";

    // Leaving returns both views to the small frame in their old parent. The overlay is stacked
    // above the player view, and the radio widget passed in stays above the overlay.
    PlayerFullScreen::leave(overlay, playerView, nullptr, &screen, SmallFrame, {radio});
    EXPECT_EQ(overlay->parentWidget(), &screen);
    EXPECT_EQ(overlay->geometry(), SmallFrame);
    EXPECT_EQ(playerView->geometry(), SmallFrame);
    EXPECT_FALSE(overlay->isFullScreen());
    order = UI::subviews(&screen);
    EXPECT_LT(order.indexOf(playerView), order.indexOf(overlay));
    EXPECT_LT(order.indexOf(overlay), order.indexOf(radio));
    // The picture surface is still the player view's child, so it moved along with it.
    EXPECT_EQ(surface->parentWidget(), playerView);
}

} // namespace
