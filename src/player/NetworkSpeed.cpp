/*
 * Turns access-log readings into speed text: read() remembers the previous reading's event count
 * and bytes, formats the growth of the newest event's bytes with networkSpeedText(), and keeps the
 * last text when nothing grew.
 */
#include "player/NetworkSpeed.h"

#include <charconv>

QString networkSpeedText(double byteDifference)
{
    double value;
    const char* unit;
    if (byteDifference < 1024) {
        value = byteDifference * 0.125;
        unit = "B";
    } else {
        value = byteDifference / 1024 * 0.125;
        unit = "KB";
        if (value >= 1024) {
            value /= 1024;
            unit = "M";
        }
    }
    // One decimal, rounded as C's "%.1f" does (an exact half goes to even),
    // whatever the process locale.
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1);
    return QString::fromLatin1(digits, result.ptr - digits) + QLatin1Char(' ') + QLatin1String(unit)
        + QLatin1String("/s");
}

QString NetworkSpeedMeter::read(qint64 eventCount, double lastEventBytes)
{
    // A changed event count resets the base to zero, so all of the newest event's bytes count as
    // growth.
    if (eventCount != m_cacheArrayCount) {
        m_cacheArrayCount = eventCount;
        m_beforeCacheSize = 0;
    }
    if (eventCount == 0)
        return m_nowNetworkSpeed;
    if (lastEventBytes > m_beforeCacheSize)
        m_nowNetworkSpeed = networkSpeedText(lastEventBytes - m_beforeCacheSize);
    m_beforeCacheSize = lastEventBytes;
    return m_nowNetworkSpeed;
}
