// The demo CMS (vexo-demo-cms) as a process of its own on loopback, so that
// the client measured in this process neither serves its requests nor counts
// the server's memory and sockets as its own. The stream pool is made first
// (once, in build/demo-streams) when it is missing.
#pragma once

#include "DemoCms.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <cstdio>

class DemoCmsProcess {
public:
    ~DemoCmsProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    // Starts the server; false (and said why) when it did not come up.
    bool start()
    {
        const QString streams = QStringLiteral(VEXO_BUILD_DIR "/demo-streams");
        {
            democms::CmsOptions options;
            options.port = 0;
            options.streamsDir = streams;
            democms::DemoCms maker(options);
            QSignalSpy ready(&maker, &democms::DemoCms::streamsReady);
            if (!maker.start())
                return fail("no loopback port");
            if (maker.isMakingStreams()) {
                std::fprintf(stderr, "making the demo streams once ...\n");
                if (!ready.wait(600000) || !ready.value(0).value(0).toBool())
                    return fail("the demo streams could not be made");
            }
        }
        // VEXO_BENCH_CMS_LOG=1 shows the requests it serves on standard error.
        const bool logged = qEnvironmentVariableIntValue("VEXO_BENCH_CMS_LOG") == 1;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--streams"), streams};
        if (!logged)
            arguments << QStringLiteral("--quiet");
        m_process.start(QStringLiteral(VEXO_BUILD_DIR "/tools/demo-cms/vexo-demo-cms"), arguments);
        static const QRegularExpression banner(QStringLiteral("Vexo demo CMS on (http://127\\.0\\.0\\.1:(\\d+))"));
        QByteArray out;
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(100);
            out += m_process.readAllStandardOutput();
            const QRegularExpressionMatch match = banner.match(QString::fromUtf8(out));
            if (match.hasMatch()) {
                m_baseUrl = match.captured(1);
                m_port = match.captured(2).toUShort();
                if (logged)
                    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
                        const QByteArray lines = m_process.readAllStandardOutput();
                        std::fwrite(lines.constData(), 1, size_t(lines.size()), stderr);
                    });
                return true; // with --quiet, the little it prints later is not read
            }
        }
        return fail("vexo-demo-cms did not start");
    }

    QString baseUrl() const { return m_baseUrl; }
    quint16 port() const { return m_port; }

private:
    static bool fail(const char* why)
    {
        std::fprintf(stderr, "%s\n", why);
        return false;
    }

    QProcess m_process;
    QString m_baseUrl;
    quint16 m_port = 0;
};
