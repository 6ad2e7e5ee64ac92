// The transfers behind HttpClient: libcurl's multi interface on one network
// thread of the client's own ("vexo-http"), shared by every HttpClient.
//
// At most two transfers of an origin (scheme, host, port) run at once; the
// others wait for their origin only, urgent ones (CMS and box replies) ahead of
// the rest. Connections are kept and reused per host, HTTP/2 is used where an
// https server offers it, gzip, deflate, brotli and zstd replies are decoded,
// and libcurl takes the proxy from http_proxy, https_proxy and no_proxy
// (loopback addresses are always asked directly). No cookie is kept or sent.
//
// A transfer ends at its deadline whatever its peer does (its connection is
// closed then), or as soon as its reply shows to be refused: a head over
// MaxHeadBytes or MaxHeadLines (interim 1xx heads counted in), a refused
// status or content type, a body over its bound counted after decoding. The
// body of a refused status is read and dropped when it announces at most
// MaxDrainedBytes, so that its connection is kept for the next request.
// Redirects are followed by hand: at most MaxRedirects, http and https only,
// never from https to http.
#pragma once

#include "platform/HttpClient.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QStringList>
#include <functional>
#include <optional>

namespace http {

inline constexpr int MaxRedirects = 10;
inline constexpr qint64 MaxHeadBytes = 64 * 1024;
inline constexpr int MaxHeadLines = 100;
inline constexpr int MaxPerOrigin = 2;
inline constexpr qint64 MaxDrainedBytes = 64 * 1024;

struct Transfer {
    QByteArray url;           // http or https, with a host; exactly as it goes out
    QDeadlineTimer deadline;  // the transfer fails with TimedOut when it passes
    qint64 maxBodyBytes = 0;  // counted after decoding
    QStringList accepted;     // content types; empty accepts any
    bool urgent = false;      // goes ahead of the others waiting for its origin
};

struct TransferResult {
    std::optional<NetError> error; // its description without the URL
    int status = 0;                // of the final reply; 0 when none came
    QByteArray contentType;        // as sent, null when absent
    QByteArray body;
};

using TransferId = quint64;
using TransferDone = std::function<void(const TransferResult&)>;

// Starts the transfer; done runs once, later, on the main thread (never inside
// this call), unless the transfer is aborted first. 0 when there is no
// application (nothing runs then).
TransferId startTransfer(Transfer transfer, TransferDone done);
// Ends the transfer and closes its connection if it is running. A result
// already on its way to the main thread still arrives.
void abortTransfer(TransferId id);

// Replaces the certificates the transfers trust (PEM); empty puts the system's back.
// For tests with a server of their own.
void setTrustedCertificatesForTesting(const QByteArray& pem);

} // namespace http
