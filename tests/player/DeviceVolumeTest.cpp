// The process volume over a real audio device: libmpv plays a programme from
// 127.0.0.1 into a private PulseAudio server with a null sink (no sound
// hardware), and the volume follows the server's mixer and shows there when
// set, as the desktop's mixer would show it.
#include "ProgrammeOverSoundServer.h"
#include "player/MpvEngine.h"
#include "player/SystemVolume.h"
#include "support/Wait.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A bound on each wait: reached only when something is wrong, however busy the machine.
constexpr int kWait = 30000;

class DeviceVolume : public ProgrammeOverSoundServer {
protected:
    void SetUp() override
    {
        ProgrammeOverSoundServer::SetUp();
        if (!started())
            return;
        MpvEngine::Options options;
        options.audioOutput = "pulse";
        engine = std::make_unique<MpvEngine>(options);
        volume.setPollInterval(50);
        volume.addOutput(engine.get());
    }

    void TearDown() override { engine.reset(); }

    QString pactl(const QStringList& args) { return sound.pactl(args); }
    // The one stream of the server, as its mixer shows it.
    QString streamIndex()
    {
        const QString list = pactl({"list", "short", "sink-inputs"});
        return list.section('\t', 0, 0).trimmed();
    }
    QString mixer() { return pactl({"list", "sink-inputs"}); }

    std::unique_ptr<MpvEngine> engine;
    AudioOutputVolume volume;
};

TEST_F(DeviceVolume, FollowsTheMixerAndShowsThereWhenSet)
{
    volume.setVolume(0.8); // before any device: goes to the first one
    engine->open(http.baseUrl() + "/vod/index.m3u8");
    engine->play();
    ASSERT_TRUE(waitUntil([&] { return engine->hasAudioDevice(); }, kWait)) << "no audio device opened";
    ASSERT_FALSE(streamIndex().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return mixer().contains(QRegularExpression(" 80% ")); }, kWait)) << qPrintable(mixer());

    // Changed in the mixer: followed.
    pactl({"set-sink-input-volume", streamIndex(), "45%"});
    EXPECT_TRUE(waitUntil([&] { return std::abs(volume.volume() - 0.45) < 0.001; }, kWait)) << volume.volume();
    pactl({"set-sink-input-mute", streamIndex(), "1"});
    EXPECT_TRUE(waitUntil([&] { return volume.volume() == 0.0; }, kWait));
    pactl({"set-sink-input-mute", streamIndex(), "0"});
    EXPECT_TRUE(waitUntil([&] { return std::abs(volume.volume() - 0.45) < 0.001; }, kWait));

    // Set here: shown there, 0 as a mute that keeps the level.
    volume.setVolume(0.3);
    EXPECT_TRUE(waitUntil([&] { return mixer().contains(QRegularExpression(" 30% ")); }, kWait)) << qPrintable(mixer());
    volume.setVolume(0);
    EXPECT_TRUE(waitUntil([&] { return mixer().contains("Mute: yes"); }, kWait)) << qPrintable(mixer());
    EXPECT_TRUE(mixer().contains(QRegularExpression(" 30% ")));
    EXPECT_EQ(volume.volume(), 0.0);
    volume.setVolume(0.6);
    EXPECT_TRUE(waitUntil([&] { return mixer().contains("Mute: no") && mixer().contains(QRegularExpression(" 60% ")); }, kWait));

    // The device closes with the item: the value stays.
    engine->stop();
    EXPECT_TRUE(waitUntil([&] { return !engine->hasAudioDevice(); }, kWait));
    EXPECT_NEAR(volume.volume(), 0.6, 0.001);
}

// Reads of the device are always on their way (polled without pause): one sent
// before a set, answered after it, shows the old value and must not undo it.
TEST_F(DeviceVolume, SetIsNotUndoneByReadsSentBeforeIt)
{
    engine->open(http.baseUrl() + "/vod/index.m3u8");
    engine->play();
    ASSERT_TRUE(waitUntil([&] { return engine->hasAudioDevice(); }, kWait)) << "no audio device opened";
    volume.setPollInterval(1);
    QList<double> seen;
    QObject::connect(&volume, &SystemVolume::volumeChanged, [&](double v) { seen.append(v); });

    const QList<double> levels = {0.3, 0.7, 0.2, 0.9, 0.5};
    for (double level : levels) {
        volume.setVolume(level);
        settle(100);
    }
    EXPECT_TRUE(waitUntil([&] { return mixer().contains(" 50% "); }, kWait)) << qPrintable(mixer());
    settle(300);
    EXPECT_EQ(seen, levels);
    EXPECT_NEAR(volume.volume(), 0.5, 0.001);
}

} // namespace
