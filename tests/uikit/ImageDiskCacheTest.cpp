// The image loader's disk cache on disk: its folders and files are the owner's
// only whatever the umask, and a cache folder others may write in is not used
// (each in a process of its own: the shared loader is made once a process, and
// the umask is the process's); it keeps only pictures.
#include "platform/HttpClient.h"
#include "platform/UserDefaults.h"
#include "uikit/UIImage.h"
#include "support/EncodedImage.h"
#include "support/LogCapture.h"
#include "support/TestHttpServer.h"
#include "support/Wait.h"
#include "uikit/ImageView.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return mode_t(-1);
    return st.st_mode & 07777;
}

// Fetches one picture through the shared loader; whether it came.
bool fetchPicture(TestHttpServer& server)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::green);
    TestHttpServer::Response picture;
    picture.contentType = "image/png";
    picture.body = encoded(image, "PNG");
    picture.extraHeaders = {{"Cache-Control", "max-age=3600"}};
    server.route("/logo.png", picture);
    if (!server.listen())
        return false;
    bool came = false;
    ImageLoader::shared().load(server.baseUrl() + "/logo.png", PictureFit{QSize(8, 6)}, nullptr,
                               [&](const QPixmap& pixmap) { came = !pixmap.isNull(); });
    return waitUntil([&] { return came; });
}

// Every folder and file below path, with its mode, that is not the owner's only.
QStringList openEntries(const QString& path, int* files)
{
    QStringList open;
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        const bool folder = QFileInfo(entry).isDir();
        if (!folder)
            ++*files;
        if (modeOf(entry) != (folder ? 0700 : 0600))
            open << QStringLiteral("%1 %2").arg(entry).arg(modeOf(entry), 0, 8);
    }
    return open;
}

TEST(ImageDiskCache, FoldersAndFilesAreTheOwnersOnlyUnderUmask000)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::umask(0);
            TestHttpServer server;
            if (!fetchPicture(server)) {
                std::fputs("no picture\n", stderr);
                std::exit(2);
            }
            const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
            // The picture is written to disk on the decoder pool, after it shows.
            int files = 0;
            QStringList open;
            waitUntil([&] {
                open = openEntries(cache, &files);
                return files > 0;
            });
            for (const QString& entry : open)
                std::fprintf(stderr, "open: %s\n", qPrintable(entry));
            if (files == 0)
                std::fputs("nothing cached\n", stderr);
            std::exit(open.isEmpty() && files > 0 && modeOf(cache) == 0700 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ImageDiskCache, ACacheFolderOthersMayWriteInHoldsNoPictures)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
            QDir().mkpath(cache);
            ::chmod(QFile::encodeName(cache).constData(), 0777);
            LogCapture log;
            TestHttpServer server;
            const bool came = fetchPicture(server);
            const QStringList left = QDir(cache).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QString& line : log.lines())
                std::fprintf(stderr, "log: %s\n", qPrintable(line));
            for (const QString& entry : left)
                std::fprintf(stderr, "left: %s\n", qPrintable(entry));
            const bool oneLine = log.lines().size() == 1 && log.lines().first().contains(cache);
            std::exit(came && left.isEmpty() && oneLine && modeOf(cache) == 0777 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// What a loader of its own over folder gives for url (waited for).
std::optional<QPixmap> loadedFresh(const QString& folder, const QString& url)
{
    // Its destruction waits for its disk writes.
    ImageLoader loader(folder);
    std::optional<QPixmap> got;
    loader.load(url, PictureFit{QSize(8, 6)}, nullptr, [&](const QPixmap& pixmap) { got = pixmap; });
    waitUntil([&] { return got.has_value(); });
    return got;
}

QByteArray storedFile(const QString& folder)
{
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    if (files.size() != 1)
        return {};
    QFile file(QDir(folder).filePath(files.first()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ImageDiskCache, OnlyPicturesAreKeptAndAStoredFileThatIsNoneIsFetchedAgain)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QByteArray sound = encoded(image, "PNG");
    QByteArray damaged = sound;
    const qsizetype data = damaged.indexOf("IDAT") + 4;
    for (qsizetype i = data; i < damaged.size() - 12; ++i)
        damaged[i] = char(damaged[i] ^ 0x5a);
    const struct {
        const char* what;
        QByteArray body;
    } bad[] = {
        {"a damaged PNG", damaged},
        {"a transfer cut short", sound.left(sound.size() / 2)},
        {"a portal's page", "<html><body>Log in to use this network</body></html>"},
    };
    TestHttpServer server;
    ASSERT_TRUE(server.listen());
    const auto serve = [&](const QString& path, const QByteArray& body) {
        TestHttpServer::Response r;
        r.contentType = "image/png";
        r.body = body;
        server.route(path, r);
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = QStringLiteral("/logo.png");
        const QString url = server.baseUrl() + path;
        serve(path, c.body);
        server.clearRequests();
        const std::optional<QPixmap> first = loadedFresh(folder.path(), url);
        ASSERT_TRUE(first.has_value());
        EXPECT_TRUE(first->isNull());
        EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "the bad body was stored";

        // Sound now: fetched, stored, then shown from disk by the next loader.
        serve(path, sound);
        const std::optional<QPixmap> fetched = loadedFresh(folder.path(), url);
        ASSERT_TRUE(fetched.has_value());
        EXPECT_EQ(fetched->size(), QSize(8, 6));
        EXPECT_EQ(server.requestCount(), 2);
        EXPECT_EQ(storedFile(folder.path()), sound);
        const std::optional<QPixmap> fromDisk = loadedFresh(folder.path(), url);
        ASSERT_TRUE(fromDisk.has_value());
        EXPECT_EQ(fromDisk->size(), QSize(8, 6));
        EXPECT_EQ(server.requestCount(), 2);

        // The stored file spoiled: deleted, and the picture fetched again.
        const QString file = QDir(folder.path()).filePath(QDir(folder.path()).entryList(QDir::Files).value(0));
        QFile planted(file);
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly | QIODevice::Truncate));
        planted.write(c.body);
        planted.close();
        const std::optional<QPixmap> again = loadedFresh(folder.path(), url);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->size(), QSize(8, 6));
        EXPECT_EQ(server.requestCount(), 3);
        EXPECT_EQ(storedFile(folder.path()), sound);
    }
}

// A picture refused for its size is a picture: stored, and refused from disk
// without another download. A reply over the size bound is never a picture.
TEST(ImageDiskCache, PicturesOverTheBoundsStayRefused)
{
    QImage wide(PeerPictureMaxSide + 1, 2, QImage::Format_RGB32);
    wide.fill(Qt::green);
    const struct {
        const char* what;
        QByteArray body;
        bool stored;
    } cases[] = {
        {"a side over the bound", encoded(wide, "PNG"), true},
        {"a reply over the size bound", QByteArray(ReplyLimit::Image + 1, 'x'), false},
    };
    TestHttpServer server;
    ASSERT_TRUE(server.listen());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        TestHttpServer::Response r;
        r.contentType = "image/png";
        r.body = c.body;
        server.route("/big.png", r);
        server.clearRequests();
        for (int run = 1; run <= 2; ++run) {
            const std::optional<QPixmap> got = loadedFresh(folder.path(), server.baseUrl() + "/big.png");
            ASSERT_TRUE(got.has_value());
            EXPECT_TRUE(got->isNull());
            EXPECT_EQ(storedFile(folder.path()).isEmpty(), !c.stored);
        }
        EXPECT_EQ(server.requestCount(), c.stored ? 1 : 2);
    }
}

} // namespace
