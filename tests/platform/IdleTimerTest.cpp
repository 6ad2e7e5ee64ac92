// The idle timer's hold on the desktop's screensaver, against a private
// session bus (a dbus-daemon of this test) with a stand-in screensaver service.
#include "platform/IdleTimer.h"
#include "support/Wait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Answers Inhibit with cookies 41, 42, ... and logs every call.
class FakeScreenSaver : public QDBusVirtualObject {
public:
    QStringList log;
    // Pre-incremented on each Inhibit, so the first cookie handed out is 41 and the tests expect
    // UnInhibit 41, 42 and 43 in that order.
    uint next = 40;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Calls on any other interface, and calls with an unexpected member or argument count
        // below, return false and are left unhandled.
        if (message.interface() != IdleTimer::Service)
            return false;
        const QList<QVariant> args = message.arguments();
        if (message.member() == "Inhibit" && args.size() == 2) {
            log << QStringLiteral("Inhibit %1 (%2)").arg(args[0].toString(), args[1].toString());
            // The cookie is sent as a uint, the type the UnInhibit branch reads back with toUInt.
            connection.send(message.createReply(QVariant::fromValue(++next)));
            return true;
        }
        if (message.member() == "UnInhibit" && args.size() == 1) {
            log << QStringLiteral("UnInhibit %1").arg(args[0].toUInt());
            connection.send(message.createReply());
            return true;
        }
        return false;
    }
    // These tests need no introspection, so it returns an empty description.
    QString introspect(const QString&) const override { return QString(); }
};

// A dbus-daemon of its own, listening in a temporary folder.
class PrivateBus {
public:
    PrivateBus()
    {
        const QString program = QStandardPaths::findExecutable("dbus-daemon");
        // If dbus-daemon is missing or the temporary folder failed, m_address stays empty and isUp
        // reports false, which makes the bus tests skip.
        if (program.isEmpty() || !m_dir.isValid())
            return;
        const QString config = m_dir.filePath("bus.conf");
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        // The policy lets any connection own names, send anywhere and eavesdrop, so the test can
        // register the screensaver name on this bus.
        file.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                  "<policy context=\"default\"><allow send_destination=\"*\"/><allow eavesdrop=\"true\"/>"
                                  "<allow own=\"*\"/>"
                                  "</policy></busconfig>\n")
                       .arg(m_dir.path())
                       .toUtf8());
        file.close();
        // --nofork keeps the daemon a child that QProcess can stop, and --print-address=1 writes
        // the bus address to its standard output.
        m_daemon.start(program, {"--config-file", config, "--nofork", "--print-address=1"});
        // A daemon that does not print within five seconds leaves the address empty.
        if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(5000))
            return;
        // The first output line is the address; trimming drops its line end.
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        // Terminate first; kill only if the daemon has not exited after three seconds.
        if (!m_daemon.waitForFinished(3000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
    }
    bool isUp() const { return !m_address.isEmpty(); }
    // A connection of this process; Qt closes it at exit.
    QDBusConnection connect(const QString& name)
    {
        // connectToBus hands back an existing connection when a name is reused, so the serial
        // makes every call a fresh connection even for the same name.
        static int serial = 0;
        return QDBusConnection::connectToBus(m_address, QStringLiteral("%1-%2").arg(name).arg(++serial));
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

TEST(IdleTimer, WithoutABusOnlyTheFlagChanges)
{
    IdleTimer timer(std::nullopt);
    timer.setIdleTimerDisabled(true);
    EXPECT_TRUE(timer.isIdleTimerDisabled());
    EXPECT_FALSE(timer.isInhibiting());
    timer.setIdleTimerDisabled(false);
    EXPECT_FALSE(timer.isIdleTimerDisabled());
}

TEST(IdleTimer, HoldsOffTheScreensaverWhileDisabledAndLetsItGoOnce)
{
    PrivateBus bus;
    if (!bus.isUp())
        GTEST_SKIP() << "no dbus-daemon";
    FakeScreenSaver saver;
    QDBusConnection service = bus.connect("screensaver");
    ASSERT_TRUE(service.isConnected());
    ASSERT_TRUE(service.registerService(IdleTimer::Service));
    ASSERT_TRUE(service.registerVirtualObject(IdleTimer::Path, &saver));

    {
        IdleTimer timer(bus.connect("client"));
        timer.setIdleTimerDisabled(true);
        // The second true must not send a second Inhibit.
        timer.setIdleTimerDisabled(true);
        ASSERT_TRUE(waitUntil([&] { return timer.isInhibiting(); }));
        EXPECT_EQ(saver.log, QStringList({"Inhibit vexo-hd-test (Playing radio)"})) << "one hold for two calls";

        timer.setIdleTimerDisabled(false);
        // isInhibiting turns false at once, before the UnInhibit call reaches the service, hence
        // the wait on the log.
        EXPECT_FALSE(timer.isInhibiting());
        ASSERT_TRUE(waitUntil([&] { return saver.log.size() == 2; }));
        EXPECT_EQ(saver.log.last(), "UnInhibit 41");

        // Enabled again before the service answered: the hold is given back as soon as it comes.
        timer.setIdleTimerDisabled(true);
        // The Inhibit reply for cookie 42 arrives after the timer is enabled again, so the log
        // reaches four entries only if the timer releases the hold when that reply comes.
        timer.setIdleTimerDisabled(false);
        ASSERT_TRUE(waitUntil([&] { return saver.log.size() == 4; }));
        EXPECT_EQ(saver.log[3], "UnInhibit 42");
        EXPECT_FALSE(timer.isInhibiting());

        // A timer that goes away while holding lets go.
        timer.setIdleTimerDisabled(true);
        ASSERT_TRUE(waitUntil([&] { return timer.isInhibiting(); }));
    }
    // Leaving the block destroys the timer while it holds cookie 43; the log reaching six entries
    // shows the destructor sent UnInhibit.
    ASSERT_TRUE(waitUntil([&] { return saver.log.size() == 6; }));
    EXPECT_EQ(saver.log.last(), "UnInhibit 43");
}

TEST(IdleTimer, ABusWithoutTheServiceHoldsNothing)
{
    PrivateBus bus;
    if (!bus.isUp())
        GTEST_SKIP() << "no dbus-daemon";
    IdleTimer timer(bus.connect("client"));
    bool changed = false;
    QObject::connect(&timer, &IdleTimer::inhibitionChanged, [&] { changed = true; });
    timer.setIdleTimerDisabled(true);
    // Gives the Inhibit call time to fail for want of the service; afterwards neither the hold nor
    // the signal may have changed, while the flag still reads true.
    settle(300);
    EXPECT_FALSE(timer.isInhibiting());
    EXPECT_FALSE(changed);
    EXPECT_TRUE(timer.isIdleTimerDisabled());
}

} // namespace
