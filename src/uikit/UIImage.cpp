#include "uikit/UIImage.h"
#include "platform/LogCategories.h"
#include "uikit/UIImageSvg.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QScreen>
#include <QSet>
#include <QtDebug>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

static void initUikitResources()
{
    Q_INIT_RESOURCE(uikit_resources);
}

namespace UIImage {

namespace {
void ensureResources()
{
    static const bool done = (initUikitResources(), true);
    Q_UNUSED(done);
}

QPixmap load(const QString& name)
{
    const QString base = QStringLiteral(":/images/") + name;
    // The program's SVG images come drawn to PNG at build time; a name only
    // held as SVG is drawn here.
    if (QFile::exists(base + QStringLiteral(".png")))
        return QPixmap(base + QStringLiteral(".png"));
    if (QFile::exists(base + QStringLiteral(".svg"))) {
        const QImage img = renderSvg(base + QStringLiteral(".svg"));
        return img.isNull() ? QPixmap() : QPixmap::fromImage(img);
    }
    return {};
}

ImagePreload*& launchPreload()
{
    static ImagePreload* preload = nullptr;
    return preload;
}

bool hasTranslucentPixels(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return true;
        }
    }
    return false;
}

// Converts image, in place, to the format a raster pixmap of a platform with
// these formats gives it: opaque pictures (an alpha channel without a
// translucent pixel included) to the opaque format, the others to the alpha
// one, one-bit pictures to RGB32 or ARGB32 premultiplied. False, the image
// untouched, for formats whose transparency only the pixmap tells.
bool convertForPixmap(QImage& image, const PixmapFormats& formats)
{
    if (image.depth() == 1) {
        const bool alpha = image.hasAlphaChannel();
        image = std::move(image).convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        return true;
    }
    QImage::Format target = formats.opaque;
    if (image.hasAlphaChannel()) {
        switch (image.format()) {
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            if (!hasTranslucentPixels(image)) {
                if (formats.opaque == QImage::Format_RGB32)
                    return image.reinterpretAsFormat(QImage::Format_RGB32);
                break;
            }
            target = formats.alpha;
            break;
        case QImage::Format_Indexed8: // a colour table with transparency
        case QImage::Format_Alpha8:
            target = formats.alpha;
            break;
        default:
            return false;
        }
    }
    image = std::move(image).convertToFormat(target);
    return true;
}
} // namespace

QPixmap imageNamed(const QString& name)
{
    ensureResources();
    static QHash<QString, QPixmap> cache;
    static QSet<QString> missing;
    if (name.isEmpty())
        return {};
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QPixmap pm;
    if (ImagePreload* preload = launchPreload()) {
        if (const std::optional<DecodedImage> decoded = preload->take(name))
            pm = decoded->toPixmap();
    }
    if (pm.isNull())
        pm = load(name);
    if (pm.isNull()) {
        if (!missing.contains(name)) {
            missing.insert(name);
            qCWarning(lcUi, "image \"%s\" is not in the resources", qPrintable(name));
        }
        return {};
    }
    cache.insert(name, pm);
    return pm;
}

QIcon iconNamed(const QString& name)
{
    const QPixmap pm = imageNamed(name);
    return pm.isNull() ? QIcon() : QIcon(pm);
}

QStringList allNames()
{
    ensureResources();
    QStringList out;
    const QDir dir(QStringLiteral(":/images"));
    for (const QString& file : dir.entryList(QDir::Files, QDir::Name)) {
        const int dot = file.lastIndexOf(QLatin1Char('.'));
        out.append(dot > 0 ? file.left(dot) : file);
    }
    out.removeDuplicates();
    return out;
}

QStringList launchImageNames()
{
    // In the order the launch first shows them: the start-up advertisement,
    // the retry page, the tab bar and the screens' bars, the live screen and
    // its player.
    return {
        QStringLiteral("Default-Landscape"),
        QStringLiteral("loading_failed"),
        QStringLiteral("tab_bg"),
        QStringLiteral("tabbar_item_bg_selected"),
        QStringLiteral("home_icon"),
        QStringLiteral("header_ios7"),
        QStringLiteral("account_icon"),
        QStringLiteral("logo"),
        QStringLiteral("search_btn"),
        QStringLiteral("multi_screen_btn"),
        QStringLiteral("collect_btn"),
        QStringLiteral("collect_btn_selected"),
        QStringLiteral("share_btn"),
        QStringLiteral("share_btn_on"),
        QStringLiteral("channel_placeholder"),
        QStringLiteral("player_top_bg"),
        QStringLiteral("player_play"),
        QStringLiteral("player_pause"),
        QStringLiteral("full_screen"),
        QStringLiteral("small_screen"),
        QStringLiteral("player_dot"),
        QStringLiteral("player_volume_bg"),
        QStringLiteral("player_volume"),
        QStringLiteral("player_mute"),
        QStringLiteral("player_fast"),
        QStringLiteral("player_logo"),
        QStringLiteral("player_replay"),
        QStringLiteral("player_tip_1"),
        QStringLiteral("player_tip_2"),
        QStringLiteral("goto_login"),
        QStringLiteral("player_bottom_bg"),
        QStringLiteral("player_common_btn_on"),
        QStringLiteral("player_common_btn"),
        QStringLiteral("player_tv"),
        QStringLiteral("broadcast_ipad_bg"),
        QStringLiteral("broadcast_play"),
        QStringLiteral("broadcast_pause"),
        QStringLiteral("week_begin"),
        QStringLiteral("week_begin_on"),
        QStringLiteral("week_middle"),
        QStringLiteral("week_middle_on"),
        QStringLiteral("week_last"),
        QStringLiteral("week_last_on"),
    };
}

void preloadLaunchImages()
{
    static bool started = false;
    // Pixmaps, and so their formats, need the GUI application.
    if (started || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    started = true;
    // Registered here, on the GUI thread, before any worker reads them.
    ensureResources();
    // The image format plugins' index, which decoding reads, is made here
    // rather than by a worker: made after the exit handler below, a process
    // ending would take it down before the handler stopped the workers.
    QImageReader::supportedImageFormats();
    const PixmapFormats formats = PixmapFormats::current();
    launchPreload() = new ImagePreload(
        launchImageNames(), [formats](const QString& name) { return decodeResource(name, formats); }, 2);
    // No decode outlives the application, nor runs into the process's exit.
    qAddPostRoutine(stopPreload);
    std::atexit(stopPreload);
}

void stopPreload()
{
    if (ImagePreload* preload = launchPreload())
        preload->stop();
}

PixmapFormats PixmapFormats::current()
{
    // They follow the primary screen: asked again when it changes.
    static std::optional<PixmapFormats> known;
    if (known)
        return *known;
    PixmapFormats formats;
    QImage opaque(1, 1, QImage::Format_RGB888);
    opaque.fill(Qt::black);
    formats.opaque = QPixmap::fromImage(opaque).toImage().format();
    QImage alpha(1, 1, QImage::Format_ARGB32);
    alpha.fill(Qt::transparent);
    formats.alpha = QPixmap::fromImage(alpha).toImage().format();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        known = formats;
        QObject::connect(app, &QGuiApplication::primaryScreenChanged, app, [] { known.reset(); });
        QObject::connect(app, &QObject::destroyed, [] { known.reset(); });
    }
    return formats;
}

DecodedImage::DecodedImage(QImage image, std::optional<PixmapFormats> formats)
    : m_image(std::move(image))
{
    if (!formats || m_image.isNull())
        return;
    if (convertForPixmap(m_image, *formats))
        m_convertedFor = formats;
}

QPixmap DecodedImage::toPixmap() const
{
    if (m_image.isNull())
        return {};
    if (m_convertedFor && *m_convertedFor == PixmapFormats::current())
        return QPixmap::fromImage(m_image, Qt::NoFormatConversion);
    return QPixmap::fromImage(m_image);
}

DecodedImage decodeResource(const QString& name, const PixmapFormats& formats)
{
    // Read as QPixmap reads a file.
    QImageReader reader(QStringLiteral(":/images/") + name + QStringLiteral(".png"));
    QImage image = reader.read();
    return image.isNull() ? DecodedImage() : DecodedImage(std::move(image), formats);
}

// ---------------------------------------------------------------------------

struct ImagePreload::State {
    enum class Step { Queued, Decoding, Done };
    struct Entry {
        Step step = Step::Queued;
        DecodedImage image;
    };

    Decode decode;
    QStringList order;
    std::mutex mutex;
    std::condition_variable changed;
    QHash<QString, Entry> entries;
    qsizetype next = 0;
    bool stopping = false;
    std::vector<std::thread> threads;

    void run();
};

void ImagePreload::State::run()
{
    std::unique_lock lock(mutex);
    while (!stopping) {
        QString name;
        while (name.isEmpty() && next < order.size()) {
            const QString& candidate = order.at(next++);
            const auto it = entries.find(candidate);
            if (it != entries.end() && it->step == Step::Queued) {
                it->step = Step::Decoding;
                name = candidate;
            }
        }
        if (name.isEmpty())
            return;
        lock.unlock();
        DecodedImage image;
        try {
            image = decode(name);
        } catch (const std::exception& e) {
            qCWarning(lcUi, "image \"%s\": not decoded ahead: %s", qPrintable(name), e.what());
        }
        lock.lock();
        // Taking a name under way waits for it, so its entry still stands.
        Entry& entry = entries[name];
        entry.image = std::move(image);
        entry.step = Step::Done;
        changed.notify_all();
    }
}

ImagePreload::ImagePreload(const QStringList& names, Decode decode, int threads)
    : d(std::make_unique<State>())
{
    d->decode = std::move(decode);
    for (const QString& name : names) {
        if (!name.isEmpty() && !d->entries.contains(name)) {
            d->entries.insert(name, {});
            d->order.append(name);
        }
    }
    const qsizetype count = std::min<qsizetype>(std::max(1, threads), d->order.size());
    for (qsizetype i = 0; i < count; ++i) {
        try {
            d->threads.emplace_back([state = d.get()] { state->run(); });
        } catch (const std::system_error& e) {
            // Fewer threads, or none: the names left are decoded where asked for.
            qCWarning(lcUi, "image preload: no thread: %s", e.what());
            break;
        }
    }
}

ImagePreload::~ImagePreload()
{
    stop();
}

std::optional<DecodedImage> ImagePreload::take(const QString& name)
{
    std::unique_lock lock(d->mutex);
    const auto it = d->entries.find(name);
    if (it == d->entries.end())
        return std::nullopt;
    if (it->step == State::Step::Queued) {
        d->entries.erase(it);
        return std::nullopt;
    }
    // Under way: its thread finishes it, stopping or not.
    d->changed.wait(lock, [&] {
        const auto found = d->entries.constFind(name);
        return found == d->entries.constEnd() || found->step == State::Step::Done;
    });
    if (!d->entries.contains(name))
        return std::nullopt; // handed to another caller meanwhile
    return d->entries.take(name).image;
}

void ImagePreload::stop()
{
    {
        const std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    for (std::thread& thread : d->threads)
        thread.join();
    d->threads.clear();
}

} // namespace UIImage
