// The connections under HttpClient: one HTTP/1.1 GET per connection
// ("Connection: close"), on a network thread of their own. Each request has a
// total deadline that arriving bytes do not extend, and size bounds for its
// head and its body (HttpReplyParser); when one is passed, or the request is
// aborted, its connection is closed at once. http and https (certificates
// checked by the default rules); redirects are followed within the same
// deadline, never from https to http.
#pragma once

#include "platform/HttpClient.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QUrl>
#include <functional>
#include <optional>

namespace HttpTransport {

struct Request {
    QUrl url;                  // http or https, with a host; its query as it goes out
    QDeadlineTimer deadline;   // the request fails with TimedOut when it passes
    qint64 maxBodyBytes = 0;
    qint64 maxHeadBytes = 64 * 1024;
    int maxRedirects = 10;
    // Looks at the head of a final (not redirected) reply, on the network thread:
    // an error ends the request there, without reading the body. Must be safe to
    // call from any thread.
    std::function<std::optional<NetError>(int status, const QByteArray& contentType)> checkHead;
};

struct Result {
    std::optional<NetError> error;
    int status = 0;          // of the final reply; 0 when none came
    QByteArray contentType;  // as sent, null when absent
    QByteArray body;
};

using Id = quint64;

// Starts the request; done runs once, later, on the main thread (never inside
// this call), unless the request is aborted first.
Id start(Request request, std::function<void(const Result&)> done);
// Closes the request's connection. A result already on its way to the main
// thread still arrives: callers ignore what they no longer wait for.
void abort(Id id);

} // namespace HttpTransport
