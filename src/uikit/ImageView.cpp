#include "uikit/ImageView.h"

#include "platform/HttpClient.h"
#include "platform/PoolThreads.h"
#include "platform/PrivateFile.h"
#include "platform/UserDefaults.h"
#include "uikit/Geometry.h"
#include "uikit/UIImage.h"

#include <QCoreApplication>
#include <QImage>
#include <QIODevice>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QPainter>
#include <QThreadPool>
#include <QtMath>
#include <memory>
#include <optional>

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

PictureFit ImageView::pictureFit() const
{
    const bool laidOut = !size().isEmpty() && m_mode != ContentMode::Center;
    const QSize points = laidOut ? size() : QSize(LandscapeScreenWidth, LandscapeScreenHeight);
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(qCeil(points.width() * ratio), qCeil(points.height() * ratio));
    switch (m_mode) {
    case ContentMode::ScaleToFill:
        return {pixels, Qt::IgnoreAspectRatio};
    case ContentMode::ScaleAspectFill:
        return {pixels, Qt::KeepAspectRatioByExpanding};
    case ContentMode::ScaleAspectFit:
    case ContentMode::Center:
        break;
    }
    return {pixels, Qt::KeepAspectRatio};
}

void ImageView::setImageWithURL(const QString& url, const QPixmap& placeholder)
{
    const quint64 token = ++m_loadToken;
    m_url = url;
    m_askedFit = {};
    if (showCachedImage())
        return;
    setImage(placeholder);
    if (!ImageLoader::isLoadable(url))
        return;
    // Started once the caller has laid the view out: a new cell, for one, is
    // filled before it is sized.
    QMetaObject::invokeMethod(
        this,
        [this, token] {
            if (m_loadToken == token && !showCachedImage())
                startLoad();
        },
        Qt::QueuedConnection);
}

bool ImageView::showCachedImage()
{
    const PictureFit fit = pictureFit();
    const QPixmap cached = ImageLoader::shared().cachedImage(m_url, fit);
    if (cached.isNull())
        return false;
    m_askedFit = fit;
    setImage(cached);
    return true;
}

void ImageView::startLoad()
{
    const quint64 token = m_loadToken;
    m_askedFit = pictureFit();
    ImageLoader::shared().load(m_url, m_askedFit, this, [this, token](const QPixmap& pm) {
        if (m_loadToken != token || pm.isNull())
            return;
        setImage(pm);
        emit imageLoaded();
    });
}

void ImageView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    // Grown past what the picture was asked for, or to less than half of it
    // (a view laid out only when shown): asked again, the picture shown
    // staying until the other one comes.
    if (m_askedFit.pixels.isEmpty())
        return;
    const QSize asked = m_askedFit.pixels;
    const PictureFit fit = pictureFit();
    const bool grown = fit.pixels.width() > asked.width() || fit.pixels.height() > asked.height();
    const bool halved = fit.pixels.width() * 2 <= asked.width() && fit.pixels.height() * 2 <= asked.height();
    if (fit.mode == m_askedFit.mode && !grown && !halved)
        return;
    ++m_loadToken;
    if (!showCachedImage())
        startLoad();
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
    static ImageLoader* loader = [] {
        // The owner's only. A cache folder refused holds no pictures.
        const QString cache = cacheDirectory();
        const QString images = cache + QStringLiteral("/images");
        auto* made = new ImageLoader(!cache.isEmpty() && makePrivateDirectory(images) ? images : QString());
        // The loader stays to the end; its decodes do not: none runs on while
        // the application goes.
        qAddPostRoutine([] { shared().stopDecoding(); });
        return made;
    }();
    return *loader;
}

// The pictures fetched before, a file each named by the SHA-256 of its URL,
// written and read through platform/PrivateFile (the owner's only, no link
// followed). Past its bound the oldest files go. Keeps nothing without a folder
// (the cache folder refused). Its writes run on any thread.
class PictureDiskCache {
public:
    static constexpr qint64 MaximumBytes = 100LL * 1024 * 1024;

    void setDirectory(const QString& dir) { m_dir = dir; }

    std::optional<QByteArray> data(const QString& url) const
    {
        if (m_dir.isEmpty())
            return std::nullopt;
        {
            const QMutexLocker lock(&m_mutex);
            if (const auto it = m_writing.constFind(url); it != m_writing.cend())
                return *it;
        }
        return readPrivateFile(pathOf(url), ReplyLimit::Image);
    }

    // Writes on pool (each file is flushed to disk); data() has the bytes meanwhile.
    void insert(const QString& url, const QByteArray& bytes, QThreadPool* pool)
    {
        if (m_dir.isEmpty() || bytes.size() > MaximumBytes)
            return;
        {
            const QMutexLocker lock(&m_mutex);
            m_writing.insert(url, bytes);
        }
        pool->start([this, url, bytes] {
            const bool written = writePrivateFile(pathOf(url), bytes);
            const QMutexLocker lock(&m_mutex);
            m_writing.remove(url);
            if (written && (m_total < 0 || (m_total += bytes.size()) > MaximumBytes))
                trim();
        });
    }

    void remove(const QString& url)
    {
        if (m_dir.isEmpty() || !QFile::remove(pathOf(url)))
            return;
        const QMutexLocker lock(&m_mutex);
        m_total = -1;
    }

private:
    QString pathOf(const QString& url) const
    {
        return m_dir + u'/'
            + QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex())
            + QStringLiteral(".picture");
    }

    // Removes the oldest files until the rest fit the bound.
    void trim()
    {
        const QFileInfoList files = QDir(m_dir).entryInfoList({QStringLiteral("*.picture")},
                                                              QDir::Files | QDir::NoSymLinks | QDir::Hidden,
                                                              QDir::Time | QDir::Reversed);
        m_total = 0;
        for (const QFileInfo& f : files)
            m_total += f.size();
        for (const QFileInfo& f : files) {
            if (m_total <= MaximumBytes)
                break;
            if (QFile::remove(f.filePath()))
                m_total -= f.size();
        }
    }

    QString m_dir;
    mutable QMutex m_mutex;
    QHash<QString, QByteArray> m_writing; // under m_mutex
    qint64 m_total = -1;                  // under m_mutex; -1 until counted
};

// A picture's bytes on their way to the decoders: read from the disk cache,
// or downloaded (and stored since, once one of its decodes allowed it).
struct ImageLoader::Body {
    const QByteArray bytes;
    const bool fromDisk = false;
    bool stored = false;
};

ImageLoader::ImageLoader(const QString& folder)
    : m_http(new HttpClient(ResponseDecoder::Raw, this))
    , m_disk(std::make_unique<PictureDiskCache>())
    , m_decoders(new QThreadPool(this))
    , m_memory(MemoryCacheBytes)
{
    m_decoders->setMaxThreadCount(2);
    m_decoders->setObjectName(QStringLiteral("image decoders"));
    // Made now, before libmpv's loading can hold their start up.
    startPoolThreads(m_decoders);
    m_http->setMaximumReplyBytes(ReplyLimit::Image);
    m_http->setRequestKind(RequestKind::Picture);
    m_disk->setDirectory(folder);
}

ImageLoader::~ImageLoader()
{
    // Its disk writes go on the decoding threads: all are done first.
    m_decoders->waitForDone();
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

namespace {
QString cacheKey(const QString& url, const PictureFit& fit)
{
    return QStringLiteral("%1x%2/%3 ").arg(fit.pixels.width()).arg(fit.pixels.height()).arg(int(fit.mode)) + url;
}
} // namespace

QPixmap ImageLoader::cachedImage(const QString& url, const PictureFit& fit) const
{
    const QPixmap* pm = m_memory.object(cacheKey(url, fit));
    return pm ? *pm : QPixmap();
}

void ImageLoader::clearMemoryCache()
{
    m_memory.clear();
}

void ImageLoader::load(const QString& url, const PictureFit& fit, QObject* context, Completion done)
{
    Waiter w{context, std::move(done), context != nullptr};
    const QPixmap cached = cachedImage(url, fit);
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
    const QString key = cacheKey(url, fit);
    const bool running = m_waiting.contains(key);
    m_waiting[key].append(std::move(w));
    if (!running)
        fetch(url, fit, true);
}

void ImageLoader::fetch(const QString& url, const PictureFit& fit, bool fromDisk)
{
    // One download serves every fit that asks for the URL meanwhile.
    if (const auto fetching = m_fetching.find(url); fetching != m_fetching.end()) {
        fetching->append(fit);
        return;
    }
    const QString diskKey = url.trimmed();
    if (fromDisk) {
        if (std::optional<QByteArray> stored = m_disk->data(diskKey)) {
            decode(url, fit, std::make_shared<Body>(Body{std::move(*stored), true}));
            return;
        }
    }
    m_fetching.insert(url, {fit});
    ++m_requestsStarted;
    QPointer<ImageLoader> self(this);
    m_http->GET(
        diskKey, {},
        [self, url](const HttpOperationPtr&, const QVariant& body) {
            if (!self)
                return;
            const auto downloaded = std::make_shared<Body>(Body{body.toByteArray()});
            for (const PictureFit& fit : self->m_fetching.take(url))
                self->decode(url, fit, downloaded);
        },
        [self, url](const HttpOperationPtr&, const NetError&) {
            if (!self)
                return;
            for (const PictureFit& fit : self->m_fetching.take(url))
                self->deliver(cacheKey(url, fit), QPixmap());
        });
}

// Decodes on a decoding thread, scaled to the fit and in the pixmap's format,
// and hands the picture back to the main thread. The loader outlives its
// decoding threads' work.
void ImageLoader::decode(const QString& url, const PictureFit& fit, const std::shared_ptr<Body>& body)
{
    const UIImage::PixmapFormats formats = UIImage::PixmapFormats::current();
    m_decoders->start([this, url, fit, body, formats] {
        PeerPictureFault fault = PeerPictureFault::None;
        const UIImage::DecodedImage image(UIImage::decodePeerPicture(body->bytes, fit.pixels, fit.mode, &fault),
                                          formats);
        QMetaObject::invokeMethod(
            this, [this, url, fit, body, fault, image] { decoded(url, fit, body, fault, image.toPixmap()); },
            Qt::QueuedConnection);
    });
}

void ImageLoader::decoded(const QString& url, const PictureFit& fit, const std::shared_ptr<Body>& body,
                          PeerPictureFault fault, const QPixmap& pixmap)
{
    const QString diskKey = url.trimmed();
    if (fault != PeerPictureFault::Undecodable && !body->fromDisk && !body->stored) {
        m_disk->insert(diskKey, body->bytes, m_decoders);
        body->stored = true;
    } else if (fault == PeerPictureFault::Undecodable && body->fromDisk) {
        // A stored file that is no picture (a download cut short, a portal's
        // page): fetched again, unless a download of it runs already.
        if (!m_fetching.contains(url))
            m_disk->remove(diskKey);
        fetch(url, fit, false);
        return;
    }
    deliver(cacheKey(url, fit), pixmap);
}

void ImageLoader::deliver(const QString& key, const QPixmap& pixmap)
{
    if (!pixmap.isNull()) {
        const qint64 bytes = qint64(pixmap.width()) * pixmap.height() * std::max(1, pixmap.depth()) / 8;
        m_memory.insert(key, new QPixmap(pixmap), std::max<qint64>(1, bytes));
    }
    const QList<Waiter> waiters = m_waiting.take(key);
    for (const Waiter& w : waiters) {
        if (w.hasContext && !w.context)
            continue;
        if (w.done)
            w.done(pixmap);
    }
}
