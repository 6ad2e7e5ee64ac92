// The overlay's arithmetic and the process volume, without widgets: the pan's
// direction lock, the volume and seek values with their limits, the time
// text, and the volume over audio devices that open, change and close.
#include "FakeMediaEngine.h"
#include "player/PlayerBottomBar.h"
#include "player/PlayerPanGesture.h"
#include "player/SystemVolume.h"
#include "support/Wait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

namespace {

const QPointF Start(300, 200);

TEST(PlayerPanGesture, LocksOnlyWhenClearlyOneWay)
{
    struct Case {
        double dx, dy;
        PlayerPanGesture::Mode mode;
    };
    const Case cases[] = {
        {21, 5, PlayerPanGesture::Seek},       {-21, -5, PlayerPanGesture::Seek},
        {5, -21, PlayerPanGesture::Volume},    {-5, 21, PlayerPanGesture::Volume},
        {25, 25, PlayerPanGesture::Undecided}, {20, 5, PlayerPanGesture::Undecided},
        {5, 20, PlayerPanGesture::Undecided},  {20, 20, PlayerPanGesture::Undecided},
        {21, 20, PlayerPanGesture::Undecided}, {10, 10, PlayerPanGesture::Undecided},
    };
    for (const Case& c : cases) {
        PlayerPanGesture pan;
        pan.begin(Start);
        EXPECT_EQ(pan.tryLock(Start + QPointF(c.dx, c.dy), 0.5, 40, 100), c.mode) << c.dx << "," << c.dy;
    }
}

TEST(PlayerPanGesture, UndecidedTriesAgainFromTheSameFirstPointAndLockMovesIt)
{
    PlayerPanGesture pan;
    pan.begin(Start);
    EXPECT_EQ(pan.tryLock(Start + QPointF(25, 25), 0.5, 40, 100), PlayerPanGesture::Undecided);
    EXPECT_EQ(pan.firstPoint(), Start);
    // 30 right, 10 down of the first point: seek, from where the finger is now.
    const QPointF lock = Start + QPointF(30, 10);
    EXPECT_EQ(pan.tryLock(lock, 0.5, 40, 100), PlayerPanGesture::Seek);
    EXPECT_EQ(pan.firstPoint(), lock);
    EXPECT_EQ(pan.initialValue(), 40);
    // Locked is locked: a vertical move later stays a seek.
    EXPECT_EQ(pan.tryLock(lock + QPointF(0, 80), 0.5, 40, 100), PlayerPanGesture::Seek);
}

TEST(PlayerPanGesture, VolumeFollowsTheFingerWithinItsLimits)
{
    PlayerPanGesture pan;
    pan.begin(Start);
    const QPointF lock = Start + QPointF(3, -22);
    ASSERT_EQ(pan.tryLock(lock, 0.5, 40, 100), PlayerPanGesture::Volume);
    // Each step: the finger's offset from the lock point, and the volume.
    struct Step {
        double dy;
        double volume;
    };
    const Step steps[] = {
        {0, 0.5}, {-1, 0.51}, {-30, 0.8}, {30, 0.2},
        {-70, 1.0},  // past full: held at 1, the reference moves with the finger
        {-60, 0.9},  // so 10 points back down lower it at once
        {60, 0.0},   // past silence
        {55, 0.05},
    };
    for (const Step& s : steps)
        EXPECT_NEAR(pan.volumeAt(lock + QPointF(0, s.dy)), s.volume, 1e-9) << s.dy;
}

TEST(PlayerPanGesture, SeekMovesOneSecondPerPointWithinTheSlider)
{
    PlayerPanGesture pan;
    pan.begin(Start);
    const QPointF lock = Start + QPointF(21, 5);
    ASSERT_EQ(pan.tryLock(lock, 0.5, 50, 100), PlayerPanGesture::Seek);
    struct Step {
        double dx;
        double value;
    };
    const Step steps[] = {
        {60, 50 + 100.0 * 60 / 3600},  // one minute of a 3600 s programme
        {-1800, 0},                     // held at the start
        {-1764, 1},                     // and back from there at once
        {5000, 100},                    // held at the end
        {4964, 99},
    };
    for (const Step& s : steps)
        EXPECT_NEAR(pan.seekValueAt(lock + QPointF(s.dx, 0), 3600), s.value, 1e-9) << s.dx;

    // Without a duration nothing moves.
    PlayerPanGesture live;
    live.begin(Start);
    live.tryLock(lock, 0.5, 50, 100);
    EXPECT_EQ(live.seekValueAt(lock + QPointF(100, 0), 0), 50);
    EXPECT_EQ(live.seekValueAt(lock + QPointF(100, 0), std::nan("")), 50);
}

TEST(PlayerBottomBar, TimeText)
{
    const std::pair<double, const char*> cases[] = {
        {3725.9, "01:02:05"}, {59.99, "00:00:59"},       {360000, "100:00:00"}, {0, "00:00:00"},
        {3599, "00:59:59"},   {std::nan(""), "00:00:00"}, {-5, "00:00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(PlayerBottomBar::convertTime(seconds), QString::fromLatin1(text)) << seconds;
}

// An engine whose audio device the test opens, changes (as the desktop's
// mixer would) and closes.
struct FakeOutput : FakeMediaEngine {
    bool open = false;
    double level = 1.0;
    bool muted = false;
    QList<QPair<double, bool>> sets;
    int refreshes = 0;

    bool hasAudioDevice() const override { return open; }
    double deviceVolume() const override { return level; }
    bool deviceMuted() const override { return muted; }
    void setDeviceVolume(double volume, bool mute) override
    {
        sets << qMakePair(volume, mute);
        level = volume;
        muted = mute;
    }
    void refreshDeviceVolume() override { ++refreshes; }
    void mixer(bool isOpen, double v, bool m)
    {
        open = isOpen;
        level = v;
        muted = m;
        emit audioDeviceChanged();
    }
};

class AudioOutputVolumeTest : public ::testing::Test {
protected:
    AudioOutputVolume volume;
    std::unique_ptr<FakeOutput> output = std::make_unique<FakeOutput>();
    QSignalSpy changes{&volume, &SystemVolume::volumeChanged};
};

TEST_F(AudioOutputVolumeTest, WithoutDeviceKeepsAValueOfItsOwnAndReportsRealChangesOnly)
{
    volume.addOutput(output.get());
    EXPECT_EQ(volume.volume(), 1.0);
    volume.setVolume(0.4);
    volume.setVolume(0.4);
    volume.setVolume(0.4002);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.at(0).at(0).toDouble(), 0.4);
    volume.setVolume(7);
    volume.setVolume(std::nan(""));
    EXPECT_EQ(volume.volume(), 0.0);
    EXPECT_EQ(changes.size(), 3);
    EXPECT_TRUE(output->sets.isEmpty());
}

TEST_F(AudioOutputVolumeTest, FollowsTheDeviceAndItsMixer)
{
    volume.addOutput(output.get());
    output->mixer(true, 0.35, false); // opens with the mixer's level
    EXPECT_EQ(volume.volume(), 0.35);
    output->mixer(true, 0.3500031, false); // the mixer's rounding is no change
    output->mixer(true, 0.5, false);
    output->mixer(true, 0.5, true); // muted in the mixer reads 0
    output->mixer(true, 0.5, false);
    QList<double> seen;
    for (const auto& c : changes)
        seen << c.at(0).toDouble();
    EXPECT_EQ(seen, (QList<double>{0.35, 0.5, 0.0, 0.5}));

    // 0 mutes and keeps the level for the mixer's unmute; a level unmutes.
    volume.setVolume(0);
    volume.setVolume(0.7);
    EXPECT_EQ(output->sets, (QList<QPair<double, bool>>{{0.5, true}, {0.7, false}}));
    EXPECT_EQ(volume.volume(), 0.7);

    // A device that closes leaves the value; a new one brings its own.
    output->mixer(false, 0.2, false);
    EXPECT_EQ(volume.volume(), 0.7);
    output->mixer(true, 0.2, false);
    EXPECT_EQ(volume.volume(), 0.2);
}

TEST_F(AudioOutputVolumeTest, ValueSetWithoutDeviceGoesToTheNextDevice)
{
    volume.addOutput(output.get());
    volume.setVolume(0.25);
    changes.clear();
    output->mixer(true, 0.9, false);
    EXPECT_EQ(output->sets, (QList<QPair<double, bool>>{{0.25, false}}));
    EXPECT_EQ(volume.volume(), 0.25);
    EXPECT_TRUE(changes.isEmpty());
    // Only the first device after the change gets it.
    output->mixer(false, 0.25, false);
    output->mixer(true, 0.6, false);
    EXPECT_EQ(volume.volume(), 0.6);
}

TEST_F(AudioOutputVolumeTest, AsksOpenDevicesAgainAndForgetsDestroyedOnes)
{
    volume.setPollInterval(5);
    volume.addOutput(output.get());
    settle(40);
    EXPECT_EQ(output->refreshes, 0) << "nothing to ask while no device is open";
    output->mixer(true, 0.5, false);
    EXPECT_TRUE(waitUntil([&] { return output->refreshes >= 2; }, 2000));
    output.reset();
    EXPECT_FALSE(volume.hasOpenDevice());
    volume.setVolume(0.1); // no call into the destroyed engine
    EXPECT_EQ(volume.volume(), 0.1);
}

} // namespace
