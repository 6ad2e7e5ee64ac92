// Shared test entry point: the application object in the test surroundings
// (offscreen, temporary user folders, in-memory secure store). A QApplication
// for the widget tests (VEXO_TEST_WIDGETS), else a QGuiApplication.
#include "support/TestEnvironment.h"

#ifdef VEXO_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    TestEnvironment environment;
    // Tests never reach a sound device.
    qputenv("VEXO_AUDIO", "null");

    TestApplication app(argc, argv);
    QCoreApplication::setApplicationName("vexo-hd-test");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
