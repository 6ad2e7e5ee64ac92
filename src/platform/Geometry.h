// Screen size and the one rounding rule that turns the fractional frames of the
// layout into pixels: the edges are rounded, the sizes follow from them, so two
// frames that touch in fractions touch in pixels too. The widgets' setters on
// top of it are in uikit/Geometry.h.
#pragma once

#include <QRect>

inline constexpr int LandscapeScreenWidth = 1024;
inline constexpr int LandscapeScreenHeight = 768;

namespace UI {

// Half-up rounding of one edge.
int roundEdge(double v);

// left = round(x), top = round(y), right = round(x + w), bottom = round(y + h).
QRect fromFrame(double x, double y, double w, double h);

} // namespace UI
