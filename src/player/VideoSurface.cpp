#include "player/VideoSurface.h"

#include <QPaintEvent>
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
    m_frameKept = isCovered();
    if (m_frameKept) {
        emit frameInPlace();
        return;
    }
    // The picture comes when it is due: paint it now rather than after
    // whatever else waits in the event queue.
    repaint();
}

bool VideoSurface::isCovered() const
{
    // visibleRegion() leaves out what opaque siblings of it or of its parents hide.
    return isVisible() && !size().isEmpty() && visibleRegion().isEmpty();
}

void VideoSurface::clear()
{
    if (m_frame.isNull())
        return;
    m_frame = QImage();
    m_framePainted = true;
    update();
}

void VideoSurface::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    if (m_frame.isNull()) {
        painter.fillRect(area, Qt::black);
        return;
    }
    // The picture is opaque: copied, not blended.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (m_frame.deviceIndependentSize().toSize() == size()) {
        const qreal ratio = m_frame.devicePixelRatio();
        painter.drawImage(QPointF(area.topLeft()), m_frame,
                          QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
    } else {
        painter.drawImage(rect(), m_frame);
    }
    painter.end();
    if (!std::exchange(m_framePainted, true)) {
        ++m_paintedFrames;
        emit framePainted();
        if (!m_frameKept)
            emit frameInPlace();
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
