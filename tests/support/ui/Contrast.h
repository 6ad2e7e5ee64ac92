// WCAG 2 contrast of two colours, for the tests of text that must read on
// whatever lies below it.
#pragma once

#include <QColor>
#include <algorithm>
#include <cmath>

namespace contrast {

// Relative luminance of an opaque colour (alpha is ignored).
inline double luminance(const QColor& c)
{
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// 1 (same) to 21 (black on white).
inline double ratio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// colour drawn with its alpha over an opaque below.
inline QColor over(const QColor& colour, const QColor& below)
{
    const double a = colour.alphaF();
    const auto mix = [a](int top, int bottom) { return int(std::lround(top * a + bottom * (1 - a))); };
    return QColor(mix(colour.red(), below.red()), mix(colour.green(), below.green()),
                  mix(colour.blue(), below.blue()));
}

inline constexpr double AA = 4.5; // normal text, WCAG level AA

} // namespace contrast
