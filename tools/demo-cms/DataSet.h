// The demo CMS's generated content: channel categories, TV and radio channels,
// seven-day guides computed from the date, hot words and the programme search.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace democms {

inline constexpr const char* TvAssetsId = "mobile_live_v2";
inline constexpr const char* RadioAssetsId = "radio_live";
inline constexpr const char* AllCategoryId = "1000"; // every TV channel; the radio category
inline constexpr int GuideDays = 7;                  // today and the six days before

struct Category {
    QString id;
    QString name;
};

enum class Genre { News, General, Satellite, Local, Sports, Radio };

struct Channel {
    QString videoId;        // "tv001" ... / "fm001" ...
    QString name;
    QString categoryId;
    QString categoryName;
    QString mediaAssetsId;  // TvAssetsId or RadioAssetsId
    int modeValue = 0;      // 0 TV, 2 radio
    int index = 0;          // position in the full list, from 1
    Genre genre = Genre::General;
    QStringList qualities;  // media types of the first index, lowest first
    QString serviceId;      // what a set-top box tunes to
    bool isRadio() const { return modeValue == 2; }
};

struct Programme {
    QDate day;
    int beginSeconds = 0;   // from midnight
    int lengthSeconds = 0;
    QString text;
    QString summary;

    QString dayText() const;    // "yyyyMMdd"
    QString beginText() const;  // "HHmmss"
    // Local wall-clock seconds on one scale with wallClock(): cheap to compare.
    qint64 start() const { return day.toJulianDay() * 86400 + beginSeconds; }
    qint64 end() const { return start() + lengthSeconds; }
};

// A local date and time on the scale of Programme::start().
inline qint64 wallClock(const QDateTime& time)
{
    return time.date().toJulianDay() * 86400 + time.time().msecsSinceStartOfDay() / 1000;
}

struct HotWord {
    QString name;
    QString pinyin;
    int count = 0;
};

class DataSet {
public:
    DataSet();

    const QList<Category>& tvCategories() const { return m_tvCategories; }
    Category radioCategory() const { return {AllCategoryId, QStringLiteral("广播")}; }
    const QList<Channel>& channels() const { return m_channels; }
    const Channel* channel(const QString& videoId) const;
    const Channel* channelNamed(const QString& name) const;
    // The channels of a media-assets id and category, in list order; nullopt-like
    // empty list for an unknown pair. Category AllCategoryId means all of the assets id.
    QList<const Channel*> channelsOf(const QString& mediaAssetsId, const QString& categoryId) const;
    bool knowsCategory(const QString& mediaAssetsId, const QString& categoryId) const;

    // The guide of one channel for one day, midnight to midnight, the same for
    // every call with the same channel and day.
    QList<Programme> guide(const Channel& channel, const QDate& day) const;
    // The programme of a day that begins at beginSeconds; false when none does.
    bool findProgramme(const Channel& channel, const QDate& day, int beginSeconds, Programme* out) const;

    const QList<HotWord>& hotWords() const { return m_hotWords; }

    struct SearchHit {
        const Channel* channel = nullptr;
        Programme programme;
    };
    // Finished programmes of the given channels between the two days (inclusive)
    // whose title or channel name contains the key (case-insensitive); newest first.
    QList<SearchHit> search(const QString& key, const QDate& first, const QDate& last,
                            const QList<const Channel*>& channels, const QDateTime& now) const;

private:
    void addChannels(const Category& category, Genre genre, const QStringList& names, const QString& assetsId,
                     int modeValue);

    QList<Category> m_tvCategories;
    QList<Channel> m_channels;
    QList<HotWord> m_hotWords;
};

} // namespace democms
