// A sound server of the test's own: PulseAudio with a null sink (no sound
// hardware), its runtime, home and config folders in a temporary folder, and a
// socket that this process's audio reaches through PULSE_SERVER while the
// server lives (and no PipeWire server of the user's). pactl reads and changes it as the desktop's mixer would, and a
// recording of the null sink's monitor tells whether sound really arrives.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

class PrivateSoundServer {
public:
    ~PrivateSoundServer() { stop(); }

    // Starts the server and points this process's audio at it. False, with the
    // reason in why, when it cannot run here.
    bool start(QString* why)
    {
        const QString pulseaudio = QStandardPaths::findExecutable("pulseaudio");
        m_pactl = QStandardPaths::findExecutable("pactl");
        m_parec = QStandardPaths::findExecutable("parec");
        if (pulseaudio.isEmpty() || m_pactl.isEmpty() || m_parec.isEmpty()) {
            *why = "pulseaudio, pactl and parec are not installed (scripts/install-deps.sh installs them)";
            return false;
        }
        if (!m_home.isValid()) {
            *why = "no temporary folder";
            return false;
        }
        m_socket = m_home.filePath("native");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home.path());
        env.insert("XDG_RUNTIME_DIR", m_home.path());
        env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        env.remove("DBUS_SESSION_BUS_ADDRESS"); // no session bus of the user's
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start(pulseaudio, {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                    "--disallow-exit", "--log-target=stderr", "--log-level=error",
                                    "-L", "module-null-sink",
                                    "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + m_socket});
        if (!m_server.waitForStarted(5000)) {
            *why = "pulseaudio did not start: " + m_server.errorString();
            return false;
        }
        QDeadlineTimer deadline(30000);
        QString info, error;
        while (!run({"info"}, &info, &error) || !info.contains("Server Name")) {
            if (m_server.state() == QProcess::NotRunning || deadline.hasExpired()) {
                *why = "pulseaudio did not come up (" + error
                    + "): " + QString::fromUtf8(m_server.readAllStandardError());
                stop();
                return false;
            }
            QThread::msleep(50);
        }
        // This process's audio goes there, and never to a PipeWire server of the user's.
        setVariable("PULSE_SERVER", address().toUtf8());
        setVariable("PIPEWIRE_RUNTIME_DIR", m_home.path().toUtf8());
        setVariable("PIPEWIRE_REMOTE", m_home.filePath("no-pipewire").toUtf8());
        return true;
    }

    void stop()
    {
        if (m_recorder.state() != QProcess::NotRunning) {
            m_recorder.kill();
            m_recorder.waitForFinished(5000);
        }
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000)) {
                m_server.kill();
                m_server.waitForFinished(5000);
            }
        }
        for (auto it = m_previous.cbegin(); it != m_previous.cend(); ++it) {
            if (it.value().isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
        }
        m_previous.clear();
    }

    QString address() const { return "unix:" + m_socket; }

    // What pactl prints. A pactl that fails, or does not finish within its
    // bound, fails the test with what it said.
    QString pactl(const QStringList& args) const
    {
        QString out, error;
        if (!run(args, &out, &error))
            ADD_FAILURE() << qPrintable(error);
        return out;
    }

    // The playback streams of this process, as the mixer lists them ("index",
    // "corked", "mute", "volume", "properties", ...).
    QJsonArray streamsOf(qint64 pid) const
    {
        QJsonArray mine;
        const QString list = pactl({"-f", "json", "list", "sink-inputs"});
        QJsonParseError parsed;
        const QJsonArray all = QJsonDocument::fromJson(list.toUtf8(), &parsed).array();
        if (parsed.error != QJsonParseError::NoError)
            ADD_FAILURE() << "the mixer's list of streams is no JSON list (" << qPrintable(parsed.errorString())
                          << "): " << qPrintable(list.left(500));
        for (const QJsonValue& stream : all) {
            if (stream["properties"]["application.process.id"].toString() == QString::number(pid))
                mine.append(stream);
        }
        return mine;
    }

    // The level of a stream in the mixer, 0.0 to 1.0 (its first channel).
    static double level(const QJsonValue& stream)
    {
        const QJsonObject channels = stream["volume"].toObject();
        return channels.isEmpty() ? -1.0 : channels.begin()->toObject()["value"].toDouble() / 65536.0;
    }

    // Records the null sink's monitor from now on; whether the recorder runs.
    bool startRecording()
    {
        m_recorder.start(m_parec, {"-s", address(), "-d", "null.monitor", "--raw", "--format=s16le",
                                   "--channels=1", "--rate=8000", "--latency-msec=20"});
        return m_recorder.waitForStarted(PactlTimeoutMs);
    }
    bool isRecording() const { return m_recorder.state() == QProcess::Running; }

    // The loudest sample (0.0 to 1.0) of the last ms milliseconds recorded;
    // -1 while less than that is recorded.
    double recentPeak(int ms)
    {
        m_recording += m_recorder.readAllStandardOutput();
        const qsizetype whole = m_recording.size() - m_recording.size() % 2;
        if (whole < qsizetype(ms) * 8 * 2)
            return -1;
        const qsizetype bytes = qsizetype(ms) * 8 * 2;
        const auto* samples = reinterpret_cast<const qint16*>(m_recording.constData() + whole - bytes);
        int peak = 0;
        for (qsizetype i = 0; i < bytes / 2; ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        m_recording.remove(0, std::max<qsizetype>(0, whole - 8 * 2 * 2000)); // keep two seconds
        return peak / 32768.0;
    }

private:
    // A busy machine may take seconds to start a pactl; this is how long one may take at the most.
    static constexpr int PactlTimeoutMs = 30000;

    // Runs pactl against the server: false, with the reason in *error, when
    // it fails or does not finish in time.
    bool run(const QStringList& args, QString* out, QString* error) const
    {
        QProcess p;
        p.start(m_pactl, QStringList{"-s", address()} + args);
        const QString what = "pactl " + args.join(' ');
        if (!p.waitForFinished(PactlTimeoutMs)) {
            const bool started = p.state() != QProcess::NotRunning;
            p.kill();
            p.waitForFinished(1000);
            *error = what + (started ? QStringLiteral(" did not finish in %1 ms").arg(PactlTimeoutMs)
                                     : " did not start: " + p.errorString());
            return false;
        }
        *out = QString::fromUtf8(p.readAllStandardOutput());
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            *error = what + QStringLiteral(" exited with %1: ").arg(p.exitCode())
                + QString::fromUtf8(p.readAllStandardError()).trimmed();
            return false;
        }
        return true;
    }

    void setVariable(const QByteArray& name, const QByteArray& value)
    {
        if (!m_previous.contains(name))
            m_previous.insert(name, qEnvironmentVariableIsSet(name.constData()) ? qgetenv(name.constData()) : QByteArray());
        qputenv(name.constData(), value);
    }

    QTemporaryDir m_home;
    QString m_socket, m_pactl, m_parec;
    QProcess m_server;
    QProcess m_recorder;
    QByteArray m_recording;
    QMap<QByteArray, QByteArray> m_previous; // null: was not set
};
