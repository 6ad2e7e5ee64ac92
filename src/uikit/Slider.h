// A slider with fractional values: a track (tint colours or images), the
// thumb drawn from its image. A press on the thumb takes it; a press elsewhere
// on the track moves the thumb there first. Reports touchDown, valueChanged
// while dragging (continuous) and touchUpInside / touchUpOutside / touchCancel.
// The thumb may be larger than the slider: it is drawn in a sibling widget
// above the slider, which moves with it.
#pragma once

#include "uikit/Control.h"

#include <QMargins>
#include <QPointer>

class Slider : public Control {
    Q_OBJECT
public:
    explicit Slider(QWidget* parent = nullptr);
    ~Slider() override;

    void setMinimumValue(double v);
    void setMaximumValue(double v);
    double minimumValue() const { return m_min; }
    double maximumValue() const { return m_max; }
    void setValue(double v, bool animated = false);
    double value() const { return m_value; }
    void setContinuous(bool on) { m_continuous = on; }

    // Vertical: the minimum at the bottom.
    void setVertical(bool on);
    bool isVertical() const { return m_vertical; }

    void setThumbImage(const QPixmap& image, int state = Normal);
    void setMinimumTrackTintColor(const QColor& color);
    void setMaximumTrackTintColor(const QColor& color);
    void setMinimumTrackImage(const QPixmap& image, const QMargins& caps = {});
    void setMaximumTrackImage(const QPixmap& image, const QMargins& caps = {});

    // The thumb's rectangle in the slider's coordinates.
    QRectF thumbRect() const;
    QSize thumbSize() const;
    QPixmap currentThumbImage() const;
    QWidget* thumbView() const { return m_thumb; }

    bool pointInside(const QPoint& p) const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;
    void beginTracking(const QPoint& p) override;
    void continueTracking(const QPoint& p) override;
    void endTracking(const QPoint& p, bool inside) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double valueAt(const QPoint& p) const;
    void placeThumb();
    void setValueInternal(double v, bool notify);

    double m_min = 0;
    double m_max = 1;
    double m_value = 0;
    bool m_continuous = true;
    bool m_vertical = false;
    double m_grabOffset = 0;
    QMap<int, QPixmap> m_thumbImages;
    QColor m_minTint = QColor(0, 122, 255);
    QColor m_maxTint = QColor(183, 183, 183);
    QPixmap m_minTrack;
    QPixmap m_maxTrack;
    QMargins m_minCaps;
    QMargins m_maxCaps;
    QPointer<QWidget> m_thumb;
};
