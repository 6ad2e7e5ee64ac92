// Images of the program, by the names the screens use ("logo", "back", ...).
// They live in the resource file as images/<name>.svg or images/<name>.png;
// an SVG is drawn at its own size. A missing name gives a null pixmap and is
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
