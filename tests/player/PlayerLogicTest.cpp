// The player's reports against a scripted engine: state codes, the clock,
// the loaded fraction, seeks, the time-out, background handling and close.
#include "FakeMediaEngine.h"
#include "RecordingDelegate.h"
#include "platform/ApplicationState.h"
#include "player/PlayerManager.h"
#include "player/ReAVPlayer.h"
#include "player/SystemVolume.h"
#include "support/Wait.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// ticks() waits kTick * count ms, so the default eight ticks last 40 ms, and the waits of kTimeout
// / kTick + 10 = 40 ticks last 200 ms, longer than the 150 ms time-out.
constexpr int kTick = 5;      // clock interval in the tests, ms
constexpr int kTimeout = 150; // time-out in the tests, ms
// Only ever handed to the scripted engine, which records it in opened; no test here needs anything
// to answer at this address.
const QString kUrl = QStringLiteral("http://127.0.0.1:8080/live/index.m3u8");

using Recorder = RecordingDelegate;

// Each test gets a fresh view, recorder and player; engine is a QPointer filled in by the factory,
// so it turns null once the player destroys its engine, which the close and prepare tests rely on.
class PlayerLogic : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ApplicationState is shared by the whole process and some tests switch it to inactive;
        // making it active here keeps one test's leftover state out of the next.
        ApplicationState::shared().setActive(true);
        view.setGeometry(0, 0, 320, 200);
        // No engine exists yet: the factory only runs once a good URL is set or prepareToPlay is
        // called.
        player = std::make_unique<ReAVPlayer>(&view, options());
        player->setDelegate(&recorder);
    }

    // Used again to build further players with the same short clock and time-out.
    PlayerOptions options()
    {
        PlayerOptions o;
        o.clockIntervalMs = kTick;
        o.timeoutMs = kTimeout;
        // The factory keeps a raw pointer in engine for scripting while ownership passes to the
        // player through the returned unique_ptr.
        o.engineFactory = [this] {
            auto made = std::make_unique<FakeMediaEngine>();
            engine = made.get();
            return std::unique_ptr<MediaEngine>(std::move(made));
        };
        return o;
    }

    // A URL set and played, the item ready with the given duration.
    void startReady(double duration)
    {
        // Order matters: engine is only non-null after setPlayUrl has made it, so becomeReady must
        // come last.
        player->setPlayUrl(kUrl);
        player->play();
        engine->becomeReady(duration);
    }

    // Lets the clock run for a few ticks.
    static void ticks(int count = 8) { QTest::qWait(kTick * count); }

    QWidget view;
    Recorder recorder;
    QPointer<FakeMediaEngine> engine;
    std::unique_ptr<ReAVPlayer> player;
};

// A NaN duration makes the item live (isLive true, duration 0), and a NaN position stands for no
// known time.
const double kNaN = std::nan("");

} // namespace

TEST_F(PlayerLogic, OnlyHttpUrlsAreOpenedOthersReportFailed)
{
    // Empty and blank strings, other schemes, bare paths, a scheme-less host and an http URL with
    // no host are all refused.
    const QStringList refused = {
        "", "   ", " \t\t ", "ftp://127.0.0.1/a.m3u8", "file:///etc/passwd", "rtmp://127.0.0.1/live",
        "/var/media/a.m3u8", "javascript:alert(1)", "http://", "127.0.0.1/a.m3u8",
    };
    for (const QString& url : refused) {
        recorder.states.clear();
        player->setPlayUrl(url);
        // The Failed report arrives before setPlayUrl returns; states is cleared each round, so
        // exactly one report per URL is expected.
        EXPECT_EQ(recorder.states, QList<int>{PlayerStateFailed}) << url.toStdString();
        EXPECT_EQ(player->duration(), 0);
        EXPECT_TRUE(player->isLive());
        EXPECT_TRUE(std::isnan(player->currentTime()));
    }
    EXPECT_TRUE(engine.isNull()) << "nothing is loaded for a refused URL";
    // 200 ms of waiting, well past the 150 ms time-out, yet still only the single Failed report.
    ticks(kTimeout / kTick + 10);
    EXPECT_EQ(recorder.states, QList<int>{PlayerStateFailed}) << "no time-out runs after a refused URL";

    // Blanks and tabs are trimmed; a later good URL works with the same player.
    player->setPlayUrl(" \thttps://127.0.0.1/b.m3u8\t ");
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->opened, QStringList{"https://127.0.0.1/b.m3u8"});
    // libmpv knows schemes in lower case only.
    player->setPlayUrl("HTTP://127.0.0.1/c.m3u8?A=B");
    player->setPlayUrl("hTtPs://127.0.0.1/D.m3u8");
    EXPECT_EQ(engine->opened, QStringList({"https://127.0.0.1/b.m3u8", "http://127.0.0.1/c.m3u8?A=B", "https://127.0.0.1/D.m3u8"}));

    // A blank URL after a good one cancels and drops the item.
    engine->becomeReady(100);
    EXPECT_EQ(player->duration(), 100);
    recorder.states.clear();
    player->setPlayUrl("  ");
    EXPECT_EQ(recorder.states, QList<int>{PlayerStateFailed});
    // The engine is stopped once but not released; only close releases it.
    EXPECT_EQ(engine->stopCalls, 1);
    EXPECT_EQ(player->duration(), 0);
    EXPECT_TRUE(player->isLive());
}

TEST_F(PlayerLogic, ItemEventsMapToStates)
{
    using Status = MediaEngine::ItemStatus;
    // One event per row, fired after the player is marked playing with the row's duration and
    // position.
    struct Case {
        const char* name;
        std::function<void(FakeMediaEngine&)> event;
        double duration;
        double position;
        int expected;
        bool stopsPlaying;
        // Only rows that name it stop the loading.
        bool stopsLoading = false;
    };
    // The end rows show the margin: with duration 100, positions 99.5 and 97.5 count as an end,
    // while 97 (exactly 3 s short), 40 and an unknown time report Error; a live item (NaN
    // duration) always ends.
    const QList<Case> cases = {
        {"ready", [](FakeMediaEngine& e) { emit e.statusChanged(Status::ReadyToPlay); }, 100, 0, PlayerStateReadyToPlay, true},
        {"failed", [](FakeMediaEngine& e) { emit e.statusChanged(Status::Failed); }, kNaN, kNaN, PlayerStateFailed, false, true},
        {"unknown", [](FakeMediaEngine& e) { emit e.statusChanged(Status::Unknown); }, kNaN, kNaN, PlayerStateError, false, true},
        {"stalled", [](FakeMediaEngine& e) { emit e.playbackStalled(); }, 100, 10, PlayerStateBufferStart, true},
        {"live ends", [](FakeMediaEngine& e) { emit e.playedToEnd(); }, kNaN, 50, PlayerStateDidEnd, true},
        {"programme ends", [](FakeMediaEngine& e) { emit e.playedToEnd(); }, 100, 99.5, PlayerStateDidEnd, true},
        {"programme ends within the margin", [](FakeMediaEngine& e) { emit e.playedToEnd(); }, 100, 97.5, PlayerStateDidEnd, true},
        {"programme ends exactly the margin early", [](FakeMediaEngine& e) { emit e.playedToEnd(); }, 100, 97, PlayerStateError, true, true},
        {"programme breaks off early", [](FakeMediaEngine& e) { emit e.playedToEnd(); }, 100, 40, PlayerStateError, true, true},
        {"programme breaks off, no time", [](FakeMediaEngine& e) { emit e.playedToEnd(); }, 100, kNaN, PlayerStateError, true, true},
        {"fails to play to end", [](FakeMediaEngine& e) { emit e.failedToPlayToEnd(); }, 100, 10, PlayerStateError, true, true},
        {"no usable loaded range", [](FakeMediaEngine& e) { emit e.loadedRangeChanged(kNaN); }, 100, 10, PlayerStateBufferStart, false},
    };
    for (const Case& c : cases) {
        player->setPlayUrl(kUrl);
        engine->itemDuration = c.duration;
        engine->time = c.position;
        // Forcing playing first lets the check below tell whether the event cleared it.
        player->setIsPlaying(true);
        recorder.states.clear();
        // A failure stops the loading before the owner hears of it (and
        // perhaps asks for the URL again).
        const int stopsBefore = engine->stopCalls;
        // Stays -1 if no state is reported; read inside the report, it shows whether the stop came
        // before the owner heard of it.
        int stopsAtReport = -1;
        recorder.onState = [&](int) { stopsAtReport = engine->stopCalls - stopsBefore; };
        c.event(*engine);
        EXPECT_EQ(recorder.states, QList<int>{c.expected}) << c.name;
        EXPECT_EQ(player->isPlaying(), !c.stopsPlaying) << c.name;
        EXPECT_EQ(stopsAtReport, c.stopsLoading ? 1 : 0) << c.name;
        EXPECT_EQ(engine->stopCalls - stopsBefore, c.stopsLoading ? 1 : 0) << c.name;
    }
}

// The clock reports whole seconds and only when the second changes; the first change past the
// start also reports Playing.
TEST_F(PlayerLogic, StallThenAdvanceReportsBufferStartEndAndPlaying)
{
    startReady(100);
    EXPECT_EQ(recorder.states, QList<int>{PlayerStateReadyToPlay});

    engine->time = 0.6; // same second as the start: nothing
    ticks();
    EXPECT_TRUE(recorder.times.isEmpty());

    engine->time = 1.2;
    // waitUntil gives up after 2000 ms; the ASSERT then stops the test instead of indexing a short
    // list.
    waitUntil([&] { return recorder.states.size() == 2; }, 2000);
    ASSERT_EQ(recorder.states.size(), 2);
    EXPECT_EQ(recorder.states.last(), PlayerStatePlaying);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(recorder.times, QList<qint64>{1});

    // A stall reports BufferStart at once, before emit returns, and clears isPlaying.
    emit engine->playbackStalled();
    EXPECT_EQ(recorder.states.last(), PlayerStateBufferStart);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(player->isBufferLoading());
    engine->time = 1.9; // stalled: the second does not change
    ticks();
    EXPECT_EQ(recorder.states.size(), 3);

    // Second 2 differs from second 1, so the clock ends the buffering and reports playing again.
    engine->time = 2.05;
    waitUntil([&] { return recorder.states.size() == 5; }, 2000);
    ASSERT_EQ(recorder.states.size(), 5);
    // Five reports in all: the two above, the stall, and two more once the second moved on while
    // buffering.
    EXPECT_EQ(recorder.states, (QList<int>{0, 1, 4, 5, 1}));
    EXPECT_FALSE(player->isBufferLoading());
    EXPECT_EQ(recorder.times, (QList<qint64>{1, 2}));
}

// The flag still holds its old value when each report arrives: false at BufferStart, true at
// BufferEnd, so it changes only after the owner is told.
TEST_F(PlayerLogic, DelegateSeesBufferLoadingBeforeItChanges)
{
    startReady(100);
    QList<bool> seen;
    recorder.onState = [&](int state) {
        if (state == PlayerStateBufferStart || state == PlayerStateBufferEnd)
            seen << player->isBufferLoading();
    };
    emit engine->playbackStalled();
    // Second 3 differs from the last second 0, so the clock ends the buffering.
    engine->time = 3.4;
    ASSERT_TRUE(waitUntil([&] { return bool(recorder.states.contains(PlayerStateBufferEnd)); }, 2000));
    EXPECT_EQ(seen, (QList<bool>{false, true}));
}

TEST_F(PlayerLogic, PausedPlayerGetsNoClockCalls)
{
    startReady(100);
    engine->time = 1.0;
    waitUntil([&] { return recorder.times.size() == 1; }, 2000);
    ASSERT_EQ(recorder.times.size(), 1);
    // Pausing reports Paused at once and stops the Playing reports.
    player->pause();
    EXPECT_EQ(recorder.states.last(), PlayerStatePaused);
    EXPECT_FALSE(player->isPlaying());
    ticks();
    EXPECT_EQ(recorder.times.size(), 1);

    // The position moves while paused (a seek): the clock reports the second, not a play state.
    engine->time = 5.0;
    // The jump from second 1 to 5 reaches the owner as a time, but the state stays Paused.
    waitUntil([&] { return recorder.times.size() == 2; }, 2000);
    ASSERT_EQ(recorder.times.size(), 2);
    EXPECT_EQ(recorder.states.last(), PlayerStatePaused);
    EXPECT_FALSE(player->isPlaying());
}

// A live item reports each new second as 0, never reports a loaded fraction, and leaves buffering
// to the clock.
TEST_F(PlayerLogic, LiveStreamReportsSecondZeroAndNoProgress)
{
    startReady(kNaN);
    EXPECT_TRUE(player->isLive());
    EXPECT_EQ(player->duration(), 0);

    emit engine->playbackStalled();
    emit engine->loadedRangeChanged(60.0); // far ahead, but live: buffering does not end here
    EXPECT_TRUE(recorder.progress.isEmpty());
    EXPECT_EQ(recorder.states, (QList<int>{PlayerStateReadyToPlay, PlayerStateBufferStart}));

    // Second 7 differs from 0, so a time is reported, but its value is 0.
    engine->time = 7.3;
    waitUntil([&] { return recorder.times.size() == 1; }, 2000);
    ASSERT_EQ(recorder.times.size(), 1);
    engine->time = 8.1;
    waitUntil([&] { return recorder.times.size() == 2; }, 2000);
    ASSERT_EQ(recorder.times.size(), 2);
    EXPECT_EQ(recorder.times, (QList<qint64>{0, 0}));
    // Buffer end and playing come from the clock, not from the loaded range.
    EXPECT_EQ(recorder.states, (QList<int>{0, 4, 5, 1}));
}

// The loaded fraction is loadedEnd / duration, e.g. 13 / 100 = 0.13; buffering ends only when the
// loaded end lies more than 5 s past the current time of 10.
TEST_F(PlayerLogic, LoadedFractionAndBufferEndRule)
{
    struct Case {
        double loadedEnd;
        bool buffering;
        bool reportsEnd;
    };
    const QList<Case> cases = {
        {13.0, true, false},  // 3 s ahead of the current time: still buffering
        {15.0, true, false},  // exactly 5 s ahead is not enough
        {16.0, true, true},   // 6 s ahead ends buffering
        {80.0, false, false}, // not buffering: nothing to end
    };
    startReady(100);
    engine->time = 10.0;
    for (const Case& c : cases) {
        // Setting the flag each round makes every row start from a known state, whatever the row
        // before it did.
        player->setIsBufferLoading(c.buffering);
        recorder.states.clear();
        recorder.progress.clear();
        emit engine->loadedRangeChanged(c.loadedEnd);
        ASSERT_EQ(recorder.progress.size(), 1);
        EXPECT_DOUBLE_EQ(recorder.progress.first(), c.loadedEnd / 100.0);
        if (c.reportsEnd)
            EXPECT_EQ(recorder.states, QList<int>{PlayerStateBufferEnd}) << c.loadedEnd;
        else
            EXPECT_TRUE(recorder.states.isEmpty()) << c.loadedEnd;
    }
}

// The target is cut to whole seconds and kept between 0 and duration - 10: with duration 3600 at
// most 3590, with duration 6 the limit is -4 and so 0; a NaN target seeks to 0.
TEST_F(PlayerLogic, SeekClampsAndReportsTwiceThenPlays)
{
    struct Case {
        double duration;
        double target;
        double sought;
    };
    const QList<Case> cases = {
        {3600, -5, 0},
        {3600, 3600, 3590},
        {3600, 5000, 3590},
        {3600, 1234.9, 1234}, // whole seconds
        {6, 6, 0},            // never below 0
        {6, 7.5, 0},
        {kNaN, 5000, 5000},   // live: no upper limit
        {3600, kNaN, 0},
    };
    for (const Case& c : cases) {
        // startReady sets the URL again, so each row gets its own duration.
        startReady(c.duration);
        engine->seeks.clear();
        // Pausing first shows that starting the seek does not resume playback; only its completion
        // does.
        engine->paused = true;
        recorder.states.clear();
        player->seekToTime(c.target);
        EXPECT_EQ(recorder.states, QList<int>{PlayerStateBufferStart});
        ASSERT_EQ(engine->seeks.size(), 1);
        EXPECT_EQ(engine->seeks.first(), c.sought) << c.duration << " " << c.target;
        EXPECT_TRUE(engine->paused);

        // Completion reports BufferStart a second time and unpauses the engine.
        emit engine->seekCompleted(true);
        EXPECT_EQ(recorder.states, (QList<int>{PlayerStateBufferStart, PlayerStateBufferStart}));
        EXPECT_FALSE(engine->paused) << "playback resumes after the seek";
    }
}

// With no report for 150 ms after a URL, the player reports Error and stops the load; pause counts
// as a report and cancel ends the wait.
TEST_F(PlayerLogic, TimeOutReportsErrorUnlessAnyReportCame)
{
    player->setPlayUrl(kUrl);
    // Allows up to kTimeout * 20 = 3000 ms for the timer to fire on a busy machine.
    waitUntil([&] { return recorder.states == QList<int>{PlayerStateError}; }, kTimeout * 20);
    ASSERT_EQ(recorder.states, QList<int>{PlayerStateError});
    EXPECT_EQ(engine->stopCalls, 1) << "the URL is no longer loaded";

    // Any report ends the wait.
    recorder.states.clear();
    player->setPlayUrl(kUrl);
    // The Paused report ends the wait, so 300 ms later no Error has come.
    player->pause();
    QTest::qWait(kTimeout * 2);
    EXPECT_EQ(recorder.states, QList<int>{PlayerStatePaused});

    // A new URL restarts it; cancel stops it.
    recorder.states.clear();
    player->setPlayUrl(kUrl);
    // Cancel reports nothing and stops the timer.
    player->cancel();
    QTest::qWait(kTimeout * 2);
    EXPECT_TRUE(recorder.states.isEmpty());
}

// After close the engine is gone, the delegate is cleared, and later calls make no engine and
// reach no owner.
TEST_F(PlayerLogic, CloseDetachesForGood)
{
    startReady(100);
    engine->time = 1.5;
    waitUntil([&] { return recorder.times.size() == 1; }, 2000);
    ASSERT_EQ(recorder.times.size(), 1);
    QSignalSpy volume(player.get(), &BasePlayer::volumeChanged);

    player->close();
    EXPECT_TRUE(engine.isNull()) << "the engine is released";
    EXPECT_EQ(player->delegate(), nullptr);
    const int states = recorder.states.size();
    const int times = recorder.times.size();

    player->setPlayUrl(kUrl);
    player->seekToTime(10);
    player->pause();
    // A round trip of the app state would otherwise pause and resume, with reports.
    ApplicationState::shared().setActive(false);
    ApplicationState::shared().setActive(true);
    QTest::qWait(kTimeout * 2);
    EXPECT_EQ(recorder.states.size(), states);
    EXPECT_EQ(recorder.times.size(), times);
    EXPECT_TRUE(engine.isNull()) << "no engine is made after close";
}

TEST_F(PlayerLogic, CloseOrDestroyFromInsideAReportIsSafe)
{
    startReady(100);
    // Closing from inside the report fired by the stall releases the engine while its own signal
    // is still running.
    recorder.onState = [&](int state) {
        if (state == PlayerStateBufferStart)
            player->close();
    };
    emit engine->playbackStalled();
    EXPECT_TRUE(engine.isNull());

    recorder.states.clear();
    // A fresh player; its factory call refills engine.
    player = std::make_unique<ReAVPlayer>(&view, options());
    player->setDelegate(&recorder);
    startReady(100);
    recorder.states.clear();
    recorder.onState = [&](int state) {
        if (state == PlayerStateBufferEnd)
            player.reset();
    };
    emit engine->playbackStalled();
    engine->time = 4.2;
    ASSERT_TRUE(waitUntil([&] { return bool(!player); }, 2000));
    // Nothing is reported after the destruction.
    EXPECT_EQ(recorder.states, (QList<int>{PlayerStateBufferStart, PlayerStateBufferEnd}));
}

TEST_F(PlayerLogic, BackgroundPausesAndForegroundResumes)
{
    auto& app = ApplicationState::shared();
    startReady(100);
    engine->time = 1.1;
    ASSERT_TRUE(waitUntil([&] { return bool(player->isPlaying()); }, 2000));

    recorder.states.clear();
    // Going inactive pauses the engine and reports Paused; coming back unpauses it, but Playing
    // comes only once the clock sees a new second.
    app.setActive(false);
    EXPECT_EQ(recorder.states, QList<int>{PlayerStatePaused});
    EXPECT_TRUE(engine->paused);
    app.setActive(true);
    EXPECT_FALSE(engine->paused);
    engine->time = 2.1;
    waitUntil([&] { return recorder.states == (QList<int>{PlayerStatePaused, PlayerStatePlaying}); }, 2000);
    ASSERT_EQ(recorder.states, (QList<int>{PlayerStatePaused, PlayerStatePlaying}));

    // Paused by the user: going away and back keeps it paused, every time.
    player->pause();
    // Two rounds show a user's pause outlasts repeated round trips: leaving reports nothing,
    // returning reports Paused and leaves the engine paused.
    for (int round = 0; round < 2; ++round) {
        recorder.states.clear();
        app.setActive(false);
        EXPECT_TRUE(recorder.states.isEmpty());
        app.setActive(true);
        EXPECT_EQ(recorder.states, QList<int>{PlayerStatePaused});
        EXPECT_TRUE(engine->paused);
        EXPECT_FALSE(player->isPlaying());
    }
}

// The last reported second survives a new URL, so 3.2 on the new stream is silent and only second
// 4 is reported.
TEST_F(PlayerLogic, PlayedSecondIsKeptAcrossUrls)
{
    startReady(100);
    engine->time = 3.5;
    waitUntil([&] { return recorder.times == QList<qint64>{3}; }, 2000);
    ASSERT_EQ(recorder.times, QList<qint64>{3});

    player->setPlayUrl("http://127.0.0.1:8080/other.m3u8");
    player->play();
    engine->becomeReady(100);
    engine->time = 3.2; // the same second as the old stream: silent
    ticks();
    EXPECT_EQ(recorder.times, QList<qint64>{3});
    engine->time = 4.0;
    waitUntil([&] { return recorder.times == (QList<qint64>{3, 4}); }, 2000);
    ASSERT_EQ(recorder.times, (QList<qint64>{3, 4}));
}

// Preparing sets the engine up ahead of the first URL, silently; that URL
// then plays on it. A closed player prepares nothing.
TEST_F(PlayerLogic, PreparedEngineServesTheFirstUrl)
{
    // Wraps the fixture's factory so the engine is still recorded while calls are counted.
    int made = 0;
    PlayerOptions o = options();
    auto factory = o.engineFactory;
    o.engineFactory = [&made, factory] {
        ++made;
        return factory();
    };
    player = std::make_unique<ReAVPlayer>(&view, o);
    player->setDelegate(&recorder);

    player->prepareToPlay();
    // A second prepare reuses the engine.
    player->prepareToPlay();
    EXPECT_EQ(made, 1);
    ASSERT_TRUE(engine);
    EXPECT_TRUE(engine->opened.isEmpty());
    // 200 ms without a URL: no report and no time-out.
    ticks(kTimeout / kTick + 10);
    EXPECT_TRUE(recorder.states.isEmpty()) << "nothing is reported and no time-out runs before a URL";

    // The URL opens on the prepared engine; the factory is not called again.
    startReady(60);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(engine->opened, QStringList{kUrl});
    EXPECT_EQ(recorder.states.value(0), PlayerStateReadyToPlay);

    // A closed player's prepare makes no engine.
    auto closed = std::make_unique<ReAVPlayer>(&view, o);
    closed->close();
    closed->prepareToPlay();
    EXPECT_EQ(made, 1);
}

TEST_F(PlayerLogic, CancelKeepsTheItemButStopsTheEngine)
{
    startReady(600);
    engine->time = 42.0;
    // Cancel stops and pauses the engine but keeps the position and duration, and reports nothing.
    player->cancel();
    EXPECT_EQ(engine->stopCalls, 1);
    EXPECT_TRUE(engine->paused);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->currentTime(), 42.0);
    EXPECT_EQ(player->duration(), 600);
    ticks();
    EXPECT_EQ(recorder.states, QList<int>{PlayerStateReadyToPlay}) << "cancel reports nothing";
}

TEST_F(PlayerLogic, NetworkSpeedReadsTheAccessLog)
{
    EXPECT_TRUE(player->getNetworkSpeed().isNull());
    startReady(kNaN);
    EXPECT_TRUE(player->getNetworkSpeed().isNull()) << "no access-log events yet";
    // Each reading reports the log's growth since the last one as a rate: 1000 gives "125.0 B/s",
    // a further 10240 gives "1.2 KB/s", and no growth repeats the last text.
    engine->log = {1, 1000};
    EXPECT_EQ(player->getNetworkSpeed(), "125.0 B/s");
    engine->log = {1, 1000 + 10240};
    EXPECT_EQ(player->getNetworkSpeed(), "1.2 KB/s");
    EXPECT_EQ(player->getNetworkSpeed(), "1.2 KB/s") << "no growth keeps the text";
}

TEST_F(PlayerLogic, VideoSurfaceFillsTheViewAndFollowsIt)
{
    QWidget window;
    window.resize(1024, 768);
    view.setParent(&window);
    window.show();
    startReady(100);
    // The surface is a child of view and fills it, following view's frame and direct resizes, even
    // after view moves to another parent.
    ASSERT_TRUE(engine->surface);
    EXPECT_EQ(engine->surface->parentWidget(), &view);
    EXPECT_EQ(engine->surface->geometry(), view.rect());

    // The frame places view in its parent; the surface stays at view's origin.
    player->setPlayerViewFrame(QRect(25, 10, 635, 385));
    EXPECT_EQ(view.geometry(), QRect(25, 10, 635, 385));
    EXPECT_EQ(engine->surface->geometry(), QRect(0, 0, 635, 385));

    // Full screen: the owner moves the view to another parent and resizes it.
    QWidget host;
    host.resize(1024, 768);
    host.show();
    view.setParent(&host);
    view.show();
    player->setPlayerViewFrame(QRect(0, 0, 1024, 768));
    EXPECT_EQ(engine->surface->parentWidget(), &view);
    EXPECT_EQ(engine->surface->geometry(), QRect(0, 0, 1024, 768));
    view.resize(300, 100); // the owner may also size the view directly
    EXPECT_EQ(engine->surface->geometry(), QRect(0, 0, 300, 100));
    // view is a fixture member; left as a child of host, host's destructor at the end of the test
    // would delete it.
    view.setParent(nullptr);
}

TEST_F(PlayerLogic, VolumeIsTheSystemVolume)
{
    SystemVolume& system = SystemVolume::shared();
    // The system volume is shared by the process, so its value is saved here and restored at the
    // end.
    const double before = system.volume();
    system.setVolume(1.0);
    QSignalSpy changed(player.get(), &BasePlayer::volumeChanged);
    // Works without an engine because it sets the system volume directly.
    player->setVolume(0.4); // before any engine exists
    EXPECT_DOUBLE_EQ(system.volume(), 0.4);
    startReady(100);
    EXPECT_DOUBLE_EQ(engine->engineVolume, 1.0) << "the engine's own volume stays full";
    player->setVolume(1.7);
    // 1.7 is clamped to 1.0.
    EXPECT_DOUBLE_EQ(player->volume(), 1.0);
    system.setVolume(0.25); // the volume pan, or the desktop's mixer
    EXPECT_DOUBLE_EQ(player->volume(), 0.25);
    // Three changes: to 0.4, to 1.0 and to 0.25 from outside the player.
    ASSERT_EQ(changed.size(), 3);
    EXPECT_DOUBLE_EQ(changed.last().first().toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(engine->engineVolume, 1.0);
    system.setVolume(before);
}

TEST(PlayerManagerTest, MakesANewAVPlayerPerCall)
{
    QWidget view;
    auto& manager = PlayerManager::manager();
    EXPECT_EQ(&manager, &PlayerManager::manager());
    // Each call makes a new player, not a shared one.
    auto a = manager.getPlayerBy(&view);
    auto b = manager.getPlayerBy(&view);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_NE(dynamic_cast<ReAVPlayer*>(a.get()), nullptr);
    EXPECT_NE(manager.getPlayerBy(&view, 1), nullptr);
    // Type 1 yields a player; types 0 and 2 yield null.
    EXPECT_EQ(manager.getPlayerBy(&view, 2), nullptr);
    EXPECT_EQ(manager.getPlayerBy(&view, 0), nullptr);
}
