// Base of every CMS record. A record is a shared object (screens compare records
// by identity and change them in place) whose fields carry the server's key names.
//
// Fields are described by a static RecordMeta per class: name, kind and accessors.
// Plain fields are public members; a field whose setter derives another field is
// private behind name() / setName(). Filling by key goes through setValue(),
// which applies the key-value rule (null becomes "", a number its decimal text)
// and then the field's setter.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

class BaseObject;
struct RecordMeta;

using BaseObjectPtr = std::shared_ptr<BaseObject>;
using RecordList = QList<BaseObjectPtr>;

enum class FieldKind {
    String,      // QString; a list given here is joined with ","
    Integer,     // qint64; takes the integer value of the text
    Dictionary,  // QVariantMap
    List,        // QVariantList or a list of records, per the field's setter
    Record,      // a nested record of FieldInfo::recordMeta
};

struct FieldInfo {
    QString name;
    FieldKind kind = FieldKind::String;
    std::function<void(BaseObject&, const QVariant&)> set; // value after the key-value rule
    std::function<QVariant(const BaseObject&)> get;
    const RecordMeta* recordMeta = nullptr;                // for FieldKind::Record
};

struct RecordMeta {
    QString className;
    std::function<BaseObjectPtr()> make;    // the class's own init
    QList<FieldInfo> fields;                // declaration order
    const FieldInfo* field(const QString& name) const;
};

class BaseObject {
public:
    virtual ~BaseObject() = default;
    virtual const RecordMeta& meta() const = 0;

    // Key-value setting: null -> "", number -> decimal text, then the field's setter.
    // A key that names no field is ignored.
    virtual void setValue(const QVariant& value, const QString& key);
    // The field's current value (a record list comes back as RecordList).
    QVariant value(const QString& key) const;
};

Q_DECLARE_METATYPE(BaseObjectPtr)
Q_DECLARE_METATYPE(RecordList)

// Wrapping records into parse results (QVariant) and taking them out again.
template <class T>
QVariant recordListVariant(const QList<std::shared_ptr<T>>& list)
{
    RecordList out;
    out.reserve(list.size());
    for (const auto& r : list)
        out.append(r);
    return QVariant::fromValue(out);
}

template <class T>
QVariant recordVariant(const std::shared_ptr<T>& r)
{
    return QVariant::fromValue(BaseObjectPtr(r));
}

// The records of type T in a RecordList result (others are skipped); empty for anything else.
template <class T>
QList<std::shared_ptr<T>> recordsOf(const QVariant& v)
{
    QList<std::shared_ptr<T>> out;
    if (!v.canConvert<RecordList>() || v.typeId() != QMetaType::fromType<RecordList>().id())
        return out;
    for (const auto& r : v.value<RecordList>())
        if (auto t = std::dynamic_pointer_cast<T>(r))
            out.append(t);
    return out;
}

// The record of type T held by a single-record result; null for anything else.
template <class T>
std::shared_ptr<T> recordOf(const QVariant& v)
{
    if (v.typeId() != QMetaType::fromType<BaseObjectPtr>().id())
        return nullptr;
    return std::dynamic_pointer_cast<T>(v.value<BaseObjectPtr>());
}
