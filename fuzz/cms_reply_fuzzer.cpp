// Feeds arbitrary bytes to the reading of CMS replies: the JSON reader, then the
// parse of every request type over an in-memory session, under the parse's
// catch-all guard. Aborts when a result breaks the shape its type promises.
#include "FuzzSupport.h"

#include "platform/JsonReader.h"

#include <QRegularExpression>
#include <cstdint>

namespace {

using fuzz::check;
using fuzz::checkRecord;
using fuzz::checkRecordList;

// An invalid QVariant stands for a parse that gave no result.
bool isNil(const QVariant& v) { return !v.isValid(); }
bool isMap(const QVariant& v) { return v.typeId() == QMetaType::QVariantMap; }
// A tree is the variant form of a JSON object or array.
bool isTree(const QVariant& v) { return isMap(v) || v.typeId() == QMetaType::QVariantList; }

// Runs checkFields with the letter check on, over a single record or each record of a list; other
// results pass through unchecked.
void checkFieldsOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::fromType<BaseObjectPtr>().id())
        fuzz::checkFields(*v.value<BaseObjectPtr>(), true);
    else if (v.typeId() == QMetaType::fromType<RecordList>().id())
        for (const BaseObjectPtr& r : v.value<RecordList>())
            fuzz::checkFields(*r, true);
}

// An empty list is taken as a program list; otherwise the first record's class decides, and every
// record must share it.
void checkGuide(const QVariant& v)
{
    const RecordList list = v.value<RecordList>();
    const RecordMeta& meta = list.isEmpty() ? ProgramObject::staticMeta() : list.first()->meta();
    check(&meta == &ProgramObject::staticMeta() || &meta == &DayProgramsObject::staticMeta());
    checkRecordList(v, meta);
    // Each program under a day record must carry that day's value.
    for (const BaseObjectPtr& r : list)
        if (const auto day = std::dynamic_pointer_cast<DayProgramsObject>(r))
            for (const ProgramObjectPtr& program : day->item())
                check(program && program->day == day->day);
}

// The result of one type against what its type promises.
void checkResult(RequestAPIType type, const QVariant& result, const fuzz::MemorySession& session)
{
    // Field read-back is checked first, whatever the type.
    checkFieldsOf(result);
    switch (type) {
    case 2:
    case 24:
    case 25:
    case 26:
        // These types must give no result at all.
        check(isNil(result));
        return;
    case 3:
    case 4:
        if (isNil(result))
            return;
        check(isMap(result));
        // Only the two named keys may appear, each holding a list of fancy items.
        for (auto [key, value] : result.toMap().asKeyValueRange()) {
            check(key == u"pad_index_recom" || key == u"pad_index_menu");
            checkRecordList(value, FancyItemObject::staticMeta());
        }
        return;
    case 5:
        if (isNil(result))
            return;
        check(isMap(result));
        checkRecordList(result.toMap().value("QRImageArray"), QRCodeImageObject::staticMeta());
        return;
    case 6:
        if (!isNil(result))
            checkRecordList(result, ChannelShotInfo::staticMeta());
        return;
    case 7:
        if (!isNil(result)) {
            checkRecordList(result, VideoInfoObject::staticMeta());
            // A non-nil result holds exactly one record.
            check(result.value<RecordList>().size() == 1);
        }
        return;
    case 8:
        if (!isNil(result))
            checkGuide(result);
        return;
    case 9:
        if (isNil(result))
            return;
        check(isMap(result));
        checkGuide(result.toMap().value("data"));
        // count_num may be absent, but if present it must be a string.
        check(!result.toMap().contains("count_num") || result.toMap().value("count_num").typeId() == QMetaType::QString);
        return;
    case 10:
        if (!isNil(result)) {
            checkRecord(result, PSMediaObject::staticMeta());
            // A play URL never keeps ".ts" at the end of its path.
            const QString url = std::static_pointer_cast<PSMediaObject>(result.value<BaseObjectPtr>())->url();
            // The path ends at the first ? or #; for a.ts?x=1 the path is a.ts, which ends in .ts
            // and would abort.
            const qsizetype end = url.indexOf(QRegularExpression(QStringLiteral("[?#]")));
            check(!QStringView(url).first(end < 0 ? url.size() : end).endsWith(u".ts"));
        }
        return;
    case 11:
        if (!isNil(result))
            checkRecordList(result, LiveCategoryObject::staticMeta());
        return;
    case 12:
    case 14:
    case 18:
        if (!isNil(result))
            checkRecordList(result, ItemObject::staticMeta());
        return;
    case 20:
        if (isNil(result)) {
            // Nil is allowed only while the session holds no archived favourites.
            check(session.favourites.isEmpty());
            return;
        }
        checkRecordList(result, ItemObject::staticMeta());
        for (const BaseObjectPtr& r : result.value<RecordList>())
            check(Safe::integerValue(std::static_pointer_cast<ItemObject>(r)->video_type) == 1);
        return;
    case 21:
    case 22:
    case 23:
        if (isNil(result))
            return;
        check(isMap(result));
        checkRecord(result.toMap().value("result"), resultObject::staticMeta());
        checkRecordList(result.toMap().value("data"), CollectOrHistoryObject::staticMeta());
        return;
    case 27:
    case 28:
        if (!isNil(result))
            checkRecordList(result, HotWordObject::staticMeta());
        return;
    case 29:
        if (!isNil(result))
            checkRecord(result, VersionObject::staticMeta());
        return;
    case 30:
    case 32:
        // A user record needs a non-empty id; any other result must be nil or a tree.
        if (result.typeId() == QMetaType::fromType<BaseObjectPtr>().id()) {
            checkRecord(result, UserObect::staticMeta());
            check(!std::static_pointer_cast<UserObect>(result.value<BaseObjectPtr>())->id.isEmpty());
        } else {
            check(isNil(result) || isTree(result));
        }
        return;
    case 40:
        if (!isNil(result)) {
            checkRecordList(result, AdObject::staticMeta());
            check(result.value<RecordList>().size() == 1);
        }
        return;
    default:
        // Types with no listed shape, including the one past the maximum, may give only nil or a
        // tree.
        check(isNil(result) || isTree(result));
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const JsonReader::Result read = JsonReader::read(bytes);
    // When the reader rejects the bytes it must hand back no document, and the plain parse must
    // reject them too.
    if (read.outcome != JsonReader::Outcome::Document) {
        check(!read.document);
        check(!JsonReader::parse(bytes).isValid());
        return 0;
    }
    const JsonValue& root = read.document->root();
    // The variant tree is built once and given to each parse through the lambda.
    const QVariant tree = JsonReader::toVariant(*read.document);
    check(isTree(tree));

    fuzz::MemorySession session;
    // Runs one past RequestAPITypeMax so an unknown type reaches the default branch; the session
    // is shared, so what earlier types store is what type 20 is checked against.
    for (RequestAPIType type = 0; type <= RequestAPITypeMax + 1; ++type)
        checkResult(type, ReplyParser::parse(type, root, session, [&tree] { return tree; }), session);
    return 0;
}
