#include "platform/HttpClient.h"

#include "platform/JsonReader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QLocale>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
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


// ---- the network thread ----
//
// Every transfer of every client runs on one thread of its own ("vexo-http",
// the Hub below), so that connections are kept and reused across requests to
// a host. Results go back to the main thread as queued calls.

struct Transfer {
    QUrl url;                 // http or https, with a host; its query as it goes out
    QDeadlineTimer deadline;  // the request fails with TimedOut when it passes
    qint64 maxBodyBytes = 0;  // counted after decompression
    QStringList accepted;     // content types; empty accepts any
    bool urgent = false;      // goes ahead of the others waiting for its host (CMS and box replies)
};

struct TransferResult {
    std::optional<NetError> error;
    int status = 0;          // of the final reply; 0 when none came
    QByteArray contentType;  // as sent, null when absent
    QByteArray body;
};

using TransferId = quint64;
using TransferDone = std::function<void(const TransferResult&)>;

constexpr int MaxRedirects = 10;
constexpr qint64 ReadAheadBytes = 256 * 1024;

QString transportText(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("connection refused");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("connection closed by the server");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("host not found");
    case QNetworkReply::TimeoutError: return QStringLiteral("connection timed out");
    case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("secure connection failed");
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError: return QStringLiteral("network unavailable");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError: return QStringLiteral("proxy failure");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError: return QStringLiteral("bad redirect");
    case QNetworkReply::ProtocolUnknownError: return QStringLiteral("unsupported protocol");
    default: return QStringLiteral("network error %1").arg(int(error));
    }
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QString tooLargeText(qint64 bound) { return QStringLiteral("reply larger than %1 bytes").arg(bound); }

class Hub;

// One request on the network thread, from its start to its result.
class Running : public QObject {
public:
    Running(TransferId id, Transfer transfer, TransferDone done, Hub* hub);
    ~Running() override { drop(); }

    void begin();
    // Sends the request on manager (its host's turn has come).
    void send(QNetworkAccessManager* manager);
    bool urgent() const { return m_transfer.urgent; }
    // Aborts the reply without a result.
    void drop();

private:
    void headArrived();
    void bytesArrived();
    void ended();
    bool takeBytes(); // false when the body passed its bound (the request then failed)
    void fail(NetError e);
    void finish(TransferResult result);
    int status() const;

    TransferId m_id;
    Transfer m_transfer;
    TransferDone m_done;
    Hub* m_hub;
    QNetworkReply* m_reply = nullptr;
    QString m_origin; // of the manager the reply runs (or waits) on
    bool m_submitted = false; // sent or waiting for its host
    QTimer m_deadline;
    QByteArray m_body;
    bool m_compressed = false; // the reply named a Content-Encoding
    bool m_finished = false;
};

// Lives on the network thread; owns the managers and the running requests.
//
// Each origin (scheme, host, port) has a manager of its own, up to a few: Qt
// reads all the connections of a manager on one thread, and while a peer keeps
// sending header lines that thread reads nothing else (Qt 6.4 does not bound
// them). A hostile box or picture host therefore holds up only its own requests.
//
// At most two requests of an origin run at once, so that Qt keeps at most two
// connections to a host (Qt 6.4 opens up to six and has no setting for it); the
// others wait, urgent ones (JSON and XML: the CMS's and the boxes' replies)
// ahead of the rest (pictures).
class Hub : public QObject {
public:
    QHash<TransferId, Running*> running;

    ~Hub() override
    {
        // Before the managers' table goes: each running request gives its manager back.
        m_closing = true;
        qDeleteAll(running);
        running.clear();
    }

    // Sends r on its origin's manager now, or once fewer than MaxPerOrigin of
    // that origin's requests run; release() it when it has ended.
    void submit(Running* r, const QUrl& url, QString& origin)
    {
        origin = url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + u':'
            + QString::number(url.port(-1));
        auto it = m_lanes.find(origin);
        if (it == m_lanes.end()) {
            if (m_lanes.size() >= MaxManagers)
                retireIdleLane();
            if (m_lanes.size() >= MaxManagers) {
                // All busy: share the first, without waiting behind its requests.
                it = m_lanes.begin();
                ++it->running;
                origin = it.key();
                r->send(it->manager);
                return;
            }
            QNetworkProxyFactory::setUseSystemConfiguration(true);
            it = m_lanes.insert(origin, Lane{new QNetworkAccessManager(this), 0, 0, {}});
        }
        it->lastUse = ++m_uses;
        origin = it.key();
        if (it->running < MaxPerOrigin) {
            ++it->running;
            r->send(it->manager);
            return;
        }
        auto& waiting = it->waiting;
        auto at = waiting.end();
        if (r->urgent())
            at = std::find_if(waiting.begin(), waiting.end(), [](Running* w) { return !w->urgent(); });
        waiting.insert(at, r);
    }
    // r has ended (sent or still waiting); the next waiting request of its origin goes.
    void release(Running* r, const QString& origin)
    {
        auto it = m_lanes.find(origin);
        if (it == m_lanes.end())
            return;
        if (it->waiting.removeOne(r))
            return;
        if (it->running > 0)
            --it->running;
        if (it->waiting.isEmpty() || m_closing || it->running >= MaxPerOrigin)
            return;
        ++it->running;
        QNetworkAccessManager* manager = it->manager;
        it->waiting.takeFirst()->send(manager);
    }
    void remove(TransferId id)
    {
        if (Running* r = running.take(id))
            r->deleteLater();
    }

private:
    static constexpr int MaxManagers = 8;
    static constexpr int MaxPerOrigin = 2;
    struct Lane {
        QNetworkAccessManager* manager;
        int running;
        quint64 lastUse;
        QList<Running*> waiting;
    };

    // The least recently used manager without requests goes, with its connections.
    void retireIdleLane()
    {
        auto oldest = m_lanes.end();
        for (auto it = m_lanes.begin(); it != m_lanes.end(); ++it) {
            if (it->running == 0 && it->waiting.isEmpty() && (oldest == m_lanes.end() || it->lastUse < oldest->lastUse))
                oldest = it;
        }
        if (oldest == m_lanes.end())
            return;
        oldest->manager->deleteLater();
        m_lanes.erase(oldest);
    }

    QHash<QString, Lane> m_lanes;
    quint64 m_uses = 0;
    bool m_closing = false;
};

struct Network {
    QThread* thread = nullptr;
    Hub* hub = nullptr;
    std::atomic<TransferId> nextId{1};
    bool postRoutineAdded = false;
};

Network& network()
{
    static Network* n = new Network;
    return *n;
}

// When the application object goes, the thread ends and takes its connections with it.
void stopNetwork()
{
    Network& n = network();
    if (!n.thread)
        return;
    n.thread->quit();
    n.thread->wait();
    delete n.thread;
    n.thread = nullptr;
    n.hub = nullptr;
}

Hub* hub()
{
    Network& n = network();
    if (n.thread)
        return n.hub;
    if (!QCoreApplication::instance())
        return nullptr;
    n.thread = new QThread;
    n.thread->setObjectName(QStringLiteral("vexo-http"));
    n.hub = new Hub;
    n.hub->moveToThread(n.thread);
    Hub* h = n.hub;
    QObject::connect(n.thread, &QThread::finished, h, [h] { delete h; }, Qt::DirectConnection);
    n.thread->start();
    if (!n.postRoutineAdded) {
        qAddPostRoutine(stopNetwork);
        n.postRoutineAdded = true;
    }
    return n.hub;
}

Running::Running(TransferId id, Transfer transfer, TransferDone done, Hub* hub)
    : QObject(hub), m_id(id), m_transfer(std::move(transfer)), m_done(std::move(done)), m_hub(hub)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this,
            [this] { fail(makeError(NetError::TimedOut, QString(), QStringLiteral("timed out"))); });
}

void Running::begin()
{
    if (m_transfer.deadline.hasExpired()) {
        fail(makeError(NetError::TimedOut, QString(), QStringLiteral("timed out")));
        return;
    }
    if (!m_transfer.deadline.isForever())
        m_deadline.start(int(std::min<qint64>(m_transfer.deadline.remainingTime(), 2'000'000'000)));
    m_submitted = true;
    m_hub->submit(this, m_transfer.url, m_origin);
}

void Running::send(QNetworkAccessManager* manager)
{
    QNetworkRequest request(m_transfer.url);
    if (m_transfer.urgent)
        request.setPriority(QNetworkRequest::HighPriority);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
    // A compressed body that inflates far past the bound ends the reply inside Qt.
    request.setDecompressedSafetyCheckThreshold(m_transfer.maxBodyBytes);
    m_reply = manager->get(request);
    // Qt reads ahead of this thread only this far, so that a refusal at the head or
    // at the bound comes before much of the body has been read.
    m_reply->setReadBufferSize(ReadAheadBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &Running::headArrived);
    connect(m_reply, &QNetworkReply::readyRead, this, &Running::bytesArrived);
    connect(m_reply, &QNetworkReply::finished, this, &Running::ended);
}

int Running::status() const
{
    return m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

// Refused statuses, content types and announced sizes end the request before its body is read.
void Running::headArrived()
{
    if (m_finished || !m_reply)
        return;
    const int code = status();
    if (code == 0 || (isRedirect(code) && m_reply->hasRawHeader("Location")))
        return; // Qt follows it (or refuses it in finished)
    if (code < 200 || code > 299) {
        fail(makeError(NetError::BadStatus, QString(), QStringLiteral("HTTP status %1").arg(code), code));
        return;
    }
    const QByteArray contentType = m_reply->rawHeader("Content-Type");
    if (!m_transfer.accepted.isEmpty() && !contentType.isEmpty()
        && !m_transfer.accepted.contains(mediaType(contentType))) {
        fail(makeError(NetError::BadContentType, QString(),
                       QStringLiteral("unexpected content type \"%1\"").arg(mediaType(contentType))));
        return;
    }
    m_compressed = m_reply->hasRawHeader("Content-Encoding");
    bool ok = false;
    const qint64 announced = m_reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
    if (ok && announced > m_transfer.maxBodyBytes)
        fail(makeError(NetError::TooLarge, QString(), tooLargeText(m_transfer.maxBodyBytes), code));
}

void Running::bytesArrived()
{
    if (!m_finished && m_reply)
        takeBytes();
}

bool Running::takeBytes()
{
    const qint64 room = m_transfer.maxBodyBytes - m_body.size();
    const qint64 available = m_reply->bytesAvailable();
    if (available > room) {
        fail(makeError(NetError::TooLarge, QString(), tooLargeText(m_transfer.maxBodyBytes), status()));
        return false;
    }
    m_body += m_reply->read(available);
    return true;
}

void Running::ended()
{
    if (m_finished || !m_reply)
        return;
    const int code = status();
    const QNetworkReply::NetworkError error = m_reply->error();
    if (error != QNetworkReply::NoError && isRedirect(code) && m_reply->hasRawHeader("Location")) {
        fail(makeError(NetError::Transport, QString(), QStringLiteral("bad redirect"), code));
        return;
    }
    if (code != 0 && (code < 200 || code > 299)) {
        fail(makeError(NetError::BadStatus, QString(), QStringLiteral("HTTP status %1").arg(code), code));
        return;
    }
    if (error != QNetworkReply::NoError) {
        // Qt's decompression safety check stopped a body that inflates far past the
        // bound (Qt 6.4 reports a damaged compressed body the same way).
        const bool inflateRefused = error == QNetworkReply::UnknownContentError && m_compressed;
        if (inflateRefused || m_reply->bytesAvailable() > m_transfer.maxBodyBytes - m_body.size()) {
            fail(makeError(NetError::TooLarge, QString(), tooLargeText(m_transfer.maxBodyBytes), code));
            return;
        }
        fail(makeError(NetError::Transport, QString(), transportText(error), code));
        return;
    }
    if (!takeBytes())
        return;
    finish(TransferResult{std::nullopt, code, m_reply->rawHeader("Content-Type"), std::move(m_body)});
}

void Running::fail(NetError e)
{
    finish(TransferResult{std::move(e), status(), {}, {}});
}

void Running::finish(TransferResult result)
{
    if (m_finished)
        return;
    drop();
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, [done = std::move(m_done), result = std::move(result)] { done(result); },
                                  Qt::QueuedConnection);
    }
    m_hub->remove(m_id);
}

void Running::drop()
{
    m_finished = true;
    m_deadline.stop();
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    if (m_submitted) {
        m_submitted = false;
        m_hub->release(this, m_origin);
    }
    if (reply) {
        reply->disconnect(this);
        // Aborting closes the connection; a reply Qt has already failed (a refused
        // status) is stopped, and its connection closed, when it is deleted.
        if (!reply->isFinished() && reply->error() == QNetworkReply::NoError)
            reply->abort();
        reply->deleteLater();
    }
}

// Starts the transfer; done runs once, later, on the main thread (never inside
// this call), unless the transfer is aborted first.
TransferId startTransfer(Transfer transfer, TransferDone done)
{
    const TransferId id = network().nextId++;
    Hub* h = hub();
    if (!h)
        return id; // no application: nothing can run or report
    QMetaObject::invokeMethod(
        h,
        [h, id, transfer = std::move(transfer), done = std::move(done)]() mutable {
            auto* running = new Running(id, std::move(transfer), std::move(done), h);
            h->running.insert(id, running);
            running->begin();
        },
        Qt::QueuedConnection);
    return id;
}

// Aborts the transfer and closes its connection. A result already on its way to
// the main thread still arrives: callers ignore what they no longer wait for.
void abortTransfer(TransferId id)
{
    Network& n = network();
    if (!n.thread)
        return;
    Hub* h = n.hub;
    QMetaObject::invokeMethod(
        h,
        [h, id] {
            if (Running* r = h->running.take(id))
                delete r;
        },
        Qt::QueuedConnection);
}

} // namespace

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
            abortTransfer(transfer);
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
        op->queueFailure(makeError(NetError::NoUrl, op->displayUrl(), QStringLiteral("not a valid URL")));
        return op;
    }

    const ResponseDecoder decoder = d->decoder;
    const QStringList accepted = acceptableContentTypes();
    const double seconds = timeoutSeconds > 0 ? timeoutSeconds : d->timeout;

    Transfer transfer;
    transfer.url = *target;
    transfer.deadline = QDeadlineTimer(qint64(std::min(seconds * 1000.0, 9.0e15)));
    transfer.maxBodyBytes = d->maxReplyBytes;
    transfer.accepted = accepted;
    transfer.urgent = decoder != ResponseDecoder::Raw;

    std::weak_ptr<HttpOperationImpl> weak = op;
    op->transfer = startTransfer(std::move(transfer), [weak, decoder, accepted](const TransferResult& r) {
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
