// Turns JSON dictionaries into records, by field name: dictionaries decoded into
// trees (QVariantMap), or objects of a parsed document (JsonValue), which are read
// straight into the records without a tree in between.
//
// Each record is made with its class's own init, then filled from one dictionary:
// only keys naming a field of the record's class (or a key the class takes under
// another name) are applied, through key-value setting; a dictionary given for a
// list field becomes an empty list; the class's late keys go last. Elements of
// the input list that are not dictionaries are skipped with one console line.
#pragma once

#include "model/BaseObject.h"

#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

class RecordMapper {
public:
    // A new record of T per dictionary of list, in order; empty for anything but a list.
    template <class T>
    static QList<std::shared_ptr<T>> map(const QVariant& list)
    {
        QList<std::shared_ptr<T>> out;
        forEachDictionary(list, [&out](const QVariantMap& dict) {
            auto record = std::make_shared<T>();
            fill(*record, dict);
            out.append(std::move(record));
        });
        return out;
    }
    static RecordList map(const RecordMeta& meta, const QVariant& list);

    // The same for an array of a parsed document.
    template <class T>
    static QList<std::shared_ptr<T>> map(const JsonValue& list)
    {
        QList<std::shared_ptr<T>> out;
        out.reserve(objectCount(list));
        fillEachObject(list, [&out]() -> BaseObject& {
            out.append(std::make_shared<T>());
            return *out.last();
        });
        return out;
    }
    static RecordList map(const RecordMeta& meta, const JsonValue& list);

    // A new record of T filled from dict.
    template <class T>
    static std::shared_ptr<T> make(const QVariantMap& dict)
    {
        auto record = std::make_shared<T>();
        fill(*record, dict);
        return record;
    }
    static BaseObjectPtr make(const RecordMeta& meta, const QVariantMap& dict);

    // A new record of T filled from an object of a parsed document; null for any other kind.
    template <class T>
    static std::shared_ptr<T> make(const JsonValue& object)
    {
        if (!isObject(object))
            return nullptr;
        auto record = std::make_shared<T>();
        fill(*record, object);
        return record;
    }

    // Applies the keys of dict (or of a document's object) to record.
    static void fill(BaseObject& record, const QVariantMap& dict);
    static void fill(BaseObject& record, const JsonValue& object);

private:
    template <class F>
    static void forEachDictionary(const QVariant& list, F&& f)
    {
        if (list.typeId() != QMetaType::QVariantList) {
            skipNonList(list);
            return;
        }
        const QVariantList& items = *static_cast<const QVariantList*>(list.constData());
        for (const QVariant& item : items) {
            if (item.typeId() == QMetaType::QVariantMap)
                f(*static_cast<const QVariantMap*>(item.constData()));
            else
                skipElement(item);
        }
    }
    static void skipNonList(const QVariant& value);
    static void skipElement(const QVariant& element);

    static bool isObject(const JsonValue& value);
    // The number of elements of an array (an upper bound of its objects); 0 for other kinds.
    static qsizetype objectCount(const JsonValue& list);
    // Fills a new record (made by newRecord) from each object of list.
    static void fillEachObject(const JsonValue& list, const std::function<BaseObject&()>& newRecord);
};
