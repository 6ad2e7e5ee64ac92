// The live screen's decisions without views: letter grouping, the category
// bar's width, the page under an offset, the grid's insets, the place of a
// channel and the feedback for the channel that already plays.
#include "Common/CustomCollectionView.h"
#include "screenkit/LiveLogic.h"

#include <gtest/gtest.h>

using namespace LiveLogic;

namespace {

// A channel whose index letter is given as it is (not derived from the name).
ItemObjectPtr channel(const QString& name, const QString& letter, const QString& mode = "0")
{
    auto c = std::make_shared<ItemObject>();
    c->setName(name);
    c->firstLetter = letter;
    c->video_id = name;
    c->channel_mode_value = mode;
    return c;
}

QStringList names(const ItemList& list)
{
    QStringList out;
    for (const auto& c : list)
        out << c->name();
    return out;
}

// One rule for the channel grids and both favourites grids: "A" to "Z" then
// "#", list order within a letter, and a letter that is none of the 27 under
// "#" (nothing is left out, so a favourite can always be seen and deleted).
TEST(LiveLogic, GroupsByTheFixedLetterOrderAndPutsEveryOtherLetterUnderHash)
{
    struct Case {
        const char* name;
        QStringList letters; // of channels "1", "2", ... in list order
        QStringList sections;
        QList<QStringList> groups;
    };
    const std::vector<Case> cases = {
        {"none", {}, {}, {}},
        {"letters in order, list order within a letter", {"B", "A", "B", "#"}, {"A", "B", "#"}, {{"2"}, {"1", "3"}, {"4"}}},
        {"empty, lower case and # together under #", {"A", "", "a", "#"}, {"A", "#"}, {{"1"}, {"2", "3", "4"}}},
        {"digits, two letters and lower case only", {"7", "AB", "z"}, {"#"}, {{"1", "2", "3"}}},
        {"Z then # in list order", {"a", "#", "1", "Z", ""}, {"Z", "#"}, {{"4"}, {"1", "2", "3", "5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemList list;
        for (qsizetype i = 0; i < c.letters.size(); ++i)
            list << channel(QString::number(i + 1), c.letters[i]);
        list.insert(qMin<qsizetype>(1, list.size()), nullptr); // a hole in the list is passed over
        const LetterGroups groups = groupByFirstLetter(list);
        EXPECT_EQ(groups.letters, c.sections);
        QList<QStringList> got;
        QStringList flat;
        for (const ItemList& group : groups.groups) {
            got << names(group);
            flat += names(group);
        }
        EXPECT_EQ(got, c.groups);
        EXPECT_EQ(names(groups.flattened()), flat);
        EXPECT_EQ(groups.isEmpty(), c.sections.isEmpty());
    }
}

TEST(LiveLogic, GridTakesTheGroupsAsSectionsAndGivesTheChannelsBack)
{
    CustomCollectionView grid;
    const ItemList list{channel("b1", "B"), channel("a1", "A"), channel("a2", "A")};
    fillGrid(&grid, groupByFirstLetter(list));
    EXPECT_EQ(grid.sectionsArr, QStringList({"A", "B"}));
    EXPECT_TRUE(gridHasData(&grid));
    EXPECT_EQ(channelCount(&grid, 0), 2);
    EXPECT_EQ(channelCount(&grid, 1), 1);
    EXPECT_EQ(channelCount(&grid, 2), 0);
    EXPECT_EQ(channelAt(&grid, 0, 1), list[2]) << "the very record, not a copy";
    EXPECT_EQ(channelAt(&grid, 1, 1), nullptr);
    EXPECT_EQ(channelAt(&grid, -1, 0), nullptr);
    EXPECT_EQ(names(channelsOf(&grid)), QStringList({"a1", "a2", "b1"}));

    fillGrid(&grid, groupByFirstLetter({}));
    EXPECT_FALSE(gridHasData(&grid));
    EXPECT_TRUE(grid.sectionsArr.isEmpty());
    EXPECT_EQ(channelAt(nullptr, 0, 0), nullptr);
}

TEST(LiveLogic, CategoryBarScrollsFromSixCategories)
{
    struct Case {
        int count;
        double width;
    };
    const Case cases[] = {{3, 348}, {5, 348}, {6, 6 * 69.6}, {9, 9 * 69.6}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(categoryBarContentWidth(c.count), c.width) << c.count;
    EXPECT_DOUBLE_EQ(5 * CategoryButtonWidth, PanelWidth) << "five buttons fill the bar";
}

TEST(LiveLogic, PageIsTheOneHalfOrMoreInView)
{
    struct Case {
        double offset;
        int page;
    };
    const Case cases[] = {{0, 0}, {173, 0}, {174, 1}, {348, 1}, {521.9, 1}, {522, 2}, {1740, 5}, {-100, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(pageForOffset(c.offset, 348), c.page) << c.offset;
    EXPECT_EQ(pageForOffset(500, 0), 0);
}

TEST(LiveLogic, HeightsAndInsets)
{
    EXPECT_DOUBLE_EQ(selfViewHeight(false, 768), 654);
    EXPECT_DOUBLE_EQ(selfViewHeight(true, 768), 704);
    // Two columns of 150 in 348: gaps of 16, the right one holds the letter strip.
    EXPECT_EQ(sectionInset(348, 150), QMargins(11, 13, 26, 13));
}

TEST(LiveLogic, ChannelPlaceAndTheFeedbackForThePlayingChannel)
{
    const ItemList list{channel("a", "A"), channel("b", "B"), channel("a", "A")};
    EXPECT_EQ(indexOfChannel(list, "a"), 0) << "the first one";
    EXPECT_EQ(indexOfChannel(list, "b"), 1);
    EXPECT_EQ(indexOfChannel(list, "none"), -1);
    EXPECT_EQ(indexOfChannel({}, "a"), -1);

    struct Case {
        QString mode;
        QString toast;
        bool radio;
    };
    const Case cases[] = {
        {"0", "您正在观看该直播频道", false}, {"2", "您正在收听该广播频道", true}, {"02", "您正在收听该广播频道", true},
        {"1", "", false},                     {"3", "", false},                   {"", "您正在观看该直播频道", false},
        {"4294967298", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(currentChannelToast(channel("x", "X", c.mode)), c.toast) << c.mode.toStdString();
        EXPECT_EQ(isRadio(channel("x", "X", c.mode)), c.radio) << c.mode.toStdString();
    }
    EXPECT_EQ(currentChannelToast(nullptr), "");
    EXPECT_FALSE(isRadio(nullptr));
}

} // namespace
