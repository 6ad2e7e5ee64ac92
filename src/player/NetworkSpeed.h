// The download speed text shown while a stream buffers, read from the
// engine's access log once a second.
#pragma once

#include <QString>

// "%.1f <unit>/s" for a byte difference d: one eighth of d, in B below 1024
// bytes, in KB from there, and in M once the KB value reaches 1024.
QString networkSpeedText(double byteDifference);

class NetworkSpeedMeter {
public:
    // One reading: n access-log events, b bytes in the last one. Returns the
    // newest text, which stays unchanged when nothing grew (null at first).
    QString read(qint64 eventCount, double lastEventBytes);

private:
    qint64 m_cacheArrayCount = 0;
    double m_beforeCacheSize = 0;
    QString m_nowNetworkSpeed;
};
