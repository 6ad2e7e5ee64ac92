// The CMS request client. A screen names what it wants by a request type and
// its own "qvs_" arguments; the client finds the type's URL (learning it first
// through the entry probe and the prerequisite request when it is still empty),
// adds the arguments every request carries, sends a GET and hands the reply,
// parsed per type, to the success block. Both blocks run on the main thread,
// queued, and exactly one of them runs per request unless the request was
// cancelled or its context destroyed first: then neither runs.
#pragma once

#include "net/RequestAPIType.h"
#include "platform/HttpClient.h"
#include "platform/JsonReader.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

class NetRequestComData;

using RequestSuccessBlock = std::function<void(const HttpOperationPtr& operation, const QVariant& result)>;
using RequestFailureBlock = std::function<void(const HttpOperationPtr& operation, const NetError& error)>;

// One CMS request from the moment it is asked for: it follows the request through
// the entry probe and the prerequisite request to its own. Cancelling it cancels
// whichever step runs and silences both callbacks; so does destroying the
// request's context. Cancelling after a callback ran does nothing. Main thread only.
class RequestHandle {
public:
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    // A callback ran. A cancelled request, or one whose context went, never finishes.
    bool isFinished() const { return m_finished; }
    // The HTTP operation of the step that runs (or ran last); null before the first is sent.
    HttpOperationPtr operation() const;

private:
    friend class NetRequestClient;
    void bind(QObject* context);
    // Not cancelled, not finished, and its context is there (a context's end
    // cancels the request).
    bool deliverable() const;
    void finish();

    bool m_cancelled = false;
    bool m_finished = false;
    QPointer<QObject> m_context;
    QMetaObject::Connection m_contextGone;
    HttpOperationPtr m_operation;
    std::shared_ptr<RequestHandle> m_step; // the prerequisite request while it runs
};
using RequestHandlePtr = std::shared_ptr<RequestHandle>;

// The version arguments of every request.
QVariantMap ClientVersionParameters();

class NetRequestClient : public QObject {
    Q_OBJECT
public:
    // Made on first use; making it also starts building the index-letter table
    // (model/Pinyin.h) off the main thread, so that no channel list waits for it.
    static NetRequestClient& sharedClient();

    explicit NetRequestClient(NetRequestComData& comData, ResponseDecoder decoder = ResponseDecoder::Json,
                              QObject* parent = nullptr);
    ~NetRequestClient() override;

    // Asks for a request and returns its handle at once, also while the URL is still
    // being learnt or when none can be had (then the failure block runs later with
    // NetError::NoUrl). The callbacks never run once context is destroyed or the handle
    // cancelled; a null context binds the request to this client.
    RequestHandlePtr requestAPIType(RequestAPIType type, const QVariantMap& parameters, QObject* context,
                                    RequestSuccessBlock success, RequestFailureBlock failure);

    // The per-type parse of a reply (net/ReplyParser.h); records what the reply teaches
    // the session. Never throws: a reply of the wrong shape yields nil (or the reply
    // itself, per type). A reply decoded into a tree takes the same road.
    QVariant getObjectsResultByRequestAPIType(RequestAPIType type, const JsonDocument& reply);
    QVariant getObjectsResultByRequestAPIType(RequestAPIType type, const QVariant& reply);

    // The common arguments made from the stored user at the moment of sending.
    QVariantMap commonArguments(RequestAPIType type) const;

    HttpClient& httpClient();
    NetRequestComData& comData();

private:
    void start(const RequestHandlePtr& handle, RequestAPIType type, const QVariantMap& parameters,
               RequestSuccessBlock success, RequestFailureBlock failure);
    HttpOperationPtr send(RequestAPIType type, QString url, const QVariantMap& arguments,
                          RequestSuccessBlock success, RequestFailureBlock failure);

    NetRequestComData& m_comData;
    HttpClient m_http;
};
