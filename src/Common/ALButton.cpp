/*
 * Widens a button's hit area by TouchMargin on each side. It watches its current parent through an
 * event filter, so the parent's mouse events are offered to the button with pointInside as the
 * test. The watched parent follows each parent change.
 */
#include "Common/ALButton.h"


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
    // Installing the filter again on the same parent would be redundant. The old parent is
    // released before the new one is watched.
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
    // The superview got a press in the margin around the button.
    return forwardParentMouseEvent(event, [this](const QPoint& p) { return pointInside(p); });
}
