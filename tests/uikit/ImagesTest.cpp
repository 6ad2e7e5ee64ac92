// Images of the resources, and the image loader over HTTP on 127.0.0.1.
#include "platform/HttpClient.h"
#include "support/EncodedImage.h"
#include "support/HostilePeer.h"
#include "support/LogCapture.h"
#include "support/TestHttpServer.h"
#include "support/Wait.h"
#include "support/ui/UIClockScope.h"
#include "uikit/ImageView.h"
#include "uikit/UIImage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <optional>

namespace {

// A fit larger than the small pictures here, which come whole.
const PictureFit SmallFit{QSize(64, 64), Qt::KeepAspectRatio};

TEST(UIImage, EveryImageFileIsInTheResourcesAndDraws)
{
    const QDir dir(QDir::cleanPath(QStringLiteral(VEXO_TEST_DATA_DIR "/../../../resources/images")));
    ASSERT_TRUE(dir.exists()) << dir.absolutePath().toStdString();
    const QStringList files = dir.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    const QStringList names = UIImage::allNames();
    for (const QString& file : files) {
        const QString name = file.left(file.lastIndexOf('.'));
        EXPECT_TRUE(names.contains(name)) << "not in the resource file: " << file.toStdString();
        const QPixmap pm = UIImage::imageNamed(name);
        EXPECT_FALSE(pm.isNull()) << name.toStdString();
    }
    EXPECT_EQ(UIImage::imageNamed("logo").height(), 34);
    EXPECT_TRUE(UIImage::imageNamed("no_such_image").isNull());
}

// A one-route HTTP server on 127.0.0.1 that serves a PNG and counts requests.
class PictureServer : public QObject {
public:
    // Encodes the 8 x 6 green PNG into png before listening, so every reply serves the same bytes.
    // listen is given only the address, so the system picks the port that url() reads back.
    PictureServer()
    {
        QImage img(8, 6, QImage::Format_ARGB32);
        img.fill(Qt::green);
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        server.listen(QHostAddress::LocalHost);
        // One newConnection signal can stand for several queued sockets, hence the loop that
        // drains nextPendingConnection until it returns null.
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray req = s->readAll();
                    // Counted once per readyRead; the tests compare this count to tell a download
                    // from a cache hit.
                    ++requests;
                    // Only a request line starting with GET /logo.png gets the picture, so
                    // /logo.png?slow gets it too; every other path gets a 404 with a text body.
                    const bool ok = req.startsWith("GET /logo.png");
                    const QByteArray body = ok ? png : QByteArray("missing");
                    // Content-Length and Connection: close end each reply, and max-age=3600 marks
                    // it fresh for an hour, so the disk lookup in
                    // PictureFetchedOnceComesFromTheDiskLater is answered without a second
                    // request.
                    s->write((ok ? "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n"
                                 : "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n")
                             + QByteArray("Cache-Control: max-age=3600\r\nContent-Length: ")
                             + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // One reply per connection: the socket is closed as soon as the reply is
                    // written.
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }
    QTcpServer server;
    QByteArray png;
    int requests = 0;
};

TEST(ImageLoader, LoadsHttpOnceAndKeepsThePlaceholderOtherwise)
{
    PictureServer server;
    // The shared loader keeps pictures across tests, so its memory cache is emptied first;
    // otherwise the second view's check could pass without any download.
    ImageLoader::shared().clearMemoryCache();
    QPixmap placeholder(4, 4);
    placeholder.fill(Qt::red);

    ImageView view;
    view.setImageWithURL(server.url("/logo.png"), placeholder);
    // The placeholder must be shown within setImageWithURL itself; the download only replaces it
    // later.
    EXPECT_EQ(view.image().toImage(), placeholder.toImage()) << "placeholder until the picture arrives";
    // The event loop has to run for the reply to arrive, so this waits up to 5 s for the picture's
    // own 8 x 6 size.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.image().size() == QSize(8, 6); }, 5000));
    EXPECT_EQ(server.requests, 1);

    // From the memory cache: no request, at once.
    ImageView second;
    // No wait here: a memory-cache hit must be shown synchronously, and the request count must
    // stay at 1.
    second.setImageWithURL(server.url("/logo.png"), placeholder);
    EXPECT_EQ(second.image().size(), QSize(8, 6));
    EXPECT_EQ(server.requests, 1);

    // Not http(s), malformed, empty, or failing: the placeholder stays.
    for (const QString& bad : {QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://127.0.0.1/a.png"),
                               QStringLiteral(""), QStringLiteral("javascript:alert(1)")}) {
        // A fresh view for each URL, so nothing left over from one case can hide the result of
        // another.
        ImageView v;
        v.setImageWithURL(bad, placeholder);
        // 20 ms give a wrongly started load or a queued callback time to land before the check.
        QTest::qWait(20);
        EXPECT_EQ(v.image().toImage(), placeholder.toImage()) << bad.toStdString();
    }
    // A snapshot of the count, so the wait below sees this view's request and not earlier ones.
    const int before = server.requests;
    ImageView missing;
    missing.setImageWithURL(server.url("/missing.png"), placeholder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests > before; }, 5000));
    // The server has counted the request, but its 404 may still be in flight; 50 ms let it reach
    // the loader before checking that nothing replaced the placeholder.
    QTest::qWait(50);
    EXPECT_EQ(missing.image().toImage(), placeholder.toImage());
}

TEST(ImageLoader, ALaterURLWinsOverOneStillLoading)
{
    PictureServer server;
    ImageLoader::shared().clearMemoryCache();
    QPixmap placeholder(4, 4);
    placeholder.fill(Qt::red);
    QPixmap other(2, 2);
    other.fill(Qt::blue);
    ImageView view;
    // The picture is asked for first; the server answers /logo.png?slow like /logo.png, so it does
    // arrive, after the second call.
    view.setImageWithURL(server.url("/logo.png?slow"), placeholder);
    // Replacing the URL with one that cannot load must drop the first load: 200 ms later the view
    // shows the second placeholder, not the picture that came in.
    view.setImageWithURL("not a url", other);
    QTest::qWait(200);
    EXPECT_EQ(view.image().toImage(), other.toImage());
}

TEST(ImageLoader, PictureFetchedOnceComesFromTheDiskLater)
{
    PictureServer server;
    std::optional<QPixmap> first;
    // Loaded without a view, through the callback; SmallFit is larger than 8 x 6, so the size
    // comes back unscaled.
    ImageLoader::shared().load(server.url("/logo.png"), SmallFit, nullptr, [&](const QPixmap& pm) { first = pm; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.has_value(); }, 5000));
    EXPECT_EQ(first->size(), QSize(8, 6));

    // With the memory cache emptied, the second answer can only come from disk or from a new
    // request; the count staying at 1 rules out the request.
    ImageLoader::shared().clearMemoryCache();
    std::optional<QPixmap> again;
    ImageLoader::shared().load(server.url("/logo.png"), SmallFit, nullptr, [&](const QPixmap& pm) { again = pm; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.has_value(); }, 5000));
    EXPECT_EQ(again->size(), QSize(8, 6));
    EXPECT_EQ(server.requests, 1);
}

TEST(ImageLoader, EndlessPictureIsRefusedAtItsBoundAndItsConnectionClosed)
{
    // The reply's headers carry no Content-Length, so nothing in the reply says where the body
    // ends and only the loader's own bound can stop it.
    HostilePeer peer({"HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n\r\n", QByteArray(65536, 'p')});
    ASSERT_TRUE(peer.listen());
    std::optional<QPixmap> got;
    ImageLoader::shared().load(peer.baseUrl() + "/endless.png", SmallFit, nullptr,
                               [&](const QPixmap& pm) { got = pm; });
    // The 20 s leave room for the loader to read as far as its bound before it answers.
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 20000));
    // A refused picture is still answered, with a null pixmap.
    EXPECT_TRUE(got->isNull());
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.closedByClient() == 1; }, 3000));
    // Once the client has closed, the bytes sent must stop growing: 100 ms later the count is
    // unchanged.
    const qint64 sentWhenClosed = peer.bytesSent();
    QTest::qWait(100);
    EXPECT_EQ(peer.bytesSent(), sentWhenClosed);
    // The bound and what the loopback socket buffers took in (they grow to tens of MiB).
    EXPECT_LT(sentWhenClosed, ReplyLimit::Image + (64 << 20));
}

// The same pixmap: size, device pixel ratio, transparency, pixel format and pixels.
void expectSamePixmap(const QPixmap& got, const QPixmap& want, const std::string& what)
{
    // Each property is checked on its own, so a failure names what differs rather than only that
    // the pictures differ.
    EXPECT_EQ(got.size(), want.size()) << what;
    EXPECT_EQ(got.devicePixelRatio(), want.devicePixelRatio()) << what;
    EXPECT_EQ(got.hasAlphaChannel(), want.hasAlphaChannel()) << what;
    // Both sides are read back to QImage so their formats and pixels can be compared.
    const QImage g = got.toImage();
    const QImage w = want.toImage();
    EXPECT_EQ(g.format(), w.format()) << what;
    EXPECT_TRUE(g == w) << what;
}

// A picture of distinct pixels; with alpha, some are transparent or half so.
QImage patterned(bool translucent)
{
    // Channels x * 36, y * 60 and (x + y) * 20 peak at 216, 240 and 200 in a 7 x 5 picture, so no
    // value overflows a byte and neighbouring pixels differ.
    QImage img(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // Alpha wraps across the picture, e.g. (0, 0) is fully transparent, (3, 2) gets 140
            // and (6, 4) gets 280 % 256 = 24.
            const int alpha = translucent ? (x * 40 + y * 10) % 256 : 255;
            img.setPixel(x, y, qRgba(x * 36, y * 60, (x + y) * 20, alpha));
        }
    }
    return img;
}

// A 9 x 4 picture in the given palette format, each pixel set to the index (x + y) modulo the
// table size, so every entry is used; with two colours it is a checkerboard.
QImage indexed(QImage::Format format, const QList<QRgb>& colours)
{
    QImage img(9, 4, format);
    img.setColorTable(colours);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, uint((x + y) % colours.size()));
    }
    return img;
}

TEST(UIImage, DecodedImagesMakeThePixmapsFromImageMakes)
{
    const QList<QRgb> opaqueTable{qRgb(200, 10, 10), qRgb(10, 200, 10), qRgb(10, 10, 200)};
    // A palette whose second entry is fully transparent, so the picture has alpha though it has no
    // alpha channel.
    const QList<QRgb> clearTable{qRgb(200, 10, 10), qRgba(0, 0, 0, 0)};
    const struct {
        const char* what;
        QImage image;
    } cases[] = {
        {"ARGB32, translucent", patterned(true)},
        {"ARGB32, opaque", patterned(false)},
        {"ARGB32 premultiplied, translucent", patterned(true).convertToFormat(QImage::Format_ARGB32_Premultiplied)},
        {"ARGB32 premultiplied, opaque", patterned(false).convertToFormat(QImage::Format_ARGB32_Premultiplied)},
        {"RGB32", patterned(false).convertToFormat(QImage::Format_RGB32)},
        {"RGB888", patterned(false).convertToFormat(QImage::Format_RGB888)},
        {"Grayscale8", patterned(false).convertToFormat(QImage::Format_Grayscale8)},
        {"Indexed8, opaque colours", indexed(QImage::Format_Indexed8, opaqueTable)},
        {"Indexed8, a transparent colour", indexed(QImage::Format_Indexed8, clearTable)},
        {"Mono", indexed(QImage::Format_Mono, {qRgb(0, 0, 0), qRgb(255, 255, 255)})},
        {"Mono, a transparent colour", indexed(QImage::Format_MonoLSB, clearTable)},
        {"Alpha8", patterned(true).convertToFormat(QImage::Format_Alpha8)},
        {"RGBA64, translucent", patterned(true).convertToFormat(QImage::Format_RGBA64)},
        {"RGBA8888, opaque", patterned(false).convertToFormat(QImage::Format_RGBA8888)},
    };
    // Read once on the main thread and handed to the conversion that runs on the other thread
    // below.
    const UIImage::PixmapFormats formats = UIImage::PixmapFormats::current();
    for (const auto& c : cases) {
        // Every case is also run at ratio 2, so the device pixel ratio must survive the
        // conversion.
        for (const qreal ratio : {1.0, 2.0}) {
            QImage image = c.image;
            image.setDevicePixelRatio(ratio);
            const std::string what = std::string(c.what) + " at ratio " + std::to_string(ratio);
            ASSERT_FALSE(image.isNull()) << what;
            const QPixmap want = QPixmap::fromImage(image);
            // Converted on another thread, as the loaders do.
            UIImage::DecodedImage decoded;
            // The std::thread is joined at once, so decoded is only read on the main thread, after
            // the conversion has finished.
            std::thread([&] { decoded = UIImage::DecodedImage(image, formats); }).join();
            expectSamePixmap(decoded.toPixmap(), want, what);
            // The DecodedImage made without formats must give the same pixmap as well.
            expectSamePixmap(UIImage::DecodedImage(image).toPixmap(), want, what + ", not converted");
        }
    }
}

TEST(UIImage, LaunchImagesDecodedAheadAreTheResourcePixmaps)
{
    // Captures only warnings; the counts below expect none for the listed images and exactly one
    // for the missing name.
    LogCapture warnings([](QtMsgType type, const char*, const QString&) { return type == QtWarningMsg; });
    // Asked for at once, in the list's order and backwards, while the
    // workers decode: each is taken ready, waited for, or decoded here.
    UIImage::preloadLaunchImages();
    const QStringList names = UIImage::launchImageNames();
    // E.g. six names a to f give f, e, d, a, b, c: the second half from its end, then the first
    // half in order, so some are asked for before their turn and some after.
    QStringList order = names.mid(names.size() / 2);
    std::reverse(order.begin(), order.end());
    order += names.mid(0, names.size() / 2);
    const QStringList all = UIImage::allNames();
    for (const QString& name : order) {
        EXPECT_TRUE(all.contains(name)) << name.toStdString();
        // The expected pixmap is read straight from the resource file, not through UIImage.
        const QString file = QStringLiteral(":/images/%1.png").arg(name);
        expectSamePixmap(UIImage::imageNamed(name), QPixmap(file), name.toStdString());
        // decodeResource, called on its own, must give the same pixmap without the preload.
        expectSamePixmap(UIImage::decodeResource(name, UIImage::PixmapFormats::current()).toPixmap(), QPixmap(file),
                         name.toStdString() + ", decoded alone");
    }
    // Checked before the missing name is asked for.
    EXPECT_EQ(warnings.lines().size(), 0);
    // Asked for three times through imageNamed and once through decodeResource, yet only one
    // warning is allowed.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(UIImage::imageNamed(QStringLiteral("no_such_launch_image")).isNull());
    EXPECT_TRUE(UIImage::decodeResource(QStringLiteral("no_such_launch_image"), {}).isNull());
    EXPECT_EQ(warnings.lines().size(), 1) << "a missing image is logged once";
    // Ends the preload's decoding so none of it outlives this test.
    UIImage::stopPreload();
}

TEST(UIImage, AProcessEndingWhileTheLaunchImagesDecodeEndsCleanly)
{
    // The threadsafe style runs the child as a fresh run of the test binary, so the child does not
    // start by forking a process that already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child starts the preload and exits with code 3 at once, while decodes are still running;
    // it must end with that code, and its output is not checked.
    EXPECT_EXIT(
        {
            UIImage::preloadLaunchImages();
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

// A decode that holds on "slow" until released, counting its calls.
struct HeldDecoder {
    // set_value releases every waiter on released; the shared_future lets wait be called without
    // using up the result.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> slowStarted = false;
    // One counter for each entry of names, in the same order; atomic because the preload's thread
    // increments them while the test reads them.
    std::atomic<int> calls[4] = {0, 0, 0, 0};
    const QStringList names{"slow", "queued", "broken", "last"};

    // Counts the call, then holds on "slow" until released, throws bad_alloc for "broken", and
    // otherwise returns a 1-high picture whose width is the name's position plus one: queued 2,
    // last 4.
    UIImage::DecodedImage operator()(const QString& name)
    {
        ++calls[names.indexOf(name)];
        if (name == QLatin1String("slow")) {
            slowStarted = true;
            released.wait();
        }
        if (name == QLatin1String("broken"))
            throw std::bad_alloc();
        return UIImage::DecodedImage(QImage(names.indexOf(name) + 1, 1, QImage::Format_RGB32));
    }
    // Finds the counter by the name's position in names.
    int callsFor(const char* name) const { return calls[names.indexOf(QLatin1String(name))]; }
};

TEST(ImagePreload, HandsEachPictureOverOnceAndWaitsForOneUnderWay)
{
    HeldDecoder decoder;
    // Waiting for slowStarted makes sure the decode of "slow" is under way and held before any
    // take.
    UIImage::ImagePreload preload(decoder.names, [&](const QString& n) { return decoder(n); }, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return decoder.slowStarted.load(); }, 5000));

    // Not started yet: left to the caller, and never decoded here.
    EXPECT_FALSE(preload.take("queued").has_value());
    // A name that is not in the list gives nothing either.
    EXPECT_FALSE(preload.take("not listed").has_value());

    // Releases the held decode from another thread 50 ms later, so the take below has to block
    // until then.
    std::thread releaser([&] {
        QThread::msleep(50);
        decoder.release.set_value();
    });
    // Must block until "slow" ends and return its result rather than nullopt.
    const std::optional<UIImage::DecodedImage> slow = preload.take("slow");
    releaser.join();
    ASSERT_TRUE(slow.has_value()) << "waited for, not left to decode again";
    EXPECT_EQ(slow->toPixmap().width(), 1);
    // A second take of the same name gets nothing.
    EXPECT_FALSE(preload.take("slow").has_value()) << "handed over once";

    // A decode that fails hands over a null picture, for the caller to try.
    const std::optional<UIImage::DecodedImage> broken = preload.take("broken");
    // The thrown bad_alloc does not escape the preload: the take hands over a null picture
    // instead.
    ASSERT_TRUE(broken.has_value());
    EXPECT_TRUE(broken->isNull());
    const std::optional<UIImage::DecodedImage> last = preload.take("last");
    ASSERT_TRUE(last.has_value());
    // Width 4 is last's position plus one, so this is the decoder's own picture.
    EXPECT_EQ(last->toPixmap().width(), 4);

    // After stop, the counts show that queued, given up to the caller earlier, was never decoded,
    // and that each other name was decoded once.
    preload.stop();
    EXPECT_EQ(decoder.callsFor("slow"), 1);
    EXPECT_EQ(decoder.callsFor("queued"), 0);
    EXPECT_EQ(decoder.callsFor("broken"), 1);
    EXPECT_EQ(decoder.callsFor("last"), 1);
}

TEST(ImagePreload, StoppingWaitsForTheDecodeUnderWayAndStartsNoMore)
{
    HeldDecoder decoder;
    std::optional<UIImage::ImagePreload> preload;
    // Held in an optional so it can be destroyed at a chosen point with reset.
    preload.emplace(decoder.names, [&](const QString& n) { return decoder(n); }, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return decoder.slowStarted.load(); }, 5000));
    std::thread releaser([&] {
        QThread::msleep(50);
        decoder.release.set_value();
    });
    // stop is called while "slow" is held; the releaser lets it finish 50 ms later, and stop must
    // wait for it without starting the next name.
    preload->stop();
    releaser.join();
    // The decode that was under way is still handed over after stop.
    const std::optional<UIImage::DecodedImage> slow = preload->take("slow");
    ASSERT_TRUE(slow.has_value());
    EXPECT_FALSE(slow->isNull());
    EXPECT_FALSE(preload->take("queued").has_value());
    EXPECT_FALSE(preload->take("last").has_value());
    // Destroying the preload must not start the remaining names either.
    preload.reset();
    for (const char* name : {"queued", "broken", "last"})
        EXPECT_EQ(decoder.callsFor(name), 0) << name;
}

TEST(ImageLoader, DecodesOffTheMainThreadIntoThePixmapsFromImageMakes)
{
    // Each route here claims image/png, even the JPEG, so only the bytes can decide how a picture
    // is decoded.
    TestHttpServer server;
    ASSERT_TRUE(server.listen());
    const QImage opaque = patterned(false);
    const QMap<QString, QByteArray> pictures{
        {"/translucent.png", encoded(patterned(true), "PNG")},
        {"/opaque-with-alpha.png", encoded(opaque, "PNG")},
        {"/photo.jpg", encoded(opaque.convertToFormat(QImage::Format_RGB32), "JPEG")},
        {"/grey.png", encoded(opaque.convertToFormat(QImage::Format_Grayscale8), "PNG")},
        {"/palette.png", encoded(indexed(QImage::Format_Indexed8, {qRgb(9, 9, 9), qRgba(0, 0, 0, 0)}), "PNG")},
        {"/corrupt.png", QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(300, 'x')},
        {"/empty.png", QByteArray()},
    };
    // Registers each body under its path.
    for (auto it = pictures.begin(); it != pictures.end(); ++it) {
        TestHttpServer::Response response;
        response.contentType = "image/png";
        response.body = it.value();
        server.route(it.key(), response);
    }
    // All at once: more than the decoding threads.
    QMap<QString, QPixmap> got;
    // Counts every callback, so a duplicate answer shows as more calls than pictures.
    int calls = 0;
    bool allOnMainThread = true;
    for (auto it = pictures.begin(); it != pictures.end(); ++it) {
        const QString path = it.key();
        ImageLoader::shared().load(server.baseUrl() + path, SmallFit, nullptr, [&, path](const QPixmap& pm) {
            ++calls;
            // Every callback must run on the application's thread, wherever the decoding ran.
            allOnMainThread = allOnMainThread && QThread::currentThread() == qApp->thread();
            got.insert(path, pm);
        });
    }
    ASSERT_TRUE(waitUntil([&] { return got.size() == pictures.size(); }, 10000));
    // The 50 ms after all have answered leave room for a late second callback before the count is
    // checked.
    settle(50);
    EXPECT_EQ(calls, pictures.size());
    EXPECT_TRUE(allOnMainThread);
    for (auto it = pictures.begin(); it != pictures.end(); ++it) {
        // The expected pixmap comes from Qt decoding the same bytes on this thread, so the
        // loader's result must match QPixmap::fromImage of it.
        const QImage decoded = QImage::fromData(it.value());
        // The two broken bodies must be answered with null pixmaps.
        if (it.key() == "/corrupt.png" || it.key() == "/empty.png") {
            EXPECT_TRUE(got.value(it.key()).isNull()) << it.key().toStdString();
            continue;
        }
        ASSERT_FALSE(decoded.isNull()) << it.key().toStdString();
        expectSamePixmap(got.value(it.key()), QPixmap::fromImage(decoded), it.key().toStdString());
    }
}

TEST(ImageLoader, AWaiterWhoseContextGoesWhileDecodingIsNotCalled)
{
    TestHttpServer server;
    ASSERT_TRUE(server.listen());
    TestHttpServer::Response response;
    response.contentType = "image/png";
    response.body = encoded(patterned(true), "PNG");
    server.route("/picture.png", response);
    const QString url = server.baseUrl() + "/picture.png";
    std::optional<QPixmap> fetched;
    // The first load downloads the picture, after which the memory cache is emptied so the next
    // loads are served from disk.
    ImageLoader::shared().load(url, SmallFit, nullptr, [&](const QPixmap& pm) { fetched = pm; });
    ASSERT_TRUE(waitUntil([&] { return fetched.has_value(); }));
    ImageLoader::shared().clearMemoryCache();

    // From the disk, the decode starts at once; the contexts go or stay meanwhile.
    auto* going = new QObject;
    QObject staying;
    int goingCalls = 0;
    int stayingCalls = 0;
    std::optional<QPixmap> free;
    ImageLoader::shared().load(url, SmallFit, going, [&](const QPixmap&) { ++goingCalls; });
    ImageLoader::shared().load(url, SmallFit, &staying, [&](const QPixmap& pm) {
        ++stayingCalls;
        EXPECT_FALSE(pm.isNull());
    });
    ImageLoader::shared().load(url, SmallFit, nullptr, [&](const QPixmap& pm) { free = pm; });
    // Deleted right after the loads are queued and before the event loop runs, so the decode is
    // still under way.
    delete going;
    // The load with no context answering marks the point where the decode is done.
    ASSERT_TRUE(waitUntil([&] { return free.has_value(); }));
    settle(50);
    EXPECT_EQ(goingCalls, 0);
    EXPECT_EQ(stayingCalls, 1);
    EXPECT_EQ(free->size(), QSize(7, 5));
    // The three loads after the first made no second request.
    EXPECT_EQ(server.requestCount(), 1);
}

} // namespace
