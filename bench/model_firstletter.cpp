// Index letters of a 1000-channel list after warm-up, and the mapping of such a
// list (already decoded JSON) into ItemObjects.
#include "BenchMain.h"
#include "model/ItemObject.h"
#include "model/Pinyin.h"
#include "model/RecordMapper.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Every place is paired with every kind, place by place, and the list stops growing once it holds
// 1000 names.
QStringList channelNames()
{
    const QStringList places = QString::fromUtf8(
        "北京 天津 上海 重庆 河北 山西 辽宁 吉林 黑龙江 江苏 浙江 安徽 福建 江西 山东 河南 湖北 湖南 广东 海南 "
        "四川 贵州 云南 陕西 甘肃 青海 台湾 内蒙古 广西 西藏 宁夏 新疆 香港 澳门 长沙 长春 长治 厦门 沈阳 成都 "
        "武汉 南京 杭州 广州 深圳 苏州 西安 郑州 济南 青岛 大连 宁波 合肥 福州 南昌 昆明 贵阳 南宁 兰州 银川 "
        "西宁 拉萨 乌鲁木齐 呼和浩特 太原 石家庄 哈尔滨 无锡 常州 徐州 温州 绍兴 嘉兴 台州 金华 泉州 漳州 "
        "佛山 东莞 珠海 中山 汕头 惠州 烟台 潍坊 临沂 洛阳 开封 宜昌 襄阳 岳阳 衡阳 株洲 桂林 柳州 绵阳 乐山 遵义")
                                  .split(u' ');
    const QStringList kinds = QString::fromUtf8("卫视 新闻 综合 公共 影视 经济 生活 少儿 体育 都市").split(u' ');
    QStringList names;
    for (const QString& place : places)
        for (const QString& kind : kinds)
            if (names.size() < 1000)
                names.append(place + kind);
    return names;
}

// Each name becomes a QVariantMap shaped like a channel record, numbered from 1. Some numeric
// fields are given as numbers and others as strings, and the map carries one more key named
// unknown_key.
QVariant channelList()
{
    QVariantList list;
    int n = 0;
    for (const QString& name : channelNames()) {
        ++n;
        list.append(QVariantMap{
            {"all_index", "0"}, {"billing", "0"}, {"category_id", "12"}, {"channel_index", n},
            {"corner_mark", ""}, {"corner_mark_img", ""}, {"desc", QString()}, {"id", QString::number(n)},
            {"img_big", "http://cms.example/img/b.png"}, {"img_normal", "http://cms.example/img/n.png"},
            {"img_small", "http://cms.example/img/s.png"}, {"media_assets_id", "live"}, {"name", name},
            {"new_index", n}, {"play_count", 1000 + n}, {"point", "0"}, {"ui_style", "a"},
            {"user_score", 4.5}, {"video_ex_type", ""}, {"video_id", "ch" + QString::number(n)},
            {"video_type", "1"}, {"img_h", "http://cms.example/img/h.png"}, {"img_v", ""}, {"img_s", ""},
            {"online_time", "2024-01-01"}, {"category_name", QString::fromUtf8("卫视")},
            {"channel_mode_value", 0}, {"video_img_h", ""}, {"video_img_s", ""}, {"video_img_v", ""},
            {"unknown_key", "x"}});
    }
    return list;
}

// The one-time build of the transliterator and its table (runs first, once).
void BM_WarmUp(benchmark::State& state)
{
    // Manual time covers only the warmUp call. With a single iteration, only the first build is
    // measured, and the benchmarks registered after this one find it already done.
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Pinyin::warmUp();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_WarmUp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstLetter1000Names(benchmark::State& state)
{
    // Warming up before the loop keeps any one-time build out of the timed iterations.
    Pinyin::warmUp();
    const QStringList names = channelNames();
    for (auto _ : state)
        for (const QString& name : names)
            benchmark::DoNotOptimize(Pinyin::firstLetter(name));
    // Multiplying by the name count makes the reported rate per name rather than per pass over the
    // list.
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_FirstLetter1000Names)->Unit(benchmark::kMicrosecond);

void BM_Map1000Channels(benchmark::State& state)
{
    // Warming up here keeps any one-time build that the mapping might trigger out of the timings.
    Pinyin::warmUp();
    const QVariant list = channelList();
    for (auto _ : state) {
        // The same QVariant is mapped afresh on every iteration, so each pass does the full
        // conversion.
        const auto items = RecordMapper::map<ItemObject>(list);
        benchmark::DoNotOptimize(items.size());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Map1000Channels)->Unit(benchmark::kMillisecond);

} // namespace

VEXO_BENCH_MAIN()
