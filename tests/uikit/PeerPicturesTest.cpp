// Pictures from a hostile server: which formats the image loader decodes, and
// how large it lets a picture become.
#include "support/EncodedImage.h"
#include "support/TestHttpServer.h"
#include "support/Wait.h"
#include "uikit/ImageView.h"
#include "uikit/UIImage.h"

#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QThread>
#include <QtMath>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace {

// A 1 x 1 red GIF (Qt writes no GIF).
const QByteArray Gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                     ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                     35);

// One colour over the whole picture, opaque in the default format.
QImage filled(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(QColor(30, 160, 90));
    return image;
}

TestHttpServer::Response served(const QByteArray& body, const QByteArray& contentType)
{
    TestHttpServer::Response r;
    r.contentType = contentType;
    r.body = body;
    return r;
}

// Loads url for fit and waits for the answer.
std::optional<QPixmap> loaded(const QString& url, const PictureFit& fit, int timeoutMs = 10000)
{
    // Returns nullopt if no answer came within timeoutMs; the result of waitUntil is not checked,
    // so callers check has_value.
    std::optional<QPixmap> got;
    ImageLoader::shared().load(url, fit, nullptr, [&](const QPixmap& pm) { got = pm; });
    waitUntil([&] { return got.has_value(); }, timeoutMs);
    return got;
}

// 100 x 100 with the aspect ratio kept, larger than the 12 x 8 pictures, so those come back
// unscaled.
const PictureFit Fit100{QSize(100, 100), Qt::KeepAspectRatio};

TEST(PeerPictures, OnlyPngJpegGifAndWebpAreDecodedWhateverTheirNameOrType)
{
    // Without these plugins the WebP case could not be encoded, and a refused TIFF would prove
    // nothing.
    ASSERT_TRUE(QImageWriter::supportedImageFormats().contains("webp")) << "the WebP image plugin is missing";
    ASSERT_TRUE(QImageWriter::supportedImageFormats().contains("tiff")) << "the TIFF image plugin is missing";
    TestHttpServer server;
    ASSERT_TRUE(server.listen());
    const QImage picture = filled(12, 8);
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="8">)"
                           R"(<rect width="12" height="8" fill="green"/></svg>)";
    const struct {
        const char* path;
        QByteArray body;
        QByteArray contentType;
        QSize decoded; // empty: refused
    } cases[] = {
        {"/png.gif", encoded(picture, "PNG"), "image/gif", QSize(12, 8)},
        {"/jpeg.png", encoded(picture, "JPEG"), "text/html", QSize(12, 8)},
        {"/gif.jpg", Gif, "image/png", QSize(1, 1)},
        {"/webp", encoded(picture, "WEBP"), "", QSize(12, 8)},
        {"/bmp.png", encoded(picture, "BMP"), "image/png", {}},
        {"/tiff.jpg", encoded(picture, "TIFF"), "image/jpeg", {}},
        {"/xpm.png", encoded(picture, "XPM"), "image/png", {}},
        {"/svg.png", svg, "image/svg+xml", {}},
        {"/text.png", "<html>not a picture</html>", "image/png", {}},
        // The right first bytes before something else.
        {"/svg-as-png.png", QByteArray("\x89PNG\r\n\x1a\n") + svg, "image/png", {}},
    };
    // An empty body would mean encoded failed for that format, so a refusal would not test the
    // loader.
    for (const auto& c : cases) {
        ASSERT_FALSE(c.body.isEmpty()) << c.path;
        server.route(c.path, served(c.body, c.contentType));
    }
    for (const auto& c : cases) {
        // Loaded one at a time, each one waited for.
        const std::optional<QPixmap> got = loaded(server.baseUrl() + c.path, Fit100);
        ASSERT_TRUE(got.has_value()) << c.path;
        // Refused pictures are answered with null; the rest must have exactly the expected size,
        // so a PNG named .gif and served as image/gif decodes while a BMP named .png and served as
        // image/png does not.
        EXPECT_EQ(got->isNull() ? QSize() : got->size(), c.decoded) << c.path;
    }
}

// Lets a decoder that opened the FIFO for reading go on (it reads its end).
void releaseFifoReaders(const QByteArray& fifo)
{
    // Opening for writing without blocking fails when nothing has the FIFO open for reading, which
    // ends the loop; each open and close lets a waiting reader see end of file. At most 50 rounds,
    // 20 ms apart.
    for (int i = 0; i < 50; ++i) {
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            return; // no reader waits
        ::close(fd);
        QThread::msleep(20);
    }
}

TEST(PeerPictures, AnSvgNamingALocalFifoIsRefusedAndPicturesStillDecode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray fifo = QFile::encodeName(dir.filePath("pipe"));
    // A FIFO readable and writable only by this user.
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // An SVG whose embedded image is the FIFO; opening it for reading would block until a writer
    // appears.
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")"
                           R"( width="40" height="40"><image width="40" height="40" xlink:href=")"
                           + fifo + R"("/></svg>)";
    TestHttpServer server;
    ASSERT_TRUE(server.listen());
    // One for each decoding thread.
    server.route("/a.svg", served(svg, "image/svg+xml"));
    // The same SVG served as image/png, so both its name and its type are tried.
    server.route("/b.png", served(svg, "image/png"));
    server.route("/after.png", served(encoded(filled(10, 10), "PNG"), "image/png"));

    std::optional<QPixmap> a;
    std::optional<QPixmap> b;
    ImageLoader::shared().load(server.baseUrl() + "/a.svg", Fit100, nullptr, [&](const QPixmap& pm) { a = pm; });
    ImageLoader::shared().load(server.baseUrl() + "/b.png", Fit100, nullptr, [&](const QPixmap& pm) { b = pm; });
    // Both must have been requested before the control picture is loaded.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 2; }));
    // If the decoders were all stuck on the FIFO, this picture would have to wait behind them; it
    // gets 5 s.
    const std::optional<QPixmap> after = loaded(server.baseUrl() + "/after.png", Fit100, 5000);
    // Read before the FIFO is released, so a decoder blocked on it shows up here as false.
    const bool answered = a.has_value() && b.has_value();
    // Frees any blocked decoder so the test can end either way.
    releaseFifoReaders(fifo);
    waitUntil([&] { return a.has_value() && b.has_value(); });

    EXPECT_TRUE(answered) << "a decoder waited on the FIFO";
    ASSERT_TRUE(after.has_value()) << "no picture decodes any more";
    EXPECT_EQ(after->size(), QSize(10, 10));
    // value_or with a 1 x 1 pixmap turns a missing answer into a failure rather than a pass.
    EXPECT_TRUE(a.value_or(QPixmap(1, 1)).isNull());
    EXPECT_TRUE(b.value_or(QPixmap(1, 1)).isNull());
}

// The process's resident memory: now, or at its peak since resetPeakMemory.
qint64 statusBytes(const QByteArray& field)
{
    // Lines read like "VmRSS:   123456 kB": the text after the colon is trimmed, its first word
    // read in kB and multiplied by 1024; -1 if the file or the field is missing.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

bool resetPeakMemory()
{
    // On Linux, writing 5 to clear_refs resets the peak resident size that VmHWM reports; false
    // where that fails, and the test then skips its memory check.
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
    const bool done = fd >= 0 && ::write(fd, "5", 1) == 1;
    if (fd >= 0)
        ::close(fd);
    return done;
}

// A JPEG as libjpeg writes it progressively (Qt writes baseline by default).
QByteArray progressive(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // setProgressiveScanWrite makes Qt's JPEG plugin write a progressive file; an empty array is
    // returned if writing fails.
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    return writer.write(image) ? bytes : QByteArray();
}

// A JPEG whose frame header (baseline or progressive) declares another size.
QByteArray withDeclaredSize(QByteArray jpeg, int width, int height)
{
    // Looks for the baseline frame marker FF C0 first, then the progressive one FF C2; the first
    // match is taken.
    qsizetype sof = jpeg.indexOf("\xff\xc0");
    if (sof < 0)
        sof = jpeg.indexOf("\xff\xc2");
    if (sof < 0)
        return {};
    // The marker is followed by two length bytes and one precision byte, so the height sits at
    // offsets 5 and 6 and the width at 7 and 8, high byte first; 8192 becomes 0x20, 0x00.
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xff);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xff);
    return jpeg;
}

// A JPEG whose first scan holds only its first component: libjpeg then keeps
// the whole picture's coefficients, as for a progressive one.
QByteArray withFirstScanOfOneComponent(QByteArray jpeg)
{
    // Needs a start-of-scan marker whose header lists at least 2 components.
    const qsizetype sos = jpeg.indexOf("\xff\xda");
    if (sos < 0 || jpeg.size() < sos + 5 || jpeg[sos + 4] < 2)
        return {};
    // The header's length, which counts its own two bytes but not the marker.
    const int length = (uchar(jpeg[sos + 2]) << 8) | uchar(jpeg[sos + 3]);
    // A new header of length 8: one component, the first component's two selector bytes, and the
    // old header's last three bytes; e.g. a three-component header of length 12 (2 + 1 + 3 * 2 +
    // 3) shrinks to 8.
    const QByteArray scan = QByteArray("\xff\xda\x00\x08\x01", 5) + jpeg.mid(sos + 5, 2) + jpeg.mid(sos + 2 + length - 3, 3);
    // Replaces the old marker and header, 2 + length bytes, leaving the scan data after them.
    return jpeg.replace(sos, 2 + length, scan);
}

// A segment put right after the start of a JPEG.
QByteArray withSegmentFirst(QByteArray jpeg, char marker, const QByteArray& payload)
{
    // A JPEG length field counts its own two bytes; the segment goes in at offset 2, right after
    // the start-of-image marker.
    const int length = int(payload.size()) + 2;
    return jpeg.insert(2, QByteArray("\xff") + marker + char(length >> 8) + char(length & 0xff) + payload);
}

QSize inPixels(const QSize& points, qreal ratio)
{
    // Rounded up on each side, e.g. 100 x 50 points at ratio 1.25 are 125 x 63 pixels.
    return QSize(qCeil(points.width() * ratio), qCeil(points.height() * ratio));
}

TEST(PeerPictures, HugePicturesComeAtTheirViewsSizeUnderABoundedAllocation)
{
    TestHttpServer server;
    ASSERT_TRUE(server.listen());
    server.route("/square.jpg", served(encoded(filled(5000, 5000), "JPEG"), "image/jpeg"));
    server.route("/wide.png", served(encoded(filled(8000, 4000), "PNG"), "image/png"));
    server.route("/poster.png", served(encoded(filled(3000, 1500), "PNG"), "image/png"));
    const QByteArray claims20000 = withDeclaredSize(encoded(filled(16, 16), "JPEG"), 20000, 20000);
    server.route("/claims-20000.jpg", served(claims20000, "image/jpeg"));
    // libjpeg keeps all coefficients of a progressive picture, whatever the
    // scaled size: 2 bytes a sample.
    server.route("/square-progressive.jpg", served(progressive(filled(5000, 5000)), "image/jpeg"));
    server.route("/poster-progressive.jpg", served(progressive(filled(3000, 1500)), "image/jpeg"));
    const QByteArray claims8192 = withDeclaredSize(progressive(filled(16, 16)), 8192, 8192);
    server.route("/progressive-claims-8192.jpg", served(claims8192, "image/jpeg"));

    ImageView stretched;
    stretched.resize(100, 100);
    ImageView fitted;
    fitted.resize(100, 100);
    fitted.setContentMode(ImageView::ContentMode::ScaleAspectFit);
    // The expected sizes are in pixels, so they follow the screen's ratio.
    const qreal ratio = stretched.devicePixelRatioF();
    const struct {
        const char* path;
        const ImageView* view;
        QSize points; // of the picture on the screen; empty: refused
    } cases[] = {
        {"/square.jpg", &stretched, QSize(100, 100)},
        {"/square.jpg", &fitted, QSize(100, 100)},
        {"/poster.png", &stretched, QSize(100, 100)},
        {"/poster.png", &fitted, QSize(100, 50)},
        {"/poster-progressive.jpg", &fitted, QSize(100, 50)},
        // Decoded whole, it would take 128 MB.
        {"/wide.png", &stretched, {}},
        {"/claims-20000.jpg", &stretched, {}},
        // 150 MB and 400 MB of coefficients.
        {"/square-progressive.jpg", &stretched, {}},
        {"/progressive-claims-8192.jpg", &stretched, {}},
    };
    // The peak is reset just before the loads, so VmHWM afterwards reflects them.
    const bool measured = resetPeakMemory();
    const qint64 before = statusBytes("VmRSS");
    for (const auto& c : cases) {
        // Each view's pictureFit sets the size asked for; the two views differ only in content
        // mode, so the 3000 x 1500 poster comes as 100 x 100 points in one and 100 x 50 in the
        // other.
        const std::optional<QPixmap> got = loaded(server.baseUrl() + c.path, c.view->pictureFit());
        ASSERT_TRUE(got.has_value()) << c.path;
        EXPECT_EQ(got->isNull() ? QSize() : got->size(), c.points.isEmpty() ? QSize() : inPixels(c.points, ratio))
            << c.path;
    }
    // The size checks above still count; only the memory bound is skipped when clear_refs or the
    // status file cannot be used.
    if (!measured || before < 0)
        GTEST_SKIP() << "the peak memory cannot be measured here";
    // A whole decode of any of them takes 72 MB or more (the posters 18 MB).
    EXPECT_LT(statusBytes("VmHWM") - before, 48 << 20);
}

// The frame and first scan are read as the decoder reads them: segment by
// segment, skipping stray bytes between markers.
TEST(PeerPictures, JpegsKeepingAllCoefficientsAreBoundedByTheirWholeSize)
{
    const QImage small = filled(16, 16);
    const QByteArray baseline = encoded(small, "JPEG");
    const QByteArray progressiveSmall = progressive(small);
    const QByteArray progressive8192 = withDeclaredSize(progressiveSmall, 8192, 8192);
    // Found in the small file; withDeclaredSize changes no lengths, so the offset holds in the
    // 8192 variant too.
    const qsizetype sof = progressiveSmall.indexOf("\xff\xc2");
    ASSERT_GE(sof, 0);
    // Cuts out the whole frame segment claiming 8192: the marker plus the count in its length
    // field.
    const QByteArray frameClaiming8192 = progressive8192.mid(sof, 2 + ((uchar(progressive8192[sof + 2]) << 8) | uchar(progressive8192[sof + 3])));
    const struct {
        const char* name;
        QByteArray bytes;
        QSize decoded; // empty: refused
    } cases[] = {
        {"baseline", baseline, QSize(16, 16)},
        {"progressive", progressiveSmall, QSize(16, 16)},
        // Its data ends early: the rest of the picture comes grey, scaled as it decodes.
        {"baseline claiming 8192", withDeclaredSize(baseline, 8192, 8192), QSize(100, 100)},
        {"progressive claiming 8192", progressive8192, {}},
        {"progressive claiming 2000 x 2000", withDeclaredSize(progressiveSmall, 2000, 2000), QSize(100, 100)},
        {"progressive claiming 4000 x 2000", withDeclaredSize(progressiveSmall, 4000, 2000), {}},
        {"baseline claiming 8192, its first scan of one component",
         withFirstScanOfOneComponent(withDeclaredSize(baseline, 8192, 8192)), {}},
        {"progressive claiming 8192 after stray bytes", QByteArray(progressive8192).insert(sof, "\x12\x34\x56"), {}},
        // A frame header inside another segment is not the frame.
        {"progressive with a frame header claiming 8192 in an APP1 segment",
         withSegmentFirst(progressiveSmall, '\xe1', QByteArray("Exif\0\0", 6) + frameClaiming8192), QSize(16, 16)},
    };
    // Of the progressive files, a declared 2000 x 2000 decodes while 4000 x 2000, twice the
    // samples, is refused; a baseline file claiming 8192 decodes unless its first scan holds one
    // component.
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name;
        // Called directly and synchronously, aiming at 100 x 100 with the aspect ignored; the 16 x
        // 16 pictures are not enlarged.
        const QImage image = UIImage::decodePeerPicture(c.bytes, QSize(100, 100), Qt::IgnoreAspectRatio);
        EXPECT_EQ(image.isNull() ? QSize() : image.size(), c.decoded) << c.name;
    }
}

TEST(PeerPictures, AViewAsksForItsLaidOutSizeAndAgainWhenItGrowsOrHalves)
{
    TestHttpServer server;
    ASSERT_TRUE(server.listen());
    // 400 x 300, so a view gets the smaller of that and its own size in pixels.
    server.route("/poster.png", served(encoded(filled(400, 300), "PNG"), "image/png"));
    const QString url = server.baseUrl() + "/poster.png";
    QWidget window;
    window.resize(600, 600);
    QPixmap placeholder(2, 2);
    placeholder.fill(Qt::red);

    // Filled before it is laid out, as a new cell is.
    auto* view = new ImageView(&window);
    window.show();
    // Read while the view is still unsized, to check later that nothing was decoded for that fit.
    const PictureFit unsized = view->pictureFit();
    view->setImageWithURL(url, placeholder);
    view->setGeometry(0, 0, 200, 150);
    const qreal ratio = view->devicePixelRatioF();
    // E.g. at ratio 1 a 200 x 150 view shows 200 x 150; at ratio 2 it would need 400 x 300, the
    // whole picture.
    const auto shown = [&](const QSize& points) { return QSize(400, 300).boundedTo(inPixels(points, ratio)); };
    ASSERT_TRUE(waitUntil([&] { return view->image().size() == shown(QSize(200, 150)); }));
    EXPECT_TRUE(ImageLoader::shared().cachedImage(url, unsized).isNull()) << "decoded for the size before the layout";

    // Grown: decoded again from the download it had.
    view->resize(300, 225);
    ASSERT_TRUE(waitUntil([&] { return view->image().size() == shown(QSize(300, 225)); }));
    // Shrunk a little: the picture stays; to less than half: asked again.
    const QSize large = view->image().size();
    // 280 x 200 is smaller but still over half of 300 x 225, so the larger picture is kept.
    view->resize(280, 200);
    settle(100);
    EXPECT_EQ(view->image().size(), large);
    // 100 x 75 is under half of 300 x 225 on each side, so the picture is asked for again.
    view->resize(100, 75);
    ASSERT_TRUE(waitUntil([&] { return view->image().size() == shown(QSize(100, 75)); }));
    // All three sizes came from one download.
    EXPECT_EQ(server.requestCount(), 1);

    // Two sizes of one new picture at once: one download.
    server.route("/logo.png", served(encoded(filled(400, 300), "PNG"), "image/png"));
    std::optional<QPixmap> small;
    std::optional<QPixmap> big;
    const PictureFit smallFit{QSize(40, 40), Qt::KeepAspectRatio};
    const PictureFit bigFit{QSize(200, 200), Qt::KeepAspectRatio};
    const QString logo = server.baseUrl() + "/logo.png";
    // Two fits asked for before either answers: 400 x 300 fitted into 40 x 40 gives 40 x 30, and
    // into 200 x 200 gives 200 x 150.
    ImageLoader::shared().load(logo, smallFit, nullptr, [&](const QPixmap& pm) { small = pm; });
    ImageLoader::shared().load(logo, bigFit, nullptr, [&](const QPixmap& pm) { big = pm; });
    ASSERT_TRUE(waitUntil([&] { return small.has_value() && big.has_value(); }));
    EXPECT_EQ(small->size(), QSize(40, 30));
    EXPECT_EQ(big->size(), QSize(200, 150));
    // One more request, for the logo, on top of the poster's.
    EXPECT_EQ(server.requestCount(), 2);
}

TEST(PeerPictures, TheMemoryCacheStaysUnderItsByteBound)
{
    TestHttpServer server;
    ASSERT_TRUE(server.listen());
    const QByteArray png = encoded(filled(1024, 768), "PNG");
    // Every path gets the same 1024 x 768 PNG, so each URL becomes a separate cache entry of the
    // same size.
    server.setHandler([png](const TestHttpServer::Request&) { return served(png, "image/png"); });
    ImageLoader::shared().clearMemoryCache();
    const PictureFit fit{QSize(1024, 768), Qt::IgnoreAspectRatio};
    // 1024 x 768 pixels at 4 bytes each: 3 145 728 bytes a picture.
    const qint64 pictureBytes = 1024 * 768 * 4;
    // Eight more than the bound holds whole, so some pictures must be evicted.
    const int count = int(ImageLoader::MemoryCacheBytes / pictureBytes) + 8;
    int answers = 0;
    for (int i = 0; i < count; ++i)
        ImageLoader::shared().load(server.baseUrl() + QStringLiteral("/%1.png").arg(i), fit, nullptr,
                                   [&](const QPixmap& pm) { answers += pm.isNull() ? 0 : 1; });
    ASSERT_TRUE(waitUntil([&] { return answers == count; }, 30000));
    qint64 cached = 0;
    for (int i = 0; i < count; ++i) {
        const QPixmap pm = ImageLoader::shared().cachedImage(server.baseUrl() + QStringLiteral("/%1.png").arg(i), fit);
        // An evicted picture comes back null and adds nothing; width * height * depth / 8 is its
        // size in bytes.
        cached += qint64(pm.width()) * pm.height() * pm.depth() / 8;
    }
    EXPECT_LE(cached, ImageLoader::MemoryCacheBytes);
    // What the cache holds must lie between the bound less two pictures and the bound itself.
    EXPECT_GE(cached, ImageLoader::MemoryCacheBytes - 2 * pictureBytes) << "the cache holds what fits";
    // Empties the shared cache so later tests do not start with these pictures in it.
    ImageLoader::shared().clearMemoryCache();
}

} // namespace
