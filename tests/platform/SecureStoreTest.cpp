#include "platform/SecureStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

using SecureStoreSelection::Backend;

TEST(SecureStore, MemoryStoreKeepsOneSecretPerAccount)
{
    auto store = makeMemorySecureStore();
    EXPECT_FALSE(store->isPersistent());
    EXPECT_FALSE(store->secretForAccount("13800000000").has_value());

    EXPECT_TRUE(store->setSecret("tok-1", "13800000000"));
    EXPECT_TRUE(store->setSecret(QString::fromUtf8("令牌"), "other"));
    EXPECT_EQ(store->secretForAccount("13800000000"), QString("tok-1"));
    EXPECT_TRUE(store->setSecret("tok-2", "13800000000"));
    EXPECT_EQ(store->secretForAccount("13800000000"), QString("tok-2"));
    EXPECT_EQ(store->secretForAccount("other"), QString::fromUtf8("令牌"));

    // An empty secret is a secret; removing is per account.
    EXPECT_TRUE(store->setSecret("", "empty"));
    EXPECT_EQ(store->secretForAccount("empty"), QString(""));
    store->removeSecretForAccount("13800000000");
    EXPECT_FALSE(store->secretForAccount("13800000000").has_value());
    EXPECT_TRUE(store->secretForAccount("other").has_value());
    store->removeSecretForAccount("never-stored");
}

TEST(SecureStore, SharedStoreIsMemoryWhenForced)
{
    // The test main sets VEXO_SECURE_STORE=memory.
    EXPECT_FALSE(SecureStore::shared().isPersistent());
    EXPECT_EQ(SecureStoreSelection::chooseForEnvironment(), Backend::Memory);
}

struct SelectionCase {
    const char* name;
    QString forced;
    QString bus;
    bool runtimeBus;      // XDG_RUNTIME_DIR holds a "bus" socket
    bool serviceAnswers;
    Backend expected;
    bool probed;
};

TEST(SecureStore, SelectionAsksTheServiceOnlyWhenABusExists)
{
    QTemporaryDir withBus, withoutBus;
    ASSERT_TRUE(withBus.isValid() && withoutBus.isValid());
    QFile bus(withBus.filePath("bus"));
    ASSERT_TRUE(bus.open(QIODevice::WriteOnly));
    bus.close();

    const QString address = "unix:path=/run/user/1000/bus";
    const QList<SelectionCase> cases = {
        {"forced memory", "memory", address, true, true, Backend::Memory, false},
        {"forced, any case", " Memory ", address, false, true, Backend::Memory, false},
        {"no bus at all", "", "", false, true, Backend::Memory, false},
        {"bus address, service answers", "", address, false, true, Backend::Libsecret, true},
        {"bus address, no service", "", address, false, false, Backend::Memory, true},
        {"runtime bus socket", "", "", true, true, Backend::Libsecret, true},
        {"unknown setting means automatic", "keychain", address, false, true, Backend::Libsecret, true},
    };
    for (const auto& c : cases) {
        int probes = 0;
        int askedTimeout = -1;
        const Backend got = SecureStoreSelection::choose(
            c.forced, c.bus, c.runtimeBus ? withBus.path() : withoutBus.path(),
            [&](int timeoutMs) {
                ++probes;
                askedTimeout = timeoutMs;
                return c.serviceAnswers;
            });
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(probes, c.probed ? 1 : 0) << c.name;
        if (c.probed) {
            EXPECT_EQ(askedTimeout, SecureStoreSelection::ProbeTimeoutMs) << c.name;
        }
    }
}

TEST(SecureStore, ProbeDoesNotWaitForAServiceThatHangs)
{
    EXPECT_TRUE(SecureStoreSelection::answersWithin([] { return true; }, 5000));
    EXPECT_FALSE(SecureStoreSelection::answersWithin([] { return false; }, 5000));
    EXPECT_FALSE(SecureStoreSelection::answersWithin([]() -> bool { throw std::runtime_error("x"); }, 5000));

    // The check is still blocked when answersWithin gives up on it.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    EXPECT_FALSE(SecureStoreSelection::answersWithin([release, ended] {
        while (!*release)
            QThread::msleep(5);
        *ended = true;
        return true;
    }, 50));
    EXPECT_FALSE(*ended);
    *release = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended->load(); }, 5000));
}

// ---- against a private session bus ----
//
// The Secret Service checks run in a child copy of this test program inside
// dbus-run-session, so that the bus this process talks to is never touched.

const char* const ChildModeVariable = "VEXO_SECRET_SERVICE_CHILD";

QString busConfig(const QString& dir, bool withHangingService)
{
    const QString services = dir + "/services";
    QDir().mkpath(services);
    if (withHangingService) {
        // Activation starts a program that never claims the name.
        QFile service(services + "/org.freedesktop.secrets.service");
        service.open(QIODevice::WriteOnly);
        service.write("[D-BUS Service]\nName=org.freedesktop.secrets\nExec=/bin/sleep 10\n");
    }
    const QString path = dir + "/bus.conf";
    QFile conf(path);
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral(
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig>\n"
                   "  <type>session</type>\n"
                   "  <listen>unix:tmpdir=%1</listen>\n"
                   "  <servicedir>%2</servicedir>\n"
                   "  <limit name=\"service_start_timeout\">30000</limit>\n"
                   "  <policy context=\"default\">\n"
                   "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                   "    <allow eavesdrop=\"true\"/>\n"
                   "    <allow own=\"*\"/>\n"
                   "  </policy>\n"
                   "</busconfig>\n")
                   .arg(dir, services)
                   .toUtf8());
    return path;
}

// Runs the child test in the given mode inside a private bus and checks that
// it passed within waitMs.
void runChild(const QString& mode, bool withHangingService, int waitMs)
{
    const QString runner = QStandardPaths::findExecutable("dbus-run-session");
    if (runner.isEmpty())
        GTEST_SKIP() << "dbus-run-session is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.insert(ChildModeVariable, mode);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(runner, {"--config-file", busConfig(dir.path(), withHangingService), "--",
                         QCoreApplication::applicationFilePath(),
                         "--gtest_filter=SecureStorePrivateBus.Child"});
    ASSERT_TRUE(child.waitForStarted());
    const bool finished = child.waitForFinished(waitMs);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    const QString output = QString::fromUtf8(child.readAll());
    ASSERT_TRUE(finished) << "the child waited for the Secret Service:\n" << qPrintable(output);
    if (output.contains("[  SKIPPED ]"))
        GTEST_SKIP() << qPrintable(output.section("[  SKIPPED ]", 0, 0).section('\n', -3));
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(output);
    EXPECT_TRUE(output.contains("[       OK ] SecureStorePrivateBus.Child")) << qPrintable(output);
}

TEST(SecureStorePrivateBus, NoServiceOnTheBusMeansMemory) { runChild("none", false, 60000); }

TEST(SecureStorePrivateBus, HangingServiceMeansMemoryWithoutWaiting)
{
    // The service would take 10 s to fail; the child must be done long before.
    runChild("hang", true, 8000);
}

TEST(SecureStorePrivateBus, KeyringRoundTrip) { runChild("keyring", false, 60000); }

// Starts gnome-keyring-daemon on the private bus with an unlocked login keyring.
bool startKeyring(QProcess& daemon, const QString& runtimeDir, QString& why)
{
    const QString program = QStandardPaths::findExecutable("gnome-keyring-daemon");
    if (program.isEmpty()) {
        why = "gnome-keyring-daemon is not installed";
        return false;
    }
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Its control socket goes into a folder of this test.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtimeDir);
    daemon.setProcessEnvironment(env);
    daemon.start(program, {"--foreground", "--components=secrets", "--unlock"});
    if (!daemon.waitForStarted()) {
        why = "gnome-keyring-daemon did not start";
        return false;
    }
    // The password of the login keyring, read from standard input.
    daemon.write("vexo-test-password");
    daemon.closeWriteChannel();
    daemon.waitForBytesWritten(5000);
    for (int i = 0; i < 100; ++i) {
        if (SecureStoreSelection::probeSecretService(2000))
            return true;
        QTest::qWait(50);
    }
    why = "gnome-keyring-daemon did not answer";
    return false;
}

TEST(SecureStorePrivateBus, Child)
{
    const QString mode = qEnvironmentVariable(ChildModeVariable);
    if (mode.isEmpty())
        GTEST_SKIP() << "runs only as the child of the other SecureStorePrivateBus tests";
    const QString bus = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_FALSE(bus.isEmpty());

    auto choose = [&] {
        return SecureStoreSelection::choose("", bus, "", SecureStoreSelection::probeSecretService);
    };
    if (mode == "none" || mode == "hang") {
        EXPECT_EQ(choose(), Backend::Memory);
        return;
    }

    QProcess daemon;
    QString why;
    QTemporaryDir runtimeDir;
    if (!startKeyring(daemon, runtimeDir.path(), why))
        GTEST_SKIP() << qPrintable(why);
    EXPECT_EQ(choose(), Backend::Libsecret);
    {
        auto store = makeLibsecretSecureStore();
        EXPECT_TRUE(store->isPersistent());
        EXPECT_FALSE(store->secretForAccount("13800000000").has_value());
        EXPECT_TRUE(store->setSecret("tok-1", "13800000000"));
        EXPECT_TRUE(store->setSecret(QString::fromUtf8("令牌"), "13800000000"));
        EXPECT_TRUE(store->setSecret("tok-other", "13900000000"));
    }
    {
        // A new store finds what the first one kept.
        auto store = makeLibsecretSecureStore();
        EXPECT_EQ(store->secretForAccount("13800000000"), QString::fromUtf8("令牌"));
        store->removeSecretForAccount("13800000000");
        EXPECT_FALSE(store->secretForAccount("13800000000").has_value());
        EXPECT_EQ(store->secretForAccount("13900000000"), QString("tok-other"));
    }
    daemon.terminate();
    daemon.waitForFinished(5000);
}

} // namespace
