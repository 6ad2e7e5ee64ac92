/*
 * Draws an SVG file, at its default size, into a transparent ARGB32 premultiplied image with
 * antialiasing, or gives a null image.
 */
#include "uikit/UIImageSvg.h"

#include <QPainter>
#include <QSvgRenderer>

namespace UIImage {

QImage renderSvg(const QString& fileName)
{
    QSvgRenderer svg(fileName);
    if (!svg.isValid())
        return {};
    const QSize size = svg.defaultSize();
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        return {};
    // Cleared first, because a new QImage holds uninitialised pixels.
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        svg.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    return img;
}

} // namespace UIImage
