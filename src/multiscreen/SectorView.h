// The direction pad of the remote control: an image that takes touches, with
// four quarter-disc sectors (up, down, left, right) inside it. A press on the
// pad asks the sectors, the last added first, whether the point lies in their
// quarter disc; the first that says yes highlights through its delegate at
// once and reports the end of the touch at the release.
#pragma once

#include "uikit/Delegate.h"
#include "uikit/ImageView.h"

#include <QPainterPath>
#include <QPointer>

class SectorViewDelegate : public DelegateBase {
public:
    // A touch began in the sector (0 up, 1 down, 2 left, 3 right).
    virtual void clickWhichSector(int sectorType) = 0;
    // That touch ended.
    virtual void touchWhichSectorEnd(int sectorType) = 0;
};

class SectorView : public QWidget {
    Q_OBJECT
public:
    enum Type { Up = 0, Down = 1, Left = 2, Right = 3 };

    static constexpr double Radius = 120;
    // The apex of every sector in the sector's own coordinates; the sectors
    // stand at (37, 37) in the pad, so the apex is (134, 134) there.
    static constexpr double ApexX = 97;
    static constexpr double ApexY = 97;
    static constexpr int Origin = 37;
    static constexpr int Side = 120;

    // The start angle of a sector type in radians, clockwise from the
    // positive x axis with y growing downwards.
    static double startAngle(int sectorType);
    // The quarter disc from startAngle clockwise to startAngle + pi/2, closed at the apex.
    static QPainterPath sectorPath(double startAngle);

    // sectorType and its start angle.
    SectorView(int sectorType, double startAngle, QWidget* parent = nullptr);

    int sectorType() const { return m_sectorType; }
    const QPainterPath& path() const { return m_path; }
    void setDelegate(SectorViewDelegate* delegate) { m_delegate = delegate; }

    // The hit test: yes for an empty path; yes, with clickWhichSector to the
    // delegate, when the path holds p (own coordinates); no otherwise.
    bool pointInside(const QPointF& p);
    // The touch that hit this sector ended.
    void touchesEnded();

private:
    int m_sectorType;
    QPainterPath m_path;
    DelegatePtr<SectorViewDelegate> m_delegate;
};

class ControlImageView : public ImageView {
    Q_OBJECT
public:
    explicit ControlImageView(QWidget* parent = nullptr);

    // The sector that a press at p (own coordinates) hits, asking each sector's
    // hit test, the last added first; nullptr when none does.
    SectorView* hitSector(const QPoint& p);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QPointer<SectorView> m_touched;
};
