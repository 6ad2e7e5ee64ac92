#include "uikit/Geometry.h"

#include <QWidget>
#include <cmath>

namespace UI {

int roundEdge(double v)
{
    return static_cast<int>(std::floor(v + 0.5));
}

QRect fromFrame(double x, double y, double w, double h)
{
    const int left = roundEdge(x);
    const int top = roundEdge(y);
    const int right = roundEdge(x + w);
    const int bottom = roundEdge(y + h);
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

void setFrame(QWidget* view, double x, double y, double w, double h)
{
    if (view)
        view->setGeometry(fromFrame(x, y, w, h));
}

void setCenter(QWidget* view, double cx, double cy)
{
    if (!view)
        return;
    const double w = view->width();
    const double h = view->height();
    view->setGeometry(fromFrame(cx - w / 2, cy - h / 2, w, h));
}

QPointF center(const QWidget* view)
{
    if (!view)
        return {};
    const QRect g = view->geometry();
    return QPointF(g.x() + g.width() / 2.0, g.y() + g.height() / 2.0);
}

void setOrigin(QWidget* view, double x, double y)
{
    if (view)
        view->setGeometry(fromFrame(x, y, view->width(), view->height()));
}

void setSize(QWidget* view, double w, double h)
{
    if (view)
        view->setGeometry(fromFrame(view->x(), view->y(), w, h));
}

} // namespace UI
