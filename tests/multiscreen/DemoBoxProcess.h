// vexo-demo-box run by a test: started on a discovery port with an HTTP API on
// any free port of 127.0.0.1, read line by line, and stopped at the end.
#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <optional>

class DemoBoxProcess {
public:
    static QString program() { return QStringLiteral(VEXO_BUILD_DIR "/tools/demo-box/vexo-demo-box"); }
    static bool isBuilt() { return QFileInfo::exists(program()); }

    ~DemoBoxProcess() { stop(); }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Starts it announcing every intervalMs to portCount ports from
    // discoveryPort on (nullopt: as many as it does by default) and waits
    // until its HTTP API listens; false when it does not come up. A null name
    // or mac is left to the box.
    bool start(quint16 discoveryPort, const QString& name, const QString& mac, int intervalMs = 100,
               std::optional<int> portCount = 1)
    {
        m_process.setProgram(program());
        QStringList arguments{"--port", QString::number(discoveryPort), "--http-port", "0", "--interval",
                              QString::number(intervalMs)};
        if (!name.isNull())
            arguments << "--name" << name;
        if (!mac.isNull())
            arguments << "--mac" << mac;
        if (portCount)
            arguments << "--port-count" << QString::number(*portCount);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return false;
        static const QRegularExpression httpLine(QStringLiteral("^http (127\\.0\\.0\\.1:\\d+)$"),
                                                 QRegularExpression::MultilineOption);
        const bool up = QTest::qWaitFor(
            [&] {
                read();
                return httpLine.match(m_output).hasMatch();
            },
            10000);
        if (up)
            m_httpAddress = httpLine.match(m_output).captured(1);
        return up;
    }

    // "127.0.0.1:<port>" of its HTTP API.
    QString httpAddress() const { return m_httpAddress; }

    // Whether it has printed exactly this line, waiting up to timeoutMs.
    bool waitForLine(const QString& line, int timeoutMs = 5000)
    {
        return QTest::qWaitFor(
            [&] {
                read();
                return m_output.split(u'\n').contains(line);
            },
            timeoutMs);
    }

    // Its lines that begin with prefix, in order.
    QStringList linesStartingWith(const QString& prefix)
    {
        read();
        QStringList out;
        for (const QString& l : m_output.split(u'\n'))
            if (l.startsWith(prefix))
                out << l;
        return out;
    }

    QString output()
    {
        read();
        return m_output;
    }

private:
    void read() { m_output += QString::fromUtf8(m_process.readAllStandardOutput()); }

    QProcess m_process;
    QString m_output;
    QString m_httpAddress;
};
