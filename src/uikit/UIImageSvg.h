// How an SVG image of the program becomes pixels: at one pixel per point
// (the layout takes sizes from images), ARGB32 premultiplied, antialiased.
// The program's images are drawn this way at build time (tools/svg-raster);
// UIImage draws an image it only has as SVG the same way.
#pragma once

#include <QImage>
#include <QString>

namespace UIImage {

// A null image when the file is missing or not a drawable SVG.
QImage renderSvg(const QString& fileName);

} // namespace UIImage
