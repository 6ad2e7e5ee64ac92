// The image loader's disk cache on disk: its folders and files are the owner's
// only whatever the umask, and a cache folder others may write in is not used.
// Each runs in a process of its own (the loader is made once a process, and the
// umask is the process's).
#include "platform/UserDefaults.h"
#include "support/EncodedImage.h"
#include "support/LogCapture.h"
#include "support/TestHttpServer.h"
#include "support/Wait.h"
#include "uikit/ImageView.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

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

} // namespace
