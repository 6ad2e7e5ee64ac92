// Screen size and the one rounding rule that turns the fractional frames of the
// layout into pixels: the edges are rounded, the sizes follow from them, so two
// frames that touch in fractions touch in pixels too.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

inline constexpr int LandscapeScreenWidth = 1024;
inline constexpr int LandscapeScreenHeight = 768;

// The brand colour (RGB 2/85/133), used for selections and highlights.
inline const QColor ThemeColor = QColor(2, 85, 133);

namespace UI {

// Half-up rounding of one edge.
int roundEdge(double v);

// left = round(x), top = round(y), right = round(x + w), bottom = round(y + h).
QRect fromFrame(double x, double y, double w, double h);

// Sets the widget's geometry from a fractional frame.
void setFrame(QWidget* view, double x, double y, double w, double h);

// Moves the widget so that its centre is at (cx, cy), keeping its size.
void setCenter(QWidget* view, double cx, double cy);
QPointF center(const QWidget* view);

// Same size, new origin.
void setOrigin(QWidget* view, double x, double y);
void setSize(QWidget* view, double w, double h);

} // namespace UI
