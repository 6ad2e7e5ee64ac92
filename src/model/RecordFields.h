// Field tables of the record classes. Inside T::staticMeta(), with `using Self = T;`:
//
//   VEXO_FIELD(video_id)              a public member; its type gives the field's kind
//   VEXO_FIELD_SET(name, setName)     private storage name_ behind a deriving setter
//
//   static const RecordMeta meta = recordMeta<Self>("T", {VEXO_FIELD(a), ...});
//
// A value reaches a field after the key-value rule and is converted to the member's
// type: a string field joins a list with "," and cannot hold a dictionary (it
// becomes a null string); a record field makes a record of a dictionary; a record
// list maps a list of dictionaries. Record and record-list members take arrays and
// objects of a parsed document straight in; a deriving setter does when its field
// is declared with field::withJson().
#pragma once

#include "model/BaseObject.h"
#include "model/RecordMapper.h"
#include "platform/Safe.h"

#include <optional>
#include <type_traits>

namespace fieldvalue {

// The text a string field takes from a value.
QString text(const QVariant& v);
// The decimal or string text of a value inside a list or dictionary ("" for null).
QString elementText(const QVariant& v);

// The text a string field takes from a value of a parsed document, by the same
// rules: null "", a number its decimal text, an array its elements' texts joined
// with ",", an object a null string.
QString text(const JsonValue& v);

// For a setter that needs a list: true for a list (or a record list), false for nil
// or a single dictionary (which give no records); ParseError for anything else (a
// null or a number arrives as a string), which ends the parse of the whole reply.
bool expectList(const QVariant& v, const char* what);
// The same for a value of a parsed document: true for an array, false for an
// object, ParseError for a scalar.
bool expectList(const JsonValue& v, const char* what);
// The same for a setter that needs a dictionary: true for one, false for nil.
bool expectDictionary(const QVariant& v, const char* what);

template <class M>
struct Conv;

template <>
struct Conv<QString> {
    static constexpr FieldKind kind = FieldKind::String;
    static QString from(const QVariant& v) { return text(v); }
    static QVariant to(const QString& s) { return s; }
    static const RecordMeta* meta() { return nullptr; }
};

template <>
struct Conv<qint64> {
    static constexpr FieldKind kind = FieldKind::Integer;
    static qint64 from(const QVariant& v) { return Safe::integerValue(v); }
    static QVariant to(qint64 n) { return n; }
    static const RecordMeta* meta() { return nullptr; }
};

template <>
struct Conv<bool> {
    static constexpr FieldKind kind = FieldKind::Boolean;
    static bool from(const QVariant& v)
    {
        return v.typeId() == QMetaType::Bool ? v.toBool() : Safe::integerValue(v) != 0;
    }
    static QVariant to(bool b) { return b; }
    static const RecordMeta* meta() { return nullptr; }
};

template <>
struct Conv<QVariantMap> {
    static constexpr FieldKind kind = FieldKind::Dictionary;
    static QVariantMap from(const QVariant& v)
    {
        return Safe::isDictionary(v) ? *static_cast<const QVariantMap*>(v.constData()) : QVariantMap();
    }
    static QVariant to(const QVariantMap& m) { return m; }
    static const RecordMeta* meta() { return nullptr; }
};

template <>
struct Conv<QVariantList> {
    static constexpr FieldKind kind = FieldKind::List;
    static QVariantList from(const QVariant& v) { return Safe::isList(v) ? v.toList() : QVariantList(); }
    static QVariant to(const QVariantList& l) { return l; }
    static const RecordMeta* meta() { return nullptr; }
};

// A setter that inspects the value's kind itself.
template <>
struct Conv<QVariant> {
    static QVariant from(const QVariant& v) { return v; }
};

template <class R>
struct Conv<std::shared_ptr<R>> {
    static constexpr FieldKind kind = FieldKind::Record;
    static std::shared_ptr<R> from(const QVariant& v)
    {
        if (Safe::isDictionary(v))
            return RecordMapper::make<R>(*static_cast<const QVariantMap*>(v.constData()));
        return recordOf<R>(v);
    }
    static std::shared_ptr<R> fromJson(const JsonValue& v) { return RecordMapper::make<R>(v); }
    static QVariant to(const std::shared_ptr<R>& r) { return r ? recordVariant(r) : QVariant(); }
    static const RecordMeta* meta() { return &R::staticMeta(); }
};

template <class R>
struct Conv<QList<std::shared_ptr<R>>> {
    static constexpr FieldKind kind = FieldKind::List;
    static QList<std::shared_ptr<R>> from(const QVariant& v)
    {
        if (Safe::isList(v))
            return RecordMapper::map<R>(v);
        return recordsOf<R>(v);
    }
    static QList<std::shared_ptr<R>> fromJson(const JsonValue& v) { return RecordMapper::map<R>(v); }
    static QVariant to(const QList<std::shared_ptr<R>>& l) { return recordListVariant(l); }
    static const RecordMeta* meta() { return &R::staticMeta(); }
};

// A record list that may be nil (absent) rather than empty.
template <class R>
struct Conv<std::optional<QList<std::shared_ptr<R>>>> {
    using List = QList<std::shared_ptr<R>>;
    static constexpr FieldKind kind = FieldKind::List;
    static std::optional<List> from(const QVariant& v)
    {
        if (!Safe::isList(v) && v.typeId() != QMetaType::fromType<RecordList>().id())
            return std::nullopt;
        return Conv<List>::from(v);
    }
    static QVariant to(const std::optional<List>& l) { return l ? recordListVariant(*l) : QVariant(); }
    static const RecordMeta* meta() { return &R::staticMeta(); }
};

} // namespace fieldvalue

namespace field {

// A plain public member.
template <class T, class M>
FieldInfo make(const char* name, M T::*member)
{
    using C = fieldvalue::Conv<M>;
    FieldInfo f;
    f.name = QString::fromLatin1(name);
    f.kind = C::kind;
    f.recordMeta = C::meta();
    f.set = [member](BaseObject& o, const QVariant& v) { static_cast<T&>(o).*member = C::from(v); };
    f.get = [member](const BaseObject& o) { return C::to(static_cast<const T&>(o).*member); };
    f.store = f.set;
    if constexpr (std::is_same_v<M, QString>)
        f.setText = [member](BaseObject& o, QString&& s) { static_cast<T&>(o).*member = std::move(s); };
    if constexpr (requires(const JsonValue& j) { C::fromJson(j); })
        f.setJson = [member](BaseObject& o, const JsonValue& v) { static_cast<T&>(o).*member = C::fromJson(v); };
    return f;
}

// Private storage behind a setter that derives something.
template <class T, class M, class P>
FieldInfo make(const char* name, M T::*storage, void (T::*setter)(P))
{
    using C = fieldvalue::Conv<M>;
    using A = fieldvalue::Conv<std::remove_cvref_t<P>>;
    FieldInfo f;
    f.name = QString::fromLatin1(name);
    f.kind = C::kind;
    f.recordMeta = C::meta();
    f.set = [setter](BaseObject& o, const QVariant& v) { (static_cast<T&>(o).*setter)(A::from(v)); };
    f.get = [storage](const BaseObject& o) { return C::to(static_cast<const T&>(o).*storage); };
    f.store = [storage](BaseObject& o, const QVariant& v) { static_cast<T&>(o).*storage = C::from(v); };
    if constexpr (std::is_same_v<std::remove_cvref_t<P>, QString>)
        f.setText = [setter](BaseObject& o, QString&& s) { (static_cast<T&>(o).*setter)(std::move(s)); };
    return f;
}

// A field whose setter also takes arrays and objects of a parsed document itself.
template <class T>
FieldInfo withJson(FieldInfo f, void (T::*setter)(const JsonValue&))
{
    f.setJson = [setter](BaseObject& o, const JsonValue& v) { (static_cast<T&>(o).*setter)(v); };
    return f;
}

} // namespace field

#define VEXO_FIELD(f) field::make(#f, &Self::f)
#define VEXO_FIELD_SET(f, setter) field::make(#f, &Self::f##_, &Self::setter)

template <class T>
RecordMeta recordMeta(const char* className, QList<FieldInfo> fields,
                      QHash<QString, QString> aliases = {}, QStringList lateKeys = {},
                      QStringList archiveKeys = {})
{
    return RecordMeta(QString::fromLatin1(className), [] { return BaseObjectPtr(std::make_shared<T>()); },
                      std::move(fields), std::move(aliases), std::move(lateKeys), std::move(archiveKeys));
}

// The names of every field of a meta, in declaration order.
QStringList fieldNames(const QList<FieldInfo>& fields);
