// Turns decoded JSON dictionaries into records, by field name.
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

    // A new record of T filled from dict.
    template <class T>
    static std::shared_ptr<T> make(const QVariantMap& dict)
    {
        auto record = std::make_shared<T>();
        fill(*record, dict);
        return record;
    }
    static BaseObjectPtr make(const RecordMeta& meta, const QVariantMap& dict);

    // Applies the keys of dict to record.
    static void fill(BaseObject& record, const QVariantMap& dict);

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
};
