// A fresh CMS session for tests against a loopback CMS: both entry hosts point
// at the server, a short probe time-out, a temporary user-defaults file and an
// in-memory secure store.
#pragma once

#include "net/NetRequestClient.h"
#include "net/NetRequestComData.h"
#include "net/PollingManager.h"
#include "platform/SecureStore.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>
#include <memory>

inline const QString InEntryPath = QStringLiteral("/qv_cms_app_in/qv_cms_view/tolven20/n1_a.php");
inline const QString OutEntryPath = QStringLiteral("/qv_cms_app_out/qv_cms_view/tolven20/n1_a.php");

struct CmsSession {
    // Points the entry hosts at hostAndPort and opens the session.
    void openCmsSession(const QString& hostAndPort)
    {
        qputenv("VEXO_CMS_IN_HOST", hostAndPort.toUtf8());
        qputenv("VEXO_CMS_OUT_HOST", hostAndPort.toUtf8());
        setCMSEntranceUrl(Settings::CMSInNetworkEntranceUrl());
        PollingManager::setProbeTimeout(0.5);
        defaults = std::make_unique<UserDefaults>(dir.filePath("defaults"));
        secure = makeMemorySecureStore();
        session = std::make_unique<NetRequestComData>(*defaults, *secure);
        client = std::make_unique<NetRequestClient>(*session);
    }

    void closeCmsSession()
    {
        client.reset();
        session.reset();
        qunsetenv("VEXO_CMS_IN_HOST");
        qunsetenv("VEXO_CMS_OUT_HOST");
        PollingManager::setProbeTimeout(PollingManager::DefaultProbeTimeoutSeconds);
    }

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<SecureStore> secure;
    std::unique_ptr<NetRequestComData> session;
    std::unique_ptr<NetRequestClient> client;
};
