/*
 * Builds the demo CMS's fixed channel list, TV categories and hot words once in the constructor,
 * and generates a channel's programme guide for a day on demand instead of storing it. guide()
 * seeds a random engine from the channel's video id and the date, so the same channel and day give
 * the same programmes in every run. findProgramme() and search() regenerate guides through it.
 * Channel lookups are linear scans that return pointers into m_channels.
 */
#include "DataSet.h"

#include <algorithm>
#include <random>

namespace democms {

namespace {

constexpr int DaySeconds = 24 * 3600;
constexpr int NewsHour = 19 * 3600;      // the evening news starts here on the news-carrying channels
constexpr int NewsLength = 1800;
constexpr int MinimumTail = 900;         // a shorter remainder joins the programme before it

quint32 stableHash(const QString& text)
{
    quint32 hash = 2166136261u; // FNV-1a: the same guide in every run
    // Hashes the UTF-8 bytes, each widened as unsigned so bytes above 0x7f are not sign-extended.
    for (const char byte : text.toUtf8()) {
        hash ^= static_cast<quint8>(byte);
        hash *= 16777619u;
    }
    return hash;
}

QStringList titlesFor(Genre genre)
{
    // Titles holding %1 are episodic and get an episode number in guide().
    switch (genre) {
    case Genre::News:
        return {"早间新闻", "新闻直播间", "午间新闻", "财经报道", "国际新闻", "晚间新闻", "天气预报", "新闻周刊"};
    case Genre::General:
        return {"电视剧：山河人家 第%1集", "纪录片：大河之源 第%1集", "动物世界", "综艺：欢乐周末", "科技之光",
                "法治在线", "戏曲大观", "少儿乐园", "音乐厅", "电影：远方的风", "天气预报", "健康讲堂"};
    case Genre::Satellite:
        return {"电视剧：城市之光 第%1集", "电视剧：春风故里 第%1集", "综艺：欢乐星期六", "综艺：歌声嘹亮",
                "卫视新闻", "纪录片：美丽中国行 第%1集", "真人秀：一路同行", "天气预报", "午夜剧场"};
    case Genre::Local:
        return {"本地新闻", "都市报道", "生活帮", "美食地图", "电视剧：小城故事 第%1集", "天气预报", "法治现场",
                "健康直通车"};
    case Genre::Sports:
        return {"体育新闻", "足球：联赛精选", "篮球：精彩回放", "网球：公开赛", "乒乓球：巡回赛", "赛事集锦",
                "健身时间", "足球周刊"};
    case Genre::Radio:
        return {"早间新闻", "音乐时光", "交通路况", "午间快报", "情感夜话", "经典老歌", "财经资讯", "相声小品"};
    }
    return {};
}

QList<int> lengthsFor(Genre genre)
{
    // Repeated values are drawn more often: in both lists an hour is twice as likely as each other
    // length.
    if (genre == Genre::Radio)
        return {1800, 3600, 3600, 7200};
    return {1800, 2700, 3600, 3600, 5400};
}

bool carriesEveningNews(const Channel& channel)
{
    // Besides the News genre, only CCTV-1 also gets the fixed evening news.
    return channel.genre == Genre::News || channel.name == QLatin1String("CCTV-1");
}

} // namespace

QString Programme::dayText() const
{
    return day.toString(QStringLiteral("yyyyMMdd"));
}

QString Programme::beginText() const
{
    // Seconds since midnight become HHmmss: 68400 gives "190000".
    return QTime(0, 0).addSecs(beginSeconds).toString(QStringLiteral("HHmmss"));
}

DataSet::DataSet()
{
    m_tvCategories = {{"1001", "央视"}, {"1002", "卫视"}, {"1003", "地方"}, {"1004", "体育"}};

    QStringList cctv;
    for (int i = 1; i <= 15; ++i)
        cctv << QStringLiteral("CCTV-%1").arg(i);
    // addChannels copies the category's id and name into each channel it creates.
    addChannels(m_tvCategories[0], Genre::General, cctv, TvAssetsId, 0);
    addChannels(m_tvCategories[1], Genre::Satellite,
                {"湖南卫视", "浙江卫视", "江苏卫视", "东方卫视", "北京卫视", "重庆卫视", "四川卫视", "广东卫视",
                 "深圳卫视", "山东卫视", "安徽卫视", "厦门卫视", "天津卫视", "黑龙江卫视"},
                TvAssetsId, 0);
    addChannels(m_tvCategories[2], Genre::Local,
                {"长沙新闻", "长沙政法", "重庆新闻", "厦门新闻", "广州综合", "南京新闻", "杭州综合", "成都公共",
                 "武汉新闻", "2频道都市"},
                TvAssetsId, 0);
    addChannels(m_tvCategories[3], Genre::Sports, {"CCTV-5+", "五星体育", "广东体育", "北京体育", "劲爆体育"},
                TvAssetsId, 0);
    // modeValue 2 marks radio in addChannels, which gives fm ids and the single quality "std".
    addChannels(radioCategory(), Genre::Radio, {"中国之声", "音乐之声", "长沙交通广播", "重庆之声", "Hit FM", "999音乐台"},
                RadioAssetsId, 2);

    // CCTV-13 carries the news all day.
    for (Channel& channel : m_channels) {
        // Done after all channels exist, so CCTV-13 keeps its tv id and category but gets news
        // titles and the evening news.
        if (channel.name == QLatin1String("CCTV-13"))
            channel.genre = Genre::News;
    }

    m_hotWords = {{"新闻", "xinwen", 9820},     {"天气预报", "tianqiyubao", 8710}, {"足球", "zuqiu", 7605},
                  {"电视剧", "dianshiju", 6930}, {"纪录片", "jilupian", 5120},     {"综艺", "zongyi", 4470},
                  {"CCTV", "CCTV", 3980},        {"音乐", "yinyue", 2650},         {"动物世界", "dongwushijie", 1830},
                  {"篮球", "lanqiu", 1500}};
}

void DataSet::addChannels(const Category& category, Genre genre, const QStringList& names, const QString& assetsId,
                          int modeValue)
{
    // Counting the channels already added lets each call continue the tv and fm numbering where
    // the previous call stopped.
    int radioCount = 0;
    int tvCount = 0;
    for (const Channel& channel : m_channels)
        (channel.isRadio() ? radioCount : tvCount)++;
    for (const QString& name : names) {
        Channel channel;
        channel.name = name;
        channel.categoryId = category.id;
        channel.categoryName = category.name;
        channel.mediaAssetsId = assetsId;
        channel.modeValue = modeValue;
        channel.genre = genre;
        // Index is 1-based over all channels: the first CCTV channel is index 1 with tv001 and
        // svc_tv001, and after the 44 TV channels the first radio channel is index 45.
        channel.index = m_channels.size() + 1;
        if (modeValue == 2) {
            channel.videoId = QStringLiteral("fm%1").arg(++radioCount, 3, 10, QLatin1Char('0'));
            channel.qualities = {"std"};
        } else {
            channel.videoId = QStringLiteral("tv%1").arg(++tvCount, 3, 10, QLatin1Char('0'));
            if (genre == Genre::Local)
                channel.qualities = {"std", "hd"};
            else if (genre == Genre::Sports)
                channel.qualities = {"low", "std", "hd", "sd"};
            else
                channel.qualities = {"low", "std", "hd"};
        }
        channel.serviceId = QStringLiteral("svc_%1").arg(channel.videoId);
        m_channels.append(channel);
    }
}

// Linear scan; the pointer stays valid only while m_channels is not modified.
const Channel* DataSet::channel(const QString& videoId) const
{
    for (const Channel& channel : m_channels) {
        if (channel.videoId == videoId)
            return &channel;
    }
    return nullptr;
}

const Channel* DataSet::channelNamed(const QString& name) const
{
    for (const Channel& channel : m_channels) {
        if (channel.name == name)
            return &channel;
    }
    return nullptr;
}

bool DataSet::knowsCategory(const QString& mediaAssetsId, const QString& categoryId) const
{
    // Radio offers only the all-channels category; TV offers it plus the four category ids.
    if (mediaAssetsId == QLatin1String(RadioAssetsId))
        return categoryId == QLatin1String(AllCategoryId);
    if (mediaAssetsId != QLatin1String(TvAssetsId))
        return false;
    if (categoryId == QLatin1String(AllCategoryId))
        return true;
    return std::any_of(m_tvCategories.begin(), m_tvCategories.end(),
                       [&](const Category& category) { return category.id == categoryId; });
}

QList<const Channel*> DataSet::channelsOf(const QString& mediaAssetsId, const QString& categoryId) const
{
    QList<const Channel*> result;
    // An unknown pair yields an empty list, not an error.
    if (!knowsCategory(mediaAssetsId, categoryId))
        return result;
    for (const Channel& channel : m_channels) {
        if (channel.mediaAssetsId != mediaAssetsId)
            continue;
        if (categoryId == QLatin1String(AllCategoryId) || channel.categoryId == categoryId)
            result.append(&channel);
    }
    return result;
}

QList<Programme> DataSet::guide(const Channel& channel, const QDate& day) const
{
    QList<Programme> programmes;
    if (!day.isValid())
        return programmes;
    std::mt19937 random(stableHash(channel.videoId + day.toString(QStringLiteral("yyyyMMdd"))));
    const QStringList titles = titlesFor(channel.genre);
    const QList<int> lengths = lengthsFor(channel.genre);
    // episodeBase is the Julian day mod 40, so consecutive days start one episode later.
    const int episodeBase = static_cast<int>(day.toJulianDay() % 40);
    int episode = 0;

    // Fills [from, to) with programmes; a short remainder lengthens the last one.
    auto fill = [&](int from, int to) {
        int at = from;
        while (at < to) {
            int length = lengths[static_cast<int>(random() % lengths.size())];
            // A drawn length that would leave under 900 s, or would overshoot, is replaced by the
            // whole remainder, so the last programme ends exactly at to. Example: with 2000 s
            // left, 1800 would leave 200, so the programme takes all 2000.
            if (to - at - length < MinimumTail)
                length = to - at;
            QString title = titles[static_cast<int>(random() % titles.size())];
            if (title.contains(QLatin1String("%1")))
                title = title.arg((episodeBase + episode++) % 40 + 1);
            programmes.append({day, at, length, title, QString()});
            at += length;
        }
    };

    // News carriers are filled up to 19:00, get a fixed 30-minute news at 19:00, then are filled
    // from 19:30 to midnight, so the news always begins at 68400.
    if (carriesEveningNews(channel)) {
        fill(0, NewsHour);
        programmes.append({day, NewsHour, NewsLength, QStringLiteral("新闻联播"), QString()});
        fill(NewsHour + NewsLength, DaySeconds);
    } else {
        fill(0, DaySeconds);
    }
    for (Programme& programme : programmes) {
        // Summaries are added after filling, once every begin time is known: channel name, HH:mm
        // begin and title.
        programme.summary = QStringLiteral("%1 %2 播出：%3")
                                .arg(channel.name, QTime(0, 0).addSecs(programme.beginSeconds).toString("HH:mm"),
                                     programme.text);
    }
    return programmes;
}

bool DataSet::findProgramme(const Channel& channel, const QDate& day, int beginSeconds, Programme* out) const
{
    // Rebuilds the whole day's guide and needs an exact begin match; a programme at 19:00 is found
    // with 68400.
    for (const Programme& programme : guide(channel, day)) {
        if (programme.beginSeconds == beginSeconds) {
            if (out)
                *out = programme;
            return true;
        }
    }
    return false;
}

QList<DataSet::SearchHit> DataSet::search(const QString& key, const QDate& first, const QDate& last,
                                          const QList<const Channel*>& channels, const QDateTime& now) const
{
    QList<SearchHit> hits;
    const QString needle = key.trimmed();
    const qint64 current = wallClock(now);
    for (const Channel* c : channels) {
        const Channel& channel = *c;
        // A channel-name match returns all of that channel's past programmes; an empty key matches
        // everything.
        const bool channelMatches = !needle.isEmpty() && channel.name.contains(needle, Qt::CaseInsensitive);
        // Days run from first to last inclusive; a first date after last gives nothing.
        for (QDate day = first; day.isValid() && day <= last; day = day.addDays(1)) {
            for (const Programme& programme : guide(channel, day)) {
                // Programmes come in time order, so the first one whose end() is after current
                // stops that day; later days stop there too.
                if (programme.end() > current)
                    break;
                if (needle.isEmpty() || channelMatches || programme.text.contains(needle, Qt::CaseInsensitive))
                    hits.append({&channel, programme});
            }
        }
    }
    // Newest start() first; equal starts keep channel index order.
    std::stable_sort(hits.begin(), hits.end(), [](const SearchHit& a, const SearchHit& b) {
        if (a.programme.start() != b.programme.start())
            return a.programme.start() > b.programme.start();
        return a.channel->index < b.channel->index;
    });
    return hits;
}

} // namespace democms
