/*
 * Sends records through RecordArchive and checks what comes back. Items are compared field by
 * field, both by value and by whether each string is null, and favourites lists come back as new
 * records. Users are archived without their token, and history and category records drop some
 * fields. Records are built by hand or from JSON through RecordMapper::make and dict. The last
 * test feeds in empty, mismatched, altered, cut-short and random bytes: where it checks a result,
 * unarchiving must give nothing, and elsewhere it only has to return.
 */
#include "model/Records.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// JSON text that is not an object gives an empty map.
QVariantMap dict(const char* text) { return QJsonDocument::fromJson(text).toVariant().toMap(); }

// An item whose every field holds a value of its own, with name and video_name apart.
ItemObjectPtr fullItem()
{
    auto item = std::make_shared<ItemObject>();
    // Each field is set to "v_" plus its own name, so a value that comes back under another
    // field's name fails the comparison.
    for (const FieldInfo& f : ItemObject::staticMeta().fields)
        item->setValue("v_" + f.name, f.name);
    // name and video_name get different values after the loop, so a round trip that copied one
    // into the other would fail the checks below.
    item->setVideo_name("东方卫视");
    item->setName("湖南卫视");
    item->firstLetter = "Q"; // a stored letter comes back as stored
    item->img_s = QString();  // nil stays nil
    item->img_v = "";
    return item;
}

void expectSameFields(const BaseObject& a, const BaseObject& b)
{
    for (const FieldInfo& f : a.meta().fields) {
        EXPECT_EQ(a.value(f.name), b.value(f.name)) << f.name.toStdString();
        // The second check tells a null string from an empty one, as with img_s against img_v,
        // because comparing the values alone does not separate them.
        EXPECT_EQ(a.value(f.name).toString().isNull(), b.value(f.name).toString().isNull()) << f.name.toStdString();
    }
}

TEST(RecordArchive, ItemRoundTripKeepsEveryField)
{
    const ItemObjectPtr item = fullItem();
    const auto back = RecordArchive::unarchive<ItemObject>(RecordArchive::archive(*item));
    ASSERT_TRUE(back);
    expectSameFields(*item, *back);
    EXPECT_EQ(back->name(), "湖南卫视");
    EXPECT_EQ(back->video_name(), "东方卫视");
    EXPECT_EQ(back->firstLetter, "Q");

    // A name set from a reply without video_name keeps its letter.
    const auto reply = RecordMapper::make<ItemObject>(dict(R"({"name": "重庆卫视", "video_id": "5", "new_index": 2})"));
    // This item has a name but no video_name: its firstLetter was derived during mapping, and the
    // numeric new_index comes back as the text "2" in the_new_index.
    const auto replyBack = RecordArchive::unarchive<ItemObject>(RecordArchive::archive(*reply));
    ASSERT_TRUE(replyBack);
    EXPECT_EQ(replyBack->firstLetter, "C");
    EXPECT_TRUE(replyBack->video_name().isNull());
    EXPECT_EQ(replyBack->the_new_index, "2");
}

TEST(RecordArchive, FavouritesList)
{
    QList<ItemObjectPtr> items{fullItem(), RecordMapper::make<ItemObject>(dict(R"({"video_id": "2", "name": "CCTV"})"))};
    const auto back = RecordArchive::unarchiveItems(RecordArchive::archiveItems(items));
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 2);
    expectSameFields(*items[0], *back->at(0));
    expectSameFields(*items[1], *back->at(1));
    // Equal fields but different pointers, so unarchiving builds fresh records instead of
    // returning the originals.
    EXPECT_NE(back->at(0), items[0]); // new records

    // An empty list reads back as an empty list, not as nothing.
    const auto empty = RecordArchive::unarchiveItems(RecordArchive::archiveItems({}));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
}

TEST(RecordArchive, UserWithoutTokenAndLegacyUserWithToken)
{
    UserObect user;
    user.id = "13800000000";
    user.reason = "ok";
    user.state = "0";
    user.token = "secret-token-value";
    user.name = "小王";

    const QByteArray data = RecordArchive::archiveUser(user);
    // The token leaves no trace: the archive is the one of the same user without a token.
    UserObect withoutToken = user;
    withoutToken.token = QString();
    // The bytes are identical, so the token leaves no trace in the archive.
    EXPECT_EQ(data, RecordArchive::archiveUser(withoutToken));
    const UserObectPtr back = RecordArchive::unarchiveUser(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, "13800000000");
    EXPECT_EQ(back->reason, "ok");
    EXPECT_EQ(back->state, "0");
    EXPECT_EQ(back->name, "小王");
    EXPECT_TRUE(back->token.isNull());

    // A record written with the token inside is read with it.
    const QByteArray legacy = RecordArchive::archiveRecord(user, {"id", "reason", "state", "token", "name"});
    const UserObectPtr legacyBack = RecordArchive::unarchiveUser(legacy);
    ASSERT_TRUE(legacyBack);
    EXPECT_EQ(legacyBack->token, "secret-token-value");
    EXPECT_EQ(legacyBack->name, "小王");
}

TEST(RecordArchive, RecordsNothingStoresToday)
{
    const auto entry = RecordMapper::make<CollectOrHistoryObject>(
        dict(R"({"id": "1", "name": "n", "img_h": "h", "arg_list": {"video_id": "v1", "view_len": 3}})"));
    const auto entryBack = RecordArchive::unarchive<CollectOrHistoryObject>(RecordArchive::archive(*entry));
    ASSERT_TRUE(entryBack);
    EXPECT_EQ(entryBack->id, "1");
    EXPECT_EQ(entryBack->img_h, "h");
    // arg_list comes back empty, while detailObj, which mapping filled from it, is stored in its
    // own right.
    EXPECT_TRUE(entryBack->arg_list().isEmpty()); // not archived
    ASSERT_TRUE(entryBack->detailObj);
    expectSameFields(*entry->detailObj, *entryBack->detailObj);

    const auto home = RecordMapper::make<HomePageOrCategoryObject>(
        dict(R"({"name": "首页", "index": 2, "isShow": true, "data": {"action": "go_std_web"}})"));
    const auto homeBack = RecordArchive::unarchive<HomePageOrCategoryObject>(RecordArchive::archive(*home));
    ASSERT_TRUE(homeBack);
    EXPECT_EQ(homeBack->name, "首页");
    EXPECT_EQ(homeBack->index, "2");
    EXPECT_TRUE(homeBack->isShow);
    ASSERT_TRUE(homeBack->arglist);
    EXPECT_EQ(homeBack->arglist->action, "go_std_web");
}

TEST(RecordArchive, UnreadableDataGivesNothing)
{
    UserObect user;
    user.id = "1";
    const QByteArray userData = RecordArchive::archiveUser(user);
    const QByteArray itemsData = RecordArchive::archiveItems({fullItem(), fullItem()});

    EXPECT_FALSE(RecordArchive::unarchiveUser(QByteArray()));
    EXPECT_FALSE(RecordArchive::unarchiveItems(QByteArray()).has_value());
    // Another class, another payload.
    EXPECT_FALSE(RecordArchive::unarchive<ItemObject>(userData));
    EXPECT_FALSE(RecordArchive::unarchiveItems(userData).has_value());
    EXPECT_FALSE(RecordArchive::unarchiveUser(itemsData));
    // Another magic or a newer version.
    for (int byte : {0, 5}) {
        QByteArray changed = userData;
        // XOR with 0x40 always changes the byte, so each copy differs from valid data.
        changed[byte] = char(changed[byte] ^ 0x40);
        EXPECT_FALSE(RecordArchive::unarchiveUser(changed)) << byte;
    }

    // Every shorter prefix, from zero bytes up to one byte short, must be rejected; ASSERT stops
    // at the first failure.
    for (qsizetype n = 0; n < itemsData.size(); ++n)
        ASSERT_FALSE(RecordArchive::unarchiveItems(itemsData.left(n)).has_value()) << n;
    for (qsizetype n = 0; n < userData.size(); ++n)
        ASSERT_FALSE(RecordArchive::unarchiveUser(userData.left(n))) << n;

    // Random bytes, and random bytes behind a valid header.
    QRandomGenerator random(20240501);
    // These calls only have to return; their results are not checked, and left(7) keeps the
    // leading bytes before the noise.
    for (int round = 0; round < 2000; ++round) {
        QByteArray noise(int(random.bounded(1, 200)), Qt::Uninitialized);
        for (char& c : noise)
            c = char(random.bounded(256));
        RecordArchive::unarchiveItems(noise);
        RecordArchive::unarchiveItems(itemsData.left(7) + noise);
        RecordArchive::unarchiveUser(userData.left(7 + int(random.bounded(30))) + noise);
        QByteArray flipped = itemsData;
        // One random byte is overwritten and may equal the original, so the result is left
        // unchecked.
        flipped[random.bounded(int(flipped.size()))] = char(random.bounded(256));
        RecordArchive::unarchiveItems(flipped);
    }
}

} // namespace
