// The application's idle timer. While it is disabled (radio plays) the
// desktop's screensaver is held off through org.freedesktop.ScreenSaver
// Inhibit on the session bus, and released with UnInhibit when it is enabled
// again. Without a session bus, or without that service, nothing happens.
// Main thread only; calls on the bus never block.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <optional>

class IdleTimer : public QObject {
    Q_OBJECT
public:
    static inline const QString Service = QStringLiteral("org.freedesktop.ScreenSaver");
    static inline const QString Path = QStringLiteral("/org/freedesktop/ScreenSaver");

    // The process's idle timer, on the session bus when one exists.
    static IdleTimer& shared();

    // An idle timer that talks over bus (none: it only keeps its flag).
    explicit IdleTimer(std::optional<QDBusConnection> bus, QObject* parent = nullptr);
    ~IdleTimer() override;

    void setIdleTimerDisabled(bool disabled);
    bool isIdleTimerDisabled() const { return m_disabled; }
    // Whether the screensaver is held off now (the service answered Inhibit).
    bool isInhibiting() const { return m_cookie.has_value(); }

signals:
    // The hold on the screensaver was taken or released.
    void inhibitionChanged(bool inhibiting);

private:
    void sync();

    std::optional<QDBusConnection> m_bus;
    std::optional<uint> m_cookie;
    bool m_disabled = false;
    bool m_pending = false;
};
