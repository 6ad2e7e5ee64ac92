/*
 * Tests UserDefaults, a key-value store of plain QVariant values that lives in memory and is
 * written to one file by synchronize or synchronizeInBackground. The tests go through the public
 * interface and the file on disk. Values round-trip between instances on the same path, and only
 * synchronized changes reach the file. Background writes never replace a later write. A damaged
 * file, a file of other kinds, a symlink, a full disk, or a folder others may write leaves the
 * store empty or the old file whole. One test rebuilds the file by hand (magic, version, block,
 * SHA-256 of the block) and compares it byte for byte with what UserDefaults writes.
 */
#include "platform/UserDefaults.h"

#include "support/FileSizeLimit.h"
#include "support/ForeignFolders.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QEasingCurve>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets a new temporary directory. path() lies in a prefs subfolder that does not exist
// yet, so the first synchronize must create it.
class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path() const { return dir.filePath("prefs/user-defaults.dat"); }

    // Writes two known values and returns the exact file bytes, which other tests damage, compare
    // against, or rebuild.
    QByteArray writeSample()
    {
        UserDefaults d(path());
        d.setObject(QStringLiteral("IPAD0123456789ABCDEF0123456789AB"), "DeviceIdentifier");
        // The explicit length of 7 keeps the leading zero byte; a plain C-string constructor would
        // stop at it and give an empty array.
        d.setObject(QByteArray("\x00\xFF jpeg", 7), "APP_AD_IMAGE_DATA");
        EXPECT_TRUE(d.synchronize());
        QFile f(path());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    // Replaces the file's contents with arbitrary bytes, as if it had been changed outside the
    // store.
    void overwrite(const QByteArray& bytes)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QTemporaryDir dir;
};

TEST_F(UserDefaultsTest, RoundTripAcrossInstances)
{
    {
        UserDefaults a(path());
        EXPECT_FALSE(a.objectForKey("DeviceIdentifier").isValid());
        a.setObject(QStringLiteral("IPAD0123"), "DeviceIdentifier");
        a.setObject(QString::fromUtf8("http://img/广告.jpg"), "APP_AD_IMAGE_FILE");
        a.setObject(QByteArray("\x00\x01\x02", 3), "APP_AD_IMAGE_DATA");
        a.setObject(QVariantMap{{"id", "13800000000"}, {"n", 3}}, "nested");
        a.setObject(42, "number");
        a.setObject(QStringLiteral("gone"), "removed");
        a.setObject(QStringLiteral("gone too"), "invalidated");
        // Removing a key and setting an invalid QVariant both leave the key absent after a reload.
        a.removeObjectForKey("removed");
        a.setObject(QVariant(), "invalidated");
        ASSERT_TRUE(a.synchronize());
    }
    UserDefaults b(path());
    EXPECT_EQ(b.stringForKey("DeviceIdentifier"), "IPAD0123");
    EXPECT_EQ(b.stringForKey("APP_AD_IMAGE_FILE"), QString::fromUtf8("http://img/广告.jpg"));
    EXPECT_EQ(b.dataForKey("APP_AD_IMAGE_DATA"), QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(b.objectForKey("nested").toMap().value("id"), "13800000000");
    EXPECT_EQ(b.objectForKey("number"), QVariant(42));
    EXPECT_FALSE(b.objectForKey("removed").isValid());
    EXPECT_FALSE(b.objectForKey("invalidated").isValid());

    // Typed readers give nothing for a value of another kind.
    EXPECT_EQ(b.stringForKey("number"), "42");
    // The number converts to its text "42", but byte data and a map read as strings give empty
    // results, and so does a string read as data.
    EXPECT_TRUE(b.stringForKey("APP_AD_IMAGE_DATA").isEmpty());
    EXPECT_TRUE(b.stringForKey("nested").isEmpty());
    EXPECT_TRUE(b.dataForKey("DeviceIdentifier").isEmpty());
    EXPECT_TRUE(b.dataForKey("absent").isEmpty());

    // Removing and synchronizing drops the key from the file too.
    b.removeObjectForKey("DeviceIdentifier");
    // Fresh instances below read only the file, so they show the removal reached disk and the
    // other keys survived it.
    ASSERT_TRUE(b.synchronize());
    EXPECT_FALSE(UserDefaults(path()).objectForKey("DeviceIdentifier").isValid());
    EXPECT_EQ(UserDefaults(path()).stringForKey("APP_AD_IMAGE_FILE"), QString::fromUtf8("http://img/广告.jpg"));
}

TEST_F(UserDefaultsTest, BackgroundWritesTakeTheValuesAtOnceAndNeverReplaceALaterWrite)
{
    const QByteArray blob(256 * 1024, 'j'); // as large as a stored picture
    UserDefaults a(path());
    a.setObject(blob, "APP_AD_IMAGE_DATA");

    // Pool threads may run them in any order: the file ends with the last.
    for (int i = 1; i <= 20; ++i) {
        a.setObject(i, "n");
        // Each request takes the values as they are now, so its write carries that n even if a
        // pool thread runs it later or out of order.
        a.synchronizeInBackground();
    }
    a.setObject(99, "n"); // after the last write: stays in memory
    QThreadPool::globalInstance()->waitForDone();
    // The file holds 20, not 99: 99 was set after the last request, and no write took it.
    EXPECT_EQ(UserDefaults(path()).objectForKey("n"), QVariant(20));
    EXPECT_EQ(UserDefaults(path()).dataForKey("APP_AD_IMAGE_DATA"), blob);

    // A synchronous write lands at once; background writes asked for before
    // it, still queued or running, never replace it.
    for (int i = 21; i <= 60; ++i) {
        a.setObject(i, "n");
        a.synchronizeInBackground();
    }
    a.setObject(61, "n");
    // Reading right after synchronize and again after the pool drains shows that none of the 40
    // earlier background writes, holding 21 to 60, replaced 61.
    ASSERT_TRUE(a.synchronize());
    EXPECT_EQ(UserDefaults(path()).objectForKey("n"), QVariant(61));
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(UserDefaults(path()).objectForKey("n"), QVariant(61));
}

TEST_F(UserDefaultsTest, UnsynchronizedChangesStayInMemory)
{
    writeSample();
    UserDefaults a(path());
    a.setObject(QStringLiteral("changed"), "DeviceIdentifier");
    // A second instance reads only the file, so it still sees the sample's value.
    EXPECT_EQ(UserDefaults(path()).stringForKey("DeviceIdentifier"), "IPAD0123456789ABCDEF0123456789AB");
}

TEST_F(UserDefaultsTest, DamagedFileReadsAsEmptyAndIsReplaced)
{
    const QByteArray good = writeSample();
    // The sample must be long enough that both its middle byte and byte 7 exist.
    ASSERT_GT(good.size(), 40);
    QByteArray flipped = good;
    // XOR with 0x20 flips one bit at the middle of the file without changing its length, so only a
    // content check can catch it.
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x20);
    QByteArray otherVersion = good;
    // Byte 7 is the low byte of the big-endian version word, so adding 1 turns version 1 into 2.
    otherVersion[7] = char(otherVersion[7] + 1); // the version follows the 4-byte magic
    const QList<QPair<const char*, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"junk", QByteArray("not a store at all, just text")},
        {"truncated", good.left(good.size() - 10)},
        {"one byte changed", flipped},
        {"unknown version", otherVersion},
        {"trailing bytes", good + "x"},
    };
    // Every case must read as empty, and the next synchronize must replace the bad file with one
    // that reads back.
    for (const auto& [name, bytes] : cases) {
        overwrite(bytes);
        UserDefaults d(path());
        EXPECT_FALSE(d.objectForKey("DeviceIdentifier").isValid()) << name;
        EXPECT_FALSE(d.objectForKey("APP_AD_IMAGE_DATA").isValid()) << name;
        d.setObject(QStringLiteral("fresh"), "DeviceIdentifier");
        ASSERT_TRUE(d.synchronize()) << name;
        EXPECT_EQ(UserDefaults(path()).stringForKey("DeviceIdentifier"), "fresh") << name;
    }
}

// A store whose digest checks out but whose values are not of the plain kinds (other
// streamed types, counts beyond the data, deep nesting) reads as empty, before Qt
// would make what it describes.
TEST_F(UserDefaultsTest, StoreOfOtherKindsReadsAsEmpty)
{
    const QByteArray good = writeSample();
    // Builds a whole file around a block: a 4-byte magic, version 1, the block as a
    // length-prefixed byte array, and the block's SHA-256. The digest therefore always matches,
    // and only the block's content is under test.
    auto withBlock = [](const QByteArray& block) {
        QByteArray file;
        QDataStream out(&file, QIODevice::WriteOnly);
        // The stream version is pinned to match what UserDefaults writes; the byte-for-byte
        // comparison with good below depends on it.
        out.setVersion(QDataStream::Qt_6_4);
        out << quint32(0x56584455) << quint32(1) << block << QCryptographicHash::hash(block, QCryptographicHash::Sha256);
        return file;
    };
    // Streams a map with QDataStream, giving the block that withBlock frames.
    auto streamed = [](const QVariantMap& map) {
        QByteArray block;
        QDataStream out(&block, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << map;
        return block;
    };
    const QString id = QStringLiteral("IPAD0123");
    // deep ends as 101 nested lists around the value 1: one to start with and 100 wraps.
    QVariant deep = QVariantList{1};
    for (int i = 0; i < 100; ++i)
        deep = QVariantList{deep};
    // A list that claims two billion elements: key, type, null flag, count.
    QByteArray huge;
    {
        QDataStream out(&huge, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        // quint32(1) is the map's entry count. No list elements follow the final count of
        // 0x7FFFFFFF, so the block ends long before the data it claims.
        out << quint32(1) << QStringLiteral("k") << quint32(QMetaType::QVariantList) << qint8(0) << quint32(0x7FFFFFFF);
    }
    // Each case also holds DeviceIdentifier as a plain string, so its absence on reading shows the
    // whole store is refused, not only the odd entry.
    const QList<QPair<const char*, QByteArray>> cases = {
        {"easing curve", streamed({{"DeviceIdentifier", id}, {"curve", QVariant(QEasingCurve(QEasingCurve::InOutQuad))}})},
        {"date", streamed({{"DeviceIdentifier", id}, {"when", QDateTime::currentDateTime()}})},
        {"deep nesting", streamed({{"DeviceIdentifier", id}, {"deep", deep}})},
        {"huge count", huge},
        {"trailing bytes", streamed({{"DeviceIdentifier", id}}) + "x"},
    };
    for (const auto& [name, block] : cases) {
        overwrite(withBlock(block));
        EXPECT_FALSE(UserDefaults(path()).objectForKey("DeviceIdentifier").isValid()) << name;
    }
    // The same framing with plain values reads.
    overwrite(withBlock(streamed({{"DeviceIdentifier", id}, {"list", QVariantList{1, 2.5, true, QStringList{"a"}}}})));
    EXPECT_EQ(UserDefaults(path()).stringForKey("DeviceIdentifier"), id);
    // Streaming the sample's two values by hand gives exactly the bytes writeSample produced. This
    // ties the framing above to the real writer, with the map ordered by key.
    EXPECT_EQ(withBlock(streamed({{"APP_AD_IMAGE_DATA", QByteArray("\x00\xFF jpeg", 7)},
                                   {"DeviceIdentifier", QStringLiteral("IPAD0123456789ABCDEF0123456789AB")}})),
              good);

    // Values of other kinds are not stored, so no store of them is ever written.
    UserDefaults d(path());
    // setObject refuses these kinds at once, so they are absent even before any synchronize.
    d.setObject(QDateTime::currentDateTime(), "when");
    d.setObject(deep, "deep");
    EXPECT_FALSE(d.objectForKey("when").isValid());
    EXPECT_FALSE(d.objectForKey("deep").isValid());
}

TEST_F(UserDefaultsTest, FileIsPrivateAndUnwritablePlaceFails)
{
    writeSample();
    // The new file is readable by its owner, and neither group nor others may read it.
    const auto perms = QFileInfo(path()).permissions();
    EXPECT_TRUE(perms & QFileDevice::ReadOwner);
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther));

    // A folder that cannot be made: its parent is a plain file.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UserDefaults d(dir.filePath("blocker/sub/user-defaults.dat"));
    d.setObject(1, "k");
    // The folder cannot be created under a regular file, so synchronize reports false.
    EXPECT_FALSE(d.synchronize());
}

TEST(UserDefaultsStandard, LivesUnderTheConfigAndDataFolders)
{
    // The test main points XDG_CONFIG_HOME and XDG_DATA_HOME into a temporary folder.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_FALSE(config.isEmpty());
    // standardUserDefaults returns the same instance on every call, and its file lies under the
    // config home in a folder named after the application.
    UserDefaults& d = UserDefaults::standardUserDefaults();
    EXPECT_EQ(&d, &UserDefaults::standardUserDefaults());
    EXPECT_TRUE(d.filePath().startsWith(config + "/" + QCoreApplication::applicationName() + "/"))
        << qPrintable(d.filePath());
    d.setObject(QStringLiteral("v"), "k");
    EXPECT_TRUE(d.synchronize());
    EXPECT_TRUE(QFileInfo::exists(d.filePath()));

    // libraryDirectory lies under the data home and already exists as a folder.
    const QString library = libraryDirectory();
    EXPECT_TRUE(library.startsWith(data + "/")) << qPrintable(library);
    EXPECT_TRUE(QFileInfo(library).isDir());
}

// The permission bits of a path.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    // A failed stat gives mode_t(-1), which matches no expected mode, so a missing path fails the
    // comparison instead of passing.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return mode_t(-1);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits.
    return st.st_mode & 07777;
}

TEST(PrivateFolders, ConfigDataAndCacheFoldersAreTheOwnersOnlyWhateverTheUmask)
{
    QTemporaryDir home;
    // With umask 0, folders made with default modes would be open to everyone, so the 0700 checks
    // below show the modes are set explicitly.
    const mode_t previous = ::umask(0);
    // The XDG variables are saved and pointed into the temporary home so that standard locations
    // and the folder helpers all resolve there.
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    // A folder an earlier run made for everybody to read.
    const QString app = QCoreApplication::applicationName();
    // The application's cache folder is pre-made at 0755 and its parent at 0751; the test expects
    // the first tightened to 0700 and the second left alone.
    ASSERT_TRUE(QDir().mkpath(home.path() + "/cache/" + app));
    ::chmod(QFile::encodeName(home.path() + "/cache/" + app).constData(), 0755);
    ::chmod(QFile::encodeName(home.path() + "/cache").constData(), 0751);

    UserDefaults defaults(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/user-defaults.dat");
    defaults.setObject(1, "k");
    const bool written = defaults.synchronize();
    const QString library = libraryDirectory();
    const QString cache = cacheDirectory();

    ::umask(previous);
    qputenv("XDG_CONFIG_HOME", savedConfig);
    qputenv("XDG_DATA_HOME", savedData);
    qputenv("XDG_CACHE_HOME", savedCache);

    // The umask and variables were put back before any EXPECT, so later tests see the previous
    // environment whether or not these checks pass.
    EXPECT_TRUE(written);
    for (const QString& folder : {home.path() + "/config", home.path() + "/config/" + app, home.path() + "/data",
                                  library, cache}) {
        EXPECT_EQ(modeOf(folder), mode_t(0700)) << qPrintable(folder);
    }
    // The store file itself is 0600 even though the umask was 0.
    EXPECT_EQ(modeOf(home.path() + "/config/" + app + "/user-defaults.dat"), mode_t(0600));
    EXPECT_EQ(library, home.path() + "/data/" + app);
    EXPECT_EQ(cache, home.path() + "/cache/" + app);
    EXPECT_EQ(modeOf(home.path() + "/cache"), mode_t(0751)) << "a parent that was there stays as it is";
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// lstat, unlike stat, describes the link itself, so a link pointing at a regular file is still
// seen as a link.
bool isLink(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

TEST_F(UserDefaultsTest, ALinkAtTheFileIsReplacedNeverWrittenThrough)
{
    const QString other = dir.filePath("other-file");
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's other file");
    }
    ASSERT_TRUE(QDir().mkpath(dir.filePath("prefs")));
    // path() is made a symlink to the other file before any save, so both the synchronous and the
    // background save meet the link.
    ASSERT_TRUE(QFile::link(other, path()));

    UserDefaults d(path());
    d.setObject(QStringLiteral("IPAD0123"), "DeviceIdentifier");
    ASSERT_TRUE(d.synchronize());
    d.setObject(QStringLiteral("IPAD4567"), "DeviceIdentifier");
    d.synchronizeInBackground();
    QThreadPool::globalInstance()->waitForDone();

    // The other file keeps its bytes, and path() is now a private regular file holding the value
    // from the later background write.
    EXPECT_EQ(bytesOf(other), "the user's other file");
    EXPECT_FALSE(isLink(path()));
    EXPECT_TRUE(QFileInfo(path()).isFile());
    EXPECT_EQ(modeOf(path()), mode_t(0600));
    EXPECT_EQ(UserDefaults(path()).stringForKey("DeviceIdentifier"), "IPAD4567");
}

// A disk that fills during a save: the save fails and the file before it stays
// whole, whether the store is written in one piece or several; no temporary file
// is left beside it; the next save after room is made lands.
TEST_F(UserDefaultsTest, AFullDiskLeavesThePreviousFileWhole)
{
    // The 512 KiB value makes the new store far larger than the sample, while the small value
    // keeps it close to the sample's size.
    const QList<QPair<const char*, QByteArray>> cases = {
        {"a small store", QByteArray("a picture")},
        {"a store of a picture", QByteArray(512 * 1024, 'j')},
    };
    for (const auto& [name, blob] : cases) {
        SCOPED_TRACE(name);
        const QByteArray before = writeSample();
        UserDefaults d(path());
        d.setObject(blob, "APP_AD_IMAGE_DATA");
        d.setObject(QStringLiteral("http://img/ad.jpg"), "APP_AD_IMAGE_FILE");
        {
            // While full is in scope, files are limited to half the sample's size, which is
            // smaller than either new store, so both saves below must fail.
            FileSizeLimit full(before.size() / 2);
            ASSERT_TRUE(full.isSet());
            EXPECT_FALSE(d.synchronize());
            d.synchronizeInBackground();
            QThreadPool::globalInstance()->waitForDone();
        }
        EXPECT_EQ(bytesOf(path()), before);
        // QDir::Hidden is included so that a dot-named temporary file left beside the store would
        // also be listed.
        EXPECT_EQ(QDir(dir.filePath("prefs")).entryList(QDir::Files | QDir::Hidden), QStringList{"user-defaults.dat"});
        // A failed save keeps the values in memory, so the synchronize after the limit is lifted
        // writes them.
        EXPECT_EQ(d.dataForKey("APP_AD_IMAGE_DATA"), blob) << "kept in memory";

        ASSERT_TRUE(d.synchronize());
        EXPECT_EQ(UserDefaults(path()).dataForKey("APP_AD_IMAGE_DATA"), blob);
    }
}

// The store's folder must be the user's own and writable by nobody else; else
// the file there is neither read nor written, the values live in memory for the
// run, and the log says why once.
TEST_F(UserDefaultsTest, AFolderOthersMayWriteInOrOfAnotherUserIsNotUsed)
{
    // Each ForeignFolder describes one way a folder can be unfit; it is applied after a store has
    // been written there normally.
    for (const ForeignFolder& c : foreignFolders()) {
        SCOPED_TRACE(c.name);
        if (!c.canMake())
            continue; // a folder of another user is made only as root
        QTemporaryDir home;
        const QString folder = home.filePath("vexo-hd");
        const QString file = folder + "/user-defaults.dat";
        {
            UserDefaults planted(file);
            planted.setObject(QStringLiteral("planted"), "DeviceIdentifier");
            ASSERT_TRUE(planted.synchronize());
        }
        const QByteArray before = bytesOf(file);
        c.spoil(QFile::encodeName(folder));
        const ForeignFolderScope scope(c);
        const mode_t spoiled = modeOf(folder);

        // Capture starts only after the planted store is saved, so the count below covers just
        // this instance's read and saves.
        LogCapture log(LogCapture::category("vexo.storage"));
        UserDefaults d(file);
        EXPECT_FALSE(d.objectForKey("DeviceIdentifier").isValid());
        d.setObject(QStringLiteral("IPAD0123"), "DeviceIdentifier");
        // The constructor's read, two synchronize calls, and a background write in between produce
        // a single log line in total.
        EXPECT_FALSE(d.synchronize());
        d.synchronizeInBackground();
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_FALSE(d.synchronize());
        EXPECT_EQ(d.stringForKey("DeviceIdentifier"), "IPAD0123");
        // The value lives only in this instance's memory; a new instance on the same path still
        // finds nothing.
        EXPECT_FALSE(UserDefaults(file).objectForKey("DeviceIdentifier").isValid());

        EXPECT_EQ(bytesOf(file), before);
        // The store leaves a refused folder's mode unchanged rather than tightening it.
        EXPECT_EQ(modeOf(folder), spoiled) << "a folder refused keeps its mode";
        ASSERT_EQ(log.lines().size(), 1) << qPrintable(log.lines().join('\n'));
        EXPECT_TRUE(log.lines().first().contains(folder)) << qPrintable(log.lines().first());
    }
}

} // namespace
