// The radio panel: its three states and what its two buttons report.
#include "live/BroadCastInfoView.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/Geometry.h"
#include "uikit/UIImage.h"
#include "uikit/Window.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Records each delegate call: playPause stores the button's selected state at the moment of the
// click, so a button that toggles before it reports shows up with its new state, and logins counts
// gotoLogin calls.
struct RadioLog : BroadCastInfoViewProtocol {
    QList<bool> playPause; // the button's selected state as the delegate sees it
    int logins = 0;
    void playPauseBtnClicked(Button* button) override { playPause << button->isSelected(); }
    void gotoLogin() override { ++logins; }
};

struct Stage {
    // The clock is declared first, so it is built before the window and panel and destroyed after
    // them.
    UIClockScope clock;
    Window window;
    // The panel is 650 wide, which puts its horizontal centre at 325, the value the geometry check
    // uses.
    BroadCastInfoView* panel = new BroadCastInfoView(QRect(20, 440, 650, 200), &window);
    RadioLog log;
    Stage()
    {
        panel->setDelegate(&log);
        window.makeKeyAndVisible();
    }
};

TEST(BroadCastInfoView, EmptyStationAndLoginStates)
{
    Stage s;
    EXPECT_EQ(s.panel->tipLabel()->text(), "您正在收听");
    EXPECT_TRUE(s.panel->tipLabel()->isVisible());
    EXPECT_EQ(s.panel->broadcastNameLab()->text(), "");
    EXPECT_FALSE(s.panel->playPauseBtn()->isVisible());
    EXPECT_FALSE(s.panel->noLoginBtn()->isVisible());

    const QSize image = UIImage::imageNamed("broadcast_play").size();
    // The play image is centred across the panel at y 110: an image 60 wide would give x = 325 -
    // 30 = 295.
    EXPECT_EQ(s.panel->playPauseBtn()->geometry(), UI::fromFrame(325 - image.width() / 2.0, 110, image.width(), image.height()));
    EXPECT_EQ(s.panel->noLoginBtn()->size(), QSize(160, 50));
    // The login button shares the play button's centre, so one takes the other's place when the
    // state changes.
    EXPECT_EQ(UI::center(s.panel->noLoginBtn()), UI::center(s.panel->playPauseBtn()));
    EXPECT_EQ(s.panel->noLoginBtn()->currentTitleColor(), QColor(0x2e, 0x91, 0xff));

    s.panel->loadingWithBroadCastName("中国之声");
    EXPECT_EQ(s.panel->broadcastNameLab()->text(), "中国之声");
    EXPECT_TRUE(s.panel->playPauseBtn()->isVisible());
    EXPECT_FALSE(s.panel->playPauseBtn()->isSelected());
    EXPECT_FALSE(s.panel->noLoginBtn()->isVisible());

    // The button is left selected here so that the reload below can show that loading resets it to
    // the play image.
    s.panel->playPauseBtn()->setSelected(true); // the owner: playing
    s.panel->noLogin();
    EXPECT_TRUE(s.panel->noLoginBtn()->isVisible());
    EXPECT_FALSE(s.panel->playPauseBtn()->isVisible());
    EXPECT_EQ(s.panel->broadcastNameLab()->text(), "中国之声") << "the name stays";

    s.panel->loadingWithBroadCastName("经济之声");
    EXPECT_FALSE(s.panel->noLoginBtn()->isVisible());
    EXPECT_TRUE(s.panel->playPauseBtn()->isVisible());
    EXPECT_FALSE(s.panel->playPauseBtn()->isSelected()) << "back to the play image";
}

TEST(BroadCastInfoView, ButtonsReportAfterTheyChange)
{
    Stage s;
    s.panel->loadingWithBroadCastName("中国之声");
    UITest::tap(s.panel->playPauseBtn());
    // Two taps toggle twice, so the delegate must see true and then false.
    UITest::tap(s.panel->playPauseBtn());
    EXPECT_EQ(s.log.playPause, (QList<bool>{true, false})) << "the delegate sees the new state";
    s.panel->noLogin();
    UITest::tap(s.panel->noLoginBtn());
    EXPECT_EQ(s.log.logins, 1);

    // A delegate without a login handler, and then none at all: the buttons do nothing.
    struct PlayOnly : BroadCastInfoViewProtocol {
    } playOnly;
    // PlayOnly overrides nothing, so this tap reaches no handler and logins stays at 1.
    s.panel->setDelegate(&playOnly);
    UITest::tap(s.panel->noLoginBtn());
    auto gone = std::make_unique<RadioLog>();
    s.panel->setDelegate(gone.get());
    gone.reset();
    UITest::tap(s.panel->noLoginBtn());
    s.panel->loadingWithBroadCastName("中国之声");
    UITest::tap(s.panel->playPauseBtn());
    // With no live delegate, the tap still toggles the button's own selection.
    EXPECT_TRUE(s.panel->playPauseBtn()->isSelected());
    // s.log stopped being the delegate at the earlier setDelegate call, so its count is still the
    // single tap from before.
    EXPECT_EQ(s.log.logins, 1);
}

} // namespace
