// What every view can do, for any QWidget: an integer tag and lookup by tag,
// alpha for the view and everything in it, whether it takes touches, and the
// other small view operations the screens use.
//
// Touches: a view that does not take them (user interaction off, or alpha below
// 0.01) is passed over by hit testing together with its subviews, as are hidden
// views; the point goes to what lies below.
#pragma once

#include <QColor>
#include <QList>

class QWidget;

namespace UI {

inline constexpr const char* TagProperty = "vexoTag";

void setTag(QWidget* view, int tag);
int tag(const QWidget* view);   // 0 when none was set
// The view itself when its tag matches, else the first match among its
// descendants, depth first in subview order; nullptr when none.
QWidget* viewWithTag(QWidget* view, int tag);

// Alpha 0..1 of the view and its subviews. Below 0.01 the view takes no touches.
void setAlpha(QWidget* view, double alpha);
double alpha(const QWidget* view);

void setUserInteractionEnabled(QWidget* view, bool enabled);
bool isUserInteractionEnabled(const QWidget* view);

// Direct child widgets, back to front.
QList<QWidget*> subviews(const QWidget* view);
void removeAllSubviews(QWidget* view);
// Takes the view out of its superview and frees it later.
void removeFromSuperview(QWidget* view);
void addSubview(QWidget* superview, QWidget* view);

// Plain fill colour of any widget (no corner radius; View draws those).
void setBackgroundColor(QWidget* view, const QColor& color);

// Ends text editing inside view: the focused field below it loses the focus.
void endEditing(QWidget* view);

// Controls (buttons, sliders, text fields and our Control) keep the touches that
// start on them: scroll views and gesture recognisers above them do not act.
bool isControl(const QWidget* widget);
// Marks a widget that handles its own touches as a control.
void setActsAsControl(QWidget* widget, bool on);

} // namespace UI
