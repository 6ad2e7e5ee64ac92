// The fixture of a person's journey through the real client: vexo-hd runs on
// a private X display against vexo-demo-cms and vexo-demo-box and is driven
// with mouse and keyboard input; each journey's screenshots go to
// <build>/screenshots/journey/, named after the journey.
#pragma once

#include "Desktop.h"
#include "Programs.h"
#include "support/ClientEnvironment.h"
#include "support/Wait.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline const QString BuildDir = QStringLiteral(VEXO_BUILD_DIR);
inline const QString ShotDir = BuildDir + QStringLiteral("/screenshots/journey/");

class Journey : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(desktop.start()) << desktop.errorString().toStdString();
        QDir().mkpath(ShotDir);
        // No screenshot of an earlier run of this journey stays.
        shotPrefix = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) + '_';
        QDir shots(ShotDir);
        for (const QString& old : shots.entryList({shotPrefix + "*.png"}, QDir::Files))
            shots.remove(old);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")); // nothing of the user's session
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath("config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath("data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath("cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());

        QProcessEnvironment peerEnv = env;
        peerEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QStringList cmsArguments{"--port", "0", "--streams", BuildDir + "/demo-streams"};
        if (!logCmsRequests)
            cmsArguments << "--quiet";
        ASSERT_TRUE(cms.start(BuildDir + "/tools/demo-cms/vexo-demo-cms", cmsArguments, peerEnv));
        const auto address = cms.waitForLine(QRegularExpression("^Vexo demo CMS on http://(127\\.0\\.0\\.1:\\d+)"), 20000);
        ASSERT_TRUE(address) << cms.transcript().toStdString();
        cmsHost = address->captured(1);
        // A fresh build makes the demo streams on the CMS's first start; until
        // they are ready every play URL answers 503.
        ASSERT_TRUE(cms.waitForLine(QRegularExpression("^Streams(?: ready)?: "), 240000))
            << cms.transcript().toStdString();

        env.insert(QStringLiteral("DISPLAY"), desktop.displayName());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        setClientSurroundings(env, home.path(), cmsHost);
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vexo.*.info=true"));
        ASSERT_TRUE(client.start(BuildDir + "/src/vexo-hd", env)) << "vexo-hd does not start";

        // The box announces itself to the port the client listens on.
        const auto port = client.process().waitForLine(
            QRegularExpression("listening for set-top boxes on UDP port (\\d+)"), 20000, 0, true);
        ASSERT_TRUE(port) << client.process().transcript().toStdString();
        ASSERT_TRUE(box.start(BuildDir + "/tools/demo-box/vexo-demo-box",
                              {"--port", port->captured(1), "--http-port", "0", "--interval", "500"}, peerEnv));
    }

    void TearDown() override
    {
        client.stop();
        box.stop();
        cms.stop();
    }

    // Saves what the screen shows as the journey's next screenshot.
    QImage snap(const QString& name)
    {
        const QImage image = desktop.screenshot();
        EXPECT_FALSE(image.isNull()) << "no frame buffer";
        image.save(ShotDir + shotPrefix + QStringLiteral("%1_%2.png").arg(++shots, 2, 10, QLatin1Char('0')).arg(name));
        return image;
    }

    // Waits for a widget showing text and taps it; false when none shows in time.
    bool tap(const QString& text, int timeoutMs = 10000)
    {
        const auto widget = client.waitForText(text, timeoutMs);
        if (!widget)
            return false;
        desktop.tap(widget->center());
        return true;
    }

    // Taps the field right of a label and types into it.
    bool fill(const QString& label, const QString& text)
    {
        const auto field = client.waitForStill([&](const ShownScreen& s) { return s.fieldRightOf(label); });
        if (!field)
            return false;
        desktop.tap(field->center());
        desktop.type(text);
        return true;
    }

    std::string where()
    {
        return (client.shown().describe() + "\n" + client.process().transcript()).toStdString();
    }

    // Set by a journey's constructor: the CMS prints a line per request it
    // serves ("GET /path qvs_func=name -> status"), kept in cms.lines().
    bool logCmsRequests = false;

    QTemporaryDir home;
    Desktop desktop;
    LineProcess cms{QStringLiteral("vexo-demo-cms")};
    LineProcess box{QStringLiteral("vexo-demo-box")};
    ClientProcess client;
    QString cmsHost;
    QString shotPrefix;
    int shots = 0;
};
