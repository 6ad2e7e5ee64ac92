#include "platform/PeerPicture.h"

#include <QBuffer>
#include <QImageReader>

#include <optional>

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

// What a JPEG's frame header says, read as libjpeg reads the markers up to
// its first scan.
struct JpegFrame {
    QSize size;
    int components = 0;
    // libjpeg keeps every coefficient of the picture, whatever the scaled
    // size: a progressive (or hierarchical or lossless) frame, or a first scan
    // holding fewer than all components.
    bool wholeCoefficients = false;
};

std::optional<JpegFrame> jpegFrame(const QByteArray& data)
{
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype end = data.size();
    if (end < 4 || bytes[0] != 0xff || bytes[1] != 0xd8)
        return std::nullopt;
    std::optional<JpegFrame> frame;
    // Each step moves on by at least one byte.
    for (qsizetype at = 2; at < end;) {
        // libjpeg skips anything up to the next 0xff, then any fill bytes.
        while (at < end && bytes[at] != 0xff)
            ++at;
        while (at < end && bytes[at] == 0xff)
            ++at;
        if (at >= end)
            return std::nullopt;
        const uchar marker = bytes[at++];
        // Markers without a segment: TEM, RSTn, SOI, and a stray 0x00.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
            continue;
        if (marker == 0xd9) // EOI before any scan
            return std::nullopt;
        if (end - at < 2)
            return std::nullopt;
        const qsizetype length = (qsizetype(bytes[at]) << 8) | bytes[at + 1];
        if (length < 2 || length > end - at)
            return std::nullopt;
        const uchar* segment = bytes + at + 2;
        const qsizetype segmentSize = length - 2;
        const bool sof = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (sof) {
            if (frame || segmentSize < 6)
                return std::nullopt;
            JpegFrame f;
            f.size = QSize((segment[3] << 8) | segment[4], (segment[1] << 8) | segment[2]);
            f.components = segment[5];
            // Only baseline, extended and arithmetic sequential DCT frames
            // can be decoded a band at a time.
            f.wholeCoefficients = marker != 0xc0 && marker != 0xc1 && marker != 0xc9;
            if (f.components < 1 || segmentSize < 6 + 3 * f.components)
                return std::nullopt;
            frame = f;
        } else if (marker == 0xda) {
            if (!frame || segmentSize < 1)
                return std::nullopt;
            if (segment[0] < frame->components)
                frame->wholeCoefficients = true;
            return frame;
        }
        at += length;
    }
    return std::nullopt;
}
} // namespace

namespace {
QImage decodeBounded(const QByteArray& data, const QSize& bound, Qt::AspectRatioMode mode, PeerPictureFault& fault)
{
    fault = PeerPictureFault::Undecodable;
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
    if (!size.isValid() || size.isEmpty())
        return {};
    const qint64 limit = qint64(PeerPictureAllocationMiB) << 20;
    fault = PeerPictureFault::TooLarge;
    if (size.width() > PeerPictureMaxSide || size.height() > PeerPictureMaxSide)
        return {};
    // A sequential JPEG scales while it decodes; the others are decoded whole
    // first, and a progressive JPEG keeps two bytes a sample of its whole
    // size as coefficients.
    qint64 wholeBytes = qint64(size.width()) * size.height() * 4;
    if (qstrcmp(format, "jpeg") == 0) {
        const std::optional<JpegFrame> frame = jpegFrame(data);
        // The frame read here is the one the decoder reads.
        if (!frame || (frame->size != size && frame->size != size.transposed())) {
            fault = PeerPictureFault::Undecodable;
            return {};
        }
        wholeBytes = frame->wholeCoefficients ? qint64(size.width()) * size.height() * frame->components * 2 : 0;
    }
    if (wholeBytes > limit)
        return {};
    const QSize scaled = fitted(size, bound, mode);
    if (scaled != size)
        reader.setScaledSize(scaled);
    QImage image = reader.read();
    // The reader refuses a scaled picture over the allocation bound too.
    if (!image.isNull())
        fault = PeerPictureFault::None;
    else if (qint64(scaled.width()) * scaled.height() * 4 <= limit)
        fault = PeerPictureFault::Undecodable;
    return image;
}
} // namespace

QImage decodePeerPicture(const QByteArray& data, const QSize& bound, Qt::AspectRatioMode mode, PeerPictureFault* fault)
{
    PeerPictureFault why = PeerPictureFault::None;
    QImage image = decodeBounded(data, bound, mode, why);
    if (fault)
        *fault = why;
    return image;
}
