// The surroundings of a test or benchmark process: the offscreen platform
// unless another is set, the user's config, data and cache folders moved into a
// fresh temporary folder so that nothing reads or writes the real ones, and the
// in-memory secure store. Make it before the QApplication.
#pragma once

#include <QTemporaryDir>

class TestEnvironment {
public:
    TestEnvironment()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (m_home.path() + "/data").toUtf8());
        qputenv("XDG_CACHE_HOME", (m_home.path() + "/cache").toUtf8());
        qputenv("VEXO_SECURE_STORE", "memory");
    }

private:
    QTemporaryDir m_home;
};
