/*
 * Decides whether the application counts as active by watching the main window through an event
 * filter. Show, hide, window-state and close events recompute the state from the window's
 * visibility and minimised flag. Only real changes reach the signals: willResignActive fires while
 * the flag is still true, and didBecomeActive fires after it is set. setActive lets code without a
 * window drive the same state directly.
 */
#include "platform/ApplicationState.h"

#include <QEvent>

ApplicationState& ApplicationState::shared()
{
    // The instance is created once on first use and never deleted, so it is still valid for any
    // caller during shutdown.
    static ApplicationState* instance = new ApplicationState;
    return *instance;
}

void ApplicationState::setMainWindow(QWidget* window)
{
    // Removing the filter from the previous window means that window's events no longer change the
    // state once it has been replaced.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    // Recomputes at once, so passing a null window, or a hidden or minimised one, resigns
    // immediately instead of waiting for the next event.
    update();
}

QWidget* ApplicationState::mainWindow() const { return m_window; }

bool ApplicationState::isActive() const { return m_active; }

void ApplicationState::setActive(bool active)
{
    if (active == m_active)
        return;
    if (!active)
        emit willResignActive();
    m_active = active;
    if (active)
        emit didBecomeActive();
}

bool ApplicationState::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
        case QEvent::Close:
            update();
            break;
        default:
            break;
        }
    }
    // The filter only observes: every event still goes on to the window.
    return QObject::eventFilter(watched, event);
}

void ApplicationState::update()
{
    // m_window is a QPointer, so a destroyed window reads as null here and counts as inactive.
    const bool active = m_window && m_window->isVisible() && !m_window->isMinimized();
    setActive(active);
}
