// Feeds arbitrary bytes to the network picture decoder: only PNG, JPEG, GIF and
// WebP are read, never larger than the bound asked for, and never past the
// decoder's allocation limit. The first byte picks the bound and the fit.
#include "uikit/UIImage.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

} // namespace

// The client's own images are not needed here.
int qInitResources_uikit_resources()
{
    return 1;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const QSize bound = (data[0] & 1) ? QSize(100, 100) : QSize(1024, 768);
    const Qt::AspectRatioMode mode = (data[0] & 2) ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const QImage image = UIImage::decodePeerPicture(bytes, bound, mode);
    if (!image.isNull()) {
        check(image.width() <= bound.width() && image.height() <= bound.height());
        check(image.width() <= UIImage::PeerPictureMaxSide && image.height() <= UIImage::PeerPictureMaxSide);
    }
    return 0;
}
