// Archives of records, in a versioned binary format of our own (QDataStream).
//
// An archive holds the fields a record class names in its archive keys (an
// ItemObject every field it declares; a UserObect "id", "reason", "state" and
// "name", never the token), each under its name with its current value. Reading
// starts from the class's plain init and gives every stored field back its value
// as stored, deriving nothing; a stored field the class does not declare is
// skipped, so a user record that carries a "token" is still read. Data that is
// not a readable archive of the expected class gives null (or nothing), never a
// crash.
#pragma once

#include "model/BaseObject.h"
#include "model/ItemObject.h"
#include "model/UserObect.h"

#include <QByteArray>
#include <optional>

namespace RecordArchive {

// One record, the given fields in the given order.
QByteArray archiveRecord(const BaseObject& record, const QStringList& keys);
// One record with its class's archive keys.
QByteArray archive(const BaseObject& record);
// A record of meta's class; null when data is not a readable archive of that class.
BaseObjectPtr unarchiveRecord(const RecordMeta& meta, const QByteArray& data);

// A list of records of one class, each with its class's archive keys.
QByteArray archiveList(const RecordList& records);
// Nothing when data is not a readable list of meta's class.
std::optional<RecordList> unarchiveList(const RecordMeta& meta, const QByteArray& data);

template <class T>
std::shared_ptr<T> unarchive(const QByteArray& data)
{
    return std::static_pointer_cast<T>(unarchiveRecord(T::staticMeta(), data));
}

// The favourites.
QByteArray archiveItems(const QList<ItemObjectPtr>& items);
std::optional<QList<ItemObjectPtr>> unarchiveItems(const QByteArray& data);

// The logged-in user, without its token.
inline QByteArray archiveUser(const UserObect& user) { return archive(user); }
inline UserObectPtr unarchiveUser(const QByteArray& data) { return unarchive<UserObect>(data); }

} // namespace RecordArchive
