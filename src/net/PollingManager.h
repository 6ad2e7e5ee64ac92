// The entry probe: asks the in-network entry script whether it is reachable and
// settles the process-wide entry URL on the in-network or the out-of-network one.
#pragma once

#include "platform/HttpClient.h"

#include <QString>
#include <functional>

// The entry URL in use: the in-network entry at start, then whatever the last probe chose.
QString CMSEntranceUrl();
void setCMSEntranceUrl(const QString& url);

class PollingManager {
public:
    static constexpr double DefaultProbeTimeoutSeconds = 3.0;

    // Probes the in-network entry (GET without arguments, XML decoder) and then runs block
    // on the main thread. A 2xx XML reply selects the in-network entry, anything else the
    // out-of-network one. Cancelling the returned probe settles nothing and runs nothing.
    static HttpOperationPtr polling(std::function<void()> block);

    // Tests shorten the probe's time-out.
    static void setProbeTimeout(double seconds);
    static double probeTimeout();
};
