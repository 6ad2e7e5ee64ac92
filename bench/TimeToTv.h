// Time to a line of a program's output, for the time-to-TV benches: the
// client (vexo-hd with its test probe) or the bare libmpv program started as a
// process, timed from its start to the line that says it shows a picture; and
// the figures of several rounds.
#pragma once

#include "DelayProxy.h"
#include "support/ClientEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace timetotv {

struct Run {
    std::optional<double> ms;   // to the line holding the marker
    bool underAd = false;       // the start-up advertisement still covered the window then
    std::optional<double> adGoneMs; // when it no longer showed
    qint64 startNs = 0;         // steadyNs() at the start, and at the line
    qint64 lineNs = 0;
    QByteArray line;            // the line holding the marker
};

// The platform the client runs on: $VEXO_BENCH_PLATFORM, else X11 where there
// is a display (as a user's window; under xvfb-run too), else offscreen.
inline QString clientPlatform()
{
    const QString chosen = qEnvironmentVariable("VEXO_BENCH_PLATFORM");
    if (!chosen.isEmpty())
        return chosen;
    return qEnvironmentVariableIsEmpty("DISPLAY") ? QStringLiteral("offscreen") : QStringLiteral("xcb");
}

// Runs the program until a line of its output holds marker (30 s at most)
// and says when. With askProbe, the program's test probe is then asked what
// shows, every 50 ms, until the start-up advertisement is gone. Waits on the
// event loop, so that a server of this process answers at once.
inline Run timeToLine(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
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
            run.lineNs = steadyNs();
            const qsizetype at = out.indexOf(marker);
            const qsizetype begin = out.lastIndexOf('\n', at) + 1;
            const qsizetype end = out.indexOf('\n', at);
            run.line = out.mid(begin, end < 0 ? -1 : end - begin);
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
    run.startNs = steadyNs();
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

inline const QString BuildDir = QStringLiteral(VEXO_BUILD_DIR);

// The client's surroundings for a round: its own home, the CMS at host, the
// platform, no session bus, its test probe on.
inline QProcessEnvironment clientEnvironment(const QString& home, const QString& host, const QString& platform)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert("QT_QPA_PLATFORM", platform);
    setClientSurroundings(env, home, host);
    env.insert("VEXO_TEST_PROBE", "1");
    return env;
}

// The client, from its start to its first picture painted.
inline Run clientToPicture(const QProcessEnvironment& env, bool askProbe)
{
    return timeToLine(BuildDir + "/src/vexo-hd", {}, env, "probe: picture painted", askProbe);
}

// The bare libmpv program, from its start to its first frame of url.
inline std::optional<double> bareToFrame(const QString& url, const QProcessEnvironment& env)
{
    return timeToLine(BuildDir + "/bench/bench_player_bareprocess", {url}, env, "first frame", false).ms;
}

// One round of the pair: the client, and bare libmpv on bareUrl(), taking
// turns at going first (bare libmpv in odd rounds). betweenRuns sees the
// client's run before bare libmpv runs second (a first round learns the stream
// from it) and may end the round, having said why. Says what failed on stderr.
struct Pair {
    Run client;
    double bareMs = 0;
    bool bareFirst = false;
};
inline std::optional<Pair> pairedRound(int round, const QProcessEnvironment& env, bool askProbe,
                                       const std::function<QString()>& bareUrl,
                                       const std::function<bool(const Run&)>& betweenRuns)
{
    Pair pair;
    pair.bareFirst = round % 2 == 1;
    std::optional<double> bare;
    if (pair.bareFirst)
        bare = bareToFrame(bareUrl(), env);
    pair.client = clientToPicture(env, askProbe);
    if (!pair.client.ms) {
        std::fprintf(stderr, "round %d: the client painted no picture within 30 s\n", round + 1);
        return std::nullopt;
    }
    if (!betweenRuns(pair.client))
        return std::nullopt;
    if (!pair.bareFirst)
        bare = bareToFrame(bareUrl(), env);
    if (!bare) {
        std::fprintf(stderr, "round %d: bare libmpv rendered no frame within 30 s\n", round + 1);
        return std::nullopt;
    }
    pair.bareMs = *bare;
    return pair;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    if (v.empty())
        return 0.0;
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double lowest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }
inline double highest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

// The machine's load averages, as uptime gives them.
inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    const QList<QByteArray> parts = file.readAll().split(' ');
    return QString::fromLatin1(parts.mid(0, 3).join(' '));
}

} // namespace timetotv
