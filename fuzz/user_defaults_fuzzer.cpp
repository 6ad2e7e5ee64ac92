// Feeds arbitrary bytes to the user-defaults reader, then reads the stored user
// and favourites through their archives. An input whose first byte is odd is the
// store's map block, put into a file whose header and digest check out, so that
// the block's reading is reached; an even one is the whole file.
#include "FuzzSupport.h"

#include "net/NetRequestComData.h"
#include "platform/UserDefaults.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {

using fuzz::check;

QString storePath()
{
    // Memory-backed when there is one: every input writes the file.
    static QTemporaryDir dir(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/vexo-fuzz-XXXXXX")
                                                       : QDir::tempPath() + QStringLiteral("/vexo-fuzz-XXXXXX"));
    return dir.filePath(QStringLiteral("user-defaults.dat"));
}

// The store's layout: magic "VXDU", format 1, the block and its SHA-256 (QDataStream, Qt 6.4).
QByteArray storeFile(const QByteArray& block)
{
    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << quint32(0x56584455) << quint32(1) << block << QCryptographicHash::hash(block, QCryptographicHash::Sha256);
    return file;
}

void readEverything(const UserDefaults& defaults)
{
    for (const QString& key : {NetRequestComData::UserKey, NetRequestComData::CollectsKey, NetRequestComData::IdentifierKey,
                               NetRequestComData::AdImageFileKey, NetRequestComData::AdImageDataKey}) {
        defaults.objectForKey(key);
        defaults.stringForKey(key);
        defaults.dataForKey(key);
    }
    if (const UserObectPtr user = RecordArchive::unarchiveUser(defaults.dataForKey(NetRequestComData::UserKey)))
        fuzz::checkFields(*user);
    if (const auto items = RecordArchive::unarchiveItems(defaults.dataForKey(NetRequestComData::CollectsKey)))
        for (const ItemObjectPtr& item : *items)
            fuzz::checkFields(*item);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const QString path = storePath();
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data[0] & 1 ? storeFile(rest) : rest);
    }
    UserDefaults defaults(path);
    readEverything(defaults);
    // What was read is written back and reads the same.
    const QString identifier = defaults.stringForKey(NetRequestComData::IdentifierKey);
    const QByteArray user = defaults.dataForKey(NetRequestComData::UserKey);
    check(defaults.synchronize());
    UserDefaults again(path);
    check(again.stringForKey(NetRequestComData::IdentifierKey) == identifier);
    check(again.dataForKey(NetRequestComData::UserKey) == user);
    return 0;
}
