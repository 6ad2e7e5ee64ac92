/*
 * Paints a widget's layer look. A tiled pattern, which wins over the colour, fills the rounded or
 * square path that shapePath gives, and then the border is stroked over it. Each setter stores its
 * value and schedules a repaint.
 */
#include "uikit/View.h"

#include <QPainter>
#include <QPainterPath>

View::View(QWidget* parent)
    : QWidget(parent)
{
}

void View::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

void View::setBackgroundPattern(const QPixmap& pattern)
{
    m_pattern = pattern;
    update();
}

void View::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    update();
}

void View::setBorder(double width, const QColor& color)
{
    m_borderWidth = width;
    m_borderColor = color;
    update();
}

QPainterPath View::shapePath() const
{
    QPainterPath path;
    const QRectF r = rect();
    if (m_cornerRadius > 0)
        path.addRoundedRect(r, m_cornerRadius, m_cornerRadius);
    else
        path.addRect(r);
    return path;
}

void View::paintBackground(QPainter& p)
{
    if (m_background.alpha() == 0 && m_pattern.isNull())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, m_cornerRadius > 0);
    p.setPen(Qt::NoPen);
    if (!m_pattern.isNull())
        p.setBrush(QBrush(m_pattern));
    else
        p.setBrush(m_background);
    p.drawPath(shapePath());
    p.restore();
}

void View::paintBorder(QPainter& p)
{
    if (m_borderWidth <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(m_borderColor, m_borderWidth);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so insetting by half its width keeps the stroke inside the
    // widget. A 2-wide border on a 100x40 view is drawn on (1,1,98,38), with the radius shrunk by
    // 1 so the curves stay concentric.
    const double inset = m_borderWidth / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (m_cornerRadius > 0)
        p.drawRoundedRect(r, std::max(0.0, m_cornerRadius - inset), std::max(0.0, m_cornerRadius - inset));
    else
        p.drawRect(r);
    p.restore();
}

void View::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBackground(p);
    paintBorder(p);
}
