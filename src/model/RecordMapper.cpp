#include "model/RecordMapper.h"

#include "model/RecordFields.h"
#include "platform/JsonValue.h"
#include "platform/LogCategories.h"

#include <QDebug>
#include <cstring>

RecordList RecordMapper::map(const RecordMeta& meta, const QVariant& list)
{
    RecordList out;
    forEachDictionary(list, [&](const QVariantMap& dict) { out.append(make(meta, dict)); });
    return out;
}

RecordList RecordMapper::map(const RecordMeta& meta, const JsonValue& list)
{
    RecordList out;
    out.reserve(objectCount(list));
    fillEachObject(list, [&]() -> BaseObject& {
        out.append(meta.make());
        return *out.last();
    });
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

namespace {

// One value of a document into one field, by the rules of applyValue() and of the
// tree mapper above: scalars reach the field as their text, a dictionary given for
// a list field as an empty list, arrays and objects through the field's own way in
// from a document when it has one, else as a tree.
void applyJson(BaseObject& record, const FieldInfo& field, const JsonValue& value)
{
    const bool container = Json::isObject(value) || Json::isArray(value);
    if (!container || field.kind == FieldKind::String) {
        QString text = fieldvalue::text(value);
        if (field.setText)
            field.setText(record, std::move(text));
        else if (field.set)
            field.set(record, QVariant(std::move(text)));
        return;
    }
    if (field.kind == FieldKind::List && Json::isObject(value)) {
        record.applyValue(field, QVariantList());
        return;
    }
    if (field.setJson)
        field.setJson(record, value);
    else
        record.applyValue(field, Json::toVariant(value));
}

// Byte equality of short texts without a call out (keys and small values).
Q_ALWAYS_INLINE bool sameBytes(std::string_view a, std::string_view b)
{
    const size_t n = a.size();
    if (n != b.size())
        return false;
    if (n >= 8 && n <= 16) {
        uint64_t a0, a1, b0, b1;
        memcpy(&a0, a.data(), 8);
        memcpy(&b0, b.data(), 8);
        memcpy(&a1, a.data() + n - 8, 8);
        memcpy(&b1, b.data() + n - 8, 8);
        return a0 == b0 && a1 == b1;
    }
    if (n < 8) {
        for (size_t i = 0; i < n; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    return a == b;
}

// The objects of one array mostly carry the same keys in the same order, and often
// the same short values: what the key at each position named, and the last text
// made there, is kept from one object to the next. The views point into the
// document, which outlives the mapping.
struct PositionHint {
    std::string_view key;
    const FieldInfo* field = nullptr; // null: the key names no field
    bool late = false;
    // The last text made at this position and the string or integer it was made of.
    bool hasText = false;
    bool fromNumber = false;
    std::string_view textSource;
    int64_t numberSource = 0;
    QString text;
    // Values that differed from the one before; a position whose values keep changing
    // (names, ids) is not worth remembering.
    int changes = 0;
};

constexpr int ChangesBeforeGivingUp = 2;

// The text of a string or integer value for a string field, shared with the previous
// object's text at the same position when the value is the same.
std::optional<QString> positionText(PositionHint& hint, const JsonValue& value)
{
    const Json::Type type = value.type();
    if (type != Json::Type::STRING && type != Json::Type::INT64)
        return std::nullopt;
    const bool number = type == Json::Type::INT64;
    std::string_view s;
    int64_t n = 0;
    if (number ? value.get_int64().get(n) != simdjson::SUCCESS : value.get_string().get(s) != simdjson::SUCCESS)
        return std::nullopt;
    if (hint.hasText && hint.fromNumber == number && (number ? hint.numberSource == n : sameBytes(hint.textSource, s)))
        return hint.text;
    QString text = number ? Json::integerText(n) : QString::fromUtf8(s.data(), qsizetype(s.size()));
    if (hint.hasText)
        ++hint.changes;
    if (hint.changes < ChangesBeforeGivingUp) {
        hint.text = text;
        hint.textSource = s;
        hint.numberSource = n;
        hint.fromNumber = number;
        hint.hasText = true;
    } else if (hint.hasText) {
        hint.text = QString();
        hint.hasText = false;
    }
    return text;
}

void fillFromObject(BaseObject& record, const JsonValue& object, std::vector<PositionHint>* hints)
{
    simdjson::dom::object members;
    if (object.get_object().get(members) != simdjson::SUCCESS)
        return;
    if (!record.takesDocumentValues()) {
        RecordMapper::fill(record, Json::toVariant(object).toMap());
        return;
    }
    const RecordMeta& meta = record.meta();
    bool anyLate = false;
    size_t position = 0;
    PositionHint scratch;
    for (const simdjson::dom::key_value_pair& member : members) {
        PositionHint* hint = &scratch;
        if (hints) {
            if (position == hints->size())
                hints->emplace_back();
            hint = &(*hints)[position++];
        }
        if (hint->key.data() == nullptr || !sameBytes(hint->key, member.key)) {
            *hint = PositionHint();
            hint->key = member.key;
            hint->field = meta.field(member.key, &hint->late);
        }
        const FieldInfo* field = hint->field;
        if (!field)
            continue;
        if (hint->late) {
            anyLate = true;
            continue;
        }
        if (field->setText && hints) {
            if (std::optional<QString> text = positionText(*hint, member.value)) {
                field->setText(record, std::move(*text));
                continue;
            }
        }
        applyJson(record, *field, member.value);
    }
    if (!anyLate)
        return;
    for (const QString& key : meta.lateKeys) {
        const QByteArray name = key.toUtf8();
        const std::string_view view(name.constData(), size_t(name.size()));
        const std::optional<JsonValue> value = Json::member(object, view);
        if (!value)
            continue;
        if (const FieldInfo* field = meta.field(view, nullptr))
            applyJson(record, *field, *value);
    }
}

} // namespace

void RecordMapper::fill(BaseObject& record, const JsonValue& object) { fillFromObject(record, object, nullptr); }

bool RecordMapper::isObject(const JsonValue& value) { return Json::isObject(value); }

qsizetype RecordMapper::objectCount(const JsonValue& list)
{
    return Json::isArray(list) ? qsizetype(simdjson::dom::array(list).size()) : 0;
}

void RecordMapper::fillEachObject(const JsonValue& list, const std::function<BaseObject&()>& newRecord)
{
    simdjson::dom::array elements;
    if (list.get_array().get(elements) != simdjson::SUCCESS) {
        qCInfo(lcModel, "RecordMapper: expected a list of dictionaries");
        return;
    }
    std::vector<PositionHint> hints;
    for (const simdjson::dom::element element : elements) {
        if (Json::isObject(element))
            fillFromObject(newRecord(), element, &hints);
        else
            qCInfo(lcModel, "RecordMapper: skipped a list element that is not a dictionary");
    }
}

void RecordMapper::skipNonList(const QVariant& value)
{
    // Nothing (an absent list) quietly gives no records.
    if (value.isValid())
        qCInfo(lcModel, "RecordMapper: expected a list of dictionaries, got %s", value.typeName());
}

void RecordMapper::skipElement(const QVariant& element)
{
    qCInfo(lcModel, "RecordMapper: skipped a list element that is not a dictionary (%s)",
          element.isValid() ? element.typeName() : "nil");
}
