#include "platform/UserDefaults.h"

#include "platform/LogCategories.h"
#include "platform/PrivateFile.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThreadPool>
#include <QVariantMap>
#include <QtEndian>

#include <memory>
#include <mutex>
#include <optional>

// File layout: magic, format version, the map as one QDataStream block, and the
// SHA-256 of that block. Anything that does not check out reads as empty.
namespace {

constexpr quint32 Magic = 0x56584455; // "VXDU"
constexpr quint32 FormatVersion = 1;
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_4;
// A larger file is not read: the store holds a picture of at most 1 MiB and the favourites.
constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

// The kinds a store holds, as property lists do: text, data, numbers, booleans,
// and lists and dictionaries of them, at most MaxNesting deep.
constexpr int MaxNesting = 32;

bool isPlainKind(int type)
{
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
        return true;
    default:
        return false;
    }
}

bool isPlainValue(const QVariant& value, int depth = 0)
{
    if (!isPlainKind(value.typeId()) || depth > MaxNesting)
        return false;
    if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant& element : *static_cast<const QVariantList*>(value.constData()))
            if (!isPlainValue(element, depth + 1))
                return false;
    } else if (value.typeId() == QMetaType::QVariantMap) {
        for (const QVariant& element : *static_cast<const QVariantMap*>(value.constData()))
            if (!isPlainValue(element, depth + 1))
                return false;
    }
    return true;
}

// Walks a streamed value of the plain kinds without making it: anything else, a
// length or count beyond the bytes left, or deeper nesting is refused before the
// stream would make it (other streamed types, huge counts or deep nesting could
// take the reader's memory, time or stack).
class PlainValueWalk {
public:
    explicit PlainValueWalk(const QByteArray& data) : m_data(data) {}

    bool map(int depth = 0)
    {
        quint32 count = 0;
        if (depth > MaxNesting || !number(&count) || count > left() / 9)
            return false;
        for (quint32 i = 0; i < count; ++i)
            if (!block(2) || !variant(depth + 1))
                return false;
        return true;
    }
    bool atEnd() const { return m_pos == m_data.size(); }

private:
    bool variant(int depth)
    {
        quint32 type = 0;
        if (!number(&type) || !skip(1)) // type id, null flag
            return false;
        switch (type) {
        case QMetaType::Bool: return skip(1);
        case QMetaType::Int:
        case QMetaType::UInt: return skip(4);
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double: return skip(8);
        case QMetaType::QString: return block(2);
        case QMetaType::QByteArray: return block(1);
        case QMetaType::QVariantMap: return map(depth);
        case QMetaType::QStringList:
        case QMetaType::QVariantList: {
            quint32 count = 0;
            if (depth > MaxNesting || !number(&count) || count > left() / 4)
                return false;
            for (quint32 i = 0; i < count; ++i)
                if (!(type == QMetaType::QStringList ? block(2) : variant(depth + 1)))
                    return false;
            return true;
        }
        default:
            return false;
        }
    }
    // A length-prefixed string (unit 2) or byte array (unit 1); 0xFFFFFFFF is a null one.
    bool block(int unit)
    {
        quint32 length = 0;
        if (!number(&length))
            return false;
        return length == 0xFFFFFFFFu || (length % unit == 0 && skip(length));
    }
    bool number(quint32* out)
    {
        if (left() < 4)
            return false;
        *out = qFromBigEndian<quint32>(m_data.constData() + m_pos);
        m_pos += 4;
        return true;
    }
    bool skip(qint64 n)
    {
        if (n > left())
            return false;
        m_pos += n;
        return true;
    }
    qint64 left() const { return m_data.size() - m_pos; }

    const QByteArray& m_data;
    qint64 m_pos = 0;
};

QVariantMap readStore(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(StreamVersion);
    quint32 magic = 0, version = 0;
    QByteArray payload, digest;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != Magic || version != FormatVersion)
        return {};
    in >> payload >> digest;
    if (in.status() != QDataStream::Ok || !in.atEnd()
        || digest != QCryptographicHash::hash(payload, QCryptographicHash::Sha256))
        return {};
    PlainValueWalk walk(payload);
    if (!walk.map() || !walk.atEnd())
        return {};
    QDataStream block(payload);
    block.setVersion(StreamVersion);
    QVariantMap map;
    block >> map;
    if (block.status() != QDataStream::Ok || !block.atEnd())
        return {};
    return map;
}

// The map as the file's block; null when it cannot be written.
QByteArray storePayload(const QVariantMap& values)
{
    QByteArray payload;
    QDataStream block(&payload, QIODevice::WriteOnly);
    block.setVersion(StreamVersion);
    block << values;
    return block.status() == QDataStream::Ok ? payload : QByteArray();
}

bool writeStore(const QString& path, const QByteArray& payload)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out << Magic << FormatVersion << payload << QCryptographicHash::hash(payload, QCryptographicHash::Sha256);
    return out.status() == QDataStream::Ok && writePrivateFile(path, bytes);
}

// Writes a store's file, one write at a time; a write never replaces the
// file of a later one.
class FileWriter {
public:
    // Writes payload, the write numbered serial; true without writing when
    // a later one is on disk already.
    bool write(const QString& path, const QByteArray& payload, quint64 serial)
    {
        std::lock_guard lock(m_mutex);
        if (serial < m_written)
            return true;
        if (!writeStore(path, payload))
            return false;
        m_written = serial;
        return true;
    }

private:
    std::mutex m_mutex;
    quint64 m_written = 0;
};

} // namespace

struct UserDefaults::Private {
    QString path;
    QVariantMap values;
    quint64 writes = 0; // asked for so far
    std::shared_ptr<FileWriter> writer = std::make_shared<FileWriter>(); // shared with writes in flight
};

UserDefaults& UserDefaults::standardUserDefaults()
{
    static UserDefaults* defaults = new UserDefaults(
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/user-defaults.dat"));
    return *defaults;
}

UserDefaults::UserDefaults(const QString& filePath) : d(new Private)
{
    d->path = filePath;
    // A folder refused is not read either.
    if (makePrivateDirectory(QFileInfo(filePath).absolutePath()))
        if (const std::optional<QByteArray> bytes = readPrivateFile(filePath, MaxFileBytes))
            d->values = readStore(*bytes);
}

UserDefaults::~UserDefaults() = default;

QVariant UserDefaults::objectForKey(const QString& key) const { return d->values.value(key); }

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant v = d->values.value(key);
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v.toString();
    default:
        return QString();
    }
}

QByteArray UserDefaults::dataForKey(const QString& key) const
{
    const QVariant v = d->values.value(key);
    return v.metaType().id() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

void UserDefaults::setObject(const QVariant& value, const QString& key)
{
    if (!value.isValid()) {
        d->values.remove(key);
    } else if (!isPlainValue(value)) {
        qCWarning(lcStorage, "UserDefaults: a %s value is not stored", value.typeName());
    } else {
        d->values.insert(key, value);
    }
}

void UserDefaults::removeObjectForKey(const QString& key) { d->values.remove(key); }

bool UserDefaults::synchronize()
{
    const QByteArray payload = storePayload(d->values);
    return !payload.isNull() && d->writer->write(d->path, payload, ++d->writes);
}

void UserDefaults::synchronizeInBackground()
{
    const QByteArray payload = storePayload(d->values);
    if (payload.isNull())
        return;
    QThreadPool::globalInstance()->start(
        [writer = d->writer, path = d->path, payload, serial = ++d->writes] { writer->write(path, payload, serial); });
}

QString UserDefaults::filePath() const { return d->path; }

QString libraryDirectory()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return makePrivateDirectory(dir) ? dir : QString();
}

QString cacheDirectory()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return makePrivateDirectory(dir) ? dir : QString();
}
