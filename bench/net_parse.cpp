// Reply decoding and parsing as the client does it (JSON text to simdjson's document,
// then straight into records, index letters included) against a bare QJsonDocument
// parse of the same bytes: a channel list of 1000 channels (type 12) and a seven-day
// guide of 40 programmes a day (type 8). Also the document alone, and a QVariant tree
// made from it (what the plain JSON decoder of the HTTP client delivers).
#include "BenchMain.h"
#include "model/Pinyin.h"
#include "net/NetRequestClient.h"
#include "net/NetRequestComData.h"
#include "platform/JsonReader.h"
#include "platform/SecureStore.h"
#include "platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Entries are taken by index modulo the array size, so 14 names repeat across the list with the
// index appended.
const char* const Names[] = {"湖南卫视", "浙江卫视", "东方卫视", "江苏卫视", "北京卫视", "长沙新闻", "重庆卫视",
                             "厦门卫视", "CCTV-1 综合", "广东体育", "深圳卫视", "四川卫视", "山东卫视", "音乐之声"};

// For i = 10 the record reads video_id "v10" and name "深圳卫视 10" (from Names[10 % 14]), with
// channel_mode_value 2. Every index divisible by 10 gets 2, and all others get 0.
QByteArray channelList(int count)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        items.append(QJsonObject{
            {"video_id", QString("v%1").arg(i)},
            {"name", QString("%1 %2").arg(QString::fromUtf8(Names[i % std::size(Names)])).arg(i)},
            {"media_assets_id", "mobile_live_v2"},
            {"category_id", "1000"},
            {"img_h", QString("http://img.example/%1.png").arg(i)},
            {"channel_mode_value", i % 10 ? 0 : 2},
            {"video_type", "1"},
            {"new_index", i},
            {"desc", QJsonValue::Null},
        });
    }
    return QJsonDocument(QJsonObject{{"item", items}}).toJson(QJsonDocument::Compact);
}

// begin is p times 3000, zero-padded to six digits, so p = 2 gives "006000". A call of guide(7,
// 40) yields 280 programmes in total.
QByteArray guide(int days, int perDay)
{
    QJsonArray dayList;
    for (int d = 0; d < days; ++d) {
        QJsonArray programs;
        for (int p = 0; p < perDay; ++p)
            programs.append(QJsonObject{{"begin", QString("%1").arg(p * 3000, 6, 10, QChar('0'))},
                                        {"time_len", 1800},
                                        {"text", QString("节目 %1").arg(p)},
                                        {"can_play", "1"}});
        dayList.append(QJsonObject{{"day", QString("202612%1").arg(8 + d)}, {"item", programs}});
    }
    return QJsonDocument(QJsonObject{{"day", dayList}}).toJson(QJsonDocument::Compact);
}

// Members are built in declaration order, and each one is constructed from the ones above it.
// Reordering them would hand a constructor an unbuilt object.
struct Env {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("d")};
    std::unique_ptr<SecureStore> secure = makeMemorySecureStore();
    NetRequestComData session{defaults, *secure};
    NetRequestClient client{session};
};

Env& env()
{
    // The static local is built once on first use, after the transliterator's warm-up. It is never
    // deleted, so it lives until the process ends.
    static Env* e = [] {
        Pinyin::warmUp();
        return new Env;
    }();
    return *e;
}

// This is the baseline: Qt's own parser on the same bytes, producing no records.
void bareParse(benchmark::State& state, const QByteArray& bytes)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes));
}

// Each iteration times both the read into a document and the mapping into records, as the client
// does on a reply.
void fullParse(benchmark::State& state, const QByteArray& bytes, RequestAPIType type)
{
    Env& e = env();
    for (auto _ : state) {
        const JsonReader::Result read = JsonReader::read(bytes);
        benchmark::DoNotOptimize(e.client.getObjectsResultByRequestAPIType(type, *read.document));
    }
}

void documentOnly(benchmark::State& state, const QByteArray& bytes)
{
    // Only the document read is timed here, to split fullParse's time between reading and mapping.
    for (auto _ : state)
        benchmark::DoNotOptimize(JsonReader::read(bytes));
}

void treeOnly(benchmark::State& state, const QByteArray& bytes)
{
    // This times the QVariant tree that the plain JSON decoder delivers, built from the same
    // bytes.
    for (auto _ : state)
        benchmark::DoNotOptimize(JsonReader::parse(bytes));
}

// The reply bytes are built before the state loop starts, so generating them stays out of the
// timings.
void BM_ChannelsBare(benchmark::State& s) { bareParse(s, channelList(1000)); }
void BM_ChannelsParsed(benchmark::State& s) { fullParse(s, channelList(1000), 12); }
void BM_ChannelsDocument(benchmark::State& s) { documentOnly(s, channelList(1000)); }
void BM_ChannelsTree(benchmark::State& s) { treeOnly(s, channelList(1000)); }
void BM_GuideBare(benchmark::State& s) { bareParse(s, guide(7, 40)); }
void BM_GuideParsed(benchmark::State& s) { fullParse(s, guide(7, 40), 8); }
void BM_GuideDocument(benchmark::State& s) { documentOnly(s, guide(7, 40)); }

BENCHMARK(BM_ChannelsBare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChannelsParsed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChannelsDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChannelsTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuideBare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuideParsed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuideDocument)->Unit(benchmark::kMicrosecond);

} // namespace

VEXO_BENCH_MAIN()
