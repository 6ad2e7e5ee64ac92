/*
 * Turns fractional layout frames into pixel rectangles by rounding each edge half up. Width and
 * height are taken from the rounded edges and never go negative.
 */
#include "platform/Geometry.h"

#include <algorithm>
#include <cmath>

namespace UI {

int roundEdge(double v)
{
    // Halves round toward positive infinity: 2.5 gives 3, and -0.5 gives 0.
    return static_cast<int>(std::floor(v + 0.5));
}

QRect fromFrame(double x, double y, double w, double h)
{
    const int left = roundEdge(x);
    const int top = roundEdge(y);
    const int right = roundEdge(x + w);
    const int bottom = roundEdge(y + h);
    // Sizes follow from the edges. With x = 0.4 and w = 0.4, left is 0 and right is round(0.8) =
    // 1, so the width is 1.
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

} // namespace UI
