// Shared fixture of the CMS client tests: a loopback CMS (both entry hosts point
// at it), a fresh session over a temporary user-defaults file and an in-memory
// secure store, and a short probe time-out.
#pragma once

#include "net/NetRequestClient.h"
#include "net/NetRequestComData.h"
#include "net/PollingManager.h"
#include "platform/SecureStore.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "support/TestHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

inline const QString InEntryPath = QStringLiteral("/qv_cms_app_in/qv_cms_view/tolven20/n1_a.php");
inline const QString OutEntryPath = QStringLiteral("/qv_cms_app_out/qv_cms_view/tolven20/n1_a.php");

// Runs the event loop until pred holds or the time is up.
template <class Pred>
bool waitUntil(Pred pred, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline QVariant json(const char* text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.toVariant();
}

class CmsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        qputenv("VEXO_CMS_IN_HOST", server.hostAndPort().toUtf8());
        qputenv("VEXO_CMS_OUT_HOST", server.hostAndPort().toUtf8());
        setCMSEntranceUrl(Settings::CMSInNetworkEntranceUrl());
        PollingManager::setProbeTimeout(0.5);
        defaults = std::make_unique<UserDefaults>(dir.filePath("defaults"));
        secure = makeMemorySecureStore();
        session = std::make_unique<NetRequestComData>(*defaults, *secure);
        client = std::make_unique<NetRequestClient>(*session);
    }

    void TearDown() override
    {
        client.reset();
        session.reset();
        qunsetenv("VEXO_CMS_IN_HOST");
        qunsetenv("VEXO_CMS_OUT_HOST");
        PollingManager::setProbeTimeout(PollingManager::DefaultProbeTimeoutSeconds);
    }

    struct Outcome {
        bool done = false;
        bool succeeded = false;
        QVariant result;
        NetError error;
        HttpOperationPtr operation;
    };

    // Sends a request and waits for its block.
    Outcome request(RequestAPIType type, const QVariantMap& params = {}, HttpOperationPtr* started = nullptr)
    {
        auto out = std::make_shared<Outcome>();
        HttpOperationPtr op = client->requestAPIType(
            type, params,
            [out](const HttpOperationPtr& o, const QVariant& r) {
                out->done = true;
                out->succeeded = true;
                out->operation = o;
                out->result = r;
            },
            [out](const HttpOperationPtr& o, const NetError& e) {
                out->done = true;
                out->operation = o;
                out->error = e;
            });
        if (started)
            *started = op;
        EXPECT_TRUE(waitUntil([&] { return out->done; }));
        return *out;
    }

    QTemporaryDir dir;
    TestHttpServer server;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<SecureStore> secure;
    std::unique_ptr<NetRequestComData> session;
    std::unique_ptr<NetRequestClient> client;
};
