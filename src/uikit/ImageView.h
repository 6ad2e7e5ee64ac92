// An image view, and the image loader that fills one from a URL with a
// placeholder shown until (and unless) the picture arrives.
#pragma once

#include "uikit/View.h"

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <functional>

class HttpClient;
class QNetworkDiskCache;
class QThreadPool;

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
    // replaces an earlier one that is still loading.
    void setImageWithURL(const QString& url, const QPixmap& placeholder);
    QString imageURL() const { return m_url; }

signals:
    void imageLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_image;
    ContentMode m_mode = ContentMode::ScaleToFill;
    QString m_url;
    quint64 m_loadToken = 0;
};

// Loads pictures over HTTP(S) with a memory cache (decoded pictures) and a disk
// cache under $XDG_CACHE_HOME. Downloads go through the HTTP client, with its
// total deadline and the picture size bound; downloads run off the main
// thread, and decoding on the loader's two decoding threads, down to the
// pixmap's pixel format; results arrive on the main thread.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    static ImageLoader& shared();

    using Completion = std::function<void(const QPixmap&)>;
    // done runs on the main thread with the picture, or a null pixmap on any
    // failure, unless context is gone by then. A URL that is not http or https
    // fails at once.
    void load(const QString& url, QObject* context, Completion done);

    static bool isLoadable(const QString& url);
    // The decoded picture when it is in the memory cache.
    QPixmap cachedImage(const QString& url) const;
    void clearMemoryCache();
    int requestsStarted() const { return m_requestsStarted; }

private:
    ImageLoader();
    ~ImageLoader() override;
    void stopDecoding();
    void decode(const QString& url, const QByteArray& data);
    void deliver(const QString& url, const QPixmap& pixmap);

    struct Waiter {
        QPointer<QObject> context;
        Completion done;
        bool hasContext = false;
    };
    HttpClient* m_http = nullptr;
    QNetworkDiskCache* m_disk = nullptr;
    QThreadPool* m_decoders = nullptr;
    mutable QCache<QString, QPixmap> m_memory;
    QHash<QString, QList<Waiter>> m_waiting;
    int m_requestsStarted = 0;
};
