/*
 * Holds off the desktop screensaver over D-Bus while the idle timer is disabled.
 * setIdleTimerDisabled() stores the wanted state, and sync() compares it with the cookie held from
 * the last Inhibit. Inhibit is sent asynchronously, and m_pending blocks further calls until its
 * reply arrives; the reply handler then runs sync() again to pick up any change made in the
 * meantime. UnInhibit is sent without waiting for a reply.
 */
#include "platform/IdleTimer.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QPointer>

namespace {
const QString Interface = QStringLiteral("org.freedesktop.ScreenSaver");

// The session bus's address; empty when there is none (nothing is launched).
QString sessionBusAddress()
{
    // The environment variable takes precedence; otherwise the runtime directory's "bus" socket is
    // used, but only if that file exists.
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")))
        return QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus");
    return QString();
}
} // namespace

IdleTimer& IdleTimer::shared()
{
    static IdleTimer* timer = [] {
        std::optional<QDBusConnection> bus;
        const QString address = sessionBusAddress();
        if (!address.isEmpty()) {
            // A private, named connection to that address; if it fails, the timer gets no bus and
            // only keeps its flag.
            QDBusConnection c = QDBusConnection::connectToBus(address, QStringLiteral("vexo-idle-timer"));
            if (c.isConnected())
                bus = c;
        }
        return new IdleTimer(bus, qApp);
    }();
    return *timer;
}

IdleTimer::IdleTimer(std::optional<QDBusConnection> bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

IdleTimer::~IdleTimer()
{
    // A hold still taken is released when the object goes away, again without blocking.
    if (m_cookie && m_bus && m_bus->isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("UnInhibit"));
        call << *m_cookie;
        m_bus->call(call, QDBus::NoBlock);
    }
}

void IdleTimer::setIdleTimerDisabled(bool disabled)
{
    m_disabled = disabled;
    sync();
}

void IdleTimer::sync()
{
    // While Inhibit is pending, nothing is sent; the reply handler calls sync() again.
    if (m_pending || !m_bus || !m_bus->isConnected())
        return;
    if (!m_disabled && m_cookie) {
        QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("UnInhibit"));
        call << *m_cookie;
        m_bus->call(call, QDBus::NoBlock);
        m_cookie.reset();
        emit inhibitionChanged(false);
        return;
    }
    if (m_disabled && !m_cookie) {
        QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Inhibit"));
        call << QCoreApplication::applicationName() << QStringLiteral("Playing radio");
        m_pending = true;
        // The call is abandoned after 5000 ms, which arrives as an error reply.
        auto* watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call, 5000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
            watcher->deleteLater();
            m_pending = false;
            const QDBusPendingReply<uint> reply = *watcher;
            // On error the cookie stays empty, and no retry is made until setIdleTimerDisabled()
            // is called again.
            if (reply.isError())
                return; // no such service: the screensaver is not ours to hold
            m_cookie = reply.value();
            emit inhibitionChanged(true);
            // For example, disabling sends Inhibit; if the timer is enabled before the reply, that
            // sync() returns at once, and once the cookie arrives this call sends UnInhibit and
            // emits false.
            sync(); // enabled again meanwhile: release at once
        });
    }
}
