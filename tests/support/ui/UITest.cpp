/*
 * Drives a widget tree through its top-level QWindow: each mouse helper shows and exposes the
 * window, maps the widget point into window coordinates and sends the QTest event there. Tap, drag
 * and typeText are built from press, move and release, and the finders walk the widget tree
 * comparing the "text" property.
 */
#include "support/ui/UITest.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QTest>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace UITest {

namespace {
// (-1, -1) stands for the centre, so that exact point cannot be targeted; a 100x40 widget's centre
// is (49, 19).
QPoint centreOr(QWidget* w, QPoint pos)
{
    return pos == QPoint(-1, -1) ? w->rect().center() : pos;
}

QPoint inWindow(QWidget* w, QPoint local)
{
    QWidget* top = w->window();
    return w->mapTo(top, local);
}
} // namespace

// Waits at most one second and goes on whether or not the window was exposed; returns null when
// the window has no handle.
QWindow* ensureWindow(QWidget* widget)
{
    QWidget* top = widget->window();
    if (!top->isVisible())
        top->show();
    QWindow* window = top->windowHandle();
    if (window)
        (void)QTest::qWaitForWindowExposed(window, 1000);
    return window;
}

void press(QWidget* widget, QPoint pos)
{
    QWindow* window = ensureWindow(widget);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, inWindow(widget, centreOr(widget, pos)));
}

// No centre default: pos is used as given.
void move(QWidget* widget, QPoint pos)
{
    QWindow* window = ensureWindow(widget);
    QTest::mouseMove(window, inWindow(widget, pos));
}

void release(QWidget* widget, QPoint pos)
{
    QWindow* window = ensureWindow(widget);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, inWindow(widget, centreOr(widget, pos)));
}

void tap(QWidget* widget, QPoint pos)
{
    const QPoint p = centreOr(widget, pos);
    press(widget, p);
    release(widget, p);
}

// Example: from (0,0) to (100,0) in 3 steps moves to (33,0), (67,0) and (100,0), each rounded, so
// the last move lands on to; steps below 1 count as 1.
void drag(QWidget* widget, QPoint from, QPoint to, int steps, const std::function<void()>& betweenSteps)
{
    press(widget, from);
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        const QPoint p = from + (to - from) * i / steps;
        move(widget, p);
        if (betweenSteps)
            betweenSteps();
    }
    release(widget, to);
}

void typeText(QWidget* widget, const QString& text)
{
    tap(widget);
    // Keys go to whichever widget took focus from the tap, or to widget when none did.
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        focus = widget;
    // ASCII as key presses; other characters (Chinese, say) as key events carrying their text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            QTest::keyClick(focus, c.toLatin1());
            continue;
        }
        QString typed(c);
        // A surrogate pair is sent as one event so that the character arrives whole.
        if (c.isHighSurrogate() && i + 1 < text.size())
            typed += text.at(++i);
        QTest::sendKeyEvent(QTest::Press, focus, Qt::Key_unknown, typed, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, focus, Qt::Key_unknown, typed, Qt::NoModifier);
    }
}

QList<QWidget*> findViewsByText(QWidget* root, const QString& text, bool visibleOnly)
{
    QList<QWidget*> out;
    if (!root)
        return out;
    // The root is checked first, so findViewByText prefers it; widgets without a text property are
    // skipped.
    QList<QWidget*> all{root};
    all += root->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (visibleOnly && !w->isVisible())
            continue;
        const QVariant v = w->property("text");
        if (v.isValid() && v.toString() == text)
            out.append(w);
    }
    return out;
}

QWidget* findViewByText(QWidget* root, const QString& text, bool visibleOnly)
{
    const auto all = findViewsByText(root, text, visibleOnly);
    return all.isEmpty() ? nullptr : all.first();
}

bool saveScreenshot(QWidget* widget, const QString& path)
{
    if (!widget)
        return false;
    // Creates the parent folders first; false when the PNG cannot be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return widget->grab().save(path, "PNG");
}

void processEvents()
{
    QCoreApplication::processEvents();
}

} // namespace UITest
