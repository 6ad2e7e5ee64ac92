// The login token in a real Secret Service. Each test starts a private session
// bus (dbus-run-session) and, where it needs one, gnome-keyring-daemon with an
// unlocked login keyring, all with HOME, XDG folders and the runtime folder in
// a temporary folder. The client runs are separate processes of
// vexo-session-client over the same folders, so "after a restart" is a new
// process, and the session itself can be restarted on the same keyring files.
//
// Every process starts from an environment whose session bus and runtime
// folder are decoys owned by this test, standing for the bus this process was
// started on; the test checks that nothing ever reached them.
#include "support/TestHttpServer.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Response = TestHttpServer::Response;
// A client run's output lines (plain strings, so that a failure prints them).
using Lines = std::vector<std::string>;

const QString ClientProgram = QStringLiteral(VEXO_BUILD_DIR "/tests/vexo-session-client");
const QString TokenAccount = QStringLiteral("vexo-hd.user-token"); // NetRequestComData::TokenAccount
const QString InEntryPath = QStringLiteral("/qv_cms_app_in/qv_cms_view/tolven20/n1_a.php");
const QByteArray KeyringPassword = "vexo-test-password";

// The token the test CMS hands out at a login of this phone number.
QString tokenFor(const QString& phone) { return "T0k3n-" + phone.right(4) + "-q7Zx"; }

// Whether data holds text in any of the encodings a file of ours could use.
bool holdsText(const QByteArray& data, const QString& text)
{
    QByteArray utf16be, utf16le;
    for (QChar c : text) {
        utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
        utf16le.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    }
    return data.contains(text.toUtf8()) || data.contains(utf16be) || data.contains(utf16le);
}

class SecretServiceSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : {"dbus-run-session", "gnome-keyring-daemon"}) {
            if (QStandardPaths::findExecutable(program).isEmpty())
                GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh installs it)";
        }
        ASSERT_TRUE(QFile::exists(ClientProgram)) << qPrintable(ClientProgram);
        ASSERT_TRUE(root.isValid());
        for (const char* dir : {"home/config", "home/data", "home/cache", "run", "decoy"})
            ASSERT_TRUE(QDir(root.path()).mkpath(dir));
        QFile::setPermissions(path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        ASSERT_TRUE(decoyBus.listen(path("decoy/bus"))) << qPrintable(decoyBus.errorString());

        // The server's thread may still answer while this fixture goes: the handlers hold what they need.
        ASSERT_TRUE(cms.listen());
        cms.routeHandler(InEntryPath, [base = cms.baseUrl()](const TestHttpServer::Request& r) {
            if (r.rawQuery.isEmpty())
                return Response::xml("<qv_cms_app/>"); // the in-network probe
            return Response::json(QString(R"({"n301_a": {"url": "%1/check.php"}})").arg(base).toUtf8());
        });
        cms.routeHandler("/check.php", [](const TestHttpServer::Request& r) {
            const QString phone = r.queryValue("qvs_phone_number");
            if (r.queryValue("qvs_func") != "check_mobile_user_v2" || r.queryValue("qvs_password") != "pw-good")
                return Response::json(R"({"state": 1, "reasion": "密码错误"})");
            return Response::json(QString(R"({"state": 0, "id": "%1", "token": "%2", "name": "小明"})")
                                      .arg(phone, tokenFor(phone))
                                      .toUtf8());
        });
    }

    void TearDown() override
    {
        stopSession();
        if (decoyBus.isListening()) {
            decoyBus.waitForNewConnection(0);
            EXPECT_FALSE(decoyBus.hasPendingConnections()) << "a process reached the bus of the test process";
            EXPECT_EQ(QDir(path("decoy")).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"bus"})
                << "a process wrote into the runtime folder of the test process";
        }
    }

    QString path(const QString& relative) const { return root.filePath(relative); }

    // What every process inherits: the decoys in place of the test process's session.
    QProcessEnvironment outerEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : env.keys()) {
            if (name.startsWith("DBUS_") || name.startsWith("GNOME_KEYRING") || name.startsWith("VEXO_"))
                env.remove(name);
        }
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path("decoy/bus"));
        env.insert("XDG_RUNTIME_DIR", path("decoy"));
        env.insert("HOME", path("home"));
        env.insert("XDG_CONFIG_HOME", path("home/config"));
        env.insert("XDG_DATA_HOME", path("home/data"));
        env.insert("XDG_CACHE_HOME", path("home/cache"));
        return env;
    }

    // The private session's processes: its bus and runtime folder, and the test CMS.
    QProcessEnvironment sessionEnvironment() const
    {
        QProcessEnvironment env = outerEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        env.insert("XDG_RUNTIME_DIR", path("run"));
        env.insert("VEXO_CMS_IN_HOST", cms.hostAndPort());
        env.insert("VEXO_CMS_OUT_HOST", cms.hostAndPort());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }

    // Starts the private bus and, withKeyring, the keyring daemon on it (with an
    // unlocked login keyring when unlocked). False when the test ends here (a
    // service could not start, or failed).
    bool startSession(bool withKeyring = true, bool hangingService = false, bool unlocked = true)
    {
        startBus(hangingService);
        if (withKeyring && !HasFatalFailure() && !IsSkipped())
            startKeyring(unlocked);
        return !HasFatalFailure() && !IsSkipped();
    }

    void stopSession()
    {
        stopKeyring();
        stopBus();
        releaseHangingService();
    }

    // Starts the private bus; hangingService puts a Secret Service on it that is
    // activated but never answers: it waits on a pipe until the session stops,
    // longer than a client's call to it may last.
    void startBus(bool hangingService = false)
    {
        QDir().mkpath(path("services"));
        QFile::remove(path("services/org.freedesktop.secrets.service"));
        if (hangingService) {
            const QByteArray fifo = path("hang").toLocal8Bit();
            ASSERT_TRUE(QFile::exists(path("hang")) || ::mkfifo(fifo.constData(), 0600) == 0);
            QFile service(path("services/org.freedesktop.secrets.service"));
            ASSERT_TRUE(service.open(QIODevice::WriteOnly));
            service.write("[D-BUS Service]\nName=org.freedesktop.secrets\nExec=/bin/sh -c 'exec cat \"$0\"' " + fifo + "\n");
        }
        QFile conf(path("bus.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig>\n"
                       "  <type>session</type>\n"
                       "  <listen>unix:dir=%1</listen>\n"
                       "  <servicedir>%2</servicedir>\n"
                       "  <limit name=\"service_start_timeout\">30000</limit>\n"
                       "  <policy context=\"default\">\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow eavesdrop=\"true\"/>\n"
                       "    <allow own=\"*\"/>\n"
                       "  </policy>\n"
                       "</busconfig>\n")
                       .arg(path("run"), path("services"))
                       .toUtf8());
        conf.close();

        // The session lasts as long as its shell reads its input: closing it (or this
        // process ending) ends the bus, and with it the keyring daemon.
        bus.setProcessEnvironment(outerEnvironment());
        bus.start("dbus-run-session", {"--config-file", path("bus.conf"), "--", "/bin/sh", "-c",
                                       "echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat >/dev/null"});
        ASSERT_TRUE(bus.waitForStarted(5000)) << qPrintable(bus.errorString());
        QElapsedTimer waited;
        waited.start();
        while (!bus.canReadLine() && bus.state() == QProcess::Running && waited.elapsed() < 10000)
            bus.waitForReadyRead(100);
        busAddress = QString::fromUtf8(bus.readLine()).trimmed();
        if (busAddress.isEmpty())
            GTEST_SKIP() << "no private session bus: " << bus.readAllStandardError().constData();
        ASSERT_TRUE(busAddress.contains(path("run"))) << qPrintable(busAddress);
    }

    void stopBus()
    {
        if (bus.state() == QProcess::NotRunning)
            return;
        bus.closeWriteChannel();
        if (!bus.waitForFinished(10000)) {
            bus.kill();
            bus.waitForFinished(5000);
        }
    }

    // Starts gnome-keyring-daemon on the private bus and, when unlocked, unlocks (at
    // first: makes) the login keyring in the temporary data folder. Without it
    // the service has no keyring to write into (and no prompt to make one).
    void startKeyring(bool unlocked = true)
    {
        keyring.setProcessEnvironment(sessionEnvironment());
        QStringList args{"--foreground", "--components=secrets"};
        if (unlocked)
            args << "--unlock";
        keyring.start("gnome-keyring-daemon", args);
        ASSERT_TRUE(keyring.waitForStarted(5000)) << qPrintable(keyring.errorString());
        // The keyring's password, on its input; written out before anything waits.
        if (unlocked) {
            keyring.write(KeyringPassword);
            keyring.waitForBytesWritten(5000);
        }
        keyring.closeWriteChannel();
        if (client({"wait-service", "15000"}) != Lines{"service: up"}) {
            keyring.waitForFinished(1000);
            GTEST_SKIP() << "gnome-keyring-daemon did not start: " << keyring.readAllStandardError().constData();
        }
    }

    void stopKeyring()
    {
        if (keyring.state() == QProcess::NotRunning)
            return;
        keyring.terminate();
        if (!keyring.waitForFinished(10000)) {
            keyring.kill();
            keyring.waitForFinished(5000);
        }
    }

    // Lets the hanging service end (it reads its pipe to the end).
    void releaseHangingService()
    {
        const QByteArray fifo = path("hang").toLocal8Bit();
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }

    // One run of the client; its output lines. A run that fails fails the test.
    Lines client(const QStringList& commands, int waitMs = 30000)
    {
        QProcess run;
        run.setProcessEnvironment(sessionEnvironment());
        run.start(ClientProgram, commands);
        const bool finished = run.waitForStarted(5000) && run.waitForFinished(waitMs);
        if (!finished) {
            run.kill();
            run.waitForFinished(5000);
        }
        const QString output = QString::fromUtf8(run.readAllStandardOutput());
        const QByteArray errors = run.readAllStandardError();
        EXPECT_TRUE(finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0)
            << "client " << qPrintable(commands.join(' ')) << ":\n"
            << qPrintable(output) << errors.constData();
        Lines lines;
        for (const QString& line : output.split('\n', Qt::SkipEmptyParts))
            lines.push_back(line.toStdString());
        return lines;
    }

    QByteArray defaultsFile() const
    {
        QFile file(path("home/config/vexo-hd/user-defaults.dat"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Every file below the temporary HOME (the client's folders and the keyring's) that holds text.
    Lines filesHolding(const QString& text) const
    {
        Lines found;
        QDirIterator it(path("home"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && holdsText(file.readAll(), text))
                found.push_back(file.fileName().toStdString());
        }
        return found;
    }

    QTemporaryDir root;
    QLocalServer decoyBus;
    TestHttpServer cms;
    QProcess bus;
    QString busAddress;
    QProcess keyring;
};

TEST_F(SecretServiceSession, TokenFromLoginOutlivesRestartsAndGoesAtLogout)
{
    if (!startSession())
        return;
    const QString phone = "13800000000";
    const QString token = tokenFor(phone);
    const std::string loggedIn = ("user: " + phone + " " + token).toStdString();

    EXPECT_EQ(client({"backend", "login", phone, "pw-bad", "user", "login", phone, "pw-good", "user"}),
              Lines({"backend: libsecret", "login: refused", "user: none", "login: accepted", loggedIn}));
    ASSERT_EQ(cms.requestsForPath("/check.php").size(), 2);
    EXPECT_TRUE(holdsText(defaultsFile(), phone)) << "the user record is in the user defaults";
    EXPECT_EQ(filesHolding(token), Lines()) << "the token is on disk in the clear";

    // A second run of the client finds it.
    EXPECT_EQ(client({"user", "secret", TokenAccount}), Lines({loggedIn, ("secret: " + token).toStdString()}));

    // So does one in a new session on the same keyring.
    stopSession();
    if (!startSession())
        return;
    EXPECT_EQ(client({"backend", "user"}), Lines({"backend: libsecret", loggedIn}));

    EXPECT_EQ(client({"logout", "user", "secret", TokenAccount}), Lines({"user: none", "secret: none"}));
    EXPECT_EQ(client({"user", "secret", TokenAccount}), Lines({"user: none", "secret: none"}));
    EXPECT_FALSE(holdsText(defaultsFile(), phone));
    EXPECT_EQ(filesHolding(token), Lines());
}

TEST_F(SecretServiceSession, RecordOfAnOlderVersionGivesItsTokenToTheService)
{
    if (!startSession())
        return;
    const QString token = "old-T0k3n-8c1f";

    // An older version kept the token inside the stored record.
    client({"old-record", "13900000000", token});
    ASSERT_TRUE(holdsText(defaultsFile(), token));

    // The next run reads it with its token and moves the token into the service.
    EXPECT_EQ(client({"user"}), Lines({("user: 13900000000 " + token).toStdString()}));
    EXPECT_EQ(filesHolding(token), Lines());
    EXPECT_TRUE(holdsText(defaultsFile(), "13900000000"));

    EXPECT_EQ(client({"user", "secret", TokenAccount}),
              Lines({("user: 13900000000 " + token).toStdString(), ("secret: " + token).toStdString()}));
}

TEST_F(SecretServiceSession, StoreKeepsOneSecretPerAccountAcrossRuns)
{
    if (!startSession())
        return;
    EXPECT_EQ(client({"secret", "13800000000", "set-secret", "13800000000", "tok-1", "set-secret", "13800000000",
                      "令牌", "set-secret", "13900000000", "tok-other"}),
              Lines({"secret: none", "set: ok", "set: ok", "set: ok"}));
    EXPECT_EQ(client({"secret", "13800000000", "remove-secret", "13800000000", "secret", "13800000000", "secret",
                      "13900000000"}),
              Lines({"secret: 令牌", "secret: none", "secret: tok-other"}));
    EXPECT_EQ(client({"secret", "13800000000", "secret", "13900000000"}),
              Lines({"secret: none", "secret: tok-other"}));
}

// A service that cannot write (no login keyring, nobody to make one): the
// secret is kept for that run only, and the store says so.
TEST_F(SecretServiceSession, FailedWriteIsKeptForTheRunAndNotPersistent)
{
    if (!startSession(true, false, false))
        return;
    EXPECT_EQ(client({"backend", "set-secret", "13800000000", "tok-1", "backend", "secret", "13800000000"}),
              Lines({"backend: libsecret", "set: failed", "backend: memory", "secret: tok-1"}));
    EXPECT_EQ(client({"backend", "secret", "13800000000"}), Lines({"backend: libsecret", "secret: none"}));
    EXPECT_EQ(filesHolding("tok-1"), Lines());
}

// A bus without a Secret Service, or with one that never answers: the client
// does not wait for it, and the token is kept for that run only.
TEST_F(SecretServiceSession, WithoutAnAnsweringServiceTheTokenLastsOneRun)
{
    for (const bool hanging : {false, true}) {
        SCOPED_TRACE(hanging ? "hanging service" : "no service");
        stopSession();
        if (!startSession(false, hanging))
            return;
        const QString phone = hanging ? "13700000000" : "13600000000";

        QElapsedTimer took;
        took.start();
        EXPECT_EQ(client({"backend", "login", phone, "pw-good", "user"}),
                  Lines({"backend: memory", "login: accepted", ("user: " + phone + " " + tokenFor(phone)).toStdString()}));
        // A client that waited for the hanging service would wait for its call to
        // time out (25 s).
        EXPECT_LT(took.elapsed(), 20000);
        EXPECT_EQ(filesHolding(tokenFor(phone)), Lines());

        EXPECT_EQ(client({"user"}), Lines({"user: none"})) << "logged in after a restart without the token";
        client({"logout"});
    }
}

} // namespace
