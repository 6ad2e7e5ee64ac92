#include "player/NetworkSpeed.h"

#include <QList>
#include <QPair>
#include <gtest/gtest.h>

TEST(NetworkSpeed, TextOfAByteDifference)
{
    const QList<QPair<double, QString>> cases = {
        {0, "0.0 B/s"},
        {1000, "125.0 B/s"},
        {1023, "127.9 B/s"},
        {1024, "0.1 KB/s"}, // the unit steps on the bytes before the factor
        {10240, "1.2 KB/s"},
        {1024.0 * 1024 * 8 - 1, "1024.0 KB/s"},
        {1024.0 * 1024 * 8, "1.0 M/s"},
        {10000000, "1.2 M/s"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(networkSpeedText(bytes), text) << bytes;
}

TEST(NetworkSpeed, MeterFollowsTheAccessLog)
{
    NetworkSpeedMeter meter;
    EXPECT_TRUE(meter.read(0, 0).isNull());
    EXPECT_EQ(meter.read(1, 1000), "125.0 B/s");
    EXPECT_EQ(meter.read(1, 1000), "125.0 B/s");  // no growth: the previous text
    EXPECT_EQ(meter.read(1, 11240), "1.2 KB/s");  // difference since the last reading
    EXPECT_EQ(meter.read(0, 0), "1.2 KB/s");      // no events: unchanged
    EXPECT_EQ(meter.read(2, 2048), "0.2 KB/s");   // a new event counts from 0
    EXPECT_EQ(meter.read(2, 100), "0.2 KB/s");    // shrinking bytes change nothing...
    EXPECT_EQ(meter.read(2, 1100), "125.0 B/s");  // ...but become the new base
}
