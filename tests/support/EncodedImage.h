// An image as the bytes of a file of the given format ("PNG", "JPEG").
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

inline QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
