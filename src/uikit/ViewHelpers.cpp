/*
 * Gives any QWidget view-like behaviour (tag, alpha, touch switch, control mark) by keeping that
 * state in dynamic Qt properties instead of in a subclass. setAlpha and setUserInteractionEnabled
 * both end in updateTransparency, which recomputes WA_TransparentForMouseEvents from both stored
 * values, so the two setters can be called in any order. Alpha is drawn by a
 * QGraphicsOpacityEffect that exists only while alpha is below 1. The subview helpers walk
 * children(), skipping non-widgets and separate windows.
 */
#include "uikit/ViewHelpers.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QTextEdit>
#include <QWidget>

namespace UI {

namespace {
constexpr const char* AlphaProperty = "vexoAlpha";
constexpr const char* NoInteractionProperty = "vexoNoInteraction";
constexpr const char* ControlProperty = "vexoControl";

void updateTransparency(QWidget* view)
{
    // Either reason turns touches off. For example, alpha 0.005 with interaction enabled still
    // passes touches through.
    const bool off = view->property(NoInteractionProperty).toBool() || alpha(view) < 0.01;
    view->setAttribute(Qt::WA_TransparentForMouseEvents, off);
}
} // namespace

void setTag(QWidget* view, int tag)
{
    if (view)
        view->setProperty(TagProperty, tag);
}

int tag(const QWidget* view)
{
    // An unset property converts to 0, so an untagged view reads as tag 0 and viewWithTag(view, 0)
    // returns the view itself.
    return view ? view->property(TagProperty).toInt() : 0;
}

QWidget* viewWithTag(QWidget* view, int t)
{
    if (!view)
        return nullptr;
    if (tag(view) == t)
        return view;
    for (QObject* child : view->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Child windows are separate top-level windows, not subviews, so they are not searched.
        if (!w || w->isWindow())
            continue;
        if (QWidget* found = viewWithTag(w, t))
            return found;
    }
    return nullptr;
}

void setAlpha(QWidget* view, double a)
{
    if (!view)
        return;
    // For example, 1.4 becomes 1.0, which takes the effect off.
    a = std::clamp(a, 0.0, 1.0);
    view->setProperty(AlphaProperty, a);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    if (a >= 1.0) {
        // Only an opacity effect is removed, so any other effect stays at full alpha.
        if (effect)
            view->setGraphicsEffect(nullptr);
    } else {
        if (!effect) {
            effect = new QGraphicsOpacityEffect(view);
            view->setGraphicsEffect(effect);
        }
        effect->setOpacity(a);
    }
    updateTransparency(view);
}

double alpha(const QWidget* view)
{
    if (!view)
        return 1.0;
    const QVariant v = view->property(AlphaProperty);
    // Never set means fully opaque.
    return v.isValid() ? v.toDouble() : 1.0;
}

void setUserInteractionEnabled(QWidget* view, bool enabled)
{
    if (!view)
        return;
    // Stored inverted, so an unset property (false) means enabled.
    view->setProperty(NoInteractionProperty, !enabled);
    updateTransparency(view);
}

bool isUserInteractionEnabled(const QWidget* view)
{
    return view && !view->property(NoInteractionProperty).toBool();
}

QList<QWidget*> subviews(const QWidget* view)
{
    QList<QWidget*> out;
    if (!view)
        return out;
    for (QObject* child : view->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            out.append(w);
    return out;
}

void removeAllSubviews(QWidget* view)
{
    // The loop runs over a copied list, so reparenting the children during it does not disturb the
    // iteration.
    for (QWidget* w : subviews(view))
        removeFromSuperview(w);
}

void removeFromSuperview(QWidget* view)
{
    if (!view)
        return;
    view->hide();
    view->setParent(nullptr);
    // The view leaves children() at once, but deletion waits for the event loop, so a caller still
    // inside one of the view's handlers can return first.
    view->deleteLater();
}

void addSubview(QWidget* superview, QWidget* view)
{
    if (!superview || !view)
        return;
    if (view->parentWidget() != superview) {
        // setParent makes a widget invisible. Only a view someone explicitly hid stays hidden; a
        // new widget that was never shown is shown.
        const bool hidden = view->isHidden() && view->testAttribute(Qt::WA_WState_ExplicitShowHide);
        view->setParent(superview);
        if (!hidden)
            view->show();
    }
    // Raising happens even when the parent is unchanged, so adding a view again brings it to the
    // front.
    view->raise();
}

void setBackgroundColor(QWidget* view, const QColor& color)
{
    if (!view)
        return;
    QPalette p = view->palette();
    p.setColor(QPalette::Window, color);
    view->setPalette(p);
    // With a fully transparent colour no fill is drawn, although the palette still holds the
    // colour.
    view->setAutoFillBackground(color.alpha() > 0);
}

void endEditing(QWidget* view)
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && view && (focus == view || view->isAncestorOf(focus)))
        focus->clearFocus();
}

bool isControl(const QWidget* w)
{
    if (!w)
        return false;
    return w->property(ControlProperty).toBool() || qobject_cast<const QAbstractButton*>(w)
        || qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QLineEdit*>(w)
        || qobject_cast<const QTextEdit*>(w);
}

void setActsAsControl(QWidget* widget, bool on)
{
    // Clearing the mark does not stop buttons, sliders and text widgets from counting as controls.
    if (widget)
        widget->setProperty(ControlProperty, on);
}

} // namespace UI
