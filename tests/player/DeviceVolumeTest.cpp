// The process volume over a real audio device: libmpv plays a programme from
// 127.0.0.1 into a private PulseAudio server with a null sink (no sound
// hardware), and the volume follows the server's mixer and shows there when
// set, as the desktop's mixer would show it.
#include "OverlayTestSupport.h"
#include "player/MpvEngine.h"
#include "player/SystemVolume.h"
#include "support/TestHttpServer.h"
#include "support/Wait.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int kWait = 15000;

class DeviceVolume : public ::testing::Test {
protected:
    static void SetUpTestSuite() { segments = TestStreams::segmentsDir(QStringLiteral(VEXO_BUILD_DIR "/test-streams")); }

    void SetUp() override
    {
        const QString pulseaudio = QStandardPaths::findExecutable("pulseaudio");
        pactlPath = QStandardPaths::findExecutable("pactl");
        if (pulseaudio.isEmpty() || pactlPath.isEmpty())
            GTEST_SKIP() << "pulseaudio and pactl are not installed";
        ASSERT_FALSE(segments.isEmpty()) << "ffmpeg could not make the test streams";
        ASSERT_TRUE(home.isValid());

        socket = home.filePath("native");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        server.setProcessEnvironment(env);
        server.start(pulseaudio, {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                  "--disallow-module-loading=no", "--log-target=stderr", "--log-level=error",
                                  "-L", "module-null-sink",
                                  "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket});
        ASSERT_TRUE(server.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([&] { return pactl({"info"}).contains("Server Name"); }, kWait))
            << server.readAllStandardError().constData();

        serveProgramme(http, segments);
        ASSERT_TRUE(http.listen());

        previousServer = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
        MpvEngine::Options options;
        options.audioOutput = "pulse";
        engine = std::make_unique<MpvEngine>(options);
        volume.setPollInterval(50);
        volume.addOutput(engine.get());
    }

    void TearDown() override
    {
        engine.reset();
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(5000);
        }
        if (!previousServer.isNull())
            qputenv("PULSE_SERVER", previousServer);
        else
            qunsetenv("PULSE_SERVER");
    }

    QString pactl(const QStringList& args)
    {
        QProcess p;
        p.start(pactlPath, QStringList{"-s", "unix:" + socket} + args);
        p.waitForFinished(5000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // The one stream of the server, as its mixer shows it.
    QString streamIndex()
    {
        const QString list = pactl({"list", "short", "sink-inputs"});
        return list.section('\t', 0, 0).trimmed();
    }
    QString mixer() { return pactl({"list", "sink-inputs"}); }

    static QString segments;
    QTemporaryDir home;
    QString socket;
    QString pactlPath;
    QByteArray previousServer;
    QProcess server;
    TestHttpServer http;
    std::unique_ptr<MpvEngine> engine;
    AudioOutputVolume volume;
};

QString DeviceVolume::segments;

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

} // namespace
