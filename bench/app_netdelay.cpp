// The client over a subscriber's network: vexo-demo-cms (a process of its
// own), its streams and pictures included, behind a link of 40 ms round trip
// (DelayProxy: the handshake and every chunk delayed; $VEXO_BENCH_RTT_MS
// changes it). Each round measures, over the same link:
//  - time to TV: from starting vexo-hd to the first picture of the live tab
//    painted (its test probe says so), against the bare libmpv program
//    (bench_player_bareprocess) started on the same channel's stream, to its
//    first frame; the two take turns at going first;
//  - the connections opened from the client's start to that picture, the
//    client's own (CMS requests and pictures) apart from libmpv's (streams,
//    "/hls/");
//  - the live tab's first screen of channel logos all painted: this program
//    run again as a child that shows the client's tabs in process, from making
//    them to the last logo of the first grid's visible tiles painted, with the
//    client's own connections until then.
// The client runs on X11 where there is a display, offscreen otherwise
// ($VEXO_BENCH_PLATFORM chooses). No audio. Prints every round, then the
// medians and ranges with the load average.
//
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bench/bench_app_netdelay [rounds]
#include "BenchMain.h"
#include "DelayProxy.h"
#include "LiveBench.h"
#include "TimeToTv.h"
#include "screenkit/LiveCell.h"
#include "support/ClientEnvironment.h"
#include "uikit/ImageView.h"
#include "uikit/UIImage.h"

#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>

using namespace timetotv;

namespace {

constexpr char LogosLine[] = "logos painted";

// Counts the paints of channel logos that show a picture (not the placeholder).
class LogoPaints : public QObject {
public:
    LogoPaints() : m_placeholder(UIImage::imageNamed(QStringLiteral("channel_placeholder")).cacheKey())
    {
        qApp->installEventFilter(this);
    }

    bool painted(const ImageView* view) const { return m_painted.contains(view); }
    std::function<void()> onPaint;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("channelImageView")) {
            const auto* view = static_cast<const ImageView*>(watched);
            if (!view->image().isNull() && view->image().cacheKey() != m_placeholder) {
                m_painted.insert(view);
                if (onPaint)
                    onPaint();
            }
        }
        return false;
    }

private:
    const qint64 m_placeholder;
    QSet<const ImageView*> m_painted;
};

// The child: the tabs against the CMS at host, until every logo of the first
// grid's visible tiles shows its picture painted.
int logosRound(int& argc, char** argv, const QString& host)
{
    BenchApplication application(argc, argv);
    LiveBench bench;
    LogoPaints paints;
    QElapsedTimer clock;
    std::optional<double> done;
    int logos = 0;
    paints.onPaint = [&] {
        LiveViewController* live = bench.live();
        CustomCollectionView* grid = live ? live->gridAt(0) : nullptr;
        if (done || !grid)
            return;
        int shown = 0;
        for (CollectionViewCell* cell : grid->visibleCells()) {
            auto* tile = qobject_cast<LiveCell*>(cell);
            if (!tile || !tile->isVisible() || tile->visibleRegion().isEmpty())
                continue;
            if (!paints.painted(tile->channelImageView()))
                return;
            ++shown;
        }
        if (shown > 0) {
            done = clock.nsecsElapsed() / 1e6;
            logos = shown;
        }
    };
    clock.start();
    bench.openTabs(host);
    waitUntil([&] { return done.has_value(); }, 30000);
    if (!done) {
        std::fprintf(stderr, "the logos were not all painted within 30 s\n");
        return 1;
    }
    std::printf("%s %.1f ms %d\n", LogosLine, *done, logos);
    std::fflush(stdout);
    return 0;
}

struct Connections {
    int client = 0; // the client's own
    int libmpv = 0; // streams
};

Connections connectionsBetween(const DelayProxy& proxy, qint64 fromNs, qint64 toNs)
{
    Connections counted;
    for (const DelayProxy::Connection& c : proxy.connections()) {
        if (c.acceptedNs < fromNs || c.acceptedNs > toNs)
            continue;
        if (c.requestLine.contains(" /hls/"))
            ++counted.libmpv;
        else
            ++counted.client;
    }
    return counted;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--logos") == 0)
        return logosRound(argc, argv, QString::fromUtf8(argv[2]));

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int roundTrip = qEnvironmentVariableIsSet("VEXO_BENCH_RTT_MS") ? qEnvironmentVariableIntValue("VEXO_BENCH_RTT_MS")
                                                                         : 40;
    DemoCmsProcess cms;
    if (!cms.start())
        return 1;
    DelayProxy proxy(cms.port(), roundTrip);
    if (!proxy.port()) {
        std::fprintf(stderr, "the delaying proxy could not listen\n");
        return 1;
    }
    const QString platform = clientPlatform();
    std::printf("demo CMS behind %d ms of round trip (%s); the client on the %s platform; load average %s\n", roundTrip,
                qPrintable(proxy.host()), qPrintable(platform), qPrintable(loadAverage()));

    std::vector<double> client, bare, ratios, logos, ownToPicture, mpvToPicture, ownToLogos;
    QString livePath;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir home;
        const QProcessEnvironment env = clientEnvironment(home.path(), proxy.host(), platform);

        const auto pair = pairedRound(round, env, false, [&] { return proxy.baseUrl() + livePath; }, [&](const Run& run) {
            if (round == 0) {
                // What the classing by path rests on: the User-Agents of either side.
                QMap<QByteArray, int> agents;
                for (const DelayProxy::Connection& c : proxy.connections())
                    if (c.acceptedNs >= run.startNs && c.acceptedNs <= run.lineNs)
                        ++agents[(c.requestLine.contains(" /hls/") ? "libmpv's: " : "the client's: ") + c.userAgent];
                for (auto it = agents.cbegin(); it != agents.cend(); ++it)
                    std::printf("  %d connections, %s\n", it.value(), it.key().constData());
                // Which requests opened the client's own, and when.
                for (const DelayProxy::Connection& c : proxy.connections())
                    if (c.acceptedNs >= run.startNs && c.acceptedNs <= run.lineNs && !c.requestLine.contains(" /hls/"))
                        std::printf("    at %.0f ms: %s; %s\n", (c.acceptedNs - run.startNs) / 1e6, c.requestLine.constData(),
                                    c.closedNs ? qPrintable(QStringLiteral("closed by the %1 at %2 ms")
                                                                .arg(c.closedByClient ? "client" : "CMS")
                                                                .arg((c.closedNs - run.startNs) / 1e6, 0, 'f', 0))
                                               : "open");
            }
            if (livePath.isEmpty()) {
                for (const DelayProxy::Connection& c : proxy.connections())
                    if (c.requestLine.startsWith("GET /hls/live/")) {
                        livePath = QString::fromUtf8(c.requestLine.split(' ').value(1));
                        break;
                    }
                if (livePath.isEmpty()) {
                    std::fprintf(stderr, "no live stream was asked for\n");
                    return false;
                }
            }
            return true;
        });
        if (!pair)
            return 1;
        const Run& run = pair->client;
        const double mpv = pair->bareMs;
        const bool bareFirst = pair->bareFirst;
        const Connections toPicture = connectionsBetween(proxy, run.startNs, run.lineNs);

        QTemporaryDir childHome;
        QProcessEnvironment childEnv = env;
        setClientSurroundings(childEnv, childHome.path(), proxy.host());
        const Run child = timeToLine(QCoreApplication::applicationFilePath(), {"--logos", proxy.host()}, childEnv,
                                     LogosLine, false);
        const QList<QByteArray> words = child.line.split(' ');
        if (!child.ms || words.size() < 5) {
            std::fprintf(stderr, "round %d: the logos were not all painted\n", round + 1);
            return 1;
        }
        const Connections toLogos = connectionsBetween(proxy, child.startNs, child.lineNs);

        client.push_back(*run.ms);
        bare.push_back(mpv);
        ratios.push_back(*run.ms / mpv);
        logos.push_back(words[2].toDouble());
        ownToPicture.push_back(toPicture.client);
        mpvToPicture.push_back(toPicture.libmpv);
        ownToLogos.push_back(toLogos.client);
        std::printf("round %d: time to TV %.0f ms, bare libmpv %.0f ms (%s), ratio %.2f; connections to the picture: "
                    "%d the client's own, %d libmpv's; %s logos painted %.0f ms after the tabs were made, "
                    "%d connections of the client until then\n",
                    round + 1, *run.ms, mpv, bareFirst ? "first" : "second", ratios.back(), toPicture.client,
                    toPicture.libmpv, words[4].constData(), logos.back(), toLogos.client);
        std::fflush(stdout);
    }
    std::printf("%d rounds, %d ms round trip, %s platform: time to TV median %.0f ms (%.0f to %.0f), bare libmpv %.0f ms "
                "(%.0f to %.0f); ratio per round: median %.2f, %.2f to %.2f (goal: at most 1.5); connections to the "
                "first picture: the client's own median %.0f (%.0f to %.0f), libmpv's %.0f; first screen of logos "
                "painted: median %.0f ms (%.0f to %.0f), with %.0f connections of the client's; load average %s\n",
                rounds, roundTrip, qPrintable(platform), median(client), lowest(client), highest(client), median(bare),
                lowest(bare), highest(bare), median(ratios), lowest(ratios), highest(ratios), median(ownToPicture),
                lowest(ownToPicture), highest(ownToPicture), median(mpvToPicture), median(logos), lowest(logos),
                highest(logos), median(ownToLogos), qPrintable(loadAverage()));
    return 0;
}
