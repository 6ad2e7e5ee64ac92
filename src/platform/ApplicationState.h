// Whether the application is active. On a desktop the application is active
// while its main window is shown and not minimised; losing keyboard focus to
// another window does not resign it. Signals fire on the main thread, only on
// a change.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class ApplicationState : public QObject {
    Q_OBJECT
public:
    static ApplicationState& shared();

    // Follows this window's visibility and minimised state from now on.
    void setMainWindow(QWidget* window);
    QWidget* mainWindow() const;

    bool isActive() const;
    // For tests and for code without a window: sets the state directly.
    void setActive(bool active);

signals:
    void didBecomeActive();
    void willResignActive();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ApplicationState() = default;
    void update();

    QPointer<QWidget> m_window;
    bool m_active = false;
};
