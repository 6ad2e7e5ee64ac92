/*
 * Writes and reads a binary archive of records. writeArchive frames a header and a body,
 * writeRecord emits a class name and the chosen fields, and writeValue tags each value. Reading
 * runs the same path in reverse. readHeader checks the frame. readRecord matches the class name
 * against the expected metadata and hands each known field's value to its store function.
 * readValue decodes tags and recurses for nested records. Limits on depth, field count, record
 * count and block length keep malformed data from recursing or allocating without bound. Failures
 * come back as a null record or nullopt.
 */
#include "model/RecordArchive.h"

#include "model/RecordFields.h"

#include <QDataStream>
#include <QtEndian>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Layout: magic "VXAR", version, payload kind, then one record or a count and
// records. A record is its class name, a field count and (name, value) pairs; a
// value is a tag byte and its data. Dictionaries and plain lists travel as JSON.
namespace {

constexpr quint32 Magic = 0x56584152;
constexpr quint16 Version = 1;
// The stream version is fixed, so QString, bool and integers are encoded the same way in every
// archive written and read.
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_0;
// MaxDepth bounds records nested in records. MaxFields and MaxRecords bound counts taken from the
// data before any loop runs on them.
constexpr int MaxDepth = 4;
constexpr quint32 MaxFields = 4096;
constexpr quint32 MaxRecords = 1u << 20;

enum Payload : quint8 { OneRecord = 1, ManyRecords = 2 };
enum Tag : quint8 { Nil = 0, Text = 1, Integer = 2, Boolean = 3, Json = 4, Record = 5, Records = 6 };

QStringList keysOf(const RecordMeta& meta)
{
    // Records whose metadata lists archiveKeys store only those keys; other records store every
    // field name.
    return meta.archiveKeys.isEmpty() ? fieldNames(meta.fields) : meta.archiveKeys;
}

void writeRecord(QDataStream& out, const BaseObject& record, const QStringList& keys);

void writeValue(QDataStream& out, const QVariant& v)
{
    // Int and LongLong both travel as a 64-bit Integer and come back as qint64. Any type not
    // listed here, and a null record pointer, is written as Nil and reads back as an invalid
    // QVariant.
    const int type = v.typeId();
    if (type == QMetaType::QString) {
        out << quint8(Text) << v.toString();
    } else if (type == QMetaType::LongLong || type == QMetaType::Int) {
        out << quint8(Integer) << qint64(v.toLongLong());
    } else if (type == QMetaType::Bool) {
        out << quint8(Boolean) << v.toBool();
    } else if (type == QMetaType::QVariantMap || type == QMetaType::QVariantList) {
        // Maps and lists are converted by QJsonDocument::fromVariant. On reading, a JSON object
        // gives a map and an array gives a list.
        out << quint8(Json) << QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact);
    } else if (type == QMetaType::fromType<BaseObjectPtr>().id() && v.value<BaseObjectPtr>()) {
        const BaseObjectPtr r = v.value<BaseObjectPtr>();
        out << quint8(Record);
        writeRecord(out, *r, keysOf(r->meta()));
    } else if (type == QMetaType::fromType<RecordList>().id()) {
        RecordList list = v.value<RecordList>();
        // Null entries are dropped before the count is written, so the count matches the records
        // that follow.
        list.removeAll(nullptr);
        out << quint8(Records) << quint32(list.size());
        for (const BaseObjectPtr& r : list)
            writeRecord(out, *r, keysOf(r->meta()));
    } else {
        out << quint8(Nil);
    }
}

void writeRecord(QDataStream& out, const BaseObject& record, const QStringList& keys)
{
    const RecordMeta& meta = record.meta();
    QList<const FieldInfo*> fields;
    // A key is written only when meta.field finds a field whose own name is that key. A key that
    // resolves to a field under another name is skipped, the same check readRecord makes.
    for (const QString& key : keys)
        if (const FieldInfo* f = meta.field(key); f && f->name == key)
            fields.append(f);
    // Only the matched fields are counted, so the count agrees with the pairs written after it.
    out << meta.className << quint32(fields.size());
    for (const FieldInfo* f : fields) {
        out << f->name;
        writeValue(out, f->get(record));
    }
}

QByteArray writeArchive(Payload payload, const std::function<void(QDataStream&)>& body)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out << Magic << Version << quint8(payload);
    body(out);
    return data;
}

BaseObjectPtr readRecord(QDataStream& in, const RecordMeta* meta, int depth, bool* ok);

// A string or byte block whose length prefix claims more than the data left is
// refused before the stream allocates room for it.
template <class T>
QDataStream& readBlock(QDataStream& in, T& out)
{
    // peek does not move the stream. These 4 bytes are QDataStream's big-endian length prefix for
    // strings and byte arrays. 0xFFFFFFFF marks a null value with no data, so it is let through. A
    // prefix of 1000 with 20 bytes left fails before anything is allocated.
    const QByteArray prefix = in.device()->peek(4);
    if (prefix.size() == 4) {
        const quint32 length = qFromBigEndian<quint32>(prefix.constData());
        if (length != 0xFFFFFFFFu && qint64(length) > in.device()->bytesAvailable() - 4) {
            in.setStatus(QDataStream::ReadCorruptData);
            return in;
        }
    }
    return in >> out;
}

// Reads one value; nested records of an unknown class are read and dropped.
QVariant readValue(QDataStream& in, const RecordMeta* nestedMeta, int depth, bool* ok)
{
    // An unknown tag sets *ok to false. Nothing after it can be framed, so every caller stops.
    quint8 tag = 0;
    in >> tag;
    switch (tag) {
    case Nil:
        return {};
    case Text: {
        QString s;
        readBlock(in, s);
        return s;
    }
    case Integer: {
        qint64 n = 0;
        in >> n;
        return n;
    }
    case Boolean: {
        bool b = false;
        in >> b;
        return b;
    }
    case Json: {
        QByteArray json;
        readBlock(in, json);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
        if (error.error != QJsonParseError::NoError) {
            *ok = false;
            return {};
        }
        return doc.isObject() ? QVariant(doc.object().toVariantMap()) : QVariant(doc.array().toVariantList());
    }
    case Record:
        // A nested record is read one level deeper with the field's own record metadata. With no
        // metadata it is consumed and dropped.
        return recordVariant(readRecord(in, nestedMeta, depth + 1, ok));
    case Records: {
        quint32 count = 0;
        in >> count;
        // The count is checked before anything is read. The loop also ends as soon as a record
        // fails or the stream errors, and the caller then sees *ok false.
        if (count > MaxRecords) {
            *ok = false;
            return {};
        }
        RecordList list;
        for (quint32 i = 0; i < count && *ok && in.status() == QDataStream::Ok; ++i)
            if (BaseObjectPtr r = readRecord(in, nestedMeta, depth + 1, ok))
                list.append(r);
        return QVariant::fromValue(list);
    }
    default:
        *ok = false;
        return {};
    }
}

// A record of meta's class (null and *ok false when it is of another class or unreadable);
// with no meta the record is read and dropped.
BaseObjectPtr readRecord(QDataStream& in, const RecordMeta* meta, int depth, bool* ok)
{
    // depth 0 is the top record and nested records start at 1, so a record can hold MaxDepth
    // levels of nesting below it.
    if (depth > MaxDepth) {
        *ok = false;
        return nullptr;
    }
    QString className;
    quint32 count = 0;
    readBlock(in, className) >> count;
    // A class name other than meta's fails the whole read, so fields are never stored into a
    // record of the wrong type. With no meta, any class is accepted.
    if (in.status() != QDataStream::Ok || count > MaxFields || (meta && className != meta->className)) {
        *ok = false;
        return nullptr;
    }
    // With no meta, record stays null, but every field is still read so the stream stays aligned
    // for what follows.
    BaseObjectPtr record = meta ? meta->make() : nullptr;
    for (quint32 i = 0; i < count; ++i) {
        QString key;
        readBlock(in, key);
        const FieldInfo* f = meta ? meta->field(key) : nullptr;
        if (f && f->name != key)
            f = nullptr; // archives name fields, not the keys a record takes under another name
        // Unknown keys still have their value read, with no nested metadata, and the value is
        // thrown away.
        const QVariant value = readValue(in, f ? f->recordMeta : nullptr, depth, ok);
        if (!*ok || in.status() != QDataStream::Ok) {
            *ok = false;
            return nullptr;
        }
        // Fields without a store function are read and ignored.
        if (f && f->store)
            f->store(*record, value);
    }
    return record;
}

bool readHeader(QDataStream& in, Payload payload)
{
    in.setVersion(StreamVersion);
    quint32 magic = 0;
    quint16 version = 0;
    quint8 kind = 0;
    in >> magic >> version >> kind;
    // Each entry point checks its own payload kind, so a list archive given to unarchiveRecord is
    // refused, and the reverse.
    return in.status() == QDataStream::Ok && magic == Magic && version == Version && kind == payload;
}

} // namespace

namespace RecordArchive {

QByteArray archiveRecord(const BaseObject& record, const QStringList& keys)
{
    return writeArchive(OneRecord, [&](QDataStream& out) { writeRecord(out, record, keys); });
}

// archive uses the record's own choice of keys. With archiveRecord a caller picks the keys, which
// must still be the fields' own names to be written.
QByteArray archive(const BaseObject& record) { return archiveRecord(record, keysOf(record.meta())); }

BaseObjectPtr unarchiveRecord(const RecordMeta& meta, const QByteArray& data)
{
    QDataStream in(data);
    if (!readHeader(in, OneRecord))
        return nullptr;
    bool ok = true;
    BaseObjectPtr record = readRecord(in, &meta, 0, &ok);
    // A record is returned only when every value was read cleanly. Bytes left after it are not
    // looked at.
    return ok ? record : nullptr;
}

QByteArray archiveList(const RecordList& records)
{
    return writeArchive(ManyRecords, [&](QDataStream& out) {
        RecordList list = records;
        list.removeAll(nullptr);
        out << quint32(list.size());
        for (const BaseObjectPtr& r : list)
            writeRecord(out, *r, keysOf(r->meta()));
    });
}

std::optional<RecordList> unarchiveList(const RecordMeta& meta, const QByteArray& data)
{
    QDataStream in(data);
    if (!readHeader(in, ManyRecords))
        return std::nullopt;
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count > MaxRecords)
        return std::nullopt;
    RecordList list;
    bool ok = true;
    // One failed record makes the whole list nullopt. Data that holds fewer records than its count
    // claims fails through the stream status check in readRecord.
    for (quint32 i = 0; i < count; ++i) {
        BaseObjectPtr r = readRecord(in, &meta, 0, &ok);
        if (!ok)
            return std::nullopt;
        list.append(std::move(r));
    }
    return list;
}

QByteArray archiveItems(const QList<ItemObjectPtr>& items)
{
    RecordList list;
    list.reserve(items.size());
    for (const ItemObjectPtr& item : items)
        list.append(item);
    return archiveList(list);
}

std::optional<QList<ItemObjectPtr>> unarchiveItems(const QByteArray& data)
{
    const std::optional<RecordList> list = unarchiveList(ItemObject::staticMeta(), data);
    if (!list)
        return std::nullopt;
    QList<ItemObjectPtr> items;
    items.reserve(list->size());
    for (const BaseObjectPtr& r : *list)
        items.append(std::static_pointer_cast<ItemObject>(r));
    return items;
}

} // namespace RecordArchive
