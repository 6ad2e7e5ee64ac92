// An image view, and the image loader that fills one from a URL with a
// placeholder shown until (and unless) the picture arrives.
#pragma once

#include "platform/PeerPicture.h"
#include "uikit/View.h"

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class HttpClient;
class PictureDiskCache;
class QThreadPool;

// What a picture from the network is decoded for: at most pixels (device
// pixels), fitted as mode fits a picture into them, never enlarged.
struct PictureFit {
    QSize pixels;
    Qt::AspectRatioMode mode = Qt::KeepAspectRatio;
    bool operator==(const PictureFit&) const = default;
};

class ImageView : public View {
    Q_OBJECT
public:
    enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };

    explicit ImageView(QWidget* parent = nullptr);
    explicit ImageView(const QPixmap& image, QWidget* parent = nullptr);

    void setImage(const QPixmap& image);
    QPixmap image() const { return m_image; }
    void setContentMode(ContentMode mode);
    ContentMode contentMode() const { return m_mode; }
    // Resizes to the image's size, keeping the origin.
    void sizeToFit();

    // Shows placeholder, then the picture at url once loaded. Only http and
    // https URLs are loaded; anything else leaves the placeholder. A later call
    // replaces an earlier one that is still loading. The load starts once the
    // caller has laid the view out; the picture is decoded for pictureFit(),
    // and again when the view grows past what it was decoded for or shrinks
    // to less than half of it.
    void setImageWithURL(const QString& url, const QPixmap& placeholder);
    QString imageURL() const { return m_url; }
    // What the view shows of a picture: its size in device pixels, fitted as
    // its content mode fits (a view not laid out yet, or one that centres its
    // picture, as the window).
    PictureFit pictureFit() const;

signals:
    void imageLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool showCachedImage();
    void startLoad();

    QPixmap m_image;
    ContentMode m_mode = ContentMode::ScaleToFill;
    QString m_url;
    quint64 m_loadToken = 0;
    // The fit the URL's picture was asked for; empty before the load starts.
    PictureFit m_askedFit;
};

// Loads pictures over HTTP(S) with a memory cache (decoded pictures, by URL and
// fit, bounded in bytes) and a disk cache under $XDG_CACHE_HOME. Downloads go
// through the HTTP client, with its total deadline and the picture size bound;
// downloads run off the main thread, one a URL for every fit asked for
// meanwhile, and decoding (UIImage::decodePeerPicture, scaled to the fit) on
// the loader's two decoding threads, down to the pixmap's pixel format;
// results arrive on the main thread. A download goes to disk once it decoded,
// or once its picture was refused only for its size (the same would come
// again); bytes that are no picture are never kept, and a stored file that
// turns out so is deleted and the picture downloaded again.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    static ImageLoader& shared();

    static constexpr qint64 MemoryCacheBytes = 64 << 20;

    // A loader of its own whose disk cache is folder (none when empty), which
    // the caller made the owner's only. Its destruction waits for the decodes
    // and disk writes it queued.
    explicit ImageLoader(const QString& folder);
    ~ImageLoader() override;

    using Completion = std::function<void(const QPixmap&)>;
    // done runs on the main thread with the picture decoded for fit, or a null
    // pixmap on any failure, unless context is gone by then. A URL that is not
    // http or https fails at once.
    void load(const QString& url, const PictureFit& fit, QObject* context, Completion done);

    static bool isLoadable(const QString& url);
    // The picture decoded for fit when it is in the memory cache.
    QPixmap cachedImage(const QString& url, const PictureFit& fit) const;
    void clearMemoryCache();
    int requestsStarted() const { return m_requestsStarted; }

private:
    struct Body;
    void stopDecoding();
    // Joins the URL's download, or decodes its stored file (when fromDisk), or downloads it.
    void fetch(const QString& url, const PictureFit& fit, bool fromDisk);
    void decode(const QString& url, const PictureFit& fit, const std::shared_ptr<Body>& body);
    void decoded(const QString& url, const PictureFit& fit, const std::shared_ptr<Body>& body,
                 PeerPictureFault fault, const QPixmap& pixmap);
    void deliver(const QString& key, const QPixmap& pixmap);

    struct Waiter {
        QPointer<QObject> context;
        Completion done;
        bool hasContext = false;
    };
    HttpClient* m_http = nullptr;
    std::unique_ptr<PictureDiskCache> m_disk;
    QThreadPool* m_decoders = nullptr;
    mutable QCache<QString, QPixmap> m_memory; // cost: bytes
    // By URL and fit.
    QHash<QString, QList<Waiter>> m_waiting;
    // The fits waiting for a URL's download, by URL.
    QHash<QString, QList<PictureFit>> m_fetching;
    int m_requestsStarted = 0;
};
