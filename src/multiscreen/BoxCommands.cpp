/*
 * Sends set-top box commands as HTTP GETs through two clients owned by this object: m_client for
 * keys, text, seeks and play-state requests, m_playClient for play orders with its narrower list
 * of reply types. A command goes through send, which checks the control address and builds the
 * URL, then get, which wraps the callbacks behind a QPointer to this object. Replies that must be
 * read are parsed with XMLParser and handed to BoxReplies, and every outcome reaches the caller's
 * done on a later turn of the event loop.
 */
#include "multiscreen/BoxCommands.h"

#include "multiscreen/BoxAddress.h"
#include "net/XMLParser.h"

#include <QPointer>
#include <QTimer>
#include <cmath>

BoxCommands::BoxCommands(QObject* parent)
    : QObject(parent),
      m_client(new HttpClient(ResponseDecoder::Raw, this)),
      m_playClient(new HttpClient(ResponseDecoder::Raw, this))
{
    m_client->setMaximumReplyBytes(ReplyLimit::Box);
    m_playClient->setMaximumReplyBytes(ReplyLimit::Box);
    // Only the play client narrows the reply types; this is what makes a play order fail on a
    // reply of any other type.
    m_playClient->setAcceptableContentTypes({"text/xml", "text/html", "text/json", "text/javascript",
                                             "text/plain", "application/json"});
}

BoxCommands::~BoxCommands() = default;

void BoxCommands::setTimeoutInterval(double seconds)
{
    // Both clients get the same time-out, so play orders and other commands give up alike.
    m_client->setTimeoutInterval(seconds);
    m_playClient->setTimeoutInterval(seconds);
}

HttpOperationPtr BoxCommands::requestWithUrl(
    const QUrl& url, const QVariantMap& parameters,
    std::function<void(const HttpOperationPtr&, const QByteArray&)> success,
    std::function<void(const HttpOperationPtr&, const NetError&)> failure)
{
    // Any URL goes through the general client as given, with no BoxAddress check.
    return get(m_client, url, parameters, std::move(success), std::move(failure));
}

HttpOperationPtr BoxCommands::get(HttpClient* client, const QUrl& url, const QVariantMap& parameters,
                                  std::function<void(const HttpOperationPtr&, const QByteArray&)> success,
                                  std::function<void(const HttpOperationPtr&, const NetError&)> failure)
{
    // The guard is copied into both lambdas; once this object is destroyed, a late reply reaches
    // neither success nor failure.
    const QPointer<BoxCommands> self(this);
    return client->GET(
        url.toString(QUrl::FullyEncoded), parameters,
        [self, success](const HttpOperationPtr& op, const QVariant& body) {
            if (self && success)
                success(op, body.toByteArray());
        },
        [self, failure](const HttpOperationPtr& op, const NetError& error) {
            if (self && failure)
                failure(op, error);
        });
}

void BoxCommands::failLater(std::function<void()> fail)
{
    // A zero-delay single shot puts the failure on the event loop, so done never runs inside the
    // command call; with this object as context it is dropped if the object dies first.
    QTimer::singleShot(0, this, std::move(fail));
}

HttpOperationPtr BoxCommands::send(HttpClient* client, const QString& ctrlIps, const QString& path, const QString& query,
                                   const QVariantMap& parameters,
                                   std::function<void(bool ok, const QByteArray& body)> done)
{
    const std::optional<BoxAddress> address = BoxAddress::fromCtrlIps(ctrlIps);
    if (!address) {
        failLater([done] {
            if (done)
                done(false, QByteArray());
        });
        // Callers must accept a null operation here; done still arrives later with false.
        return nullptr;
    }
    return get(
        client, address->url(path, query), parameters,
        [done](const HttpOperationPtr&, const QByteArray& body) {
            if (done)
                done(true, body);
        },
        [done](const HttpOperationPtr&, const NetError&) {
            // HTTP and network failures both collapse to false with an empty body; the error
            // detail is not passed on.
            if (done)
                done(false, QByteArray());
        });
}

HttpOperationPtr BoxCommands::requestControlBoxBy(const QString& ctrlIps, const QString& key, Done done)
{
    // The key goes in the query, e.g. /api/n32_a/v_key?key=VK_UP; the reply body is ignored.
    return send(m_client, ctrlIps, KeyPath, QString(), {{QStringLiteral("key"), key}},
                [done](bool ok, const QByteArray&) {
                    if (done)
                        done(ok);
                });
}

HttpOperationPtr BoxCommands::requestTextInput(const QString& ctrlIps, const QString& text, Done done)
{
    return send(m_client, ctrlIps, TextPath, QString(), {{QStringLiteral("text"), text}},
                [done](bool ok, const QByteArray&) {
                    if (done)
                        done(ok);
                });
}

HttpOperationPtr BoxCommands::dragVideoBySeekTime(const QString& ctrlIps, int seekTime, Done done)
{
    // The position is sent as a decimal, e.g. 125 as seek_time=125, in the same unit the play
    // state reports.
    return send(m_client, ctrlIps, SeekPath, QString(), {{QStringLiteral("seek_time"), QString::number(seekTime)}},
                [done](bool ok, const QByteArray&) {
                    if (done)
                        done(ok);
                });
}

HttpOperationPtr BoxCommands::requestPlayState(const QString& ctrlIps, PlayStateDone done)
{
    const QPointer<BoxCommands> self(this);
    // PlayStateQuery is part of the URL itself and no extra parameters are added.
    return send(m_client, ctrlIps, PlayStatePath, PlayStateQuery, {}, [self, done](bool ok, const QByteArray& body) {
        if (!done)
            return;
        // Failure gives Failed, an empty 2xx body gives NoBody so the caller keeps its display,
        // and any other body is parsed.
        if (!ok) {
            done({PlayStateReply::Failed, {}});
            return;
        }
        if (body.isEmpty()) {
            done({PlayStateReply::NoBody, {}});
            return;
        }
        // Both parser callbacks check the guard again; a body that does not parse counts as
        // Failed, not NoBody.
        XMLParser().parseData(
            body,
            [self, done](const QVariantMap& root) {
                if (self)
                    done({PlayStateReply::Read, BoxReplies::playStateFrom(root)});
            },
            [self, done](const XMLParserError&) {
                if (self)
                    done({PlayStateReply::Failed, {}});
            });
    });
}

HttpOperationPtr BoxCommands::playVideo(const QString& ctrlIps, const PlayVideoOrder& order, Done done)
{
    // Checked before the address, so an order without service_id fails later even when ctrlIps is
    // usable.
    if (order.service_id.isEmpty()) {
        failLater([done] {
            if (done)
                done(false);
        });
        return nullptr;
    }
    const QPointer<BoxCommands> self(this);
    return send(m_playClient, ctrlIps, PlayPath, QString(), playVideoParameters(order),
                [self, done](bool ok, const QByteArray& body) {
                    if (!done)
                        return;
                    // Here an empty 2xx body means rejection, unlike the play-state request where
                    // it means NoBody.
                    if (!ok || body.isEmpty()) {
                        done(false);
                        return;
                    }
                    XMLParser().parseData(
                        body,
                        [self, done](const QVariantMap& root) {
                            if (self)
                                done(BoxReplies::playAcceptedFrom(root));
                        },
                        [self, done](const XMLParserError&) {
                            if (self)
                                done(false);
                        });
                });
}

QVariantMap BoxCommands::playVideoParameters(const PlayVideoOrder& order)
{
    QVariantMap p;
    // An empty value leaves its key out of the query altogether instead of sending "key=".
    const auto put = [&p](const char* key, const QString& value) {
        if (!value.isEmpty())
            p.insert(QString::fromLatin1(key), value);
    };
    put("video_id", order.video_id);
    put("service_id", order.service_id);
    // A past programme is ordered as "voda" with its day, start and length plus a start position;
    // a channel is ordered as "live" with none of those.
    if (order.pastProgramme) {
        put("type", QStringLiteral("voda"));
        put("day", order.day);
        put("begin", order.begin);
        put("time_len", order.time_len);
        // NaN and infinities become 0; otherwise the fraction is dropped and the value clamped to
        // ±9e15 so the qint64 cast stays in range: 83.9 gives "83", -1.5 gives "-1".
        const double pos = std::isfinite(order.currentTime) ? std::trunc(order.currentTime) : 0.0;
        put("init_play_pos", QString::number(qint64(qBound(-9.0e15, pos, 9.0e15))));
    } else {
        put("type", QStringLiteral("live"));
    }
    // The index is always "0", so it is never left out.
    put("video_index", QStringLiteral("0"));
    return p;
}
