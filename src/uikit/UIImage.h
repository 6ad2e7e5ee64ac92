// Images of the program, by the names the screens use ("logo", "back", ...).
// They live in the resources as images/<name>.png: the SVGs of
// resources/images are drawn to PNG at build time (tools/svg-raster), as
// renderSvg (UIImageSvg.h) draws them. A name held only as images/<name>.svg
// is drawn when first asked for. A missing name gives a null pixmap and is
// logged once.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace UIImage {

QPixmap imageNamed(const QString& name);
QIcon iconNamed(const QString& name);
// Every image name the resources hold.
QStringList allNames();

} // namespace UIImage
