// Records filled straight from a parsed document against records filled from the
// same JSON decoded into a tree: the two ways must give the same records.
#include "platform/Safe.h"
#include "model/Records.h"
#include "platform/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// A record as a tree of its field values (nested records by value, not identity);
// a string keeps whether it is null.
QVariant describe(const QVariant& v);

QVariant describe(const BaseObject& record)
{
    QVariantMap out;
    out.insert("class", record.meta().className);
    for (const FieldInfo& f : record.meta().fields)
        out.insert(f.name, describe(f.get(record)));
    return out;
}

QVariant describe(const QVariant& v)
{
    if (v.typeId() == QMetaType::fromType<BaseObjectPtr>().id()) {
        const BaseObjectPtr r = v.value<BaseObjectPtr>();
        return r ? describe(*r) : QVariant("<null record>");
    }
    if (v.typeId() == QMetaType::fromType<RecordList>().id()) {
        QVariantList list;
        for (const BaseObjectPtr& r : v.value<RecordList>())
            list.append(r ? describe(*r) : QVariant("<null record>"));
        return list;
    }
    if (v.typeId() == QMetaType::QString && v.toString().isNull())
        return "<null string>";
    return v;
}

// What mapping a list gives: the records described, or the error that ended it.
QVariant mapTree(const RecordMeta& meta, const QByteArray& json)
{
    try {
        QVariantList out;
        for (const BaseObjectPtr& r : RecordMapper::map(meta, QJsonDocument::fromJson(json).toVariant()))
            out.append(describe(*r));
        return out;
    } catch (const ParseError&) {
        return "<ParseError>";
    }
}

QVariant mapDocument(const RecordMeta& meta, const QByteArray& json)
{
    const JsonDocumentPtr doc = JsonReader::read(json).document;
    EXPECT_TRUE(doc) << json.toStdString();
    if (!doc)
        return {};
    try {
        QVariantList out;
        for (const BaseObjectPtr& r : RecordMapper::map(meta, doc->root()))
            out.append(describe(*r));
        return out;
    } catch (const ParseError&) {
        return "<ParseError>";
    }
}

// Values of every kind, given in turn to every field of every class. Keys come out
// of QJsonObject sorted, so both ways apply them in the same order.
const QJsonValue Kinds[] = {
    QJsonValue("text"),
    QJsonValue(""),
    QJsonValue(QJsonValue::Null),
    QJsonValue(7),
    QJsonValue(-2.5),
    QJsonValue(true),
    QJsonArray{"a", 2, QJsonValue::Null, false, QJsonObject{{"x", 1}}},
    QJsonArray{},
    QJsonArray{QJsonObject{{"name", "n"}, {"type", "hd"}, {"url", "http://a/b.ts"}}, "skipped",
               QJsonObject{{"id", 3}, {"item", QJsonArray{QJsonObject{{"text", "t"}}}}}},
    QJsonObject{},
    QJsonObject{{"url", "http://a/c.ts"}, {"interval", "4"}, {"index", QJsonArray{QJsonObject{{"index", "0"}}}},
                {"count_num", 2}, {"il", QJsonArray{"http://q"}}, {"image", QJsonObject{{"url", "i"}}},
                {"content", "c"}, {"action", "a"}, {"arg_list", QJsonArray{QJsonObject{{"k", "id"}, {"v", "9"}}}}},
};

TEST(DocumentMapping, EveryFieldTakesEveryKindOfValueAlike)
{
    const int kinds = int(std::size(Kinds));
    for (const RecordMeta* meta : allRecordMetas()) {
        for (int turn = 0; turn < kinds; ++turn) {
            QJsonArray list;
            // One object with every field, one with a field left out in turn, and a scalar element.
            QJsonObject all, some;
            for (qsizetype i = 0; i < meta->fields.size(); ++i) {
                const QJsonValue value = Kinds[(i + turn) % kinds];
                all.insert(meta->fields[i].name, value);
                if (i % kinds != turn)
                    some.insert(meta->fields[i].name, value);
            }
            all.insert("new_index", Kinds[turn]);
            all.insert("no_such_field", "x");
            list << all << some << 5 << QJsonObject{};
            const QByteArray json = QJsonDocument(list).toJson(QJsonDocument::Compact);
            SCOPED_TRACE(meta->className.toStdString() + " " + json.toStdString());
            EXPECT_EQ(mapDocument(*meta, json), mapTree(*meta, json));
        }
    }
}

TEST(DocumentMapping, ListsAndElementsOfOtherKinds)
{
    for (const char* json : {R"([])", R"([1, "a", null, [], true])", R"({"video_id": "1"})"}) {
        SCOPED_TRACE(json);
        const JsonDocumentPtr doc = JsonReader::read(json).document;
        ASSERT_TRUE(doc);
        EXPECT_TRUE(RecordMapper::map<ItemObject>(doc->root()).isEmpty());
    }
    const JsonDocumentPtr doc = JsonReader::read(R"([{"id": "1"}])").document;
    EXPECT_FALSE(RecordMapper::make<ItemObject>(doc->root())); // a list is not a dictionary
}

// Consecutive objects share texts that repeat at one position; keys that move, go
// missing or come twice must not mix them up.
TEST(DocumentMapping, ObjectsOfOneListKeepTheirOwnValues)
{
    const QByteArray json = R"([
        {"video_id": "v1", "category_id": "1000", "channel_mode_value": 0, "img_h": "a"},
        {"video_id": "v2", "category_id": "1000", "channel_mode_value": 0, "img_h": "b"},
        {"category_id": "1000", "video_id": "v3", "channel_mode_value": 2},
        {"video_id": "v4", "category_id": "2000", "channel_mode_value": "0", "img_h": "a"},
        {"video_id": "v5", "category_id": 1000, "channel_mode_value": 0, "img_h": "a", "img_h": "c"},
        {"video_id": "v6", "video_id": "v7", "category_id": null, "channel_mode_value": 0},
        {"video_id": "v8", "category_id": "1000", "channel_mode_value": 0, "img_h": "a", "desc": "d"},
        {"video_id": "v9", "category_id": "1000", "channel_mode_value": 0, "img_h": "a", "desc": "d"}
    ])";
    const JsonDocumentPtr doc = JsonReader::read(json).document;
    ASSERT_TRUE(doc);
    const auto items = RecordMapper::map<ItemObject>(doc->root());
    const struct {
        const char* videoId;
        const char* category;
        const char* mode;
        const char* img; // nullptr: absent
    } expected[] = {
        {"v1", "1000", "0", "a"}, {"v2", "1000", "0", "b"}, {"v3", "1000", "2", nullptr},
        {"v4", "2000", "0", "a"}, {"v5", "1000", "0", "c"}, {"v7", "", "0", nullptr},
        {"v8", "1000", "0", "a"}, {"v9", "1000", "0", "a"},
    };
    ASSERT_EQ(items.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i]->video_id, expected[i].videoId);
        EXPECT_EQ(items[i]->category_id, expected[i].category);
        EXPECT_EQ(items[i]->channel_mode_value, expected[i].mode);
        if (expected[i].img)
            EXPECT_EQ(items[i]->img_h, expected[i].img);
        else
            EXPECT_TRUE(items[i]->img_h.isNull());
    }
    EXPECT_EQ(items[6]->desc, "d");
    EXPECT_TRUE(items[5]->desc.isNull());
}

// Keys whose setters derive from other fields go last, whatever the document's order.
TEST(DocumentMapping, LateKeysAfterTheOthersInAnyOrder)
{
    for (const char* json : {R"([{"item": [{"text": "a"}, {"text": "b"}], "day": "20240101"}])",
                             R"([{"day": "20240101", "item": [{"text": "a"}, {"text": "b"}]}])",
                             R"([{"item": [{"text": "a"}, {"text": "b"}], "day": "0", "day": "20240101"}])"}) {
        SCOPED_TRACE(json);
        const JsonDocumentPtr doc = JsonReader::read(json).document;
        ASSERT_TRUE(doc);
        const auto days = RecordMapper::map<DayProgramsObject>(doc->root());
        ASSERT_EQ(days.size(), 1);
        ASSERT_EQ(days[0]->item().size(), 2);
        for (const auto& program : days[0]->item())
            EXPECT_EQ(program->day, "20240101");
    }
    const JsonDocumentPtr doc =
        JsonReader::read(R"([{"detailObj": {"video_id": "other"}, "arg_list": {"video_id": "v1"}}])").document;
    const auto entries = RecordMapper::map<CollectOrHistoryObject>(doc->root());
    ASSERT_EQ(entries.size(), 1);
    ASSERT_TRUE(entries[0]->detailObj);
    EXPECT_EQ(entries[0]->detailObj->video_id, "v1");
}

} // namespace
