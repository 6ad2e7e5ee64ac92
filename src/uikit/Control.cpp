/*
 * Turns left-button mouse input into control touch tracking. A press inside starts tracking and
 * highlighting, moves update the highlight and emit drag signals, and a release or cancel ends the
 * touch; each path calls the subclass hooks beginTracking, continueTracking and endTracking. The
 * highlighted, disabled and selected bits combine into one int, which Button uses as the key for
 * its per-state titles, colours and pictures, falling back to the Normal entry. Button lays out
 * image and title as one group inside the content insets. It paints background, image, title and
 * an optional touch glow, darkening or dimming only pictures borrowed from another state.
 */
#include "uikit/Control.h"

#include "uikit/Font.h"
#include "uikit/ViewHelpers.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QRadialGradient>

Control::Control(QWidget* parent)
    : View(parent)
{
    UI::setActsAsControl(this, true);
}

int Control::state() const
{
    // The states are bit flags, so a highlighted, selected control gives 1 | 4 = 5; Disabled comes
    // from the widget's enabled state, not from a stored field.
    int s = Normal;
    if (m_highlighted)
        s |= Highlighted;
    if (!isEnabled())
        s |= Disabled;
    if (m_selected)
        s |= Selected;
    return s;
}

void Control::setSelected(bool selected)
{
    // Repeated values return early, so no extra repaint is queued.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void Control::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void Control::cancelTracking()
{
    // Clearing m_tracking before the hook and the signal run makes a nested cancel from a
    // touchCancel handler return at once; endTracking gets a null point and inside=false.
    if (!m_tracking)
        return;
    m_tracking = false;
    setHighlighted(false);
    endTracking(QPoint(), false);
    emit touchCancel();
}

bool Control::event(QEvent* e)
{
    // The cancel event is consumed here and never passed on to View.
    if (e->type() == UI::TouchCancelEventType) {
        cancelTracking();
        return true;
    }
    return View::event(e);
}

void Control::mousePressEvent(QMouseEvent* e)
{
    // Only a left press that pointInside accepts starts tracking; other presses are ignored so the
    // parent can take them.
    if (e->button() != Qt::LeftButton || !pointInside(e->position().toPoint())) {
        e->ignore();
        return;
    }
    e->accept();
    m_tracking = true;
    setHighlighted(true);
    // A touchDown handler may delete the control or cancel the touch, so beginTracking runs only
    // if the object still exists and is still tracking.
    QPointer<Control> self(this);
    emit touchDown();
    if (self && m_tracking)
        beginTracking(e->position().toPoint());
}

void Control::mouseMoveEvent(QMouseEvent* e)
{
    // Moves without a tracked press, such as hover, are left to the parent.
    if (!m_tracking) {
        e->ignore();
        return;
    }
    const QPoint p = e->position().toPoint();
    const bool inside = pointInside(p);
    // The highlight follows the pointer: dragging out removes it and dragging back in restores it,
    // before the hook and the signal see the new state.
    setHighlighted(inside);
    continueTracking(p);
    if (inside)
        emit touchDragInside();
    else
        emit touchDragOutside();
}

void Control::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_tracking || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    // Tracking ends and the highlight clears before endTracking, so the hook and the handlers
    // already see the control at rest.
    m_tracking = false;
    const QPoint p = e->position().toPoint();
    const bool inside = pointInside(p);
    setHighlighted(false);
    // endTracking may delete the control; in that case the touch-up signals are skipped.
    QPointer<Control> self(this);
    endTracking(p, inside);
    if (!self)
        return;
    if (inside)
        emit touchUpInside();
    else
        emit touchUpOutside();
}

void Control::changeEvent(QEvent* e)
{
    // Disabling during a touch cancels it. Any enabled change repaints, because state() and
    // Button's drawing depend on isEnabled().
    if (e->type() == QEvent::EnabledChange) {
        if (!isEnabled())
            cancelTracking();
        update();
    }
    View::changeEvent(e);
}

bool Control::forwardParentMouseEvent(QEvent* event, const std::function<bool(const QPoint&)>& extraHit)
{
    const QEvent::Type type = event->type();
    // Other event types are not handled here, so the filter lets them through.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    // The event arrives in the parent's coordinates, and subtracting this control's position gives
    // its own: parent point (120, 40) with the control at (100, 30) gives (20, 10).
    const QPoint local = me->position().toPoint() - pos();
    auto forward = [&](QEvent::Type t) {
        QMouseEvent f(t, QPointF(local), me->globalPosition(), me->button(), me->buttons(), me->modifiers());
        // The copy starts unaccepted, so the handler's accept or ignore decides the result.
        f.setAccepted(false);
        if (t == QEvent::MouseButtonPress)
            mousePressEvent(&f);
        else if (t == QEvent::MouseMove)
            mouseMoveEvent(&f);
        else
            mouseReleaseEvent(&f);
        return f.isAccepted();
    };
    if (type == QEvent::MouseButtonPress) {
        // Presses inside the rect reach the control directly, so only presses outside it that
        // extraHit claims are forwarded; a hidden or disabled control claims nothing.
        if (!isVisible() || !isEnabled() || rect().contains(local) || !extraHit(local))
            return false;
        // The flag is remembered so the moves and release of the same press follow it; a press the
        // control ignored forwards nothing more.
        m_forwardingParentMouse = forward(type);
        return m_forwardingParentMouse;
    }
    if (!m_forwardingParentMouse)
        return false;
    forward(type);
    // The release closes the forwarded sequence.
    if (type == QEvent::MouseButtonRelease)
        m_forwardingParentMouse = false;
    return true;
}

// ---------------------------------------------------------------------------

Button::Button(QWidget* parent)
    : Control(parent)
    , m_font(Font::system(15))
{
    // Only Normal has a title colour at the start, so every state without its own colour falls
    // back to white.
    m_titleColors.insert(Normal, Qt::white);
}

template <class T>
T Button::valueFor(const QMap<int, T>& map) const
{
    // The exact combined state is looked up first, then Normal. With Highlighted|Selected (5) and
    // entries only for Normal and Selected, the Normal value wins, not the Selected one. A map
    // without a Normal entry yields a default value, such as an empty string or a null pixmap.
    const int s = state();
    auto it = map.constFind(s);
    if (it != map.constEnd())
        return *it;
    return map.value(Normal);
}

QString Button::currentTitle() const
{
    return valueFor(m_titles);
}

QColor Button::currentTitleColor() const
{
    return valueFor(m_titleColors);
}

QPixmap Button::currentImage() const
{
    return valueFor(m_images);
}

QPixmap Button::currentBackgroundImage() const
{
    return valueFor(m_backgrounds);
}

void Button::setTitle(const QString& title, int state)
{
    m_titles.insert(state, title);
    update();
}

void Button::setTitleColor(const QColor& color, int state)
{
    m_titleColors.insert(state, color);
    update();
}

void Button::setImage(const QPixmap& image, int state)
{
    m_images.insert(state, image);
    update();
}

void Button::setBackgroundImage(const QPixmap& image, int state)
{
    m_backgrounds.insert(state, image);
    update();
}

void Button::setTitleFont(const QFont& font)
{
    m_font = font;
    update();
}

void Button::setTitleEdgeInsets(const QMargins& insets)
{
    m_titleInsets = insets;
    update();
}

void Button::setImageEdgeInsets(const QMargins& insets)
{
    m_imageInsets = insets;
    update();
}

void Button::setContentEdgeInsets(const QMargins& insets)
{
    m_contentInsets = insets;
    update();
}

void Button::setContentHorizontalAlignment(Qt::Alignment alignment)
{
    // Vertical bits are dropped. The layout tests only AlignHCenter and AlignRight, so any other
    // value lays out from the left edge.
    m_hAlign = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void Button::setAdjustsImageWhenHighlighted(bool on)
{
    m_adjustHighlighted = on;
    update();
}

void Button::setAdjustsImageWhenDisabled(bool on)
{
    m_adjustDisabled = on;
    update();
}

void Button::setShowsTouchWhenHighlighted(bool on)
{
    m_showsTouch = on;
    update();
}

QSize Button::titleSize() const
{
    const QString t = currentTitle();
    // An empty title takes no room, so the size and the layout treat the button as image-only.
    if (t.isEmpty())
        return QSize(0, 0);
    const QFontMetrics fm(m_font);
    return QSize(fm.horizontalAdvance(t), fm.height());
}

QSize Button::sizeThatFits() const
{
    const QPixmap img = currentImage();
    const QSize is = img.isNull() ? QSize(0, 0) : img.size();
    const QSize ts = titleSize();
    // Image and title sit side by side, so their widths add and the taller one sets the height. A
    // 20x20 image and a 60x18 title with insets of 8 all round give 96x36.
    int w = is.width() + ts.width() + m_contentInsets.left() + m_contentInsets.right();
    int h = std::max(is.height(), ts.height()) + m_contentInsets.top() + m_contentInsets.bottom();
    const QPixmap bg = currentBackgroundImage();
    // With neither image nor title, the background picture's own size is used and the content
    // insets are ignored.
    if (!bg.isNull() && is.isEmpty() && ts.isEmpty()) {
        w = bg.width();
        h = bg.height();
    }
    return QSize(w, h);
}

void Button::sizeToFit()
{
    resize(sizeThatFits());
}

// Image and title side by side, centred as a group (or aligned), each moved by
// half the difference of its opposite insets.
QRect Button::imageRect() const
{
    const QRect content = rect().marginsRemoved(m_contentInsets);
    const QPixmap img = currentImage();
    if (img.isNull())
        return QRect();
    QSize is = img.size();
    // An image larger than the content area is shrunk with its aspect ratio kept. The title then
    // gets only the width left over, so the group fits the content width.
    if (is.width() > content.width() || is.height() > content.height())
        is.scale(content.size().expandedTo(QSize(0, 0)), Qt::KeepAspectRatio);
    const QSize ts = titleSize();
    const int group = is.width() + std::min(ts.width(), std::max(0, content.width() - is.width()));
    int x = content.x();
    if (m_hAlign & Qt::AlignHCenter)
        x = content.x() + (content.width() - group) / 2;
    else if (m_hAlign & Qt::AlignRight)
        x = content.right() + 1 - group;
    const int y = content.y() + (content.height() - is.height()) / 2;
    QRect r(QPoint(x, y), is);
    // Opposite insets cancel each other: insets of 4 left and 0 right move the image 2 points
    // right without changing its size.
    r.translate((m_imageInsets.left() - m_imageInsets.right()) / 2, (m_imageInsets.top() - m_imageInsets.bottom()) / 2);
    return r;
}

QRect Button::titleRect() const
{
    const QRect content = rect().marginsRemoved(m_contentInsets);
    const QSize fullTitle = titleSize();
    if (fullTitle.isEmpty())
        return QRect();
    // The title's group width is computed the same way imageRect computes it, so both start at the
    // same x; the image's inset shift is not carried over to the title.
    const QRect ir = imageRect();
    const int iw = ir.isNull() ? 0 : ir.width();
    const int tw = std::min(fullTitle.width(), std::max(0, content.width() - iw));
    const int group = iw + tw;
    int x = content.x();
    if (m_hAlign & Qt::AlignHCenter)
        x = content.x() + (content.width() - group) / 2;
    else if (m_hAlign & Qt::AlignRight)
        x = content.right() + 1 - group;
    x += iw;
    const int y = content.y() + (content.height() - fullTitle.height()) / 2;
    QRect r(x, y, tw, fullTitle.height());
    r.translate((m_titleInsets.left() - m_titleInsets.right()) / 2, (m_titleInsets.top() - m_titleInsets.bottom()) / 2);
    return r;
}

static QPixmap adjusted(const QPixmap& pm, bool darken, bool dim)
{
    // The picture is returned unchanged when there is nothing to apply, which avoids a conversion.
    if (pm.isNull() || (!darken && !dim))
        return pm;
    QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    if (darken) {
        // SourceAtop paints the translucent black only over pixels already present, darkening the
        // picture without filling its transparent areas.
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(img.rect(), QColor(0, 0, 0, 90));
    }
    if (dim) {
        // DestinationIn multiplies every pixel's alpha by 128/255, roughly halving its opacity.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.fillRect(img.rect(), QColor(0, 0, 0, 128));
    }
    p.end();
    return QPixmap::fromImage(img);
}

void Button::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    paintBackground(p);
    const int s = state();
    const bool darken = isHighlighted() && m_adjustHighlighted;
    const bool dim = !isEnabled() && m_adjustDisabled;

    // Automatic darkening or dimming applies only to pictures borrowed from another state; a
    // picture set for this exact state is drawn as given.
    const bool ownBg = m_backgrounds.contains(s);
    QPixmap bg = currentBackgroundImage();
    if (!bg.isNull())
        p.drawPixmap(rect(), ownBg ? bg : adjusted(bg, darken, dim));

    const bool ownImg = m_images.contains(s);
    QPixmap img = currentImage();
    if (!img.isNull())
        p.drawPixmap(imageRect(), ownImg ? img : adjusted(img, darken, dim));

    const QString t = currentTitle();
    if (!t.isEmpty()) {
        const QRect tr = titleRect();
        p.setFont(m_font);
        QColor c = currentTitleColor();
        // Likewise, a disabled title without a colour of its own is drawn at half the alpha of its
        // fallback colour.
        if (!isEnabled() && !m_titleColors.contains(s))
            c.setAlphaF(c.alphaF() * 0.5);
        p.setPen(c);
        const QFontMetrics fm(m_font);
        p.drawText(tr, Qt::AlignCenter | Qt::TextSingleLine, fm.elidedText(t, Qt::ElideRight, tr.width() + 1));
    }
    // While highlighted, and only if enabled, a white glow of radius 20 that fades to transparent
    // is drawn at the centre.
    if (m_showsTouch && isHighlighted()) {
        QRadialGradient g(rect().center(), 20);
        g.setColorAt(0, QColor(255, 255, 255, 200));
        g.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawEllipse(rect().center(), 20, 20);
    }
    paintBorder(p);
}
