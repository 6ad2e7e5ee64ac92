#include "platform/HttpClient.h"

#include "platform/HttpTransfers.h"
#include "platform/JsonReader.h"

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

// Runs fn later on the main thread, never inside the caller.
void queueOnMain(std::function<void()> fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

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

QString mediaType(const QByteArray& contentType)
{
    const qsizetype semi = contentType.indexOf(';');
    return QString::fromLatin1(semi < 0 ? contentType : contentType.left(semi)).trimmed().toLower();
}

NetError makeError(NetError::Code code, const QString& where, const QString& what, int status = 0)
{
    NetError e;
    e.code = code;
    e.httpStatus = status;
    e.description = where.isEmpty() ? what : where + QStringLiteral(": ") + what;
    return e;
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
        return {true, QVariant(), {}};
    case JsonReader::Outcome::Invalid:
        return {false, {}, makeError(NetError::BadBody, where, QStringLiteral("reply is not JSON"))};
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
    std::weak_ptr<HttpOperationImpl> self;
    bool cancelled = false;
    bool delivered = false;
    int status = 0;

    void cancel() override
    {
        if (delivered || cancelled)
            return;
        cancelled = true;
        stopReply();
        auto me = self.lock();
        queueOnMain([me] { me->deliverFailure(makeError(NetError::Cancelled, me->displayUrl(), QStringLiteral("cancelled"))); });
    }
    bool isCancelled() const override { return cancelled; }
    bool isFinished() const override { return delivered; }
    int statusCode() const override { return status; }
    QString displayUrl() const override { return HttpClient::displayUrl(url); }
    QString requestUrl() const override { return url; }

    // Drops the request without any callback (the client goes away).
    void abandon()
    {
        if (!delivered)
            cancelled = true;
        delivered = true;
        stopReply();
        success = nullptr;
        failure = nullptr;
    }

    void stopReply()
    {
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
        auto fn = std::move(success);
        failure = nullptr;
        if (fn)
            fn(me, value);
    }
    void deliverFailure(const NetError& error)
    {
        if (delivered || (cancelled && error.code != NetError::Cancelled))
            return;
        delivered = true;
        auto me = self.lock();
        auto fn = std::move(failure);
        success = nullptr;
        if (fn)
            fn(me, error);
    }
    void queueFailure(const NetError& error)
    {
        auto me = self.lock();
        queueOnMain([me, error] { me->deliverFailure(error); });
    }
    void queueSuccess(const QVariant& value)
    {
        auto me = self.lock();
        queueOnMain([me, value] { me->deliverSuccess(value); });
    }
};

struct HttpClient::Private {
    ResponseDecoder decoder = ResponseDecoder::Json;
    std::optional<QStringList> acceptedTypes; // replaces the decoder's list when set
    double timeout = DefaultTimeoutSeconds;
    qint64 maxReplyBytes = ReplyLimit::Cms;
    // Running requests live here until they are delivered.
    std::vector<std::shared_ptr<HttpOperationImpl>> running;

    void prune()
    {
        std::erase_if(running, [](const std::shared_ptr<HttpOperationImpl>& op) { return op->delivered; });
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
void HttpClient::setDecoder(ResponseDecoder decoder) { d->decoder = decoder; }

QStringList HttpClient::acceptableContentTypes() const
{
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
    d->timeout = seconds > 0 ? seconds : DefaultTimeoutSeconds;
}

qint64 HttpClient::maximumReplyBytes() const { return d->maxReplyBytes; }
void HttpClient::setMaximumReplyBytes(qint64 bytes) { d->maxReplyBytes = std::max<qint64>(0, bytes); }

QString HttpClient::percentEncode(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding("/?"));
}

QString HttpClient::queryString(const QVariantMap& parameters)
{
    QStringList pairs;
    pairs.reserve(parameters.size());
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
    if (!base.contains(u'?'))
        joined += u'?';
    else if (!base.endsWith(u'?') && !base.endsWith(u'&'))
        joined += u'&';
    return joined + queryString(parameters) + fragment;
}

QString HttpClient::displayUrl(const QString& url)
{
    const QUrl parsed(url);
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
    if (!target.isValid() || target.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return std::nullopt;
    return target;
}

HttpOperationPtr HttpClient::GET(const QString& url, const QVariantMap& parameters, Success success,
                                 Failure failure, double timeoutSeconds)
{
    auto op = std::make_shared<HttpOperationImpl>();
    op->self = op;
    op->success = std::move(success);
    op->failure = std::move(failure);
    op->url = urlWithQuery(url, parameters);

    const std::optional<QUrl> target = sendableUrl(op->url);
    if (!target) {
        // Kept with the running ones, so that a client gone before the failure runs drops it too.
        op->queueFailure(makeError(NetError::NoUrl, op->displayUrl(), QStringLiteral("not a valid URL")));
        d->prune();
        d->running.push_back(op);
        return op;
    }

    const ResponseDecoder decoder = d->decoder;
    const QStringList accepted = acceptableContentTypes();
    const double seconds = timeoutSeconds > 0 ? timeoutSeconds : d->timeout;

    http::Transfer transfer;
    transfer.url = target->adjusted(QUrl::RemoveFragment).toEncoded();
    transfer.deadline = QDeadlineTimer(qint64(std::min(seconds * 1000.0, 9.0e15)));
    transfer.maxBodyBytes = d->maxReplyBytes;
    transfer.accepted = accepted;
    transfer.urgent = decoder != ResponseDecoder::Raw;

    std::weak_ptr<HttpOperationImpl> weak = op;
    op->transfer = http::startTransfer(std::move(transfer), [weak, decoder, accepted](const http::TransferResult& r) {
        auto o = weak.lock();
        if (!o || o->delivered || o->cancelled)
            return;
        o->transfer = 0;
        o->status = r.status;
        const QString where = o->displayUrl();
        if (r.error) {
            NetError e = *r.error;
            e.description = where + QStringLiteral(": ") + e.description;
            o->deliverFailure(e);
            return;
        }
        // Without a content type only an empty body passes, and not the XML decoder.
        const bool noTypeNoBody = r.contentType.isEmpty() && r.body.isEmpty();
        const bool typeAccepted = accepted.isEmpty() || accepted.contains(mediaType(r.contentType))
            || (noTypeNoBody && decoder != ResponseDecoder::Xml);
        if (!typeAccepted) {
            o->deliverFailure(makeError(NetError::BadContentType, where,
                                        QStringLiteral("unexpected content type \"%1\"").arg(mediaType(r.contentType))));
            return;
        }
        if (decoder != ResponseDecoder::Json && decoder != ResponseDecoder::JsonDocument) {
            o->deliverSuccess(QVariant(r.body));
            return;
        }
        auto finish = [o](const Decoded& decoded) {
            if (decoded.ok)
                o->deliverSuccess(decoded.value);
            else
                o->deliverFailure(decoded.error);
        };
        if (r.body.size() < OffThreadDecodeBytes) {
            finish(decodeJson(r.body, decoder, where));
            return;
        }
        QThreadPool::globalInstance()->start([finish, body = r.body, decoder, where] {
            const Decoded decoded = decodeJson(body, decoder, where);
            queueOnMain([finish, decoded] { finish(decoded); });
        });
    });

    d->prune();
    d->running.push_back(op);
    return op;
}
