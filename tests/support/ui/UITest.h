// Widget test helpers: tap, drag and type at points of an offscreen widget
// tree as a user would (the events go through the window, so hit testing,
// grabs and the touch routing work as in the program), find views by their
// text, and save screenshots.
#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <functional>

class QWidget;
class QWindow;

namespace UITest {

// Shows the widget's window when needed and waits until it is exposed.
QWindow* ensureWindow(QWidget* widget);

// Mouse at a point in the widget's coordinates (its centre when omitted).
void press(QWidget* widget, QPoint pos = QPoint(-1, -1));
void move(QWidget* widget, QPoint pos);
void release(QWidget* widget, QPoint pos = QPoint(-1, -1));
void tap(QWidget* widget, QPoint pos = QPoint(-1, -1));
// Press at from, move in steps to to, release there. betweenSteps runs after
// every move (to advance a test clock, say).
void drag(QWidget* widget, QPoint from, QPoint to, int steps = 10, const std::function<void()>& betweenSteps = {});
// Taps the widget (to focus it) and types the text into the focused widget,
// Chinese and other non-ASCII characters included.
void typeText(QWidget* widget, const QString& text);

// Views below root (root included) whose "text" property equals text.
QList<QWidget*> findViewsByText(QWidget* root, const QString& text, bool visibleOnly = true);
QWidget* findViewByText(QWidget* root, const QString& text, bool visibleOnly = true);

// Renders the widget into a PNG at path (folders are made); true on success.
bool saveScreenshot(QWidget* widget, const QString& path);

void processEvents();

} // namespace UITest
