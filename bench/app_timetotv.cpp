// Time to TV: from starting the vexo-hd program to the first picture of the
// live tab's first channel painted (its probe says so), against the demo CMS
// on loopback; beside it, in the same round, a bare libmpv program
// (bench_player_bareprocess) started on the same stream URL, from its start
// to its first frame rendered into memory. Rounds take turns at which goes
// first. The client runs on X11 where there is a display, as a user's window
// does (offscreen hides some of the start: the X connection, the window's
// mapping and its paints through the X server), offscreen otherwise
// ($VEXO_BENCH_PLATFORM chooses); both without audio. The client's probe is
// then asked whether its start-up advertisement still covered the window, and
// when it no longer shows: the picture plays under it, and a user sees it once
// it has faded. The figure is the median of the rounds' ratios, with their
// range, and the load average.
//
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bench/bench_app_timetotv [rounds]
#include "DemoCms.h"
#include "TimeToTv.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>

using namespace timetotv;

namespace {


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

    const QString platform = clientPlatform();
    std::printf("the client on the %s platform; load average %s\n", qPrintable(platform), qPrintable(loadAverage()));
    std::vector<double> client, bare, ratios, uncovered;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir home;
        const QProcessEnvironment env = clientEnvironment(home.path(), host, platform);

        // The stream is the first channel's, which the first round learns from the client.
        const auto pair = pairedRound(round, env, true, [&] { return cms.baseUrl() + liveUrl; }, [&](const Run&) {
            if (liveUrl.isEmpty())
                std::fprintf(stderr, "no live stream was asked for\n");
            return !liveUrl.isEmpty();
        });
        if (!pair)
            return 1;
        const Run& run = pair->client;
        const double tv = *run.ms;
        const double mpv = pair->bareMs;
        const bool bareFirst = pair->bareFirst;
        client.push_back(tv);
        bare.push_back(mpv);
        ratios.push_back(tv / mpv);
        if (run.adGoneMs)
            uncovered.push_back(*run.adGoneMs);
        std::printf("round %d: vexo-hd %.0f ms (%s the start-up advertisement; uncovered at %s), bare libmpv %.0f ms "
                    "(%s, %s), ratio %.2f\n",
                    round + 1, tv, run.underAd ? "under" : "not under",
                    run.adGoneMs ? qPrintable(QStringLiteral("%1 ms").arg(*run.adGoneMs, 0, 'f', 0)) : "?", mpv,
                    bareFirst ? "first" : "second", qPrintable(liveUrl), ratios.back());
        std::fflush(stdout);
    }
    std::printf("%d rounds on %s: vexo-hd median %.0f ms (%.0f to %.0f), bare libmpv median %.0f ms (%.0f to %.0f); "
                "ratio per round: median %.2f, %.2f to %.2f (goal: at most 1.5); ratio of the medians %.2f; the picture "
                "uncovered by the advertisement at %.0f ms; load average %s\n",
                rounds, qPrintable(platform), median(client), lowest(client), highest(client), median(bare),
                lowest(bare), highest(bare), median(ratios), lowest(ratios), highest(ratios),
                median(bare) > 0 ? median(client) / median(bare) : 0.0, median(uncovered), qPrintable(loadAverage()));
    return 0;
}
