/*
 * Slider keeps a value clamped to [m_min, m_max] and maps it to a thumb position along a
 * horizontal or vertical track. The thumb is painted by a separate Thumb widget that is a sibling
 * of the slider, parented to the slider's parent, so it can stick out past the slider's bounds.
 * placeThumb keeps that sibling's geometry, visibility and alpha in step with the slider, and it
 * runs after value changes, moves, resizes, shows and parent changes. Touch tracking turns pointer
 * positions into values through valueAt and m_grabOffset. An event filter on the parent catches
 * presses on the part of the thumb that lies outside the slider.
 */
#include "uikit/Slider.h"

#include "uikit/ViewHelpers.h"

#include <QPainter>
#include <qdrawutil.h>

namespace {
// Paints the slider's thumb as a sibling widget. The slider is held through a QPointer, so a paint
// that arrives after the slider is destroyed draws nothing.
class Thumb : public QWidget {
public:
    explicit Thumb(Slider* slider)
        : QWidget(nullptr)
        , m_slider(slider)
    {
        // Presses on the thumb go to the slider below it (also after an
        // alpha change, which sets the widget's transparency anew).
        UI::setUserInteractionEnabled(this, false);
    }
    void paintEvent(QPaintEvent*) override
    {
        if (!m_slider)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // currentThumbImage picks the image for the slider's current state. The widget is sized
        // from the same image by placeThumb, so the image normally fills the rectangle at about
        // 1:1.
        const QPixmap img = m_slider->currentThumbImage();
        if (!img.isNull()) {
            p.drawPixmap(QRectF(rect()), img, QRectF(img.rect()));
        } else {
            // With no image set, thumbSize falls back to 23x23, so this draws a white circle with
            // a faint outline, inset by 1 pixel.
            p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        if (!m_slider->isEnabled())
            p.fillRect(rect(), Qt::transparent);
    }
    QPointer<Slider> m_slider;
};
} // namespace

// The thumb starts with no parent and is moved under the slider's parent, so it stacks beside the
// slider rather than being clipped by it.
Slider::Slider(QWidget* parent)
    : Control(parent)
{
    m_thumb = new Thumb(this);
    if (parent)
        m_thumb->setParent(parent);
    placeThumb();
}

// The parent owns the thumb widget, not the slider, so the slider deletes it explicitly. If the
// thumb is already gone, the QPointer yields null and the delete does nothing.
Slider::~Slider()
{
    delete m_thumb.data();
}

// Raising the minimum above the maximum drags the maximum up with it. The current value is then
// re-clamped without emitting valueChanged.
void Slider::setMinimumValue(double v)
{
    m_min = v;
    if (m_max < m_min)
        m_max = m_min;
    setValueInternal(m_value, false);
}

void Slider::setMaximumValue(double v)
{
    m_max = v;
    if (m_min > m_max)
        m_min = m_max;
    setValueInternal(m_value, false);
}

// The animated flag is ignored; the value is set at once and no valueChanged is emitted.
void Slider::setValue(double v, bool)
{
    setValueInternal(v, false);
}

void Slider::setValueInternal(double v, bool notify)
{
    const double clamped = std::clamp(v, m_min, m_max);
    // changed compares the clamped values. Setting 5 on a [0,1] slider that already sits at 1
    // gives changed == false, so nothing is emitted.
    const bool changed = clamped != m_value;
    m_value = clamped;
    placeThumb();
    update();
    if (notify && changed)
        emit valueChanged();
}

void Slider::setVertical(bool on)
{
    m_vertical = on;
    placeThumb();
    update();
}

void Slider::setThumbImage(const QPixmap& image, int state)
{
    m_thumbImages.insert(state, image);
    placeThumb();
}

void Slider::setMinimumTrackTintColor(const QColor& color)
{
    m_minTint = color;
    update();
}

void Slider::setMaximumTrackTintColor(const QColor& color)
{
    m_maxTint = color;
    update();
}

void Slider::setMinimumTrackImage(const QPixmap& image, const QMargins& caps)
{
    m_minTrack = image;
    m_minCaps = caps;
    update();
}

void Slider::setMaximumTrackImage(const QPixmap& image, const QMargins& caps)
{
    m_maxTrack = image;
    m_maxCaps = caps;
    update();
}

// Lookup order: an image for the exact state, then the Disabled image if the Disabled bit is set,
// then the Normal image. If none of these exist, QMap::value returns a null pixmap and the default
// size and circle are used.
QPixmap Slider::currentThumbImage() const
{
    const int s = state();
    if (m_thumbImages.contains(s))
        return m_thumbImages.value(s);
    if ((s & Disabled) && m_thumbImages.contains(Disabled))
        return m_thumbImages.value(Disabled);
    return m_thumbImages.value(Normal);
}

QSize Slider::thumbSize() const
{
    const QPixmap img = currentThumbImage();
    return img.isNull() ? QSize(23, 23) : img.size();
}

QRectF Slider::thumbRect() const
{
    const QSizeF ts = thumbSize();
    // frac is 0 when the range is empty (min == max), which keeps the division from being by zero.
    // Example: width 200 with a 23-point thumb gives travel 177, and value 0.5 on [0,1] puts the
    // thumb's left edge at x 88.5.
    const double frac = m_max > m_min ? (m_value - m_min) / (m_max - m_min) : 0.0;
    if (m_vertical) {
        const double travel = std::max(0.0, height() - ts.height());
        // For a vertical slider, frac 1 maps to y 0, so the maximum sits at the top and the
        // minimum at the bottom.
        const double y = travel * (1.0 - frac);
        return QRectF(QPointF((width() - ts.width()) / 2.0, y), ts);
    }
    const double travel = std::max(0.0, width() - ts.width());
    return QRectF(QPointF(travel * frac, (height() - ts.height()) / 2.0), ts);
}

bool Slider::pointInside(const QPoint& p) const
{
    // The thumb may stand out of the slider; it counts too.
    return rect().contains(p) || thumbRect().adjusted(-5, -5, 5, 5).contains(p);
}

double Slider::valueAt(const QPoint& p) const
{
    const QSizeF ts = thumbSize();
    double frac;
    if (m_vertical) {
        const double travel = std::max(1.0, height() - ts.height());
        // This inverts thumbRect: the pointer, minus the grab offset, is read as the thumb's
        // centre. Travel is at least 1 so a thumb larger than the slider cannot cause a division
        // by zero. Example: x 100, offset 0, width 200, thumb 23 gives (100 - 11.5) / 177 = 0.5.
        frac = 1.0 - (p.y() - m_grabOffset - ts.height() / 2.0) / travel;
    } else {
        const double travel = std::max(1.0, width() - ts.width());
        frac = (p.x() - m_grabOffset - ts.width() / 2.0) / travel;
    }
    return m_min + std::clamp(frac, 0.0, 1.0) * (m_max - m_min);
}

void Slider::beginTracking(const QPoint& p)
{
    const QRectF tr = thumbRect();
    // The thumb's hit area is 5 points larger on every side than its rectangle.
    if (tr.adjusted(-5, -5, 5, 5).contains(p)) {
        // Grabbed the thumb: it keeps its place under the pointer.
        m_grabOffset = m_vertical ? p.y() - tr.center().y() : p.x() - tr.center().x();
    } else {
        m_grabOffset = 0;
        // A press on the bare track jumps the value to that point and emits valueChanged at once
        // if the value changed.
        setValueInternal(valueAt(p), true);
    }
    setSelected(false);
}

void Slider::continueTracking(const QPoint& p)
{
    // The thumb stays highlighted while it is dragged, inside or out.
    setHighlighted(true);
    const double before = m_value;
    const bool notify = m_continuous;
    // valueChanged fires during the drag only when continuous is on. Otherwise the value still
    // moves silently.
    setValueInternal(valueAt(p), notify);
    Q_UNUSED(before);
}

void Slider::endTracking(const QPoint& p, bool)
{
    // A null point (0,0) skips this final update. In non-continuous mode, valueChanged is emitted
    // only if this last position moves the value away from where the last continueTracking call
    // left it.
    if (!p.isNull() && !m_continuous) {
        const double before = m_value;
        setValueInternal(valueAt(p), false);
        if (before != m_value)
            emit valueChanged();
    }
    // The offset is cleared so the next tap on the track does not inherit it.
    m_grabOffset = 0;
}

void Slider::placeThumb()
{
    if (!m_thumb)
        return;
    // If the slider was reparented, the thumb follows it to the new parent so the two stay
    // siblings.
    if (m_thumb->parentWidget() != parentWidget()) {
        m_thumb->setParent(parentWidget());
        if (parentWidget())
            parentWidget()->removeEventFilter(this);
    }
    // thumbRect is in the slider's coordinates. Shifting it by pos() gives the parent's
    // coordinates, and toAlignedRect rounds outward to whole pixels.
    const QRectF tr = thumbRect().translated(pos());
    m_thumb->setGeometry(tr.toAlignedRect());
    // The thumb is visible only while the slider has a parent and is itself shown. It is raised so
    // it draws above the slider and its other siblings.
    m_thumb->setVisible(parentWidget() && isVisibleTo(parentWidget()) && !isHidden());
    UI::setAlpha(m_thumb, UI::alpha(this));
    m_thumb->raise();
    m_thumb->update();
    // Presses on the part of the thumb outside the slider reach the slider.
    if (parentWidget())
        parentWidget()->installEventFilter(this);
}

bool Slider::eventFilter(QObject* watched, QEvent* event)
{
    // Events on any object other than the parent go to the base class. Events on the parent are
    // handed to forwardParentMouseEvent, with a test on thumbRect that decides which points count
    // as the thumb.
    if (watched != parentWidget())
        return Control::eventFilter(watched, event);
    // A press on the part of the thumb that stands out of the slider.
    return forwardParentMouseEvent(event, [this](const QPoint& p) { return thumbRect().contains(p); });
}

void Slider::moveEvent(QMoveEvent* e)
{
    Control::moveEvent(e);
    placeThumb();
}

void Slider::resizeEvent(QResizeEvent* e)
{
    Control::resizeEvent(e);
    placeThumb();
}

void Slider::showEvent(QShowEvent* e)
{
    Control::showEvent(e);
    placeThumb();
}

void Slider::hideEvent(QHideEvent* e)
{
    Control::hideEvent(e);
    if (m_thumb)
        m_thumb->hide();
}

void Slider::changeEvent(QEvent* e)
{
    Control::changeEvent(e);
    // A new parent needs the thumb moved under it. An enabled change changes the state, which can
    // switch the thumb image and so its size.
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::EnabledChange)
        placeThumb();
}

void Slider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBackground(p);
    const QRectF tr = thumbRect();
    const double thickness = 2;
    QRectF track, minPart, maxPart;
    if (m_vertical) {
        track = QRectF((width() - thickness) / 2.0, 0, thickness, height());
        const double split = tr.center().y();
        // Vertical: the minimum is at the bottom, so the minimum part runs from the thumb's centre
        // down and the maximum part from the top to the centre.
        minPart = QRectF(track.x(), split, thickness, height() - split);
        maxPart = QRectF(track.x(), 0, thickness, split);
    } else {
        // The horizontal track takes the height of the minimum track image when one is set, and is
        // otherwise 2 points thick.
        const double h = !m_minTrack.isNull() ? m_minTrack.height() : thickness;
        track = QRectF(0, (height() - h) / 2.0, width(), h);
        const double split = tr.center().x();
        // Example: width 200 with the thumb centre at x 100 gives a minimum part from 0 to 100 and
        // a maximum part from 100 to 200.
        minPart = QRectF(0, track.y(), split, h);
        maxPart = QRectF(split, track.y(), width() - split, h);
    }
    auto drawPart = [&p](const QRectF& r, const QPixmap& img, const QMargins& caps, const QColor& tint) {
        // A part with no area, such as the minimum part when the thumb is at the very start, is
        // skipped.
        if (r.width() <= 0 || r.height() <= 0)
            return;
        // Track images are stretched by qDrawBorderPixmap, which keeps the cap margins unscaled.
        // Without an image, the part is filled with its tint colour.
        if (!img.isNull())
            qDrawBorderPixmap(&p, r.toAlignedRect(), caps, img);
        else
            p.fillRect(r, tint);
    };
    drawPart(maxPart, m_maxTrack, m_maxCaps, m_maxTint);
    drawPart(minPart, m_minTrack, m_minCaps, m_minTint);
    paintBorder(p);
    // The thumb is a separate widget, so it needs its own repaint to pick up state changes that
    // only affect how it is drawn.
    if (m_thumb)
        m_thumb->update();
}
