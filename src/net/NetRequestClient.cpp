/*
 * Turns a request type and caller arguments into a CMS GET whose per-type parsed reply reaches the
 * caller through a RequestHandle. requestAPIType wraps both blocks so they run only while the
 * handle is deliverable. start then either merges the arguments and calls send, or, when the
 * type's URL is still empty, requests its prerequisite and runs start again once that succeeds.
 * The handle follows whichever step runs, so cancelling it or destroying its context reaches that
 * step.
 */
#include "net/NetRequestClient.h"

#include "model/Pinyin.h"
#include "model/Records.h"
#include "net/NetRequestComData.h"
#include "net/NetRequestUrlRequestAPITypeMap.h"
#include "net/PollingManager.h"
#include "platform/MainQueue.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace {

NetError noUrlError(RequestAPIType type)
{
    return NetError::of(NetError::NoUrl, QStringLiteral("No URL is known for request type %1").arg(type));
}

// Channel lists need the index-letter table: making the shared client starts
// building it off the main thread, so that it is there before the first list.
NetRequestClient* makeSharedClientAndWarmUpLetterTable()
{
    // tryStart does nothing when no pool thread is free at that moment, so the warm-up is then
    // skipped rather than queued; the client is made either way.
    QThreadPool::globalInstance()->tryStart([] { Pinyin::warmUp(); });
    return new NetRequestClient(NetRequestComData::shareComData(), ResponseDecoder::Json, qApp);
}

} // namespace

QVariantMap ClientVersionParameters()
{
    return {
        {QStringLiteral("qvs_version"), QString::fromLatin1(Settings::ClientVersion)},
        {QStringLiteral("qvs_output_type"), QStringLiteral("json")},
        {QStringLiteral("qvs_user_agent"), QString::fromLatin1(Settings::ClientUserAgent)},
    };
}

NetRequestClient& NetRequestClient::sharedClient()
{
    // Initialised once, on the first call, even with concurrent callers; the client is parented to
    // qApp, which deletes it, and the pointer is never reset.
    static NetRequestClient* client = makeSharedClientAndWarmUpLetterTable();
    return *client;
}

// The JSON decoder hands over the parsed document, which the parse reads straight into records.
NetRequestClient::NetRequestClient(NetRequestComData& comData, ResponseDecoder decoder, QObject* parent)
    : QObject(parent), m_comData(comData),
      m_http(decoder == ResponseDecoder::Json ? ResponseDecoder::JsonDocument : decoder)
{
    m_http.setMaximumReplyBytes(ReplyLimit::Cms);
    // adoptRequestClient keeps only the first client made over a session; the destructor's
    // clearRequestClient empties the slot only if this client holds it.
    m_comData.adoptRequestClient(this);
}

NetRequestClient::~NetRequestClient()
{
    m_comData.clearRequestClient(this);
}

HttpClient& NetRequestClient::httpClient() { return m_http; }

NetRequestComData& NetRequestClient::comData() { return m_comData; }

QVariantMap NetRequestClient::commonArguments(RequestAPIType type) const
{
    const UserObectPtr user = m_comData.userObject();
    const QString id = user ? user->id : QString();
    const QString token = user ? user->token : QString();
    QVariantMap args;
    // With no stored user, or an empty id, the literal "test" goes as the id; a token is sent only
    // with a non-empty id, otherwise qvs_token is empty.
    args.insert(QStringLiteral("qvs_user_id"), id.isEmpty() ? QStringLiteral("test") : id);
    args.insert(QStringLiteral("qvs_token"), (!id.isEmpty() && !token.isEmpty()) ? token : QString(""));
    args.insert(QStringLiteral("qvs_tag"), type == RequestAPITypeAddCollect ? QStringLiteral("27,28,29,30")
                                                                           : QStringLiteral("27"));
    return args;
}

void RequestHandle::cancel()
{
    if (m_cancelled || m_finished)
        return;
    m_cancelled = true;
    QObject::disconnect(m_contextGone);
    // Moving the step out first leaves m_step empty while the prerequisite's own cancel runs, and
    // drops this handle's hold on it.
    if (const RequestHandlePtr step = std::move(m_step))
        step->cancel();
    if (m_operation)
        m_operation->cancel();
}

HttpOperationPtr RequestHandle::operation() const
{
    return m_step ? m_step->operation() : m_operation;
}

bool RequestHandle::deliverable() const
{
    // m_context is a QPointer, so it reads null once the context is destroyed, even before the
    // destroyed connection has cancelled the handle.
    return m_context && !m_cancelled && !m_finished;
}

void RequestHandle::finish()
{
    // Set before the callback runs, so a cancel from inside that callback, or a second delivery,
    // does nothing.
    m_finished = true;
    QObject::disconnect(m_contextGone);
    m_step.reset();
}

RequestHandlePtr NetRequestClient::requestAPIType(RequestAPIType type, const QVariantMap& parameters,
                                                  QObject* context, RequestSuccessBlock success,
                                                  RequestFailureBlock failure)
{
    auto handle = std::make_shared<RequestHandle>();
    if (!context)
        context = this;
    handle->m_context = context;
    // Only a weak pointer is captured, so the connection does not keep the handle alive; the
    // callbacks below hold it strongly until they are destroyed.
    handle->m_contextGone = connect(context, &QObject::destroyed, [weak = std::weak_ptr(handle)] {
        if (const RequestHandlePtr h = weak.lock())
            h->cancel();
    });
    // The handle lives until a callback is due; the checks run at delivery.
    start(
        handle, type, parameters,
        [handle, success = std::move(success)](const HttpOperationPtr& operation, const QVariant& result) {
            if (!handle->deliverable())
                return;
            handle->finish();
            success(operation, result);
        },
        [handle, failure = std::move(failure)](const HttpOperationPtr& operation, const NetError& error) {
            if (!handle->deliverable())
                return;
            handle->finish();
            failure(operation, error);
        });
    return handle;
}

void NetRequestClient::start(const RequestHandlePtr& handle, RequestAPIType type, const QVariantMap& parameters,
                             RequestSuccessBlock success, RequestFailureBlock failure)
{
    const QVariantMap common = commonArguments(type);
    const QString url = NetRequestUrlRequestAPITypeMap::urlForRequestAPIType(type, m_comData);
    if (!url.isEmpty()) {
        QVariantMap arguments = common;
        // QVariantMap::insert replaces existing keys, so the version arguments override common
        // ones of the same name and the caller's parameters override both.
        for (auto [k, v] : ClientVersionParameters().asKeyValueRange())
            arguments.insert(k, v);
        for (auto [k, v] : parameters.asKeyValueRange())
            arguments.insert(k, v);
        handle->m_operation = send(type, url, arguments, std::move(success), std::move(failure));
        return;
    }

    const RequestAPIType superType = NetRequestUrlRequestAPITypeMap::superRequestAPIType(type);
    const bool hasUrlSource = type >= RequestAPITypeBaseEntrance && type <= RequestAPITypeMax;
    if (superType == 0 || !hasUrlSource) {
        // Queued, so the failure arrives after requestAPIType has returned the handle; the wrapped
        // block still checks deliverability at that point.
        queueOnMain([failure, type] { failure(nullptr, noUrlError(type)); });
        return;
    }

    // Probe the entry, then ask for the prerequisite; send once more only when it taught the URL.
    QPointer<NetRequestClient> self(this);
    handle->m_operation = PollingManager::polling([self, handle, type, superType, common, parameters, success,
                                                   failure] {
        if (!self || !handle->deliverable())
            return;
        // The prerequisite carries only the common arguments and is bound to the client; its
        // failure goes straight to this request's wrapped failure block, which finishes this
        // handle.
        handle->m_step = self->requestAPIType(
            superType, common, self,
            [self, handle, type, parameters, success, failure](const HttpOperationPtr&, const QVariant&) {
                if (!handle->deliverable())
                    return;
                handle->m_step.reset();
                // If the prerequisite's parse did not record the URL, failing here keeps start
                // from asking for the same prerequisite again and again.
                if (NetRequestUrlRequestAPITypeMap::urlForRequestAPIType(type, self->m_comData).isEmpty()) {
                    failure(nullptr, noUrlError(type));
                    return;
                }
                self->start(handle, type, parameters, success, failure);
            },
            failure);
    });
}

HttpOperationPtr NetRequestClient::send(RequestAPIType type, QString url, const QVariantMap& arguments,
                                        RequestSuccessBlock success, RequestFailureBlock failure)
{
    // Learnt URLs are stored with their spaces; they are dropped only here, in the URL as sent.
    url.remove(u' ');
    return m_http.GET(
        url, arguments,
        [this, type, success](const HttpOperationPtr& operation, const QVariant& decoded) {
            // An invalid decoded value still counts as success and is delivered as a null result.
            if (!decoded.isValid()) {
                success(operation, QVariant());
                return;
            }
            if (decoded.metaType() == QMetaType::fromType<JsonDocumentPtr>()) {
                const JsonDocumentPtr document = decoded.value<JsonDocumentPtr>();
                success(operation, getObjectsResultByRequestAPIType(type, *document));
                return;
            }
            success(operation, getObjectsResultByRequestAPIType(type, decoded));
        },
        [failure](const HttpOperationPtr& operation, const NetError& error) { failure(operation, error); });
}
