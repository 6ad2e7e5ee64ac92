// What the record fuzz targets share: their start (a quiet Qt log, the index-letter
// table built), checks of records, and an in-memory session for the CMS reply parse.
// Included by the one source of each target.
#pragma once

#include "platform/Safe.h"
#include "model/Pinyin.h"
#include "model/Records.h"
#include "net/ReplyParser.h"

#include <QMap>
#include <QtGlobal>

#include <cstdlib>

namespace fuzz {

// The parse logs a line for some shapes (skipped elements, a failed group walk).
inline void quietLog()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

inline void check(bool condition)
{
    if (!condition)
        abort();
}

// A list result: records of the named class only, none null.
inline void checkRecordList(const QVariant& v, const RecordMeta& meta)
{
    check(v.typeId() == QMetaType::fromType<RecordList>().id());
    for (const BaseObjectPtr& r : v.value<RecordList>())
        check(r && &r->meta() == &meta);
}

inline void checkRecord(const QVariant& v, const RecordMeta& meta)
{
    check(v.typeId() == QMetaType::fromType<BaseObjectPtr>().id());
    const BaseObjectPtr r = v.value<BaseObjectPtr>();
    check(r && &r->meta() == &meta);
}

// Every field reads back, nested records included; with derived set, an item's
// letter follows its name (an archive gives both back as stored).
inline void checkFields(const BaseObject& record, bool derived = false, int depth = 0)
{
    check(depth < 64);
    for (const FieldInfo& f : record.meta().fields) {
        const QVariant v = f.get(record);
        if (v.typeId() == QMetaType::fromType<BaseObjectPtr>().id()) {
            if (const BaseObjectPtr nested = v.value<BaseObjectPtr>())
                checkFields(*nested, derived, depth + 1);
        } else if (v.typeId() == QMetaType::fromType<RecordList>().id()) {
            for (const BaseObjectPtr& nested : v.value<RecordList>()) {
                check(nested != nullptr);
                checkFields(*nested, derived, depth + 1);
            }
        }
    }
    if (const auto* item = derived ? dynamic_cast<const ItemObject*>(&record) : nullptr) {
        const QString& letter = item->firstLetter;
        check(item->name().isEmpty() ? letter.isEmpty()
                                     : letter.size() == 1 && (letter == u"#" || (letter[0] >= u'A' && letter[0] <= u'Z')));
    }
}

// The session the parse teaches, in memory; favourites and the user go through
// their archives as they do in the client.
class MemorySession final : public ReplySession {
public:
    void setLearntUrl(Url which, const QString& url) override { urls[which] = url; }
    QList<ItemObjectPtr> collectsArray() override
    {
        return favourites.isEmpty() ? QList<ItemObjectPtr>()
                                    : RecordArchive::unarchiveItems(favourites).value_or(QList<ItemObjectPtr>());
    }
    void setCollectsArray(QList<ItemObjectPtr>* items) override
    {
        if (!items) {
            favourites.clear();
            return;
        }
        items->removeIf([](const ItemObjectPtr& item) { return !item || Safe::integerValue(item->video_type) != 1; });
        favourites = RecordArchive::archiveItems(*items);
        check(RecordArchive::unarchiveItems(favourites).has_value());
    }
    UserObectPtr userObject() override
    {
        UserObectPtr stored = user.isEmpty() ? nullptr : RecordArchive::unarchiveUser(user);
        if (stored)
            stored->token = token;
        return stored;
    }
    void setUserObject(const UserObectPtr& u) override
    {
        user = u ? RecordArchive::archiveUser(*u) : QByteArray();
        token = u ? u->token : QString();
        check(!u || RecordArchive::unarchiveUser(user) != nullptr);
    }
    void setPadAppStartAdString(const QString& adPosId) override { adPosition = adPosId; }

    QMap<Url, QString> urls;
    QByteArray favourites, user;
    QString token, adPosition;
};

} // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLog();
    Pinyin::warmUp();
    return 0;
}
