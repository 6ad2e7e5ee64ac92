// Images of the program, by the names the screens use ("logo", "back", ...).
// They live in the resources as images/<name>.png: the SVGs of
// resources/images are drawn to PNG at build time (tools/svg-raster), as
// renderSvg (UIImageSvg.h) draws them. A name held only as images/<name>.svg
// is drawn when first asked for. A missing name gives a null pixmap and is
// logged once.
//
// The images the launch and the live screen show are decoded on worker
// threads from the program's start (preloadLaunchImages), so that their first
// imageNamed only turns pixels into a pixmap.
#pragma once

#include "platform/PeerPicture.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace UIImage {

QPixmap imageNamed(const QString& name);
QIcon iconNamed(const QString& name);
// Every image name the resources hold.
QStringList allNames();

// The images decoded ahead: those the launch and the live screen show first.
QStringList launchImageNames();
// Starts decoding launchImageNames() on worker threads. Call it on the GUI
// thread once the application object stands; later calls do nothing.
void preloadLaunchImages();
// Waits for the decodes under way and starts no more; what is left is decoded
// where it is asked for. Runs by itself when the application or the process ends.
void stopPreload();

// The pixel formats of this platform's pixmaps, for opaque pictures and for
// pictures with transparency. Asked on the GUI thread.
struct PixmapFormats {
    QImage::Format opaque = QImage::Format_RGB32;
    QImage::Format alpha = QImage::Format_ARGB32_Premultiplied;
    static PixmapFormats current();
    bool operator==(const PixmapFormats&) const = default;
};

// A picture decoded on any thread, on its way to a pixmap. Given the GUI
// thread's pixmap formats, it is converted where it is made, as
// QPixmap::fromImage would convert it; toPixmap, on the GUI thread, then only
// wraps the pixels. The pixmap is the one QPixmap::fromImage(image) gives.
class DecodedImage {
public:
    DecodedImage() = default;
    explicit DecodedImage(QImage image, std::optional<PixmapFormats> formats = std::nullopt);
    bool isNull() const { return m_image.isNull(); }
    QPixmap toPixmap() const;

private:
    QImage m_image;
    std::optional<PixmapFormats> m_convertedFor;
};

// images/<name>.png of the resources decoded for a pixmap; any thread. Null
// when the resources hold no such PNG.
DecodedImage decodeResource(const QString& name, const PixmapFormats& formats);

// Pictures from peers (platform/PeerPicture.h).
using ::decodePeerPicture;
using ::PeerPictureAllocationMiB;
using ::PeerPictureFault;
using ::PeerPictureMaxSide;

// Decodes a list of names on worker threads, in the list's order. take hands
// a decoded picture over once; a picture being decoded is waited for; a name
// not started yet is taken off the list and left to the caller.
class ImagePreload {
public:
    using Decode = std::function<DecodedImage(const QString& name)>;
    ImagePreload(const QStringList& names, Decode decode, int threads);
    ~ImagePreload(); // stops
    ImagePreload(const ImagePreload&) = delete;
    ImagePreload& operator=(const ImagePreload&) = delete;

    // The picture for name, or nothing when the caller is to decode it.
    std::optional<DecodedImage> take(const QString& name);
    // Waits for the decodes under way; starts no more.
    void stop();

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace UIImage
