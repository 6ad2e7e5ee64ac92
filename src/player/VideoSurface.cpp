#include "player/VideoSurface.h"

#include <QPainter>
#include <utility>

VideoSurface::VideoSurface(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoFillBackground(false);
}

void VideoSurface::setFrame(const QImage& frame)
{
    m_frame = frame;
    m_framePainted = false;
    // The picture comes when it is due: paint it now rather than after
    // whatever else waits in the event queue.
    repaint();
}

void VideoSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_frame.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    if (m_frame.deviceIndependentSize().toSize() == size())
        painter.drawImage(QPoint(0, 0), m_frame);
    else
        painter.drawImage(rect(), m_frame);
    painter.end();
    if (!std::exchange(m_framePainted, true)) {
        ++m_paintedFrames;
        emit framePainted();
    }
}

void VideoSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit displayChanged();
}

void VideoSurface::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    emit displayChanged();
}

void VideoSurface::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    emit displayChanged();
}
