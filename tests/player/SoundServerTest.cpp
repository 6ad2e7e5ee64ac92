// The player and its overlay over a real sound server, as the client runs
// them: the player made by PlayerManager with libmpv's default audio output,
// the process's system volume, and the overlay's volume pan, against a
// private PulseAudio server with a null sink. What the mixer (pactl) shows and
// changes for this program's stream, and what reaches the sink, are checked
// against what the player and the pan show and do.
#include "ProgrammeOverSoundServer.h"
#include "RecordingDelegate.h"
#include "player/PlayerControlView.h"
#include "player/PlayerManager.h"
#include "player/PlayerVolumePan.h"
#include "player/SystemVolume.h"
#include "support/StderrCapture.h"
#include "support/Wait.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/Control.h"
#include "uikit/Slider.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A bound on each wait: reached only when something is wrong, however busy the machine.
constexpr int kWait = 30000;
// The test tone peaks at 1/8 of full scale, and the mixer's level is cubic:
// at a level of 0.45 the sink peaks near 0.011. Muted or paused, it carries 0.
constexpr double kSounding = 0.003;
constexpr double kSilent = 0.0003;

class PlayerSound : public ProgrammeOverSoundServer {
protected:
    void SetUp() override
    {
        ProgrammeOverSoundServer::SetUp();
        if (!started())
            return;

        // The client's own output: the system's default, not the tests' null one.
        previousAudio = qgetenv("VEXO_AUDIO");
        qunsetenv("VEXO_AUDIO");
        previousVolume = SystemVolume::shared().volume();
        SystemVolume::shared().setVolume(1.0);

        window.resize(1024, 768);
        view = new QWidget(&window);
        view->setGeometry(0, 0, 1024, 768);
        window.show();
        player = PlayerManager::manager().getPlayerBy(view);
        player->setDelegate(&recorder);
        ASSERT_TRUE(sound.startRecording()) << "parec did not start";
    }

    void TearDown() override
    {
        if (player)
            player->close();
        player.reset();
        if (!previousAudio.isNull())
            qputenv("VEXO_AUDIO", previousAudio);
        SystemVolume::shared().setVolume(previousVolume);
    }

    // Plays the programme and waits for its stream in the mixer.
    void playProgramme()
    {
        player->setPlayUrl(http.baseUrl() + "/vod/index.m3u8");
        player->play();
        ASSERT_TRUE(waitUntil([&] { return recorder.states.contains(PlayerStatePlaying); }, kWait))
            << "states " << recorder.states.size();
        ASSERT_TRUE(waitUntil([&] { return !stream().isEmpty(); }, kWait)) << "no stream of this program in the mixer";
    }

    // This program's one stream in the mixer (empty when there is none).
    QJsonObject stream()
    {
        const QJsonArray streams = sound.streamsOf(QCoreApplication::applicationPid());
        EXPECT_LE(streams.size(), 1);
        return streams.isEmpty() ? QJsonObject() : streams.first().toObject();
    }
    QString streamIndex() { return QString::number(stream()["index"].toInt()); }
    void mixer(const QStringList& args) { sound.pactl(args); }

    // Waits until the sink carries sound (or, sounding false, silence) over the last half second.
    ::testing::AssertionResult sinkBecomes(bool sounding)
    {
        double peak = -1;
        const bool held = waitUntil([&] {
            peak = sound.recentPeak(500);
            return peak >= 0 && (sounding ? peak > kSounding : peak < kSilent);
        }, kWait);
        if (held)
            return ::testing::AssertionSuccess();
        if (peak < 0)
            return ::testing::AssertionFailure() << "less than half a second recorded from the sink (the recorder "
                                                 << (sound.isRecording() ? "runs" : "stopped") << ")";
        return ::testing::AssertionFailure() << "the sink's peak over the last half second stayed at " << peak;
    }

    QByteArray previousAudio;
    double previousVolume = 1.0;
    QWidget window;
    QWidget* view = nullptr;
    std::unique_ptr<BasePlayer> player;
    RecordingDelegate recorder;
};

TEST_F(PlayerSound, PlaysThroughTheSoundServer)
{
    ASSERT_NO_FATAL_FAILURE(playProgramme());
    // The stream may open corked: playing uncorks it.
    QJsonObject mine;
    ASSERT_TRUE(waitUntil([&] {
        mine = stream();
        return !mine.isEmpty() && !mine["corked"].toBool();
    }, kWait)) << "the stream stays corked or goes: " << QJsonDocument(mine).toJson(QJsonDocument::Compact).constData();
    // The mixer lists it under the program's name.
    const QJsonObject properties = mine["properties"].toObject();
    EXPECT_EQ(properties["application.name"].toString().toStdString(), "vexo-hd-test");
    EXPECT_EQ(properties["media.name"].toString().toStdString(), "vexo-hd-test");
    EXPECT_TRUE(sinkBecomes(true)) << "the programme's tone does not reach the sink";

    player->pause();
    EXPECT_TRUE(sinkBecomes(false)) << "a paused player still sounds";
    player->play();
    EXPECT_TRUE(sinkBecomes(true));

    player->close();
    EXPECT_TRUE(waitUntil([&] { return stream().isEmpty(); }, kWait)) << "the stream outlives the closed player";
    EXPECT_TRUE(sinkBecomes(false));
}

// Each player opens the sound libraries afresh (libmpv tries PipeWire before
// the PulseAudio server): the console gets none of their lines, for the
// first player of the process or the ones after it.
TEST_F(PlayerSound, LaterStreamsPrintNothingFromTheSoundLibraries)
{
    StderrCapture console;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            player->close();
            ASSERT_TRUE(waitUntil([&] { return stream().isEmpty(); }, kWait));
            recorder = RecordingDelegate();
            player = PlayerManager::manager().getPlayerBy(view);
            player->setDelegate(&recorder);
        }
        ASSERT_NO_FATAL_FAILURE(playProgramme());
    }
    const QByteArray written = console.lines().join('\n');
    // PipeWire's own logger names its topics ("pw.conf"), not the library.
    for (const char* word : {"pipewire", "pw.", "pulse", "alsa"})
        EXPECT_FALSE(written.toLower().contains(word)) << word << ": " << written.constData();
}

// The player, its pan and the mixer show one volume: set through the player
// or on the pan, it shows in the mixer; changed in the mixer, the player
// reports it and the pan follows; mute likewise both ways.
TEST_F(PlayerSound, VolumePanAndMixerShowOneVolume)
{
    UIClockScope clock; // the bars stay as they are put
    auto* overlay = new PlayerControlView(QRect(0, 0, 1024, 768), &window);
    overlay->show();
    UITest::ensureWindow(&window);
    overlay->statuView()->setStatusBy(PlayerStatusTypeNone, QString());
    PlayerVolumePan* pan = overlay->volumePan();
    Slider* slider = pan->voiceSlider();
    Button* speaker = pan->voiceButton();
    ASSERT_NO_FATAL_FAILURE(playProgramme());
    ASSERT_TRUE(waitUntil([&] { return AudioOutputVolume::shared().hasOpenDevice(); }, kWait));

    // Set through the player.
    player->setVolume(0.8);
    EXPECT_TRUE(waitUntil([&] { return std::abs(PrivateSoundServer::level(stream()) - 0.8) < 0.01; }, kWait))
        << PrivateSoundServer::level(stream());
    EXPECT_NEAR(slider->value(), 0.8, 0.01);

    // Changed in the mixer: the player reports it, the pan follows.
    QSignalSpy changed(player.get(), &BasePlayer::volumeChanged);
    mixer({"set-sink-input-volume", streamIndex(), "45%"});
    EXPECT_TRUE(waitUntil([&] { return std::abs(slider->value() - 0.45) < 0.01; }, kWait)) << slider->value();
    EXPECT_FALSE(speaker->isSelected());
    EXPECT_NEAR(player->volume(), 0.45, 0.01);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_NEAR(changed.last().first().toDouble(), 0.45, 0.01);

    mixer({"set-sink-input-mute", streamIndex(), "1"});
    EXPECT_TRUE(waitUntil([&] { return slider->value() == 0.0; }, kWait)) << slider->value();
    EXPECT_TRUE(speaker->isSelected()) << "the pan shows the mute image";
    EXPECT_EQ(player->volume(), 0.0);
    EXPECT_TRUE(sinkBecomes(false));
    mixer({"set-sink-input-mute", streamIndex(), "0"});
    EXPECT_TRUE(waitUntil([&] { return std::abs(slider->value() - 0.45) < 0.01; }, kWait)) << slider->value();
    EXPECT_FALSE(speaker->isSelected());
    EXPECT_TRUE(sinkBecomes(true));

    // Muted on the pan: the mixer mutes the stream and keeps its level.
    overlay->showTopAndBottomBar();
    UITest::tap(speaker);
    EXPECT_TRUE(waitUntil([&] { return stream()["mute"].toBool(); }, kWait));
    EXPECT_NEAR(PrivateSoundServer::level(stream()), 0.45, 0.01);
    EXPECT_TRUE(sinkBecomes(false));
    UITest::tap(speaker);
    EXPECT_TRUE(waitUntil([&] { return !stream()["mute"].toBool(); }, kWait));
    EXPECT_NEAR(PrivateSoundServer::level(stream()), 0.45, 0.01);
    EXPECT_TRUE(sinkBecomes(true));
}

} // namespace
