// Time to TV: from starting the vexo-hd program to the first picture of the
// live tab's first channel painted (its probe says so), against the demo CMS
// on loopback; beside it, in the same run, a bare libmpv program
// (bench_player_bareprocess) started on the same stream URL, from its start
// to its first frame rendered. Both run offscreen, without audio.
//
//   build/bench/bench_app_timetotv [rounds]
#include "DemoCms.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

const QString BuildDir = QStringLiteral(VEXO_BUILD_DIR);

// Milliseconds from starting the program to a line of its output holding
// marker; nothing when it does not come within 30 s.
std::optional<double> timeToLine(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                                 const QByteArray& marker, const std::function<void()>& whileWaiting = {})
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    std::optional<double> ms;
    while (!ms && clock.elapsed() < 30000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(5);
        out += process.readAllStandardOutput();
        process.readAllStandardError();
        if (out.contains(marker))
            ms = clock.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents(); // the demo CMS answers on this thread
        if (whileWaiting)
            whileWaiting();
    }
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    democms::CmsOptions options;
    options.port = 0;
    options.streamsDir = BuildDir + "/demo-streams";
    QString liveUrl;
    democms::DemoCms cms(options);
    QObject::connect(&cms, &democms::DemoCms::served, [&](const democms::HttpRequest& request, int) {
        if (liveUrl.isEmpty() && request.path.startsWith(QLatin1String("/hls/live/")))
            liveUrl = request.path;
    });
    if (!cms.start()) {
        std::fprintf(stderr, "demo CMS: %s\n", qPrintable(cms.errorString()));
        return 1;
    }
    if (cms.isMakingStreams()) {
        std::fprintf(stderr, "making the demo streams once ...\n");
        bool ready = false;
        QObject::connect(&cms, &democms::DemoCms::streamsReady, [&](bool) { ready = true; });
        while (!ready)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const QString host = QStringLiteral("127.0.0.1:%1").arg(cms.port());

    std::vector<double> client, bare;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        env.insert("VEXO_SECURE_STORE", "memory");
        env.insert("VEXO_AUDIO", "null");
        env.insert("VEXO_CMS_IN_HOST", host);
        env.insert("VEXO_CMS_OUT_HOST", host);
        env.insert("VEXO_STORE_LOOKUP_URL", cms.baseUrl() + "/lookup");
        env.insert("VEXO_TEST_PROBE", "1");

        liveUrl.clear();
        const auto tv = timeToLine(BuildDir + "/src/vexo-hd", {}, env, "probe: picture painted");
        if (!tv || liveUrl.isEmpty()) {
            std::fprintf(stderr, "round %d: the client painted no picture within 30 s\n", round + 1);
            return 1;
        }
        const auto mpv = timeToLine(BuildDir + "/bench/bench_player_bareprocess", {cms.baseUrl() + liveUrl}, env,
                                    "first frame");
        if (!mpv) {
            std::fprintf(stderr, "round %d: bare libmpv rendered no frame within 30 s\n", round + 1);
            return 1;
        }
        client.push_back(*tv);
        bare.push_back(*mpv);
        std::printf("round %d: vexo-hd %.0f ms, bare libmpv %.0f ms (%s)\n", round + 1, *tv, *mpv, qPrintable(liveUrl));
        std::fflush(stdout);
    }
    const double c = median(client), b = median(bare);
    std::printf("median of %d: vexo-hd %.0f ms, bare libmpv %.0f ms, ratio %.2f (goal: at most 1.5)\n", rounds, c, b,
                b > 0 ? c / b : 0.0);
    return 0;
}
