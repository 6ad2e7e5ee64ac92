/*
 * Tests the custom setters and derived fields of single record types. Some setters update
 * companion fields: a name with its first letter, a media type with its quality title, a URL
 * rewritten from ".ts" to ".m3u8". Other records fill derived members while a reply dictionary is
 * mapped: index and media arrays, an ad's image and duration, a QR image URL, detail and argument
 * objects. Each test builds the record directly or through RecordMapper::make and checks both the
 * stored source field and what was derived from it.
 */
#include "model/Records.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Parses with QJsonDocument directly; invalid text or a non-object gives an empty map.
QVariantMap dict(const char* text) { return QJsonDocument::fromJson(text).toVariant().toMap(); }

// setVideo_name stores its value and also sets name, which sets firstLetter ("长沙新闻" gives "C"). A
// later setName changes name and letter but leaves video_name alone.
TEST(ItemObject, VideoNameSetsNameAndLetter)
{
    ItemObject item;
    item.setVideo_name("长沙新闻");
    EXPECT_EQ(item.video_name(), "长沙新闻");
    EXPECT_EQ(item.name(), "长沙新闻");
    EXPECT_EQ(item.firstLetter, "C");

    item.setName("湖南卫视");
    EXPECT_EQ(item.firstLetter, "H");
    EXPECT_EQ(item.video_name(), "长沙新闻");

    // A null video_name makes name null and the letter empty, not null.
    item.setVideo_name(QString());
    EXPECT_TRUE(item.name().isNull());
    EXPECT_EQ(item.firstLetter, "");

    // A variant holding nullptr is handled like JSON null: name becomes empty text.
    item.setValue(QVariant::fromValue(nullptr), "name");
    EXPECT_EQ(item.name(), "");
    EXPECT_EQ(item.firstLetter, "");
}

// "HD", "Low" and "std" all get titles, so type names match without regard to case. An unknown
// type or an empty one leaves title null, while type() always returns the text as given.
TEST(IndexMediaObject, QualityTitles)
{
    struct Case {
        const char* type;
        const char* title; // nullptr: left unset
    } cases[] = {{"std", "标清"}, {"HD", "高清"}, {"Low", "流畅"}, {"sd", "超清"}, {"4k", nullptr}, {"", nullptr}};
    for (const Case& c : cases) {
        IndexMediaObject media;
        media.setType(c.type);
        EXPECT_EQ(media.type(), c.type);
        if (c.title)
            EXPECT_EQ(media.title, QString::fromUtf8(c.title)) << c.type;
        else
            EXPECT_TRUE(media.title.isNull()) << c.type;
    }
}

// Only a ".ts" that ends the path is rewritten, before any query or fragment. A ".ts" in the host,
// in an earlier path segment or in the query stays as it is. Empty text stays empty and null stays
// null, for url and url_backup alike.
TEST(PSMediaObject, TsAtTheEndOfThePathBecomesM3u8)
{
    struct Case {
        QString url;
        QString expected;
    } cases[] = {
        {"http://cdn.example/live/ch1.ts", "http://cdn.example/live/ch1.m3u8"},
        {"http://cdn.example/live/ch1.ts?token=a.ts&x=1", "http://cdn.example/live/ch1.m3u8?token=a.ts&x=1"},
        {"http://cdn.example/live/ch1.ts#f", "http://cdn.example/live/ch1.m3u8#f"},
        {"http://hls.tstv.example/a.m3u8", "http://hls.tstv.example/a.m3u8"},
        {"http://cdn.example/a.tsx/b.ts", "http://cdn.example/a.tsx/b.m3u8"},
        {"http://cdn.example/x.ts/index.m3u8", "http://cdn.example/x.ts/index.m3u8"},
        {"http://cdn.example/live/ch1.m3u8", "http://cdn.example/live/ch1.m3u8"},
        {"", ""},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        PSMediaObject media;
        media.setUrl(c.url);
        media.setUrl_backup(c.url);
        EXPECT_EQ(media.url(), c.expected) << c.url.toStdString();
        EXPECT_EQ(media.url().isNull(), c.expected.isNull());
        EXPECT_EQ(media.url_backup(), c.expected);
    }
    // Through the mapper, a null url_backup becomes empty text.
    const auto reply = RecordMapper::make<PSMediaObject>(dict(R"({"url": "http://a/b.ts", "url_backup": null})"));
    EXPECT_EQ(reply->url(), "http://a/b.m3u8");
    EXPECT_EQ(reply->url_backup(), "");
}

// The index_list dictionary gives count_num and, from its "index" list, indexObjectsArray. The
// first index keeps all three raw media_list elements, but only its two dictionaries become media
// objects, each with a title. The second index, whose media_list is a dictionary, gets no media
// objects and throws no error.
TEST(VideoInfoObject, IndexListDerivesIndexesAndMedia)
{
    const auto info = RecordMapper::make<VideoInfoObject>(dict(R"({
        "name": "湖南卫视", "service_id": 301,
        "index_list": {"count_num": 2, "index": [
            {"index": "0", "media_list": [{"type": "hd", "id": "m1"}, {"type": "std"}, "x"]},
            {"index": "1", "media_list": {"type": "hd"}}
        ]}})"));
    EXPECT_EQ(info->service_id, "301");
    EXPECT_EQ(info->count_num, "2");
    ASSERT_EQ(info->indexObjectsArray.size(), 2);
    const auto& first = info->indexObjectsArray.first();
    EXPECT_EQ(first->media_list().size(), 3);
    ASSERT_EQ(first->mediaObjectsArray.size(), 2);
    EXPECT_EQ(first->mediaObjectsArray[0]->title, "高清");
    EXPECT_EQ(first->mediaObjectsArray[1]->title, "标清");
    EXPECT_TRUE(info->indexObjectsArray[1]->mediaObjectsArray.isEmpty());

    // An index_list with no "index" key, or with a dictionary there, gives an empty array.
    for (const char* reply : {R"({"index_list": {"count_num": "3"}})", R"({"index_list": {"index": {"a": 1}}})"}) {
        const auto noIndex = RecordMapper::make<VideoInfoObject>(dict(reply));
        EXPECT_TRUE(noIndex->indexObjectsArray.isEmpty()) << reply;
    }
}

// imageUrl comes from image_list.image.url. adTotalDuration is 15, the image interval "5" plus the
// video interval 10, so the text list's 100 and the unparsable "x" add nothing. listNums returns
// image_list_num and text_list_num as text, in that order.
TEST(AdObject, ListsImageAndDuration)
{
    const auto ad = RecordMapper::make<AdObject>(dict(R"({
        "image_list": {"interval": "5", "image": {"url": "http://a/i.jpg"}, "images": [{"url": "http://a/j.jpg"}]},
        "video_list": {"interval": 10}, "text_list": {"interval": 100}, "animate_list": {"interval": "x"},
        "image_list_num": 1, "text_list_num": "2", "id": "ad1"})"));
    EXPECT_EQ(ad->imageUrl, "http://a/i.jpg");
    EXPECT_EQ(ad->adTotalDuration, 15);
    EXPECT_EQ(ad->image_list().value("images").toList().size(), 1);
    EXPECT_EQ(ad->listNums(), (QStringList{"1", "2"}));
    EXPECT_TRUE(ad->playFiles.isEmpty());
    EXPECT_TRUE(ad->keys.isEmpty());
    EXPECT_EQ(ad->id, "ad1");

    // A string where image_list should be gives an empty map and zero duration.
    const auto odd = RecordMapper::make<AdObject>(dict(R"({"image_list": "none"})"));
    EXPECT_TRUE(odd->image_list().isEmpty());
    EXPECT_EQ(odd->adTotalDuration, 0);
}

// The QR image is the first element of l.il. With no element, or with no il, it is empty text,
// never null.
TEST(MiscReplyRecords, DerivedFields)
{
    struct QrCase {
        const char* reply;
        const char* imageUrl;
    } qr[] = {{R"({"l": {"il": ["http://a/q.png", "x"]}})", "http://a/q.png"},
              {R"({"l": {"il": []}})", ""},
              {R"({"l": {}})", ""}};
    for (const QrCase& c : qr) {
        const auto code = RecordMapper::make<QRCodeImageObject>(dict(c.reply));
        EXPECT_EQ(code->imageUrl, c.imageUrl) << c.reply;
        EXPECT_FALSE(code->imageUrl.isNull());
    }

    // item() is an optional list: an empty list and an absent key both give nullopt, and only a
    // non-empty list gives records.
    EXPECT_FALSE(RecordMapper::make<ChannelShotInfo>(dict(R"({"item": []})"))->item().has_value());
    EXPECT_FALSE(RecordMapper::make<ChannelShotInfo>(dict(R"({"pid": "1"})"))->item().has_value());
    const auto shot = RecordMapper::make<ChannelShotInfo>(dict(R"({"item": [{"begin": "080000"}]})"));
    ASSERT_TRUE(shot->item().has_value());
    ASSERT_EQ(shot->item()->size(), 1);
    EXPECT_EQ(shot->item()->first()->begin, "080000");

    // arg_list is kept as a map and also builds detailObj. Its number 30 becomes "30", and its
    // null quality becomes empty text.
    const auto entry = RecordMapper::make<CollectOrHistoryObject>(
        dict(R"({"id": "9", "arg_list": {"video_id": "v1", "played_time_len": 30, "quality": null}})"));
    ASSERT_TRUE(entry->detailObj);
    EXPECT_EQ(entry->detailObj->video_id, "v1");
    EXPECT_EQ(entry->detailObj->played_time_len, "30");
    EXPECT_EQ(entry->detailObj->quality, "");
    EXPECT_EQ(entry->arg_list().value("video_id").toString(), "v1");
}

TEST(UnusedRecords, SpecialSetters)
{
    // Values from arg_list replace the top-level video_zan ("old" becomes "12"), null add_time
    // becomes empty, and arg_list itself is not kept.
    const auto zan = RecordMapper::make<ZanVideoObject>(
        dict(R"({"video_zan": "old", "arg_list": {"video_zan": 12, "add_time": null, "other": 1}})"));
    EXPECT_EQ(zan->video_zan, "12");
    EXPECT_EQ(zan->add_time, "");
    EXPECT_TRUE(zan->arg_list().isEmpty());

    // These fields are read from the "content" key of a dictionary. A plain string or number, as
    // with type and day_click, gives null, and so does an empty content. score() is held to one
    // decimal: "4.56" gives "4.6".
    const auto score = RecordMapper::make<ScoreObject>(dict(R"({
        "id": {"content": 7}, "type": "plain",
        "arg_list": {"score": {"content": "4.56"}, "good": {"content": ""}, "bad": {"content": 3}, "day_click": 5}})"));
    EXPECT_EQ(score->id, "7");
    EXPECT_TRUE(score->type.isNull()); // a string has no "content"
    ASSERT_TRUE(score->argObject);
    EXPECT_EQ(score->argObject->score(), "4.6");
    EXPECT_TRUE(score->argObject->good.isNull());
    EXPECT_EQ(score->argObject->bad, "3");
    EXPECT_TRUE(score->argObject->day_click.isNull());

    ScoreArgsObject args;
    // Traced cases: "-1" stores "0.0", "3" stores "3.0", "x" stores "0.0" and "-2.24" stores
    // "-2.2".
    for (auto [given, stored] : {std::pair{"-1", "0.0"}, {"3", "3.0"}, {"x", "0.0"}, {"-2.24", "-2.2"}}) {
        args.setScore(given);
        EXPECT_EQ(args.score(), stored) << given;
    }

    // isShow takes 1 as true. The "data" dictionary is not kept as a map: its action and the k/v
    // pairs of its arg_list build arglist, where "category_id" gives "12".
    const auto home = RecordMapper::make<HomePageOrCategoryObject>(dict(R"({
        "name": "首页", "isShow": 1,
        "data": {"action": "show_live_list", "arg_list": [{"k": "category_id", "v": "12"}, {"k": 3, "v": "x"}, "y"]}})"));
    EXPECT_TRUE(home->isShow);
    EXPECT_TRUE(home->data().isEmpty());
    ASSERT_TRUE(home->arglist);
    EXPECT_EQ(home->arglist->action, "show_live_list");
    EXPECT_EQ(home->arglist->category_id, "12");

    // The setter wraps a single dictionary; the mapper hands it an empty list instead.
    LiveObject live;
    live.setValue(dict(R"({"id": "1", "name": "央视"})"), "categorysArray");
    EXPECT_EQ(live.categorysArray().size(), 1);
    ASSERT_EQ(live.categorysObjectArray.size(), 1);
    EXPECT_EQ(live.categorysObjectArray.first()->name, "央视");
    EXPECT_TRUE(RecordMapper::make<LiveObject>(dict(R"({"categorysArray": {"id": "1"}})"))->categorysObjectArray.isEmpty());

    // The nested dictionaries video, index and media build a chain of objects, and the media url
    // gets the same ".ts" rewrite.
    const auto stream = RecordMapper::make<PlayStreamObject>(
        dict(R"({"state": 0, "video": {"id": "v", "index": {"index_num": 1, "media": {"url": "http://a/b.ts"}}}})"));
    ASSERT_TRUE(stream->videoObj && stream->videoObj->indexObj && stream->videoObj->indexObj->mediaObj);
    EXPECT_EQ(stream->videoObj->indexObj->index_num, "1");
    EXPECT_EQ(stream->videoObj->indexObj->mediaObj->url(), "http://a/b.m3u8");
}

} // namespace
