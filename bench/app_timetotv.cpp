// Time to TV: from starting the vexo-hd program to the first picture of the
// live tab's first channel painted (its probe says so), against the demo CMS
// on loopback; beside it, in the same run, a bare libmpv program
// (bench_player_bareprocess) started on the same stream URL, from its start
// to its first frame rendered. Both run offscreen, without audio. The client's
// probe is then asked whether its start-up advertisement still covered the
// window, and when it no longer shows: the picture plays under it, and a
// user sees it once it has faded.
//
//   build/bench/bench_app_timetotv [rounds]
#include "DemoCms.h"
#include "support/ClientEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

const QString BuildDir = QStringLiteral(VEXO_BUILD_DIR);

struct Run {
    std::optional<double> ms;   // to the line holding the marker
    bool underAd = false;       // the start-up advertisement still covered the window then
    std::optional<double> adGoneMs; // when it no longer showed
};

// Runs the program until a line of its output holds marker (30 s at most)
// and says when. With askProbe, the program's test probe is then asked what
// shows, every 50 ms, until the start-up advertisement is gone. Waits on the
// event loop, so that the demo CMS of this process answers at once.
Run timeToLine(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
               const QByteArray& marker, bool askProbe)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QByteArray out;
    QElapsedTimer clock;
    Run run;
    QEventLoop loop;
    int dumps = 0;
    QTimer ask;
    ask.setInterval(50);
    QObject::connect(&ask, &QTimer::timeout, [&] {
        if (process.state() == QProcess::Running)
            process.write("dump\n");
    });
    QObject::connect(&process, &QProcess::readyReadStandardError, [&] { process.readAllStandardError(); });
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
        out += process.readAllStandardOutput();
        if (!run.ms) {
            if (!out.contains(marker))
                return;
            run.ms = clock.nsecsElapsed() / 1e6;
            out.clear();
            if (!askProbe) {
                loop.quit();
                return;
            }
            process.write("dump\n");
            ask.start();
            return;
        }
        // One dump after another: the advertisement shows while its view is listed.
        for (qsizetype end; (end = out.indexOf("probe: end\n")) >= 0;) {
            const QByteArray dump = out.left(end);
            out.remove(0, end + 11);
            const bool adShows = dump.contains("\tstartupAd\t");
            if (dumps++ == 0)
                run.underAd = adShows;
            if (!adShows) {
                run.adGoneMs = clock.nsecsElapsed() / 1e6;
                loop.quit();
                return;
            }
        }
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    clock.start();
    process.start(program, arguments);
    loop.exec();
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
    return run;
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

    std::vector<double> client, bare, uncovered;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        setClientSurroundings(env, home.path(), host);
        env.insert("VEXO_TEST_PROBE", "1");

        liveUrl.clear();
        const Run run = timeToLine(BuildDir + "/src/vexo-hd", {}, env, "probe: picture painted", true);
        const auto tv = run.ms;
        if (!tv || liveUrl.isEmpty()) {
            std::fprintf(stderr, "round %d: the client painted no picture within 30 s\n", round + 1);
            return 1;
        }
        const auto mpv = timeToLine(BuildDir + "/bench/bench_player_bareprocess", {cms.baseUrl() + liveUrl}, env,
                                    "first frame", false)
                             .ms;
        if (!mpv) {
            std::fprintf(stderr, "round %d: bare libmpv rendered no frame within 30 s\n", round + 1);
            return 1;
        }
        client.push_back(*tv);
        bare.push_back(*mpv);
        if (run.adGoneMs)
            uncovered.push_back(*run.adGoneMs);
        std::printf("round %d: vexo-hd %.0f ms (%s the start-up advertisement; uncovered at %s), bare libmpv %.0f ms (%s)\n",
                    round + 1, *tv, run.underAd ? "under" : "not under",
                    run.adGoneMs ? qPrintable(QStringLiteral("%1 ms").arg(*run.adGoneMs, 0, 'f', 0)) : "?", *mpv,
                    qPrintable(liveUrl));
        std::fflush(stdout);
    }
    const double c = median(client), b = median(bare);
    std::printf("median of %d: vexo-hd %.0f ms, bare libmpv %.0f ms, ratio %.2f (goal: at most 1.5); the picture "
                "uncovered by the advertisement at %.0f ms\n",
                rounds, c, b, b > 0 ? c / b : 0.0, median(uncovered));
    return 0;
}
