/*
 * Thin wrappers that compute a fractional frame and pass it to fromFrame for rounding; a null
 * widget is ignored.
 */
#include "uikit/Geometry.h"

#include <QWidget>

namespace UI {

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
    // A 100x40 view centred at (50, 50) gets the frame (0, 30, 100, 40).
    view->setGeometry(fromFrame(cx - w / 2, cy - h / 2, w, h));
}

QPointF center(const QWidget* view)
{
    if (!view)
        return {};
    const QRect g = view->geometry();
    // The centre is taken from the integer geometry with halves kept: x 0 and width 5 give 2.5.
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
