/*
 * Hit-tests the remote's direction pad. Each SectorView builds its quarter-disc path once from its
 * start angle and ignores mouse events itself. ControlImageView takes the press, asks its visible
 * SectorView children from the last to the first, and remembers the one that reports a hit. That
 * sector's pointInside has already told the delegate clickWhichSector, and the release sends
 * touchWhichSectorEnd through the same sector.
 */
#include "multiscreen/SectorView.h"

#include <QMouseEvent>
#include <QtMath>

double SectorView::startAngle(int sectorType)
{
    switch (sectorType) {
    case Up:
        // Example: Up spans 5π/4 to 7π/4 clockwise with y growing downwards, which is the quarter
        // above the apex; Down's π/4 to 3π/4 is the quarter below it.
        return 5 * M_PI / 4;
    case Down:
        return M_PI / 4;
    case Left:
        return 3 * M_PI / 4;
    case Right:
        return -M_PI / 4;
    }
    // An unknown type starts at 0, the quarter from the right to straight down.
    return 0;
}

QPainterPath SectorView::sectorPath(double startAngle)
{
    // Qt counts angles in degrees counter-clockwise on screen: the clockwise
    // angle a is -a there.
    QPainterPath path;
    const QPointF apex(ApexX, ApexY);
    path.moveTo(apex);
    // Example: Up's 225° becomes -225° here, and the sweep of -90 ends at -315°, the same quarter
    // above the apex.
    path.arcTo(QRectF(ApexX - Radius, ApexY - Radius, 2 * Radius, 2 * Radius), -qRadiansToDegrees(startAngle), -90);
    path.closeSubpath();
    return path;
}

SectorView::SectorView(int sectorType, double startAngle, QWidget* parent)
    : QWidget(parent),
      m_sectorType(sectorType),
      m_path(sectorPath(startAngle))
{
    // The pad hit-tests the sectors itself: their quarter discs reach beyond
    // their frames.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(Origin, Origin, Side, Side);
}

bool SectorView::pointInside(const QPointF& p)
{
    // An empty path counts as a hit, but it sends nothing to the delegate.
    if (m_path.isEmpty())
        return true;
    if (!m_path.contains(p))
        return false;
    if (m_delegate)
        m_delegate->clickWhichSector(m_sectorType);
    return true;
}

void SectorView::touchesEnded()
{
    if (m_delegate)
        m_delegate->touchWhichSectorEnd(m_sectorType);
}

ControlImageView::ControlImageView(QWidget* parent)
    : ImageView(parent)
{
}

SectorView* ControlImageView::hitSector(const QPoint& p)
{
    const QObjectList kids = children();
    for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
        auto* sector = qobject_cast<SectorView*>(*it);
        if (sector && !sector->isHidden() && sector->pointInside(QPointF(p - sector->pos())))
            return sector;
    }
    return nullptr;
}

void ControlImageView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    m_touched = hitSector(e->position().toPoint());
    if (m_touched)
        e->accept();
    else
        e->ignore(); // the screen's own view has it
}

void ControlImageView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !m_touched) {
        e->ignore();
        return;
    }
    const QPointer<SectorView> sector = m_touched;
    // m_touched is cleared before the delegate is told, so a second release without a new press is
    // ignored.
    m_touched.clear();
    sector->touchesEnded();
}
