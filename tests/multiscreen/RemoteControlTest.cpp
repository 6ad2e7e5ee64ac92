// The remote-control screen against a box served on 127.0.0.1: the pad's hit
// areas, the keys, the box chosen at load, the play-state poll and the seek,
// the drop-down following discovery, and nothing asked of a box once the
// screen has gone.
#include "RemoteControlSupport.h"

#include "Common/ShareMethods.h"
#include "multiscreen/BoxCommands.h"
#include "multiscreen/MultiDevicesTableView.h"
#include "support/HostilePeer.h"
#include "support/TestHttpServer.h"
#include "support/Wait.h"
#include "uikit/ActivityIndicatorView.h"
#include "uikit/Control.h"
#include "uikit/ProgressHUD.h"
#include "uikit/Slider.h"
#include "uikit/TableView.h"
#include "uikit/TextField.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using Response = TestHttpServer::Response;

// Screenshots for a person to look at go to the build folder's screenshots/ directory. Only the
// empty drop-down test below writes here.
const QString Dir = QStringLiteral(VEXO_BUILD_DIR "/screenshots/");

// Builds the XML body of a play-state reply from three arguments, with the values spliced in
// unescaped. The fixture's default, playState("60", "120", "vod"), is 60 of 120 seconds on demand,
// which puts the slider at 0.5.
QByteArray playState(const QByteArray& nowPos, const QByteArray& timeLen, const QByteArray& type)
{
    return "<?xml version=\"1.0\"?><qv_tv_ac><arg_list><arg name=\"now_pos\" value=\"" + nowPos +
           "\"/><arg name=\"time_len\" value=\"" + timeLen + "\"/><arg name=\"type\" value=\"" + type +
           "\"/></arg_list></qv_tv_ac>";
}

// Each test gets a fresh UI clock, a box served over HTTP and a stage. Members are destroyed in
// reverse order, so the stage's window goes while the server and the clock still exist.
class RemoteControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before its body runs, so no test runs without a
        // listening box.
        ASSERT_TRUE(box.listen());
        // Default answers: empty XML for keys and seeks, and 60 of 120 on demand for the poll.
        // Tests that need other answers re-route a path.
        box.route(BoxCommands::KeyPath, Response::xml(""));
        box.route(BoxCommands::SeekPath, Response::xml(""));
        box.route(BoxCommands::PlayStatePath, Response::xml(playState("60", "120", "vod")));
    }

    // The announced box's ctrl_ips is this server's host and port, so every request the screen
    // makes for it lands here. Tests that list two boxes pass distinct addresses.
    MultiObjectPtr addBox(const QString& name, const QString& mac = QStringLiteral("02:00:00:00:00:01"))
    {
        return stage.addBox(name, mac, box.hostAndPort());
    }

    // The spy is attached right after the push. The first poll's reply arrives asynchronously, so
    // it is still counted. Without a chosen box nothing is polled, so there is nothing to wait
    // for.
    InteractiveViewController* open(const DeviceObjectPtr& preset = nullptr, bool fromPush = false)
    {
        InteractiveViewController* screen = stage.open(preset, fromPush);
        replies = std::make_unique<QSignalSpy>(screen, &InteractiveViewController::playStateReplied);
        // With a box, the first poll leaves at once: its reply comes first.
        if (screen->selectedDeviceObj()) {
            EXPECT_TRUE(waitUntil([&] { return replies->count() == 1; }));
        }
        return screen;
    }
    // Reads the stage's QPointer, so this is null once the screen has been freed.
    InteractiveViewController* screen() const { return stage.screen; }

    // Counts every play-state request the server has recorded since it started or was last
    // cleared.
    int polls() const { return int(box.requestsForPath(BoxCommands::PlayStatePath).size()); }
    // The key query values in the order the server received them.
    QStringList keys() const
    {
        QStringList out;
        for (const auto& r : box.requestsForPath(BoxCommands::KeyPath))
            out << r.queryValue(QStringLiteral("key"));
        return out;
    }
    // The seek_time query values, in arrival order.
    QStringList seeks() const
    {
        QStringList out;
        for (const auto& r : box.requestsForPath(BoxCommands::SeekPath))
            out << r.queryValue(QStringLiteral("seek_time"));
        return out;
    }
    // The next poll (one second on) and its reply.
    void pollOnce(const Response& reply)
    {
        // The route is set before the tick, so the poll that the tick sends gets this reply.
        box.route(BoxCommands::PlayStatePath, reply);
        // The count is taken before the tick, so only a new reply ends the wait.
        const int before = int(replies->count());
        clock.advance(InteractiveViewController::PollInterval);
        ASSERT_TRUE(waitUntil([&] { return replies->count() > before; })) << "no play-state reply";
    }
    // The label of every HUD currently on the screen's view, so repeated toasts appear once each.
    QStringList toasts() const
    {
        QStringList out;
        for (ProgressHUD* hud : ProgressHUD::allHUDsForView(screen()->view()))
            out << hud->labelText();
        return out;
    }

    UIClockScope clock;
    TestHttpServer box;
    RemoteControlStage stage;
    std::unique_ptr<QSignalSpy> replies;
};

// Each case presses, checks the focus image and that no request left, then releases and expects
// the key. The sectors split a disc of radius 120 around (134, 134) along its diagonals. For
// example, (184, 85) is dx 50, dy -49, so it is right, while (182, 83) is dx 48, dy -51, so it is
// up.
TEST_F(RemoteControl, PadSectorsAnswerTheirQuarterDiscsAndSendTheirKeysOnRelease)
{
    addBox(QStringLiteral("客厅"));
    open();
    // Points in the pad's coordinates; the sectors meet at (134, 134).
    const struct {
        QPoint point;
        const char* focus; // pad image while pressed; null: no sector
        const char* key;
    } cases[] = {
        {{134, 60}, "up_focus", "VK_UP"},
        {{134, 20}, "up_focus", "VK_UP"}, // outside the sector's own frame, inside its disc
        {{134, 214}, "down_focus", "VK_DOWN"},
        {{134, 250}, "down_focus", "VK_DOWN"},
        {{40, 134}, "left_focus", "VK_LEFT"},
        {{250, 134}, "right_focus", "VK_RIGHT"},
        {{184, 85}, "right_focus", "VK_RIGHT"}, // just below the up-right diagonal
        {{182, 83}, "up_focus", "VK_UP"},       // just above it
        {{84, 181}, "left_focus", "VK_LEFT"},   // just above the down-left diagonal
        {{87, 184}, "down_focus", "VK_DOWN"},   // just below it
        {{260, 134}, nullptr, nullptr}, // beyond the radius of 120
        {{8, 8}, nullptr, nullptr},     // a corner of the pad
    };
    QStringList expected;
    for (const auto& c : cases) {
        // The point is folded into one number for the trace: (134, 60) shows as 134060.
        SCOPED_TRACE(c.point.x() * 1000 + c.point.y());
        UITest::press(screen()->controlImageView(), c.point);
        // (260, 134) lies 126 from the centre and (8, 8) about 178, so both fall outside the disc
        // and keep the plain pad.
        EXPECT_EQ(screen()->padImageName(), c.focus ? c.focus : "control_bj");
        EXPECT_TRUE(keys().size() == expected.size()) << "nothing is sent on the press";
        UITest::release(screen()->controlImageView(), c.point);
        EXPECT_EQ(screen()->padImageName(), "control_bj");
        if (c.key) {
            expected << c.key;
            // Each key is awaited before the next press, so the recorded order must match the
            // cases' order.
            ASSERT_TRUE(waitUntil([&] { return keys().size() == expected.size(); }));
        }
    }
    // The settle lets any stray request arrive before the full list is compared.
    settle(100);
    EXPECT_EQ(keys(), expected);
}

TEST_F(RemoteControl, OkMenuAndBackKeys)
{
    addBox(QStringLiteral("客厅"));
    open();
    Button* ok = screen()->okButton();
    UITest::press(ok);
    EXPECT_EQ(screen()->padImageName(), "ok_focus");
    UITest::release(ok);
    EXPECT_EQ(screen()->padImageName(), "control_bj");
    // Released outside: the pad turns back and nothing is sent.
    UITest::press(ok);
    UITest::move(ok, QPoint(150, 30));
    UITest::release(ok, QPoint(150, 30));
    EXPECT_EQ(screen()->padImageName(), "control_bj");

    // While the menu button is held, its drawn image is the highlighted state's image.
    UITest::press(screen()->menuButton());
    EXPECT_EQ(screen()->menuButton()->currentImage().toImage(),
              screen()->menuButton()->image(Control::Highlighted).toImage());
    UITest::release(screen()->menuButton());
    UITest::tap(screen()->backButton());
    ASSERT_TRUE(waitUntil([&] { return keys().size() == 3; }));
    settle(100);
    QStringList sent = keys();
    // The three requests may reach the server in any order, so they are sorted before comparing.
    sent.sort();
    EXPECT_EQ(sent, (QStringList{"VK_ENTER", "VK_HOMEPAGE", "VK_RETURN"}));
    EXPECT_TRUE(toasts().isEmpty());
}

// Without a box every key shows a toast instead of a request. The third tap, at (134, 40), lies in
// the up sector.
TEST_F(RemoteControl, KeysWithoutABoxOrThatFailShowTheirToasts)
{
    open();
    ASSERT_EQ(screen()->selectedDeviceObj(), nullptr);
    UITest::tap(screen()->okButton());
    UITest::tap(screen()->menuButton());
    UITest::tap(screen()->controlImageView(), QPoint(134, 40));
    EXPECT_EQ(toasts(), QStringList(3, QStringLiteral("请选择设备")));
    settle(100);
    // No request of any kind reached the server, so no poll started either.
    EXPECT_EQ(box.requestCount(), 0) << "no key and no poll without a box";
    EXPECT_FALSE(screen()->progressSlider()->isEnabled());

    clock.advance(3);
    stage.addBox(QStringLiteral("客厅"), QStringLiteral("02:00:00:00:00:01"), box.hostAndPort());
    // The hand-over gives the screen the list, and choosing row 0 picks the new box.
    stage.api->send();
    screen()->didSelectDevice(0);
    // A 500 for keys makes the back key fail. The request still reaches the server, so it is
    // recorded while the failure toast shows.
    box.route(BoxCommands::KeyPath, Response::withStatus(500));
    UITest::tap(screen()->backButton());
    ASSERT_TRUE(waitUntil([&] { return toasts().contains(QStringLiteral("请求失败，请重试！")); }));
    EXPECT_EQ(keys(), QStringList{"VK_RETURN"});
}

// The cases set what the screen should pick at load. After a push, the preset wins even when
// unlisted. A push without a preset takes the first listed box. Without a push, the shared choice
// is kept when anything is announced, even if that box is not listed. Otherwise the first listed
// box is picked, and with nothing announced there is no box.
TEST_F(RemoteControl, BoxChosenAtLoad)
{
    struct Case {
        const char* what;
        QStringList listed;       // names of the announced boxes
        const char* shared;       // the shared choice before: a listed name, "other", or null
        const char* preset;       // set before the push: a listed name, "other", or null
        bool fromPush;
        const char* chosen;       // null: no box
    };
    const Case cases[] = {
        {"one box, none chosen before", {"A"}, nullptr, nullptr, false, "A"},
        {"the box chosen on the last screen", {"A", "B"}, "B", nullptr, false, "B"},
        {"a chosen box that aged out", {"A", "B"}, "other", nullptr, false, "other"},
        {"nothing announced, a box chosen before", {}, "other", nullptr, false, nullptr},
        {"after a push: the box pushed to", {"A", "B"}, "B", "other", true, "other"},
        {"after a push without a box", {"A", "B"}, "B", nullptr, true, "A"},
        {"a preset without a push gives way to the shared choice", {"A", "B"}, nullptr, "B", false, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh stage for each case. Its constructor clears the shared choice, so cases don't
        // leak into each other.
        RemoteControlStage local;
        // Requests are cleared so that polls() counts only this case.
        box.clearRequests();
        QHash<QString, DeviceObjectPtr> byName;
        for (const QString& name : c.listed)
            byName.insert(name, local.addBox(name, "02:00:00:00:00:0" + name, box.hostAndPort()));
        // A box that was never announced but points at the same server. It stands for one chosen
        // earlier that has since aged out.
        auto other = std::make_shared<DeviceObject>();
        other->name = QStringLiteral("other");
        other->mac = QStringLiteral("02:00:00:00:00:ff");
        other->setCtrl_ips(box.hostAndPort());
        byName.insert(QStringLiteral("other"), other);
        if (c.shared)
            NetRequestComData::shareComData().setSelectedDeviceObj(byName.value(c.shared));
        InteractiveViewController* remote = local.open(c.preset ? byName.value(c.preset) : nullptr, c.fromPush);

        // With no box the field shows only its placeholder, and even after a settle nothing has
        // been polled.
        if (!c.chosen) {
            EXPECT_EQ(remote->selectedDeviceObj(), nullptr);
            EXPECT_FALSE(remote->isPolling());
            EXPECT_EQ(remote->deviceText()->text(), QString());
            EXPECT_EQ(remote->deviceText()->placeholderText(), QStringLiteral("请选择盒子"));
            settle(100);
            EXPECT_EQ(polls(), 0);
            continue;
        }
        const DeviceObjectPtr expected = byName.value(c.chosen);
        EXPECT_EQ(remote->selectedDeviceObj(), expected);
        EXPECT_EQ(NetRequestComData::shareComData().selectedDeviceObj(), expected) << "it becomes the shared choice";
        EXPECT_EQ(remote->deviceText()->text(), QStringLiteral("   输出盒子: ") + c.chosen);
        EXPECT_TRUE(remote->isPolling());
        // The first poll leaves without a clock tick.
        EXPECT_TRUE(waitUntil([&] { return polls() == 1; })) << "the first poll leaves at once";
        // The drop-down marks the chosen box when it is listed.
        const auto marked = remote->deviceTable()->indexPathForSelectedRow();
        // "other" is never listed, so listedAt is -1 and no row may be marked.
        const qsizetype listedAt = c.listed.indexOf(QString::fromUtf8(c.chosen));
        EXPECT_EQ(marked.has_value(), listedAt >= 0);
        if (marked && listedAt >= 0) {
            EXPECT_EQ(marked->row(), listedAt);
        }
    }
}

// Every case first primes the slider to 0.5, enabled, so any change the reply makes shows. "past
// the end" clamps 4000/3600 to 1.0. Non-on-demand types, a zero length or a negative position
// disable the slider but still record the numbers. Unparsable or failed replies disable it and
// keep the last numbers, 60 and 120.
TEST_F(RemoteControl, PollRepliesDriveTheSlider)
{
    addBox(QStringLiteral("客厅"));
    open();
    Slider* slider = screen()->progressSlider();
    const Response primed = Response::xml(playState("60", "120", "vod"));
    const struct {
        const char* what;
        Response reply;
        bool enabled;
        double value;
        int runtime, duration;
    } cases[] = {
        {"on demand", Response::xml(playState("120", "3600", "vod")), true, 120.0 / 3600, 120, 3600},
        {"past the end", Response::xml(playState("4000", "3600", "voda")), true, 1.0, 4000, 3600},
        {"no length", Response::xml(playState("5", "0", "vod")), false, 0, 5, 0},
        {"time-shifted", Response::xml(playState("5", "3600", "tstv")), false, 0, 5, 3600},
        {"live", Response::xml(playState("5", "3600", "live")), false, 0, 5, 3600},
        {"before the start", Response::xml(playState("-1", "3600", "vod")), false, 0, -1, 3600},
        {"empty body changes nothing", Response::xml(""), true, 0.5, 60, 120},
        {"not XML", Response::xml("now_pos=5"), false, 0, 60, 120},
        {"server error", Response::withStatus(500), false, 0, 60, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pollOnce(primed);
        ASSERT_TRUE(slider->isEnabled());
        ASSERT_DOUBLE_EQ(slider->value(), 0.5);
        pollOnce(c.reply);
        EXPECT_EQ(slider->isEnabled(), c.enabled);
        EXPECT_DOUBLE_EQ(slider->value(), c.value);
        EXPECT_EQ(screen()->videoRuntime(), c.runtime);
        EXPECT_EQ(screen()->videoDuration(), c.duration);
    }
}

// While the thumb is held, polls move neither its value nor its enabled state, not even a live
// reply.
TEST_F(RemoteControl, PollLeavesAHeldSliderAlone)
{
    addBox(QStringLiteral("客厅"));
    open();
    Slider* slider = screen()->progressSlider();
    pollOnce(Response::xml(playState("60", "120", "vod")));
    const int y = slider->height() / 2;
    UITest::press(slider, QPoint(slider->width() / 2, y));
    UITest::move(slider, QPoint(slider->width() * 3 / 4, y));
    const double held = slider->value();
    // Pressed at the middle and moved to three quarters, so the held value is well above 0.6.
    ASSERT_GT(held, 0.6);
    for (const QByteArray& type : {QByteArray("vod"), QByteArray("live")}) {
        pollOnce(Response::xml(playState("30", "120", type)));
        EXPECT_DOUBLE_EQ(slider->value(), held) << type.constData();
        EXPECT_TRUE(slider->isEnabled());
    }
    UITest::release(slider, QPoint(slider->width() * 3 / 4, y));
    ASSERT_TRUE(waitUntil([&] { return seeks().size() == 1; }));
    // The seek is the held fraction of the 120-second length, computed in float and truncated:
    // 0.75 gives 90.
    EXPECT_EQ(seeks().first(), QString::number(int(float(held) * 120.0f)));
    // Released, the slider follows the box again.
    pollOnce(Response::xml(playState("30", "120", "vod")));
    // 30 of 120 puts the released slider at 0.25.
    EXPECT_DOUBLE_EQ(slider->value(), 0.25);
}

// The drag is cut off at the ends: beyond the right it sends 3600, and the thumb then returns to
// 0. Beyond the left it sends 0. A drag to a third sends the truncated value times 3600, and the
// thumb stays there. An after of -1 marks the case that only checks the thumb stayed.
TEST_F(RemoteControl, ReleaseSeeksToTheFractionOfTheLengthAndTheEndPutsTheThumbBack)
{
    addBox(QStringLiteral("客厅"));
    open();
    Slider* slider = screen()->progressSlider();
    pollOnce(Response::xml(playState("0", "3600", "vod")));
    const int y = slider->height() / 2;
    const struct {
        int toX;          // where the drag ends, in the slider
        QString seek;     // seek_time sent; empty: computed from the released value
        double after;     // the slider's value right after
    } cases[] = {
        {slider->width() + 80, QStringLiteral("3600"), 0.0}, // past the right end: 1.0
        {-80, QStringLiteral("0"), 0.0},
        {slider->width() / 3, QString(), -1},
    };
    int sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toX);
        // Each drag starts from wherever the thumb now is.
        UITest::drag(slider, QPoint(slider->thumbRect().center().toPoint()), QPoint(c.toX, y), 6);
        ASSERT_TRUE(waitUntil([&] { return seeks().size() == sent + 1; }));
        ++sent;
        // Right after the seek, the runtime already equals the value sent, before any poll.
        const QString expected = c.seek.isEmpty() ? QString::number(int(float(slider->value()) * 3600.0f)) : c.seek;
        EXPECT_EQ(seeks().last(), expected);
        EXPECT_EQ(screen()->videoRuntime(), expected.toInt());
        if (c.after >= 0)
            EXPECT_DOUBLE_EQ(slider->value(), c.after);
        else
            EXPECT_GT(slider->value(), 0.2);
    }
}

// The silent peer is listed first, so the screen picks it at load and its first poll hangs.
TEST_F(RemoteControl, APollLeavesOnlyOnceTheLastOneHasEnded)
{
    // A box that takes every connection and never answers, listed first.
    HostilePeer silent(HostilePeer::Script{});
    ASSERT_TRUE(silent.listen());
    stage.addBox(QStringLiteral("客厅"), QStringLiteral("02:00:00:00:00:01"), silent.hostAndPort());
    addBox(QStringLiteral("卧室"), QStringLiteral("02:00:00:00:00:02"));
    // Built by hand so the 0.5-second time-out is in place before the push starts the first poll.
    auto* remote = new InteractiveViewController(nullptr, stage.api.get());
    remote->setHidesBottomBarWhenPushed(true);
    remote->boxCommands()->setTimeoutInterval(0.5);
    QSignalSpy replied(remote, &InteractiveViewController::playStateReplied);
    stage.nav->pushViewController(remote, false);

    // Poll periods pass while the first poll hangs: nothing more goes out.
    for (int tick = 0; tick < 5; ++tick)
        clock.advance(InteractiveViewController::PollInterval);
    ASSERT_TRUE(waitUntil([&] { return silent.connections() >= 1; }));
    settle(100);
    // Five ticks passed, yet the hanging poll is still the only connection.
    EXPECT_EQ(silent.connections(), 1);

    // Its time-out ends it, and the slider shows no state; the next tick asks again.
    ASSERT_TRUE(waitUntil([&] { return replied.count() == 1; }));
    // The timed-out poll still emits a reply, and it leaves the slider disabled.
    EXPECT_FALSE(remote->progressSlider()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return silent.closedByClient() == 1; }));
    EXPECT_EQ(silent.connections(), 1) << "no poll before the next tick";
    // A long time-out keeps the next poll hanging for the rest of the test.
    remote->boxCommands()->setTimeoutInterval(60);
    for (int tick = 0; tick < 3; ++tick)
        clock.advance(InteractiveViewController::PollInterval);
    // Three ticks produce exactly one new connection, because that poll hangs too.
    ASSERT_TRUE(waitUntil([&] { return silent.connections() == 2; }));
    settle(100);
    EXPECT_EQ(silent.connections(), 2);

    // Choosing another box drops the hanging poll: the next tick asks the new box.
    ASSERT_EQ(polls(), 0);
    remote->didSelectDevice(1);
    EXPECT_TRUE(waitUntil([&] { return silent.closedByClient() == 2; })) << "the hanging poll is cancelled";
    clock.advance(InteractiveViewController::PollInterval);
    EXPECT_TRUE(waitUntil([&] { return replied.count() == 2; }));
    // One tick after the switch, exactly one poll has reached the new box.
    EXPECT_EQ(polls(), 1);
    EXPECT_TRUE(remote->progressSlider()->isEnabled()) << "the new box's state shows";
    EXPECT_EQ(silent.connections(), 2);
}

// Each way of leaving must stop the poll. A 300 ms reply delay keeps the second poll in flight
// when the screen goes. After that, clock advances of 3 and 5 seconds must add no request.
TEST_F(RemoteControl, NothingIsAskedOnceTheScreenHasGone)
{
    const struct {
        const char* how;
        std::function<void(RemoteControlStage&)> leave;
    } ways[] = {
        {"back button",
         [](RemoteControlStage& s) {
             // The navigation bar's back control is found by its object name and tapped near its
             // right edge.
             QWidget* back = s.nav->navigationBar()->findChild<QWidget*>(QStringLiteral("back"));
             ASSERT_NE(back, nullptr);
             UITest::tap(back, QPoint(back->width() - 8, back->height() / 2));
         }},
        {"back swipe", [](RemoteControlStage& s) { UITest::drag(s.window.get(), QPoint(8, 300), QPoint(500, 310), 8); }},
        {"popped by the stack", [](RemoteControlStage& s) { s.nav->popToRootViewControllerAnimated(false); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.how);
        RemoteControlStage local;
        local.addBox(QStringLiteral("客厅"), QStringLiteral("02:00:00:00:00:01"), box.hostAndPort());
        box.clearRequests();
        // Slow replies still travel when the screen goes.
        Response slow = Response::xml(playState("60", "120", "vod"));
        slow.delayMs = 300;
        box.route(BoxCommands::PlayStatePath, slow);
        InteractiveViewController* remote = local.open();
        QSignalSpy replied(remote, &InteractiveViewController::playStateReplied);
        ASSERT_TRUE(waitUntil([&] { return replied.count() == 1; }));
        clock.advance(1);
        remote->getOrRefreshDeviceList();
        ASSERT_TRUE(waitUntil([&] { return polls() == 2; }));
        w.leave(local);
        // The poll stops as the screen leaves, before it is freed.
        if (local.screen) {
            EXPECT_FALSE(local.screen->isPolling());
        }
        clock.advance(3);
        UIClockScope::drain();
        EXPECT_TRUE(local.screen.isNull()) << "the screen is freed";
        EXPECT_EQ(local.nav->viewControllers().size(), 1);
        clock.advance(5);
        settle(500); // the slow replies arrive
        // Two polls went out before leaving. The slow replies arriving later cause no third.
        EXPECT_EQ(polls(), 2);
    }
}

// Tapping the field toggles the list, and the chosen box, the first listed, is marked.
TEST_F(RemoteControl, DropDownFollowsDiscovery)
{
    const MultiObjectPtr a = addBox(QStringLiteral("客厅"), QStringLiteral("02:00:00:00:00:0a"));
    const MultiObjectPtr b = addBox(QStringLiteral("卧室"), QStringLiteral("02:00:00:00:00:0b"));
    open();
    TableView* table = screen()->deviceTable();
    TextField* field = screen()->deviceText();

    // The field opens and closes the list; it never edits.
    UITest::tap(field);
    EXPECT_TRUE(screen()->isDeviceListOpen());
    EXPECT_EQ(table->height(), InteractiveViewController::ListHeight);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(table->indexPathForSelectedRow()->row(), 0) << "the chosen box is marked";
    UITest::tap(field);
    EXPECT_FALSE(screen()->isDeviceListOpen());
    EXPECT_FALSE(field->hasFocus());
    // A touch elsewhere on the screen closes it too.
    UITest::tap(field);
    UITest::tap(screen()->view(), QPoint(100, 30));
    EXPECT_FALSE(screen()->isDeviceListOpen());

    // The first box ages out while the list is open; the list keeps its copy
    // until the hand-over.
    UITest::tap(field);
    // a goes 21 seconds unheard and is dropped. b was heard again 11 seconds before the check and
    // stays.
    clock.advance(10);
    b->refreshCount();
    clock.advance(11);
    ASSERT_EQ(stage.devices.size(), 1);
    // The open list keeps its own copy of two boxes until the hand-over.
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    ASSERT_EQ(screen()->devicesArray().size(), 2);
    stage.api->send();
    ASSERT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::forRow(0, 0))->textLabel()->text(), QStringLiteral("卧室"));
    EXPECT_FALSE(table->indexPathForSelectedRow().has_value()) << "the chosen box is no longer listed";
    // The chosen box stays chosen even though it is no longer listed.
    EXPECT_EQ(screen()->selectedDeviceObj(), a) << "it stays chosen";

    // A row chooses its box; the running poll goes on, now asking it.
    settle(300);
    const int pollsBefore = polls();
    // Half a row height down taps row 0, which is now 卧室.
    UITest::tap(table, QPoint(40, InteractiveViewController::ListRowHeight / 2));
    EXPECT_EQ(screen()->selectedDeviceObj(), b);
    EXPECT_EQ(NetRequestComData::shareComData().selectedDeviceObj(), b);
    EXPECT_EQ(field->text(), QStringLiteral("   输出盒子: 卧室"));
    EXPECT_FALSE(screen()->isDeviceListOpen());
    EXPECT_TRUE(screen()->isPolling());
    settle(100);
    // The running timer is reused, so choosing a box sends no poll of its own; the next tick asks
    // b.
    EXPECT_EQ(polls(), pollsBefore) << "no extra poll for a running timer";
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return polls() == pollsBefore + 1; }));
}

TEST_F(RemoteControl, RefreshShowsTheSpinnerForASecondThenTheList)
{
    addBox(QStringLiteral("客厅"), QStringLiteral("02:00:00:00:00:0a"));
    open();
    TableView* table = screen()->deviceTable();
    addBox(QStringLiteral("书房"), QStringLiteral("02:00:00:00:00:0c"));
    // 书房 was announced without a hand-over, so only the refresh brings it in.
    UITest::tap(screen()->refreshBtn());
    EXPECT_FALSE(screen()->refreshBtn()->isVisible());
    EXPECT_TRUE(screen()->refreshActivityIndicatorView()->isAnimating());
    EXPECT_TRUE(screen()->refreshActivityIndicatorView()->isVisible());
    clock.advance(0.9);
    // At 0.9 s the spinner still shows and the list is unchanged; by 1.1 s it has swapped back.
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    clock.advance(0.2);
    EXPECT_TRUE(screen()->refreshBtn()->isVisible());
    EXPECT_FALSE(screen()->refreshActivityIndicatorView()->isVisible());
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(screen()->devicesArray().size(), 2);
}

// Both boxes share a name and a hardware address, so only the object chosen tells them apart.
TEST_F(RemoteControl, TheMarkedRowFollowsTheChosenBoxWhenBoxesShareAnAddress)
{
    // Two boxes announcing one hardware address (two demo boxes of old did).
    TestHttpServer other;
    ASSERT_TRUE(other.listen());
    other.route(BoxCommands::KeyPath, Response::xml(""));
    other.route(BoxCommands::PlayStatePath, Response::xml(playState("60", "120", "vod")));
    const MultiObjectPtr a = addBox(QStringLiteral("盒子"));
    const MultiObjectPtr b = stage.addBox(QStringLiteral("盒子"), a->mac, other.hostAndPort());
    open();
    ASSERT_EQ(screen()->selectedDeviceObj(), a);
    TableView* table = screen()->deviceTable();
    UITest::tap(screen()->deviceText());
    EXPECT_EQ(table->indexPathForSelectedRow()->row(), 0);

    // One and a half row heights down taps row 1, the second box.
    UITest::tap(table, QPoint(40, InteractiveViewController::ListRowHeight * 3 / 2));
    ASSERT_EQ(screen()->selectedDeviceObj(), b);
    for (const char* when : {"hand-over", "refresh"}) {
        SCOPED_TRACE(when);
        // when is a const char*, so it is compared as a std::string rather than by pointer.
        if (std::string(when) == "hand-over") {
            stage.api->send();
        } else {
            UITest::tap(screen()->refreshBtn());
            // Just past the refresh delay, so the list has been swapped back in.
            clock.advance(InteractiveViewController::RefreshDelay + 0.05);
        }
        ASSERT_TRUE(table->indexPathForSelectedRow().has_value());
        EXPECT_EQ(table->indexPathForSelectedRow()->row(), 1);
    }
    UITest::tap(screen()->okButton());
    EXPECT_TRUE(waitUntil([&] { return !other.requestsForPath(BoxCommands::KeyPath).isEmpty(); }));
    // The OK key reached only the second box's server.
    EXPECT_TRUE(keys().isEmpty()) << "nothing to the first box";
}

// The first column of the field's line: a pixel of the text's colour family,
// darker than the field's face, between its border and its refresh button.
int firstInkColumn(const QImage& field, int from, int to)
{
    // Scans columns left to right over the middle half of the rows. It returns the first column
    // with a pixel whose gray value is below 225, or -1 if none has one.
    for (int x = from; x < to; ++x) {
        for (int y = field.height() / 4; y < field.height() * 3 / 4; ++y) {
            if (qGray(field.pixel(x, y)) < 225)
                return x;
        }
    }
    return -1;
}

// Both with the placeholder and with a box's name, the first inked column sits between the
// drop-down's margin and six pixels past it.
TEST_F(RemoteControl, TheFieldsLineStandsInFromItsEdgeByTheDropDownsMargin)
{
    const struct {
        const char* what;
        bool box;
    } cases[] = {{"the placeholder", false}, {"the chosen box", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoteControlStage local;
        InteractiveViewController* remote =
            local.open(c.box ? local.addBox(QStringLiteral("客厅"), "02:00:00:00:00:01", box.hostAndPort()) : nullptr);
        TextField* field = remote->deviceText();
        EXPECT_EQ(field->text().isEmpty(), !c.box);
        const QImage image = field->grab().toImage();
        // The field's image is also saved under /tmp for a person to look at.
        const QString shot = QStringLiteral("/tmp/remote-control-field-%1.png").arg(c.box ? "box" : "placeholder");
        EXPECT_TRUE(image.save(shot));
        // Past the border's width and the corner's curve.
        const int ink = firstInkColumn(image, 4, image.width() / 2);
        // The glyph's own side bearing may add a pixel or two.
        EXPECT_GE(ink, BoxListNote::Margin);
        EXPECT_LE(ink, BoxListNote::Margin + 6);
    }
}

TEST_F(RemoteControl, AnEmptyDropDownSaysNoBoxWasFound)
{
    open();
    TableView* table = screen()->deviceTable();
    UITest::tap(screen()->deviceText());
    // A short clock advance after opening the empty list, before the note is checked.
    clock.advance(0.3);
    ASSERT_NE(screen()->noBoxNote(), nullptr);
    EXPECT_TRUE(screen()->noBoxNote()->isVisible());
    EXPECT_EQ(screen()->noBoxNote()->text(), BoxListNote::NoBoxText);
    EXPECT_TRUE(table->rect().contains(screen()->noBoxNote()->geometry())) << "inside the open list";
    // The note wraps, so its text is drawn on more than one line.
    EXPECT_GT(screen()->noBoxNote()->drawnLines().size(), 1) << "wrapped to the list's width";
    ASSERT_TRUE(UITest::saveScreenshot(stage.window.get(), Dir + "remote-control-no-box.png"));

    // A box at the hand-over takes its place; when it ages out the line is back.
    const MultiObjectPtr a = addBox(QStringLiteral("客厅"));
    stage.api->send();
    EXPECT_FALSE(screen()->noBoxNote()->isVisible());
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    // 22 seconds unheard, longer than the 21 after which a box was dropped earlier, so this box is
    // gone too.
    clock.advance(22);
    ASSERT_TRUE(stage.devices.isEmpty());
    stage.api->send();
    EXPECT_TRUE(screen()->noBoxNote()->isVisible());
}

} // namespace
