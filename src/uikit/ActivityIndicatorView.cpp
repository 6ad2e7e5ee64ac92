/*
 * Draws and turns a twelve-spoke spinner. A UITimer bumps m_phase every twelfth of a second and
 * repaints, and paintEvent fades each spoke by how far it trails the phase. setStyle sets the size
 * and colour and keeps the centre. startAnimating, stopAnimating and hidesWhenStopped together
 * decide whether the view is hidden.
 */
#include "uikit/ActivityIndicatorView.h"

#include "platform/Clock.h"

#include <QPainter>
#include <cmath>

ActivityIndicatorView::ActivityIndicatorView(Style style, QWidget* parent)
    : View(parent)
    , m_style(style)
{
    setStyle(style);
    m_timer = new UITimer(this);
    m_timer->action = [this] {
        // The phase cycles from 0 to 11, one full turn every twelve ticks.
        m_phase = (m_phase + 1) % 12;
        update();
    };
    setHidden(true);
    // Mouse events pass through to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize ActivityIndicatorView::sizeForStyle(Style style)
{
    return style == Style::WhiteLarge ? QSize(37, 37) : QSize(20, 20);
}

void ActivityIndicatorView::setStyle(Style style)
{
    m_style = style;
    m_color = style == Style::Gray ? QColor(128, 128, 128) : QColor(Qt::white);
    const QPoint c = geometry().center();
    resize(sizeForStyle(style));
    // Keeps the centre: a 20 by 20 spinner centred at (100, 100) and set to WhiteLarge becomes 37
    // by 37 at (82, 82); with a null centre it is not moved.
    if (!c.isNull())
        move(c - QPoint(width() / 2, height() / 2));
    update();
}

void ActivityIndicatorView::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void ActivityIndicatorView::startAnimating()
{
    if (m_animating)
        return;
    m_animating = true;
    m_timer->start(1.0 / 12, true);
    setHidden(false);
    update();
}

void ActivityIndicatorView::stopAnimating()
{
    // Returns early only when the spinner is stopped and there is nothing left to hide.
    if (!m_animating && (!m_hidesWhenStopped || isHidden()))
        return;
    m_animating = false;
    m_timer->stop();
    if (m_hidesWhenStopped)
        setHidden(true);
    update();
}

void ActivityIndicatorView::setHidesWhenStopped(bool on)
{
    m_hidesWhenStopped = on;
    if (on && !m_animating)
        setHidden(true);
    else if (!on)
        setHidden(false);
}

void ActivityIndicatorView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBackground(p);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const QPointF c(width() / 2.0, height() / 2.0);
    const double outer = side / 2.0;
    const double inner = outer * 0.45;
    const double thickness = std::max(1.5, side / 12.0);
    for (int i = 0; i < 12; ++i) {
        // age counts the ticks since the phase passed spoke i: at phase 2, spoke 0 has age 2 and
        // spoke 3 has age 11, so its alpha of 1 − 11/12 is floored to 0.2.
        const int age = (m_phase - i + 12) % 12;
        QColor col = m_color;
        col.setAlphaF(m_animating ? std::max(0.2, 1.0 - age / 12.0) : 0.6);
        QPen pen(col, thickness, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        // Spoke 0 points up; each next spoke is 30 degrees further on, clockwise because y grows
        // downward.
        const double a = i * M_PI / 6.0 - M_PI / 2.0;
        // The outer end is pulled in by half the thickness so the round cap stays inside the view.
        p.drawLine(c + QPointF(std::cos(a) * inner, std::sin(a) * inner),
                   c + QPointF(std::cos(a) * (outer - thickness / 2), std::sin(a) * (outer - thickness / 2)));
    }
}
