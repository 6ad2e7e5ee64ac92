// Cold start of the client against the demo CMS on loopback: from making the
// AppDelegate to the tab bar holding its tabs. Every run starts with a fresh
// session (no learnt URLs): the entry probe, the entry list and the home page
// are all on the path, as at a real start. The set-top-box listener is left
// out (it binds UDP sockets that a run would keep taking).
#include "BenchMain.h"
#include "DemoCms.h"
#include "app/AppDelegate.h"
#include "app/TabBarViewController.h"
#include "net/NetRequestClient.h"
#include "net/NetRequestComData.h"
#include "net/PollingManager.h"
#include "platform/SecureStore.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// launchOnly: stop the clock when the launch call returns (window, clients, root, advertisement).
void coldStart(benchmark::State& state, bool launchOnly)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath("defaults"));
        auto secure = makeMemorySecureStore();
        auto session = std::make_unique<NetRequestComData>(defaults, *secure);
        auto client = std::make_unique<NetRequestClient>(*session);
        setCMSEntranceUrl(Settings::CMSInNetworkEntranceUrl());

        AppDelegate::Options options;
        options.openListener = [] {};
        options.closeListener = [] {};
        options.requestClient = client.get();
        options.userDefaults = &defaults;

        QElapsedTimer clock;
        clock.start();
        auto app = std::make_unique<AppDelegate>(options);
        app->didFinishLaunchingWithOptions();
        if (!launchOnly) {
            TabBarViewController* tabs = app->tabBarViewController();
            QEventLoop loop;
            QObject::connect(tabs, &TabBarViewController::tabsReady, &loop, &QEventLoop::quit);
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            if (!tabs->hasTabs())
                loop.exec();
            if (!tabs->hasTabs()) {
                state.SkipWithError("no tabs within 10 s");
                return;
            }
        }
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);

        app.reset();
        client.reset();
        session.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void BM_LaunchCall(benchmark::State& state) { coldStart(state, true); }
void BM_LaunchToTabs(benchmark::State& state) { coldStart(state, false); }

BENCHMARK(BM_LaunchCall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_LaunchToTabs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char** argv)
{
    BenchApplication application(argc, argv);
    QCoreApplication::setApplicationVersion("3.1.0");

    democms::CmsOptions options;
    options.port = 0;
    options.makeMissingStreams = false;
    democms::DemoCms demo(options);
    if (!demo.start()) {
        fprintf(stderr, "no demo CMS: %s\n", qPrintable(demo.errorString()));
        return 1;
    }
    const QByteArray host = QStringLiteral("127.0.0.1:%1").arg(demo.port()).toUtf8();
    qputenv("VEXO_CMS_IN_HOST", host);
    qputenv("VEXO_CMS_OUT_HOST", host);
    qputenv("VEXO_STORE_LOOKUP_URL", (demo.baseUrl() + "/lookup").toUtf8());

    return runBenchmarks(argc, argv);
}
