// The CMS request client. A screen names what it wants by a request type and
// its own "qvs_" arguments; the client finds the type's URL (learning it first
// through the entry probe and the prerequisite request when it is still empty),
// adds the arguments every request carries, sends a GET and hands the reply,
// parsed per type, to the success block. Both blocks run on the main thread.
#pragma once

#include "net/RequestAPIType.h"
#include "platform/HttpClient.h"
#include "platform/JsonReader.h"

#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <functional>

class NetRequestComData;

using RequestSuccessBlock = std::function<void(const HttpOperationPtr& operation, const QVariant& result)>;
using RequestFailureBlock = std::function<void(const HttpOperationPtr& operation, const NetError& error)>;

// The version arguments of every request.
QVariantMap ClientVersionParameters();

class NetRequestClient : public QObject {
    Q_OBJECT
public:
    static NetRequestClient& sharedClient();

    explicit NetRequestClient(NetRequestComData& comData, ResponseDecoder decoder = ResponseDecoder::Json,
                              QObject* parent = nullptr);
    ~NetRequestClient() override;

    // Returns the running request, or null when the request waits for its URL or cannot
    // get one (then the failure block runs later with NetError::NoUrl).
    HttpOperationPtr requestAPIType(RequestAPIType type, const QVariantMap& parameters,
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
    HttpOperationPtr send(RequestAPIType type, QString url, const QVariantMap& arguments,
                          RequestSuccessBlock success, RequestFailureBlock failure);

    NetRequestComData& m_comData;
    HttpClient m_http;
};
