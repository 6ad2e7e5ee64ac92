// The live screen's channel grid with 1000 channels: from the channel-list
// reply (its bytes) to the grid's first screen painted, and one scroll step of
// that grid painted. The screen is the real one, in a 1024 x 768 window,
// opened for a channel by another screen (so the reply builds no player area);
// the tiles show their placeholder.
#include "BenchMain.h"
#include "live/LiveViewController.h"
#include "model/Pinyin.h"
#include "net/NetRequestClient.h"
#include "platform/JsonReader.h"
#include "support/CmsSession.h"
#include "support/TestHttpServer.h"
#include "support/Wait.h"
#include "uikit/Animation.h"
#include "platform/Clock.h"
#include "uikit/NavigationController.h"
#include "uikit/Window.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Channel names as a cable operator's list has them: Chinese and Latin, with numbers.
QByteArray thousandChannels()
{
    const QStringList stems{"湖南卫视", "CCTV-", "东方卫视", "北京卫视", "长沙新闻", "Hit FM ", "重庆卫视", "厦门卫视",
                            "广东体育", "深圳卫视", "中国之声", "音乐之声", "2频道 ", "五星体育", "Discovery "};
    QJsonArray items;
    for (int i = 0; i < 1000; ++i) {
        items.append(QJsonObject{{"video_id", QStringLiteral("tv%1").arg(i, 4, 10, QLatin1Char('0'))},
                                 {"id", QString::number(i)},
                                 {"name", stems[i % stems.size()] + QString::number(i / stems.size() + 1)},
                                 {"media_assets_id", "mobile_live_v2"},
                                 {"category_id", "11"},
                                 {"channel_mode_value", "0"},
                                 {"video_type", "1"},
                                 {"img_h", ""}});
    }
    return QJsonDocument(QJsonObject{{"item", items}}).toJson(QJsonDocument::Compact);
}

// The live screen over a loopback CMS, waiting with its grids built and the
// UI clock stopped (so that its own delayed first request never goes out).
struct LiveScreen {
    LiveScreen()
    {
        UIClock::setManual(true);
        Animation::setDurationScale(0);
        server.listen();
        server.route("/assets", TestHttpServer::Response::json(R"({"category":[{"id":"11","name":"新闻"}]})"));
        cms.openCmsSession(server.hostAndPort());
        cms.session->n3_a_d = server.baseUrl() + "/assets";

        auto channel = std::make_shared<ItemObject>();
        channel->video_id = "tv0000";
        live = new LiveViewController(cms.client.get());
        live->setIsFromOtherVC(true);
        live->setPassChannelObj(channel);
        auto* nav = new NavigationController(new BaseViewController);
        nav->pushViewController(live, false);
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        waitUntil([this] { return !live->grids().isEmpty(); });
        grid = live->gridAt(0);
    }
    ~LiveScreen()
    {
        UIClock::setManual(false);
        Animation::setDurationScale(1);
    }

    // The reply's road in the client: read into a document, mapped for its
    // type straight from it, handed to the grid.
    void replyArrives(const QByteArray& bytes)
    {
        const JsonReader::Result read = JsonReader::read(bytes);
        const QVariant result = read.document ? cms.client->getObjectsResultByRequestAPIType(
                                                    RequestAPITypeMediaAssetsItemList, *read.document)
                                              : QVariant();
        live->channelListArrived(grid, result);
    }
    void paintGrid()
    {
        canvas.fill(Qt::transparent);
        grid->render(&canvas);
    }

    TestHttpServer server;
    CmsSession cms;
    Window window;
    LiveViewController* live = nullptr;
    CustomCollectionView* grid = nullptr;
    QImage canvas{348, 662, QImage::Format_ARGB32_Premultiplied};
};

void BM_ReplyToFirstScreenPainted(benchmark::State& state)
{
    Pinyin::warmUp();
    const QByteArray reply = thousandChannels();
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = std::make_unique<LiveScreen>();
        state.ResumeTiming();
        screen->replyArrives(reply);
        screen->paintGrid();
        state.PauseTiming();
        if (LiveLogic::channelsOf(screen->grid).size() != 1000)
            state.SkipWithError("the grid did not take the 1000 channels");
        screen.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReplyToFirstScreenPainted)->Unit(benchmark::kMillisecond);

void BM_ScrollStepPainted(benchmark::State& state)
{
    Pinyin::warmUp();
    LiveScreen screen;
    screen.replyArrives(thousandChannels());
    screen.paintGrid();
    const double end = screen.grid->maximumOffset().y();
    double y = 0;
    for (auto _ : state) {
        y += 37; // a little over a third of a row
        if (y > end)
            y = 0;
        screen.grid->setContentOffset(QPointF(0, y));
        screen.paintGrid();
    }
}
BENCHMARK(BM_ScrollStepPainted)->Unit(benchmark::kMicrosecond);

} // namespace

VEXO_BENCH_MAIN()
