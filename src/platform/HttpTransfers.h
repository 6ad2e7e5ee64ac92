// The transfers behind HttpClient: libcurl's multi interface on one network
// thread of the client's own ("vexo-http"), shared by every HttpClient.
//
// Urgent transfers (CMS and box requests) and pictures have places of their
// own: at most two of each kind run at once per origin (scheme, host, port),
// so an urgent transfer never waits behind a picture. Over all origins at most
// Limits::running transfers run at once, pictures at most Limits::pictures of
// them; a waiting urgent transfer is admitted before any picture. A transfer
// redirected to another origin gives its place back and waits at the target's.
// Connections are kept and reused per host, HTTP/2 is used where an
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
inline constexpr qint64 MaxDrainedBytes = 64 * 1024;

struct Transfer {
    QByteArray url;           // http or https, with a host; exactly as it goes out
    QDeadlineTimer deadline;  // the transfer fails with TimedOut when it passes
    qint64 maxBodyBytes = 0;  // counted after decoding
    QStringList accepted;     // content types; empty accepts any
    bool typeRequired = false; // a reply without a content type is refused even when empty
    bool urgent = false;      // a CMS or box request: never waits behind a picture
};

// How many transfers run at once.
struct Limits {
    int perOrigin = 2;  // of each kind, urgent and picture
    int running = 64;   // over all origins, well below a desktop's 1,024 descriptors
    int pictures = 48;  // of those, pictures: the rest is kept for urgent transfers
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

// Whether a reply passes the transfer's content types: a listed media type
// (compared without parameters and case); a reply without a content type only
// when its body is empty and the type is not required. An empty list passes any.
bool contentTypeAccepted(const Transfer& transfer, const QByteArray& contentType, bool bodyEmpty);
// The media type of a Content-Type value: lower case, without parameters.
QString mediaTypeOf(const QByteArray& contentType);

// What a libcurl result means; osError is the errno of a socket or file that
// could not be opened (0 when none).
NetError transferError(int curlCode, int osError = 0);

// Replaces the limits (tests); the defaults come back with Limits{}.
void setLimitsForTesting(const Limits& limits);
// The next count transfers fail to start, as when libcurl cannot make a handle (tests).
void failTransferStartsForTesting(int count);

// Replaces the certificates the transfers trust (PEM); empty puts the system's back.
// For tests with a server of their own.
void setTrustedCertificatesForTesting(const QByteArray& pem);

} // namespace http
