#include "model/RecordMapper.h"

#include <QDebug>

RecordList RecordMapper::map(const RecordMeta& meta, const QVariant& list)
{
    RecordList out;
    forEachDictionary(list, [&](const QVariantMap& dict) { out.append(make(meta, dict)); });
    return out;
}

BaseObjectPtr RecordMapper::make(const RecordMeta& meta, const QVariantMap& dict)
{
    BaseObjectPtr record = meta.make();
    fill(*record, dict);
    return record;
}

void RecordMapper::fill(BaseObject& record, const QVariantMap& dict)
{
    const RecordMeta& meta = record.meta();
    auto apply = [&record](const FieldInfo& field, const QVariant& value) {
        if (field.kind == FieldKind::List && value.typeId() == QMetaType::QVariantMap)
            record.applyValue(field, QVariantList());
        else
            record.applyValue(field, value);
    };
    for (auto it = dict.cbegin(); it != dict.cend(); ++it) {
        if (!meta.lateKeys.isEmpty() && meta.lateKeys.contains(it.key()))
            continue;
        if (const FieldInfo* field = meta.field(it.key()))
            apply(*field, it.value());
    }
    for (const QString& key : meta.lateKeys) {
        const auto it = dict.constFind(key);
        if (it == dict.cend())
            continue;
        if (const FieldInfo* field = meta.field(key))
            apply(*field, it.value());
    }
}

void RecordMapper::skipNonList(const QVariant& value)
{
    // Nothing (an absent list) quietly gives no records.
    if (value.isValid())
        qInfo("RecordMapper: expected a list of dictionaries, got %s", value.typeName());
}

void RecordMapper::skipElement(const QVariant& element)
{
    qInfo("RecordMapper: skipped a list element that is not a dictionary (%s)",
          element.isValid() ? element.typeName() : "nil");
}
