/*
 * Builds GET requests, hands each one to the shared transfer layer, and turns its result into at
 * most one callback. GET encodes the query, checks the URL and starts a transfer. The transfer's
 * completion closure holds the operation only weakly, while the client's running list holds it
 * strongly until delivery. JSON bodies are decoded inline or on a pool thread. The delivered and
 * cancelled flags on each operation make every later delivery path return early, and the client's
 * destructor abandons whatever is still running.
 */
#include "platform/HttpClient.h"

#include "platform/HttpTransfers.h"
#include "platform/JsonReader.h"
#include "platform/MainQueue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocale>
#include <QMetaObject>
#include <QThreadPool>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// Bodies above this size are decoded on a pool thread.
constexpr qsizetype OffThreadDecodeBytes = 32 * 1024;

// Returns a null QString for anything that is not a number or bool, which tells valueText to fall
// back to QVariant::toString.
QString numberText(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Whole doubles below 1e15 print without a fraction, so 3.0 gives "3". Others use the
        // shortest round-trip form, so 2.5 gives "2.5". NaN and infinities also take the 'g' path.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    default:
        return QString();
    }
}

QString valueText(const QVariant& value)
{
    switch (value.metaType().id()) {
    // An absent or null value encodes as an empty value, as in "key=".
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QString();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default: {
        const QString n = numberText(value);
        return n.isNull() ? value.toString() : n;
    }
    }
}

// The error with the URL it concerns (without its query) ahead of its description.
NetError located(const QString& where, NetError error)
{
    // With an empty location, the description is left unchanged.
    if (!where.isEmpty())
        error.description = where + QStringLiteral(": ") + error.description;
    return error;
}

struct Decoded {
    bool ok = false;
    QVariant value;
    NetError error;
};

// A tree, or with ResponseDecoder::JsonDocument the parsed document itself.
Decoded decodeJson(const QByteArray& body, ResponseDecoder decoder, const QString& where)
{
    JsonReader::Result read = JsonReader::read(body);
    switch (read.outcome) {
    case JsonReader::Outcome::Blank:
        // A blank body is a success carrying an invalid QVariant, not an error.
        return {true, QVariant(), {}};
    case JsonReader::Outcome::Invalid:
        return {false, {}, located(where, NetError::of(NetError::BadBody, QStringLiteral("reply is not JSON")))};
    case JsonReader::Outcome::Document:
        break;
    }
    if (decoder == ResponseDecoder::JsonDocument)
        return {true, QVariant::fromValue(std::move(read.document)), {}};
    return {true, JsonReader::toVariant(*read.document), {}};
}


} // namespace

using http::TransferId;

class HttpOperationImpl final : public HttpOperation {
public:
    HttpClient::Success success;
    HttpClient::Failure failure;
    QString url;
    TransferId transfer = 0;           // running while not 0
    // A weak self reference lets member functions create shared owners for queued calls without
    // making the operation own itself.
    std::weak_ptr<HttpOperationImpl> self;
    bool cancelled = false;
    // Once delivered is set, every later delivery, cancel or abandon returns early.
    bool delivered = false;
    int status = 0;

    void cancel() override
    {
        if (delivered || cancelled)
            return;
        cancelled = true;
        // The transfer stops at once, but the failure is queued. The captured shared pointer keeps
        // the operation alive until that queued call runs.
        stopReply();
        auto me = self.lock();
        queueOnMain([me] {
            me->deliverFailure(located(me->displayUrl(), NetError::of(NetError::Cancelled, QStringLiteral("cancelled"))));
        });
    }
    bool isCancelled() const override { return cancelled; }
    // A callback ran, or none will (the client went away).
    bool isFinished() const override { return delivered; }
    int statusCode() const override { return status; }
    QString displayUrl() const override { return HttpClient::displayUrl(url); }
    QString requestUrl() const override { return url; }

    // Drops the request without any callback (the client goes away).
    void abandon()
    {
        // Abandoning a request that already delivered leaves isCancelled false. Otherwise the
        // request reads as cancelled and finished, with no callback to come.
        if (!delivered)
            cancelled = true;
        delivered = true;
        stopReply();
        // Dropping both callbacks releases whatever they captured, even though the operation
        // itself may live on in a caller's handle.
        success = nullptr;
        failure = nullptr;
    }

    void stopReply()
    {
        // Zero means no transfer is running. Resetting it ensures a transfer is aborted at most
        // once.
        if (transfer) {
            http::abortTransfer(transfer);
            transfer = 0;
        }
    }

    // Both run on the main thread from a queued call.
    void deliverSuccess(const QVariant& value)
    {
        if (delivered || cancelled)
            return;
        delivered = true;
        auto me = self.lock();
        // The callback is moved out and the other one cleared before anything runs. The callback
        // cannot be run a second time, and the captures of both are released once it returns.
        auto fn = std::move(success);
        failure = nullptr;
        if (fn)
            fn(me, value);
    }
    void deliverFailure(const NetError& error)
    {
        // A cancelled operation accepts only the Cancelled error, so a real failure arriving late
        // cannot take the place of the queued cancellation.
        if (delivered || (cancelled && error.code != NetError::Cancelled))
            return;
        delivered = true;
        auto me = self.lock();
        auto fn = std::move(failure);
        success = nullptr;
        if (fn)
            fn(me, error);
    }
    void deliverDecoded(const Decoded& decoded)
    {
        if (decoded.ok)
            deliverSuccess(decoded.value);
        else
            deliverFailure(decoded.error);
    }
    void queueFailure(const NetError& error)
    {
        auto me = self.lock();
        // Queuing means that even an immediate failure, such as a refused URL, never runs inside
        // GET.
        queueOnMain([me, error] { me->deliverFailure(error); });
    }
    void queueSuccess(const QVariant& value)
    {
        auto me = self.lock();
        queueOnMain([me, value] { me->deliverSuccess(value); });
    }
};

namespace {

bool decodesJson(ResponseDecoder decoder)
{
    return decoder == ResponseDecoder::Json || decoder == ResponseDecoder::JsonDocument;
}

// Small bodies are decoded at once, large ones on a pool thread.
void decodeAndDeliver(const std::shared_ptr<HttpOperationImpl>& op, const QByteArray& body, ResponseDecoder decoder)
{
    const QString where = op->displayUrl();
    // Bodies under 32 KiB are decoded right away on the calling thread.
    if (body.size() < OffThreadDecodeBytes) {
        op->deliverDecoded(decodeJson(body, decoder, where));
        return;
    }
    // The pool task holds the operation strongly until decoding ends. Delivery back on the main
    // thread still checks the flags, so a cancel made during decoding wins.
    QThreadPool::globalInstance()->start([op, body, decoder, where] {
        const Decoded decoded = decodeJson(body, decoder, where);
        queueOnMain([op, decoded] { op->deliverDecoded(decoded); });
    });
}

// What a transfer's result becomes: its failure, or its body as the decoder makes it.
http::TransferDone deliverTo(const std::shared_ptr<HttpOperationImpl>& op, ResponseDecoder decoder)
{
    // The closure holds a weak reference, so a pending transfer alone does not keep the operation
    // alive. An abandoned or cancelled operation ignores the result.
    return [weak = std::weak_ptr(op), decoder](const http::TransferResult& r) {
        const auto o = weak.lock();
        if (!o || o->delivered || o->cancelled)
            return;
        // The transfer is finished, so it is cleared to keep a later cancel from aborting it.
        o->transfer = 0;
        o->status = r.status;
        if (r.error)
            o->deliverFailure(located(o->displayUrl(), *r.error));
        else if (decodesJson(decoder))
            decodeAndDeliver(o, r.body, decoder);
        else
            o->deliverSuccess(QVariant(r.body));
    };
}

} // namespace

struct HttpClient::Private {
    ResponseDecoder decoder = ResponseDecoder::Json;
    std::optional<QStringList> acceptedTypes; // replaces the decoder's list when set
    double timeout = DefaultTimeoutSeconds;
    qint64 maxReplyBytes = ReplyLimit::Cms;
    // Running requests live here until they are delivered.
    std::vector<std::shared_ptr<HttpOperationImpl>> running;

    RequestKind kind = RequestKind::Request;

    // Kept until delivered, so that the client's end drops what is still due.
    void keep(const std::shared_ptr<HttpOperationImpl>& op)
    {
        // Delivered operations are pruned only when a new request is added, so the list can hold
        // finished entries until then.
        std::erase_if(running, [](const std::shared_ptr<HttpOperationImpl>& o) { return o->delivered; });
        running.push_back(op);
    }

    http::Transfer transferFor(const QUrl& target, double timeoutSeconds, const QStringList& accepted) const
    {
        // A positive per-request time-out overrides the client's default.
        const double seconds = timeoutSeconds > 0 ? timeoutSeconds : timeout;
        http::Transfer transfer;
        transfer.url = target.adjusted(QUrl::RemoveFragment).toEncoded();
        // Milliseconds are capped at 9e15 so the conversion to qint64 cannot overflow for very
        // large time-outs.
        transfer.deadline = QDeadlineTimer(qint64(std::min(seconds * 1000.0, 9.0e15)));
        transfer.maxBodyBytes = maxReplyBytes;
        transfer.accepted = accepted;
        transfer.typeRequired = decoder == ResponseDecoder::Xml;
        transfer.urgent = kind == RequestKind::Request;
        return transfer;
    }
};

HttpClient::HttpClient(ResponseDecoder decoder, QObject* parent) : QObject(parent), d(new Private)
{
    d->decoder = decoder;
}

// Running requests are aborted; none of their callbacks runs afterwards.
HttpClient::~HttpClient()
{
    for (auto& op : d->running)
        op->abandon();
}

ResponseDecoder HttpClient::decoder() const { return d->decoder; }
RequestKind HttpClient::requestKind() const { return d->kind; }
void HttpClient::setRequestKind(RequestKind kind) { d->kind = kind; }
void HttpClient::setDecoder(ResponseDecoder decoder) { d->decoder = decoder; }

QStringList HttpClient::acceptableContentTypes() const
{
    // A list set with setAcceptableContentTypes replaces the decoder's default list, even when the
    // set list is empty.
    return d->acceptedTypes.value_or(acceptedContentTypes(d->decoder));
}

void HttpClient::setAcceptableContentTypes(const QStringList& types)
{
    QStringList lower;
    for (const QString& t : types)
        lower << t.trimmed().toLower();
    d->acceptedTypes = lower;
}

double HttpClient::timeoutInterval() const { return d->timeout; }
void HttpClient::setTimeoutInterval(double seconds)
{
    // Zero or negative values fall back to the default of 60 seconds.
    d->timeout = seconds > 0 ? seconds : DefaultTimeoutSeconds;
}

qint64 HttpClient::maximumReplyBytes() const { return d->maxReplyBytes; }
void HttpClient::setMaximumReplyBytes(qint64 bytes) { d->maxReplyBytes = std::max<qint64>(0, bytes); }

QString HttpClient::percentEncode(const QString& text)
{
    // Unreserved characters stay as they are, and "/" and "?" are also kept. For example, "a b/c"
    // becomes "a%20b/c".
    return QString::fromLatin1(text.toUtf8().toPercentEncoding("/?"));
}

QString HttpClient::queryString(const QVariantMap& parameters)
{
    QStringList pairs;
    pairs.reserve(parameters.size());
    // QVariantMap iterates in ascending key order, which gives the sorted query.
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        pairs << percentEncode(it.key()) + u'=' + percentEncode(valueText(it.value()));
    return pairs.join(u'&');
}

QString HttpClient::urlWithQuery(const QString& url, const QVariantMap& parameters)
{
    if (parameters.isEmpty())
        return url;
    const qsizetype hash = url.indexOf(u'#');
    const QString base = hash < 0 ? url : url.left(hash);
    const QString fragment = hash < 0 ? QString() : url.mid(hash);
    QString joined = base;
    // A base that already ends in "?" or "&" gets no extra separator.
    if (!base.contains(u'?'))
        joined += u'?';
    else if (!base.endsWith(u'?') && !base.endsWith(u'&'))
        joined += u'&';
    return joined + queryString(parameters) + fragment;
}

QString HttpClient::displayUrl(const QString& url)
{
    const QUrl parsed(url);
    // A parsable URL loses its query, fragment and user info. Otherwise the text is cut at the
    // first "?" or "#".
    if (parsed.isValid() && !parsed.scheme().isEmpty())
        return parsed.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
            .toString(QUrl::FullyEncoded);
    qsizetype cut = url.size();
    for (QChar c : {u'?', u'#'}) {
        const qsizetype i = url.indexOf(c);
        if (i >= 0 && i < cut)
            cut = i;
    }
    return url.left(cut);
}

QStringList HttpClient::acceptedContentTypes(ResponseDecoder decoder)
{
    switch (decoder) {
    case ResponseDecoder::Json:
    case ResponseDecoder::JsonDocument:
        return {QStringLiteral("application/json"), QStringLiteral("text/json"),
                QStringLiteral("text/javascript"), QStringLiteral("text/html")};
    case ResponseDecoder::Xml:
        return {QStringLiteral("application/xml"), QStringLiteral("text/xml")};
    case ResponseDecoder::Raw:
        return {};
    }
    // This is reached only for a value outside the enumerators.
    return {};
}

std::optional<QUrl> HttpClient::sendableUrl(const QString& url)
{
    // The query is already encoded: take the exact bytes so that nothing is
    // decoded or encoded again.
    QUrl target = QUrl::fromEncoded(url.toUtf8(), QUrl::StrictMode);
    if (!target.isValid()) // e.g. "|", "{}", a stray "%" or raw non-ASCII text
        target = QUrl::fromEncoded(url.toUtf8(), QUrl::TolerantMode);
    const QString scheme = target.scheme().toLower();
    // Anything without a host, or with a scheme other than http or https, is refused.
    if (!target.isValid() || target.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return std::nullopt;
    return target;
}

HttpOperationPtr HttpClient::GET(const QString& url, const QVariantMap& parameters, Success success,
                                 Failure failure, double timeoutSeconds)
{
    auto op = std::make_shared<HttpOperationImpl>();
    // self must be set before any member function locks it, which happens in queueFailure below
    // and in later deliveries.
    op->self = op;
    op->success = std::move(success);
    op->failure = std::move(failure);
    op->url = urlWithQuery(url, parameters);
    if (const std::optional<QUrl> target = sendableUrl(op->url)) {
        op->transfer = http::startTransfer(d->transferFor(*target, timeoutSeconds, acceptableContentTypes()),
                                           deliverTo(op, d->decoder));
    } else {
        // A refused URL still produces one failure callback, queued, and the operation is kept
        // like a running one.
        op->queueFailure(
            located(op->displayUrl(), NetError::of(NetError::NoUrl, QStringLiteral("not a valid URL"))));
    }
    d->keep(op);
    return op;
}
