// Base of every CMS record. A record is a shared object (screens compare records
// by identity and change them in place) whose fields carry the server's key names.
//
// Fields are described by a static RecordMeta per class: name, kind and accessors
// (declared with the helpers of model/RecordFields.h). Plain fields are public
// members; a field whose setter derives another field is private behind
// name() / setName(). Filling by key goes through setValue(), which applies the
// key-value rule (null becomes "", a number its decimal text) and then the
// field's setter. The record mapper also fills records straight from a parsed
// JSON document (platform/JsonReader.h), by the same rules.
#pragma once

#include "platform/JsonReader.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <string_view>

class BaseObject;
struct RecordMeta;

using BaseObjectPtr = std::shared_ptr<BaseObject>;
using RecordList = QList<BaseObjectPtr>;

enum class FieldKind {
    String,      // QString; a list given here is joined with ","
    Integer,     // qint64; takes the integer value of the text
    Boolean,     // bool; true when the integer value of the text is not 0
    Dictionary,  // QVariantMap
    List,        // QVariantList or a list of records, per the field's setter
    Record,      // a nested record of FieldInfo::recordMeta
};

struct FieldInfo {
    QString name;
    FieldKind kind = FieldKind::String;
    // The field's setter, given the value after the key-value rule.
    std::function<void(BaseObject&, const QVariant&)> set;
    std::function<QVariant(const BaseObject&)> get;
    // Stores a value as it is, deriving nothing (archives give every field back its own value).
    std::function<void(BaseObject&, const QVariant&)> store;
    // String fields: the setter given the text itself (set() without the QVariant around it).
    std::function<void(BaseObject&, QString&&)> setText;
    // Takes an array or object of a parsed document straight into records; without it
    // such a value reaches set() as a tree.
    std::function<void(BaseObject&, const JsonValue&)> setJson;
    // Record: the nested record's class; List: the class of its records, when it holds records.
    const RecordMeta* recordMeta = nullptr;
};

struct RecordMeta {
    RecordMeta(QString className, std::function<BaseObjectPtr()> make, QList<FieldInfo> fields,
               QHash<QString, QString> aliases = {}, QStringList lateKeys = {},
               QStringList archiveKeys = {});

    QString className;
    std::function<BaseObjectPtr()> make; // the class's own init
    QList<FieldInfo> fields;             // declaration order
    // Keys of a dictionary applied after all others, in this order (a setter that
    // derives from another field needs that field set first).
    QStringList lateKeys;
    // Fields an archive of this class holds, in the order written; empty: not archived.
    QStringList archiveKeys;

    // The field a key names: a declared field, or one the record takes under another key.
    const FieldInfo* field(const QString& key) const;
    // The same for a key in UTF-8; *late tells whether the key is one of lateKeys.
    const FieldInfo* field(std::string_view key, bool* late) const;

private:
    struct Utf8Entry {
        qsizetype index;
        bool late;
    };
    QHash<QString, qsizetype> m_index;
    QHash<QByteArray, Utf8Entry> m_utf8Index;
};

class BaseObject {
public:
    virtual ~BaseObject() = default;
    virtual const RecordMeta& meta() const = 0;

    // Key-value setting: null -> "", number -> decimal text, then the field's setter.
    // A key that names no field is ignored.
    void setValue(const QVariant& value, const QString& key);
    // The field's current value (a record list comes back as RecordList); nil for an unknown key.
    QVariant value(const QString& key) const;

    // Key-value setting of a field already looked up in meta().
    void applyValue(const FieldInfo& field, const QVariant& value);
    // The key-value rule alone: null -> "", number -> its decimal text, anything else unchanged.
    static QVariant keyValueRule(const QVariant& value);

    // False for a record whose setting differs for every key (setField() overridden):
    // the mapper then hands it trees only.
    virtual bool takesDocumentValues() const { return true; }

protected:
    // Stores a value that went through the key-value rule; a record whose setting
    // differs for every key overrides this.
    virtual void setField(const FieldInfo& field, const QVariant& value);
};

// Declares the meta of a record class; the class defines staticMeta() with the
// helpers of model/RecordFields.h.
#define VEXO_RECORD(Class)                                              \
public:                                                                 \
    static const RecordMeta& staticMeta();                              \
    const RecordMeta& meta() const override { return staticMeta(); }    \
                                                                        \
private:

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
    if (v.typeId() != QMetaType::fromType<RecordList>().id())
        return out;
    const RecordList& list = *static_cast<const RecordList*>(v.constData());
    out.reserve(list.size());
    for (const auto& r : list)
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
