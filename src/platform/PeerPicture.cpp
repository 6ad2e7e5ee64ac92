#include "platform/PeerPicture.h"

#include <QBuffer>
#include <QImageReader>

namespace {
const char* peerPictureFormat(const QByteArray& data)
{
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (data.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return "gif";
    if (data.size() >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return "webp";
    return nullptr;
}

QSize fitted(const QSize& size, const QSize& bound, Qt::AspectRatioMode mode)
{
    if (!bound.isValid() || bound.isEmpty())
        return size;
    QSize out;
    switch (mode) {
    case Qt::IgnoreAspectRatio:
        out = size.boundedTo(bound);
        break;
    case Qt::KeepAspectRatio:
        out = size.width() <= bound.width() && size.height() <= bound.height() ? size : size.scaled(bound, mode);
        break;
    case Qt::KeepAspectRatioByExpanding:
        out = size.width() <= bound.width() || size.height() <= bound.height() ? size : size.scaled(bound, mode);
        break;
    }
    return out.expandedTo(QSize(1, 1));
}
} // namespace

QImage decodePeerPicture(const QByteArray& data, const QSize& bound, Qt::AspectRatioMode mode)
{
    const char* format = peerPictureFormat(data);
    if (!format)
        return {};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(PeerPictureAllocationMiB);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > PeerPictureMaxSide || size.height() > PeerPictureMaxSide)
        return {};
    // JPEG scales while it decodes; the others are decoded whole first.
    const qint64 wholeBytes = qint64(size.width()) * size.height() * 4;
    if (qstrcmp(format, "jpeg") != 0 && wholeBytes > qint64(PeerPictureAllocationMiB) << 20)
        return {};
    const QSize scaled = fitted(size, bound, mode);
    if (scaled != size)
        reader.setScaledSize(scaled);
    return reader.read();
}
