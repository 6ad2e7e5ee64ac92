/*
 * Logic shared by the channel grids. It groups channels into letter sections and stores those
 * sections in a CustomCollectionView as parallel arrays: sectionsArr for the letters, and
 * resultDataArray for one record list per section. It reads channels back out of those arrays with
 * range and type checks. It also derives category-bar and panel geometry, finds a channel in a
 * list, and gives the toast for tapping the channel that is playing already.
 */
#include "screenkit/LiveLogic.h"

#include "Common/CustomCollectionView.h"
#include "screenkit/LiveCell.h"
#include "screenkit/LiveSectionHeader.h"
#include "uikit/NavigationController.h"
#include "uikit/TabBarController.h"

#include <QHash>

namespace LiveLogic {

const QStringList& indexLetters()
{
    // Built once on the first call: 27 entries, "#" last.
    static const QStringList letters = [] {
        QStringList out;
        for (char c = 'A'; c <= 'Z'; ++c)
            out << QString(QLatin1Char(c));
        out << QStringLiteral("#");
        return out;
    }();
    return letters;
}

ItemList LetterGroups::flattened() const
{
    ItemList out;
    for (const ItemList& group : groups)
        out += group;
    return out;
}

LetterGroups groupByFirstLetter(const ItemList& channels)
{
    const QStringList& letters = indexLetters();
    // Built once: each letter maps to its position, so "A" is 0 and "#" is 26.
    static const QHash<QString, int> slot = [&letters] {
        QHash<QString, int> h;
        for (int i = 0; i < letters.size(); ++i)
            h.insert(letters[i], i);
        return h;
    }();
    const int other = int(letters.size()) - 1; // "#"
    QList<ItemList> byLetter(letters.size());
    for (const ItemObjectPtr& channel : channels) {
        // Null channels are dropped; a firstLetter that is not in the map, such as "b" or "7",
        // falls back to 26 ("#").
        if (channel)
            byLetter[slot.value(channel->firstLetter, other)].append(channel);
    }
    LetterGroups out;
    // Empty letters are skipped in both lists, so letters[i] always heads groups[i].
    for (int i = 0; i < letters.size(); ++i) {
        if (byLetter[i].isEmpty())
            continue;
        out.letters.append(letters[i]);
        out.groups.append(byLetter[i]);
    }
    return out;
}

void setUpChannelGrid(CustomCollectionView* grid, CollectionViewDataSource* dataSource,
                      CollectionViewDelegate* delegate, CustomCollectionViewIndexDelegate* indexDelegate)
{
    grid->setBackgroundColor(Qt::transparent);
    grid->setShowsHorizontalScrollIndicator(false);
    grid->setShowsVerticalScrollIndicator(false);
    grid->registerCellClass<LiveCell>(LiveCell::ReuseIdentifier);
    grid->registerSupplementaryClass<LiveSectionHeader>(CollectionView::SectionHeader,
                                                         LiveSectionHeader::ReuseIdentifier);
    grid->setDataSource(dataSource);
    grid->setDelegate(delegate);
    grid->setIndexDelegate(indexDelegate);
}

void fillGrid(CustomCollectionView* grid, const LetterGroups& groups)
{
    if (!grid)
        return;
    QVariantList data;
    data.reserve(groups.groups.size());
    // One record-list variant per section, in the same order as the letters written to
    // sectionsArr.
    for (const ItemList& group : groups.groups)
        data.append(recordListVariant(group));
    grid->sectionsArr = groups.letters;
    grid->resultDataArray = data;
}

namespace {
const RecordList* sectionList(const CustomCollectionView* grid, int section)
{
    // Null grids and out-of-range sections give null rather than an assertion from at().
    if (!grid || section < 0 || section >= grid->resultDataArray.size())
        return nullptr;
    const QVariant& v = grid->resultDataArray.at(section);
    // A section holding anything other than a RecordList reads as absent, so channelAt gives null
    // and channelCount gives 0.
    if (v.typeId() != QMetaType::fromType<RecordList>().id())
        return nullptr;
    return static_cast<const RecordList*>(v.constData());
}
} // namespace

ItemObjectPtr channelAt(const CustomCollectionView* grid, int section, int item)
{
    const RecordList* list = sectionList(grid, section);
    if (!list || item < 0 || item >= list->size())
        return nullptr;
    // A record that is not an ItemObject gives null.
    return std::dynamic_pointer_cast<ItemObject>(list->at(item));
}

int channelCount(const CustomCollectionView* grid, int section)
{
    const RecordList* list = sectionList(grid, section);
    return list ? int(list->size()) : 0;
}

ItemList channelsOf(const CustomCollectionView* grid)
{
    ItemList out;
    if (!grid)
        return out;
    // Sections are concatenated in order; recordsOf decides what each section contributes.
    for (int s = 0; s < grid->resultDataArray.size(); ++s)
        out += recordsOf<ItemObject>(grid->resultDataArray.at(s));
    return out;
}

bool gridHasData(const CustomCollectionView* grid)
{
    return grid && !grid->resultDataArray.isEmpty();
}

double categoryBarContentWidth(int categoryCount, double barWidth)
{
    // With 5 categories the bar's own width (348 by default) is used; with 8 the width is 69.6 x 8
    // = 556.8.
    return categoryCount >= 6 ? CategoryButtonWidth * categoryCount : barWidth;
}

double selfViewHeight(bool isFromOtherVC, int screenHeight)
{
    // Status and navigation bars, and the tab bar in a tab.
    return isFromOtherVC ? screenHeight - NavigationBar::Height
                         : screenHeight - NavigationBar::Height - TabBar::Height;
}

QMargins sectionInset(int gridWidth, int itemWidth)
{
    // A 300-wide grid with 120-wide items gives g = round(60 / 3) = 20, so the insets are left 15,
    // top 13, right 30 and bottom 13.
    const int g = qRound((gridWidth - 2.0 * itemWidth) / 3.0);
    return QMargins(g - 5, 13, g + 10, 13);
}

int indexOfChannel(const ItemList& channels, const QString& videoId)
{
    // The first match wins; null entries are skipped.
    for (int i = 0; i < channels.size(); ++i)
        if (channels[i] && channels[i]->video_id == videoId)
            return i;
    return -1;
}

std::optional<ChannelMode> channelMode(const ItemObjectPtr& channel)
{
    // Without a channel there is no mode, so isRadio is false and the toast is empty.
    return channel ? channelModeOf(*channel) : std::nullopt;
}

bool isRadio(const ItemObjectPtr& channel)
{
    return channelMode(channel) == ChannelMode::Radio;
}

QString currentChannelToast(const ItemObjectPtr& channel)
{
    const std::optional<ChannelMode> mode = channelMode(channel);
    if (mode == ChannelMode::Tv)
        return QStringLiteral("您正在观看该直播频道");
    if (mode == ChannelMode::Radio)
        return QStringLiteral("您正在收听该广播频道");
    // Also the result for a null channel.
    return QString();
}

} // namespace LiveLogic
