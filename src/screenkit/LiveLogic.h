// The channel grid's logic, the live screen's and the account tab's
// favourites grid's: the letter grouping of a channel list, filling a grid
// with the groups and reading its channels back, the category bar's and
// pager's geometry, the place of a channel in a list and the feedback for a
// tap on the channel that already plays.
#pragma once

#include "model/ChannelMode.h"
#include "model/ItemObject.h"
#include "player/GuideDays.h"

#include <QList>
#include <QMargins>
#include <QString>
#include <QStringList>
#include <QVariantList>

class CollectionViewDataSource;
class CollectionViewDelegate;
class CustomCollectionView;
class CustomCollectionViewIndexDelegate;

using ItemList = QList<ItemObjectPtr>;

namespace LiveLogic {

inline constexpr double PanelWidth = 348;          // the right panel
inline constexpr double CategoryBarHeight = 42;
inline constexpr double CategoryButtonWidth = 69.6; // five fill the bar
inline constexpr int CategoryTagBase = 1000;        // tag of category button and grid i: 1000 + i
inline constexpr int CollectFooterHeight = 70;
inline constexpr double SeparatorWidth = 1.5;

inline const QString RadioCategoryId = QStringLiteral("1000");
inline const QString RadioCategoryName = QStringLiteral("广播");
inline const QString CollectCategoryName = QStringLiteral("收藏");
inline const QString TvAssetsId = QStringLiteral("mobile_live_v2");
inline const QString RadioAssetsId = QStringLiteral("radio_live");

// "A" to "Z", then "#".
const QStringList& indexLetters();

// Channels grouped by their firstLetter in the order of indexLetters(); each
// group keeps list order. A firstLetter that is none of the 27 (empty, lower
// case, a digit) goes under "#", so every channel and favourite is shown. The
// channel grids, the live screen's favourites and the account tab's
// favourites are all grouped here.
struct LetterGroups {
    QStringList letters;
    QList<ItemList> groups;
    ItemList flattened() const; // group after group
    bool isEmpty() const { return groups.isEmpty(); }
};
LetterGroups groupByFirstLetter(const ItemList& channels);

// Sets up a grid of channel tiles (LiveCell) under letter headers
// (LiveSectionHeader): transparent, without scroll indicators, owner its data
// source, delegate and index delegate.
void setUpChannelGrid(CustomCollectionView* grid, CollectionViewDataSource* dataSource,
                      CollectionViewDelegate* delegate, CustomCollectionViewIndexDelegate* indexDelegate);
template <class Owner>
void setUpChannelGrid(CustomCollectionView* grid, Owner* owner)
{
    setUpChannelGrid(grid, owner, owner, owner);
}

// The grid's form of the groups (sectionsArr and resultDataArray) and back.
void fillGrid(CustomCollectionView* grid, const LetterGroups& groups);
// The channel of a grid's section and item; null when absent.
ItemObjectPtr channelAt(const CustomCollectionView* grid, int section, int item);
int channelCount(const CustomCollectionView* grid, int section);
// Every channel of the grid, section after section.
ItemList channelsOf(const CustomCollectionView* grid);
bool gridHasData(const CustomCollectionView* grid);

// Content width of the category bar: 69.6 x count from six categories on (the
// bar scrolls), else the bar's own width.
double categoryBarContentWidth(int categoryCount, double barWidth = PanelWidth);
// The page of the paged grids whose half or more is in view at offset x.
using GuideDays::pageForOffset;
// Height left to the right panel: below the bars, and above the tab bar unless
// the screen was pushed by another one.
double selfViewHeight(bool isFromOtherVC, int screenHeight);
// Section insets that lay out two columns of items of itemWidth in gridWidth.
QMargins sectionInset(int gridWidth, int itemWidth);

// Index of the first channel with the video id; -1 when none has it.
int indexOfChannel(const ItemList& channels, const QString& videoId);
// The channel's mode (channelModeOf); none without a channel.
std::optional<ChannelMode> channelMode(const ItemObjectPtr& channel);
bool isRadio(const ItemObjectPtr& channel);
// What a tap on the channel that already plays live says: TV and radio have a
// text, any other mode none.
QString currentChannelToast(const ItemObjectPtr& channel);

} // namespace LiveLogic
