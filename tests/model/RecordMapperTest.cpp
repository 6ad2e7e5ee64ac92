/*
 * Checks how records are filled from parsed JSON. setValue turns scalars, lists and dictionaries
 * into a record's typed fields by key, and RecordMapper builds records from one dictionary (make)
 * or from the dictionaries of a list (map). The tests cover conversion per field kind, aliases and
 * unknown keys, defaults set at construction, the order in which derived fields are applied, and
 * which wrong kinds throw ParseError. The last test passes records through QVariant with
 * recordListVariant/recordsOf and recordVariant/recordOf, where a wrong type gives an empty
 * result.
 */
#include "platform/Safe.h"
#include "model/Records.h"
#include "support/Json.h"

#include <gtest/gtest.h>

namespace {

// Parses the text with json and takes it as a map; text that is not an object gives
// QVariant::toMap's empty map.
QVariantMap dict(const char* text) { return json(text).toMap(); }

// Each case gives one JSON value to a string field. JSON null becomes empty but non-null text, and
// a list is joined with commas, its null elements empty: ["a", 2, null, "b"] gives "a,2,,b".
TEST(KeyValueSetting, ScalarsBecomeText)
{
    struct Case {
        const char* value; // a JSON value
        QString text;
        bool null;
    } cases[] = {
        {"null", "", false},      {"5", "5", false},       {"0", "0", false},
        {"true", "1", false},     {"false", "0", false},   {"2.5", "2.5", false},
        {"-7", "-7", false},      {"\"中文\"", "中文", false}, {"\"\"", "", false},
        {"[\"a\", 2, null, \"b\"]", "a,2,,b", false}, {"[]", "", false},
        // A string field cannot hold a dictionary: it becomes nil.
        {"{\"a\": 1}", QString(), true},
    };
    for (const Case& c : cases) {
        ProgramObject p;
        // The value is wrapped in a one-element array, so every case, bare scalars like 5 or null
        // included, is parsed as an array and then taken out with first().
        p.setValue(json((std::string("[") + c.value + "]").c_str()).toList().first(), "text");
        EXPECT_EQ(p.text, c.text) << c.value;
        // Null-ness is checked apart from the text, because QString compares equal for nil and
        // empty; only the dictionary case must give nil.
        EXPECT_EQ(p.text.isNull(), c.null) << c.value;
    }
}

// For an integer field, a string is read from its leading number after spaces (" 42s" gives 42), a
// double is truncated (7.9 gives 7), and true gives 1. Null, empty and unparsable text give 0.
TEST(KeyValueSetting, IntegerFieldTakesTheIntegerValue)
{
    struct Case {
        QVariant value;
        qint64 expected;
    } cases[] = {
        {json("[null]").toList().first(), 0}, {QVariant("120"), 120}, {QVariant(7.9), 7},
        {QVariant(""), 0}, {QVariant("abc"), 0}, {QVariant(" 42s"), 42}, {QVariant(true), 1},
    };
    for (const Case& c : cases) {
        ProgramObject p;
        // The -1 preset lets the cases expecting 0 prove that the setter wrote 0 rather than
        // leaving the field alone.
        p.started_time_len = -1;
        p.setValue(c.value, "started_time_len");
        EXPECT_EQ(p.started_time_len, c.expected) << c.value.toString().toStdString();
        // Reading back through value() with the same key checks that setter and getter use the
        // same field.
        EXPECT_EQ(p.value("started_time_len").toLongLong(), c.expected);
    }
}

TEST(KeyValueSetting, UnknownKeysAndAliases)
{
    ItemObject item;
    // An unknown key is ignored, and value() then returns an invalid QVariant instead of an empty
    // one.
    item.setValue("x", "no_such_field");
    EXPECT_FALSE(item.value("no_such_field").isValid());

    // "new_index" is stored in the_new_index, and the integer 12 is stored as the text "12".
    item.setValue(12, "new_index");
    EXPECT_EQ(item.the_new_index, "12");
    EXPECT_EQ(item.value("the_new_index").toString(), "12");
}

// Only dictionary elements become records, in list order. The string, number and null between them
// are skipped, and the unknown key in the first dictionary is ignored.
TEST(RecordMapper, MapsDictionariesInOrderAndSkipsOtherElements)
{
    const auto items = RecordMapper::map<ItemObject>(json(R"([
        {"video_id": "1", "name": "湖南卫视", "channel_mode_value": 0, "new_index": 3, "unknown": "x"},
        "a string",
        5,
        null,
        {"video_id": "2", "video_name": "东方卫视"}
    ])"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->video_id, "1");
    EXPECT_EQ(items[0]->name(), "湖南卫视");
    EXPECT_EQ(items[0]->firstLetter, "H");
    EXPECT_EQ(items[0]->channel_mode_value, "0");
    EXPECT_EQ(items[0]->the_new_index, "3");
    EXPECT_EQ(items[1]->name(), "东方卫视");
    EXPECT_EQ(items[1]->firstLetter, "D");
    EXPECT_TRUE(items[1]->img_h.isNull()); // an absent key stays nil

    // Null input, an empty list and a single dictionary outside a list all give no records.
    EXPECT_TRUE(RecordMapper::map<ItemObject>(QVariant()).isEmpty());
    EXPECT_TRUE(RecordMapper::map<ItemObject>(json("[]")).isEmpty());
    EXPECT_TRUE(RecordMapper::map<ItemObject>(json(R"({"video_id": "1"})")).isEmpty());

    // The untyped overload takes the meta object and returns base pointers; the cast gets the
    // concrete type back, and the key "virtual" lands in virtual_.
    const RecordList generic = RecordMapper::map(LiveCategoryObject::staticMeta(),
                                                 json(R"([{"id": "7", "name": "央视", "virtual": 1}])"));
    ASSERT_EQ(generic.size(), 1);
    const auto category = std::dynamic_pointer_cast<LiveCategoryObject>(generic.first());
    ASSERT_TRUE(category);
    EXPECT_EQ(category->virtual_, "1");
}

// A default set at construction stays when its key is absent. An explicit JSON null replaces it
// with empty text, not nil, as category_id shows.
TEST(RecordMapper, InitDefaultsComeFirst)
{
    const auto absent = RecordMapper::make<FancyItemObject>(dict(R"({"name": "直播"})"));
    EXPECT_EQ(absent->category_id, "1000");
    EXPECT_EQ(absent->asset_id, "mobile_live_v2");
    EXPECT_EQ(absent->begin_time, "");
    EXPECT_FALSE(absent->begin_time.isNull());

    const auto null = RecordMapper::make<FancyItemObject>(dict(R"({"category_id": null, "asset_id": "x"})"));
    EXPECT_EQ(null->category_id, "");
    EXPECT_EQ(null->asset_id, "x");
}

TEST(RecordMapper, ValuesOfOtherKinds)
{
    // A list for a string field is joined.
    const auto info = RecordMapper::make<VideoInfoObject>(
        dict(R"({"actor": ["张三", "李四"], "actor_list": {"id": "1"}, "director_list": [{"name": "王五"}, "x"]})"));
    EXPECT_EQ(info->actor, "张三,李四");
    // A dictionary for a list field gives an empty list.
    EXPECT_TRUE(info->actor_list().isEmpty());
    // Only the dictionary element of director_list becomes a record; the string "x" is dropped.
    ASSERT_EQ(info->director_list().size(), 1);
    EXPECT_EQ(info->director_list().first()->name, "王五");
    EXPECT_TRUE(RecordMapper::make<DayProgramsObject>(dict(R"({"day": "1", "item": {"text": "a"}})"))->item().isEmpty());

    // A dictionary for a record field becomes a filled record.
    const auto index = RecordMapper::make<PSIndexObject>(dict(R"({"mediaObj": {"url": "http://h/a.ts"}})"));
    ASSERT_TRUE(index->mediaObj);
    // The nested record's url setter rewrites a ".ts" ending to ".m3u8".
    EXPECT_EQ(index->mediaObj->url(), "http://h/a.m3u8");
    // A string given to a record field leaves the pointer null.
    EXPECT_FALSE(RecordMapper::make<PSIndexObject>(dict(R"({"mediaObj": "text"})"))->mediaObj);

    // A dictionary for a dictionary field is kept as it is.
    const auto play = RecordMapper::make<PlayVideoObject>(dict(R"({"metadata": {"a": [1, 2]}})"));
    EXPECT_EQ(play->metadata.value("a").toList().size(), 2);
}

TEST(RecordMapper, DerivedFieldsGoAfterTheirSources)
{
    // "day" is applied before "item" whatever the reply's key order.
    for (const char* text : {R"({"item": [{"text": "a"}, {"text": "b"}], "day": "20240101"})",
                             R"({"day": "20240101", "item": [{"text": "a"}, {"text": "b"}]})"}) {
        // Both key orders must give every program the day, which proves that the mapper, not the
        // reply, sets the order.
        const auto day = RecordMapper::make<DayProgramsObject>(dict(text));
        ASSERT_EQ(day->item().size(), 2);
        for (const auto& program : day->item())
            EXPECT_EQ(program->day, "20240101");
    }
    // A detail filled from "arg_list" wins over a "detailObj" of the reply, which sorts later.
    const auto entry = RecordMapper::make<CollectOrHistoryObject>(
        dict(R"({"arg_list": {"video_id": "v1"}, "detailObj": {"video_id": "other"}})"));
    ASSERT_TRUE(entry->detailObj);
    EXPECT_EQ(entry->detailObj->video_id, "v1");
}

// A null, number or string where a list or dictionary of records is expected ends the parse.
TEST(RecordMapper, WrongKindForRecordListsThrows)
{
    struct Case {
        const char* reply;
    } cases[] = {
        {R"({"index_list": null})"},   {R"({"index_list": 5})"},     {R"({"index_list": "x"})"},
        {R"({"index_list": []})"},     {R"({"actor_list": null})"},  {R"({"director_list": "a"})"},
        {R"({"index_list": {"index": [{"media_list": 3}]}})"},
    };
    // The index_list case with a bad media_list nested inside also throws, so the error passes up
    // through nested records.
    for (const Case& c : cases)
        EXPECT_THROW(RecordMapper::make<VideoInfoObject>(dict(c.reply)), ParseError) << c.reply;
    EXPECT_THROW(RecordMapper::map<DayProgramsObject>(json(R"([{"day": "1", "item": null}])")), ParseError);
    EXPECT_THROW(RecordMapper::make<VideoIndexObject>(dict(R"({"media_list": "x"})")), ParseError);

    // An empty list for actor_list and an empty dictionary for index_list are the accepted kinds,
    // so neither throws.
    EXPECT_NO_THROW(RecordMapper::make<VideoInfoObject>(dict(R"({"actor_list": [], "index_list": {}})")));
}

// Records wrapped in a QVariant come back unwrapped as the same shared pointers, so equality here
// compares identity.
TEST(RecordResults, WrapAndUnwrap)
{
    const auto items = RecordMapper::map<ItemObject>(json(R"([{"video_id": "1"}, {"video_id": "2"}])"));
    const QVariant list = recordListVariant(items);
    EXPECT_EQ(recordsOf<ItemObject>(list), items);
    // Unwrapping as another record type, or a list holding no records, gives an empty list rather
    // than failing.
    EXPECT_TRUE(recordsOf<UserObect>(list).isEmpty());
    EXPECT_TRUE(recordsOf<ItemObject>(QVariant(QVariantList{1})).isEmpty());

    const QVariant one = recordVariant(items.first());
    EXPECT_EQ(recordOf<ItemObject>(one), items.first());
    EXPECT_FALSE(recordOf<UserObect>(one));
    // recordOf does not accept a variant holding a list of records, even when its type matches.
    EXPECT_FALSE(recordOf<ItemObject>(list));
}

} // namespace
