// The commands a set-top box takes over HTTP on its control address, and the
// reading of its XML replies (root element qv_tv_ac). Every callback runs on
// the main thread, and none runs once this object is gone.
#pragma once

#include "multiscreen/BoxReplies.h"
#include "platform/HttpClient.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>

// Key names of the remote control.
namespace BoxKey {
inline const QString Up = QStringLiteral("VK_UP");
inline const QString Down = QStringLiteral("VK_DOWN");
inline const QString Left = QStringLiteral("VK_LEFT");
inline const QString Right = QStringLiteral("VK_RIGHT");
inline const QString Enter = QStringLiteral("VK_ENTER");
inline const QString Return = QStringLiteral("VK_RETURN");
inline const QString HomePage = QStringLiteral("VK_HOMEPAGE");
} // namespace BoxKey

struct PlayStateReply {
    enum Outcome {
        Failed, // request failed or the reply does not parse: no play state
        NoBody, // 2xx without a body: nothing to change
        Read,   // state holds what the reply says
    };
    Outcome outcome = Failed;
    PlayState state;
};

// The order to play a channel, or a past programme of its guide.
struct PlayVideoOrder {
    QString video_id;
    QString service_id;     // the order is not sent without one
    bool pastProgramme = false; // a guide day and a programme are chosen
    QString day;            // yyyyMMdd, as the CMS gives it
    QString begin;          // HHmmss, as the CMS gives it
    QString time_len;       // as the CMS gives it
    double currentTime = 0; // the tablet player's position in seconds
};

class BoxCommands : public QObject {
    Q_OBJECT
public:
    static inline const QString KeyPath = QStringLiteral("/api/n32_a/v_key");
    static inline const QString TextPath = QStringLiteral("/api/n32_a/text_input");
    static inline const QString PlayStatePath = QStringLiteral("/api/n32_b/get_play_state");
    static inline const QString PlayStateQuery = QStringLiteral("wait_reply=1");
    static inline const QString SeekPath = QStringLiteral("/api/n32_b/seek");
    static inline const QString PlayPath = QStringLiteral("/api/n32_m/play_video");

    using Done = std::function<void(bool ok)>;
    using PlayStateDone = std::function<void(const PlayStateReply& reply)>;

    explicit BoxCommands(QObject* parent = nullptr);
    ~BoxCommands() override;

    // The HTTP client's time-out (60 s unless changed).
    void setTimeoutInterval(double seconds);

    // GET url with the parameters in its query; success on 2xx with the body as
    // bytes. Returns the running request.
    HttpOperationPtr requestWithUrl(const QUrl& url, const QVariantMap& parameters,
                                    std::function<void(const HttpOperationPtr&, const QByteArray&)> success,
                                    std::function<void(const HttpOperationPtr&, const NetError&)> failure);

    // The commands, sent to the first control address in ctrlIps. An address
    // that is not usable (see BoxAddress) sends nothing and fails; the failure
    // still comes later, never inside the call. Each returns the running request
    // or null.

    // A key ("VK_UP" ...): ok on any 2xx reply.
    HttpOperationPtr requestControlBoxBy(const QString& ctrlIps, const QString& key, Done done);
    // Text for the box's on-screen keyboard: ok on any 2xx reply.
    HttpOperationPtr requestTextInput(const QString& ctrlIps, const QString& text, Done done);
    // Seek to a position ("seek_time", decimal).
    HttpOperationPtr dragVideoBySeekTime(const QString& ctrlIps, int seekTime, Done done = {});
    // What the box plays and where.
    HttpOperationPtr requestPlayState(const QString& ctrlIps, PlayStateDone done);
    // Play order: ok only when the reply is of a text, XML or JSON type and its
    // qv_tv_ac / result @reason is "OK".
    // An order without service_id is not sent.
    HttpOperationPtr playVideo(const QString& ctrlIps, const PlayVideoOrder& order, Done done);

    // The query of a play order: the parameters above, those without a value left out.
    static QVariantMap playVideoParameters(const PlayVideoOrder& order);

private:
    void failLater(std::function<void()> fail);
    HttpOperationPtr send(HttpClient* client, const QString& ctrlIps, const QString& path, const QString& query,
                          const QVariantMap& parameters,
                          std::function<void(bool ok, const QByteArray& body)> done);
    HttpOperationPtr get(HttpClient* client, const QUrl& url, const QVariantMap& parameters,
                         std::function<void(const HttpOperationPtr&, const QByteArray&)> success,
                         std::function<void(const HttpOperationPtr&, const NetError&)> failure);

    HttpClient* m_client;     // any reply type
    HttpClient* m_playClient; // play orders: text and JSON reply types only
};
