// Widgets placed by fractional frames, with the rounding rule of
// platform/Geometry.h (which also holds the screen size).
#pragma once

#include "platform/Geometry.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The brand colour (RGB 2/85/133), used for selections and highlights.
inline const QColor ThemeColor = QColor(2, 85, 133);

namespace UI {

// Sets the widget's geometry from a fractional frame.
void setFrame(QWidget* view, double x, double y, double w, double h);

// Moves the widget so that its centre is at (cx, cy), keeping its size.
void setCenter(QWidget* view, double cx, double cy);
QPointF center(const QWidget* view);

// Same size, new origin.
void setOrigin(QWidget* view, double x, double y);
void setSize(QWidget* view, double w, double h);

} // namespace UI
