// Shared test entry point: a QApplication in the test surroundings (offscreen,
// temporary user folders, in-memory secure store).
#include "support/TestEnvironment.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    TestEnvironment environment;
    // Tests never reach a sound device.
    qputenv("VEXO_AUDIO", "null");

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("vexo-hd-test");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
