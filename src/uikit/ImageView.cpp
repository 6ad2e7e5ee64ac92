#include "uikit/ImageView.h"

#include "platform/HttpClient.h"
#include "platform/PoolThreads.h"
#include "platform/PrivateFile.h"
#include "platform/UserDefaults.h"
#include "uikit/UIImage.h"

#include <QCoreApplication>
#include <QImage>
#include <QIODevice>
#include <QNetworkDiskCache>
#include <QPainter>
#include <QThreadPool>
#include <memory>

ImageView::ImageView(QWidget* parent)
    : View(parent)
{
}

ImageView::ImageView(const QPixmap& image, QWidget* parent)
    : View(parent)
    , m_image(image)
{
    if (!image.isNull())
        resize(image.size());
}

void ImageView::setImage(const QPixmap& image)
{
    m_image = image;
    update();
}

void ImageView::setContentMode(ContentMode mode)
{
    m_mode = mode;
    update();
}

void ImageView::sizeToFit()
{
    resize(m_image.isNull() ? QSize(0, 0) : m_image.size());
}

void ImageView::setImageWithURL(const QString& url, const QPixmap& placeholder)
{
    const quint64 token = ++m_loadToken;
    m_url = url;
    const QPixmap cached = ImageLoader::shared().cachedImage(url);
    if (!cached.isNull()) {
        setImage(cached);
        return;
    }
    setImage(placeholder);
    if (!ImageLoader::isLoadable(url))
        return;
    QPointer<ImageView> self(this);
    ImageLoader::shared().load(url, this, [self, token](const QPixmap& pm) {
        if (!self || self->m_loadToken != token || pm.isNull())
            return;
        self->setImage(pm);
        emit self->imageLoaded();
    });
}

void ImageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBackground(p);
    if (!m_image.isNull() && width() > 0 && height() > 0) {
        const QSizeF img = m_image.deviceIndependentSize();
        QRectF target(rect());
        switch (m_mode) {
        case ContentMode::ScaleToFill:
            break;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            const double sx = width() / img.width();
            const double sy = height() / img.height();
            const double s = m_mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            const QSizeF sz = img * s;
            target = QRectF(QPointF((width() - sz.width()) / 2, (height() - sz.height()) / 2), sz);
            break;
        }
        case ContentMode::Center:
            target = QRectF(QPointF((width() - img.width()) / 2, (height() - img.height()) / 2), img);
            break;
        }
        p.save();
        // Smoothing only where the picture is scaled: the raster engine's smooth
        // path costs some fifty times a plain copy even at scale 1.
        if (target.size() != img)
            p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (m_mode == ContentMode::ScaleAspectFill)
            p.setClipRect(rect());
        p.drawPixmap(target, m_image, QRectF(QPointF(0, 0), m_image.size()));
        p.restore();
    }
    paintBorder(p);
}

// ---------------------------------------------------------------------------

ImageLoader& ImageLoader::shared()
{
    static ImageLoader* loader = new ImageLoader;
    return *loader;
}

namespace {

// Keeps nothing while it has no folder (the cache folder refused), without a
// warning for every picture.
class PictureDiskCache : public QNetworkDiskCache {
public:
    using QNetworkDiskCache::QNetworkDiskCache;
    QIODevice* prepare(const QNetworkCacheMetaData& metaData) override
    {
        return cacheDirectory().isEmpty() ? nullptr : QNetworkDiskCache::prepare(metaData);
    }
};

} // namespace

ImageLoader::ImageLoader()
    : m_http(new HttpClient(ResponseDecoder::Raw, this))
    , m_disk(new PictureDiskCache(this))
    , m_decoders(new QThreadPool(this))
    , m_memory(64 * 1024) // kilobytes
{
    m_decoders->setMaxThreadCount(2);
    m_decoders->setObjectName(QStringLiteral("image decoders"));
    // Made now, before libmpv's loading can hold their start up.
    startPoolThreads(m_decoders);
    // The loader stays to the end; its decodes do not: none runs on while the
    // application goes.
    qAddPostRoutine([] { shared().stopDecoding(); });
    m_http->setMaximumReplyBytes(ReplyLimit::Image);
    // The owner's only: the folder is made before Qt makes its own in it, and
    // those are narrowed. A cache folder refused holds no pictures.
    const QString cache = cacheDirectory();
    const QString images = cache + QStringLiteral("/images");
    if (!cache.isEmpty() && makePrivateDirectory(images)) {
        m_disk->setCacheDirectory(images);
        narrowFoldersBelow(images);
    }
    m_disk->setMaximumCacheSize(100LL * 1024 * 1024);
}

ImageLoader::~ImageLoader()
{
    stopDecoding();
}

// Drops the decodes not started and waits for those under way.
void ImageLoader::stopDecoding()
{
    m_decoders->clear();
    m_decoders->waitForDone();
}

bool ImageLoader::isLoadable(const QString& url)
{
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty())
        return false;
    const QString scheme = u.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QPixmap ImageLoader::cachedImage(const QString& url) const
{
    const QPixmap* pm = m_memory.object(url);
    return pm ? *pm : QPixmap();
}

void ImageLoader::clearMemoryCache()
{
    m_memory.clear();
}

void ImageLoader::load(const QString& url, QObject* context, Completion done)
{
    Waiter w{context, std::move(done), context != nullptr};
    const QPixmap cached = cachedImage(url);
    if (!cached.isNull()) {
        if (w.done)
            w.done(cached);
        return;
    }
    if (!isLoadable(url)) {
        if (w.done)
            w.done(QPixmap());
        return;
    }
    const bool running = m_waiting.contains(url);
    m_waiting[url].append(std::move(w));
    if (running)
        return;
    // A picture fetched before comes from the disk cache.
    const QUrl key(url.trimmed());
    if (const std::unique_ptr<QIODevice> stored{m_disk->data(key)}) {
        decode(url, stored->readAll());
        return;
    }
    ++m_requestsStarted;
    QPointer<ImageLoader> self(this);
    m_http->GET(
        url.trimmed(), {},
        [self, url, key](const HttpOperationPtr&, const QVariant& body) {
            if (!self)
                return;
            const QByteArray data = body.toByteArray();
            QNetworkCacheMetaData meta;
            meta.setUrl(key);
            meta.setSaveToDisk(true);
            if (QIODevice* out = self->m_disk->prepare(meta)) {
                out->write(data);
                self->m_disk->insert(out);
            }
            self->decode(url, data);
        },
        [self, url](const HttpOperationPtr&, const NetError&) {
            if (self)
                self->deliver(url, QPixmap());
        });
}

// Decodes on a decoding thread, in the pixmap's format, and hands the picture
// back to the main thread. The loader outlives its decoding threads' work.
void ImageLoader::decode(const QString& url, const QByteArray& data)
{
    const UIImage::PixmapFormats formats = UIImage::PixmapFormats::current();
    m_decoders->start([this, data, url, formats] {
        QImage img;
        img.loadFromData(data);
        const UIImage::DecodedImage decoded(std::move(img), formats);
        QMetaObject::invokeMethod(
            this, [this, decoded, url] { deliver(url, decoded.toPixmap()); }, Qt::QueuedConnection);
    });
}

void ImageLoader::deliver(const QString& url, const QPixmap& pixmap)
{
    if (!pixmap.isNull()) {
        const qint64 kb = std::max<qint64>(1, qint64(pixmap.width()) * pixmap.height() * 4 / 1024);
        m_memory.insert(url, new QPixmap(pixmap), int(std::min<qint64>(kb, INT_MAX)));
    }
    const QList<Waiter> waiters = m_waiting.take(url);
    for (const Waiter& w : waiters) {
        if (w.hasContext && !w.context)
            continue;
        if (w.done)
            w.done(pixmap);
    }
}
