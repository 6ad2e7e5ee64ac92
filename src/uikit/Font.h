// Fonts by the platform's names. Sizes are in points, which are pixels here.
// The system font is Noto Sans CJK SC where it is installed (it draws the
// Chinese texts), else the application's default family.
#pragma once

#include <QFont>
#include <QString>

namespace Font {

QString systemFamily();
QFont system(double size);
QFont boldSystem(double size);
// A named font such as "Helvetica-Bold" or "ArialMT": the family, bold when
// the name ends in "-Bold"; a family that is not installed falls back to the
// system family.
QFont named(const QString& name, double size);
// The system font with digits of one width (time displays).
QFont monospacedDigitSystem(double size, bool bold = false);

} // namespace Font
