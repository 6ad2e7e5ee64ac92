#include "Common/ALButton.h"

#include <QMouseEvent>

ALButton::ALButton(QWidget* parent)
    : Button(parent)
{
    watchParent();
}

bool ALButton::pointInside(const QPoint& p) const
{
    if (isHidden())
        return false;
    return rect().adjusted(-TouchMargin, -TouchMargin, TouchMargin, TouchMargin).contains(p);
}

void ALButton::watchParent()
{
    if (m_watched == parentWidget())
        return;
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = parentWidget();
    if (m_watched)
        m_watched->installEventFilter(this);
}

void ALButton::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::ParentChange)
        watchParent();
    Button::changeEvent(e);
}

bool ALButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_watched)
        return Button::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint local = me->position().toPoint() - pos();
    auto forward = [&](QEvent::Type t) {
        QMouseEvent f(t, QPointF(local), me->globalPosition(), me->button(), me->buttons(), me->modifiers());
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
        // The superview got a press in the margin around the button.
        if (!isVisible() || !isEnabled() || rect().contains(local) || !pointInside(local))
            return false;
        m_forwarding = forward(type);
        return m_forwarding;
    }
    if (!m_forwarding)
        return false;
    forward(type);
    if (type == QEvent::MouseButtonRelease)
        m_forwarding = false;
    return true;
}
