// Small HTTP client over libcurl.
//
// GET only. The query is encoded the way the CMS expects: keys in ascending
// order, keys and values percent-encoded in UTF-8 keeping letters, digits,
// "-._~", "/" and "?", joined with "&", appended after "&" when the URL already
// has a query, else after "?"; the encoded URL goes out byte for byte. Status
// 200..299 is success. Every callback is queued on the main thread and never
// runs inside the call that started the request; exactly one of success and
// failure runs per request. Large JSON bodies are decoded on a pool thread.
//
// Every request has a total deadline, its time-out counted from the call,
// connecting included, that arriving bytes do not extend; when it passes the
// request fails and its reply is aborted, which closes its connection. Every
// reply has a size bound (maximumReplyBytes), counted after decompression: a
// reply that announces (Content-Length) or sends more is refused with
// NetError::TooLarge as soon as that shows, without reading the rest.
// Destroying the client aborts its running requests, and none of their
// callbacks runs afterwards. Redirects are followed (at most 10, http and https
// only, never from https to http).
//
// The transfers of every client run on one network thread over libcurl
// (platform/HttpTransfers.h): connections are kept and reused per host, at
// most two requests and two pictures of an origin run at once, and a bounded
// number over all origins, requests admitted ahead of pictures. A reply head over 64 KiB or 100 lines is
// refused with NetError::TooLarge as soon as it shows. No cookie is kept.
// Main thread only.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

// Size bounds of replies, by kind.
namespace ReplyLimit {
inline constexpr qint64 Cms = 16 * 1024 * 1024;   // CMS replies (JSON)
inline constexpr qint64 Image = 16 * 1024 * 1024; // pictures
inline constexpr qint64 Small = 256 * 1024;       // the entry probe, the store lookup
inline constexpr qint64 Box = 64 * 1024;          // set-top box replies
} // namespace ReplyLimit

// A failure: its domain and code say what went wrong, its description is safe to show
// or log (it never carries a URL's query).
struct NetError {
    enum Code {
        Transport = 1,    // connection refused, host not found, reset...
        TimedOut,
        BadStatus,        // status outside 200..299 (httpStatus holds it)
        BadContentType,
        BadBody,          // the body does not decode
        Cancelled,
        NoUrl,            // the request could not get a URL to go to
        TooLarge,         // the reply (or its headers) passed the client's size bound
    };
    Code code = Transport;
    int httpStatus = 0;
    QString description;

    bool isCancelled() const { return code == Cancelled; }
    static NetError of(Code code, QString description, int httpStatus = 0)
    {
        return NetError{code, httpStatus, std::move(description)};
    }
};

// How a reply body is decoded before the success callback.
enum class ResponseDecoder {
    Json,   // content types "application/json", "text/json", "text/javascript", "text/html";
            // an empty (or blank) body decodes to nil (an invalid QVariant); JSON null
            // becomes QVariant::fromValue(nullptr), integers qlonglong
    JsonDocument, // as Json, but the value holds the parsed document (a JsonDocumentPtr,
                  // platform/JsonReader.h) instead of a tree
    Xml,    // content types "application/xml", "text/xml"; the body as QByteArray
    Raw,    // any content type; the body as QByteArray
};
// The content type is compared without its parameters and case. A reply with
// neither content type nor body passes the JSON and the raw decoder, not the
// XML one, which always needs its content type.

// Whose requests a client sends. Requests (the CMS's, the boxes', the entry
// probe, the store lookup) never wait behind pictures: they have places of their
// own at every origin and are admitted first under the bound of all transfers.
enum class RequestKind { Request, Picture };

// The handle of one running request. Keep it to cancel the request; a cancelled
// request ends in its failure callback with NetError::Cancelled (queued, once),
// even when its reply had already arrived but not yet been delivered. Cancelling
// after a callback ran does nothing.
class HttpOperation {
public:
    virtual ~HttpOperation() = default;
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
    virtual bool isFinished() const = 0;
    // The reply's HTTP status; 0 until a reply has come.
    virtual int statusCode() const = 0;
    // The URL without its query, for logs and error texts.
    virtual QString displayUrl() const = 0;
    // The full URL that was sent (query included). Never log it.
    virtual QString requestUrl() const = 0;
};
using HttpOperationPtr = std::shared_ptr<HttpOperation>;

class HttpClient : public QObject {
    Q_OBJECT
public:
    using Success = std::function<void(const HttpOperationPtr&, const QVariant& decoded)>;
    using Failure = std::function<void(const HttpOperationPtr&, const NetError&)>;

    static constexpr double DefaultTimeoutSeconds = 60.0;

    explicit HttpClient(ResponseDecoder decoder = ResponseDecoder::Json, QObject* parent = nullptr);
    ~HttpClient() override;

    ResponseDecoder decoder() const;
    void setDecoder(ResponseDecoder decoder);

    RequestKind requestKind() const; // RequestKind::Request unless set
    void setRequestKind(RequestKind kind);

    // The content types a reply may have (lower case, without parameters); empty accepts
    // any. Defaults to the decoder's list; a raw decoder may be given a list of its own.
    QStringList acceptableContentTypes() const;
    void setAcceptableContentTypes(const QStringList& types);

    double timeoutInterval() const;
    void setTimeoutInterval(double seconds);

    // The size bound of a reply body (ReplyLimit::Cms unless set).
    qint64 maximumReplyBytes() const;
    void setMaximumReplyBytes(qint64 bytes);

    // Sends GET url?query. timeoutSeconds <= 0 uses timeoutInterval().
    // Returns the running operation; callbacks come later, on the main thread.
    HttpOperationPtr GET(const QString& url, const QVariantMap& parameters, Success success,
                         Failure failure, double timeoutSeconds = 0);

    // The encoded query of parameters (without "?"); values are strings or numbers.
    static QString queryString(const QVariantMap& parameters);
    // url with the encoded parameters appended ("?" or "&"); url unchanged when parameters is empty.
    static QString urlWithQuery(const QString& url, const QVariantMap& parameters);
    // One key or value, percent-encoded as above.
    static QString percentEncode(const QString& text);
    // url without its query and fragment, for logs.
    static QString displayUrl(const QString& url);
    // The URL that GET would send for url (an http or https URL with a host), or
    // nothing when GET would refuse it.
    static std::optional<QUrl> sendableUrl(const QString& url);

    // The content types each decoder accepts (lower case, without parameters).
    static QStringList acceptedContentTypes(ResponseDecoder decoder);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
