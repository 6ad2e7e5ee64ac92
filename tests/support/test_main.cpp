// Shared test entry point: a QApplication on the offscreen platform, with the
// user's config, data and cache folders moved into a fresh temporary folder so
// that no test reads or writes the real ones.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    // Tests never reach a real Secret Service or a sound device.
    qputenv("VEXO_SECURE_STORE", "memory");
    qputenv("VEXO_AUDIO", "null");

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("vexo-hd-test");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
