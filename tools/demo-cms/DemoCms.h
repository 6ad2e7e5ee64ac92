// The demo CMS: answers the client's CMS requests on 127.0.0.1 from a
// generated data set, with accounts and favourites in memory, pictures drawn
// at start-up and HLS streams made from a pool of ffmpeg segments.
#pragma once

#include "Accounts.h"
#include "DataSet.h"
#include "HttpServer.h"
#include "Images.h"
#include "StreamPool.h"
#include "WebSite.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QProcess;

namespace democms {

inline constexpr const char* InEntryPath = "/qv_cms_app_in/qv_cms_view/tolven20/n1_a.php";
inline constexpr const char* OutEntryPath = "/qv_cms_app_out/qv_cms_view/tolven20/n1_a.php";
inline constexpr const char* AdPositionId = "pad_start_ad_01";

struct CmsOptions {
    quint16 port = 8098;                 // 0: a free port
    QString streamsDir;                  // empty: no streams are served
    bool makeMissingStreams = true;      // run the stream script when the pool is missing
    QString streamsScript;               // empty: the project's scripts/make-demo-streams.sh
    std::function<QDateTime()> clock;    // empty: the current local time
    std::function<void(const QString&)> requestLog; // one line per request; empty: none
    std::function<void(const QString&)> messageLog; // start-up and stream messages; empty: none
    std::function<void(const QString&)> smsOutbox;  // the SMS texts that a real CMS would send
};

class DemoCms : public QObject {
    Q_OBJECT
public:
    explicit DemoCms(CmsOptions options, QObject* parent = nullptr);
    ~DemoCms() override;

    // Listens on 127.0.0.1 and loads (or starts making) the stream pool.
    bool start();
    QString errorString() const;
    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:<port>"

    // Answers one request (what the HTTP server calls).
    HttpResponse handle(const HttpRequest& request);

    const DataSet& dataSet() const { return m_data; }
    Accounts& accounts() { return m_accounts; }
    StreamPool& streams() { return m_streams; }
    bool isMakingStreams() const { return m_maker != nullptr; }

signals:
    // The pool was made (or failed to be) after start().
    void streamsReady(bool ok);
    // A request was answered (tests read what the client sent).
    void served(const democms::HttpRequest& request, int status);

private:
    using Function = QJsonObject (DemoCms::*)(const HttpRequest&);

    QDateTime now() const;
    QString scriptUrl(const QString& network, const QString& script) const;
    QString imageUrl(const QString& name) const;

    HttpResponse probe() const;
    QJsonObject entryList(const QString& network) const;
    QJsonObject homePage(const QString& network) const;
    QJsonObject dispatch(const QString& function, const HttpRequest& request);
    HttpResponse hls(const QString& path);
    void startMakingStreams();

    // The CMS functions, by "qvs_func".
    QJsonObject mediaAssetsInfo(const HttpRequest& request);
    QJsonObject mediaAssetsItemList(const HttpRequest& request);
    QJsonObject playbill(const HttpRequest& request);
    QJsonObject videoInfo(const HttpRequest& request);
    QJsonObject applyPlayVideo(const HttpRequest& request);
    QJsonObject addCollect(const HttpRequest& request);
    QJsonObject deleteCollect(const HttpRequest& request);
    QJsonObject collectList(const HttpRequest& request);
    QJsonObject searchPlaybill(const HttpRequest& request);
    QJsonObject hotWordList(const HttpRequest& request);
    QJsonObject adInfo(const HttpRequest& request);
    QJsonObject login(const HttpRequest& request);
    QJsonObject smsCode(const HttpRequest& request);
    QJsonObject registerUser(const HttpRequest& request);
    QJsonObject resetPassword(const HttpRequest& request);
    QJsonObject modifyPassword(const HttpRequest& request);
    QJsonObject modifyUserInfo(const HttpRequest& request);

    QJsonObject channelItem(const Channel& channel) const;
    QJsonObject favouriteItem(const Favourite& favourite) const;
    QJsonObject programmeItem(const Programme& programme) const;

    CmsOptions m_options;
    DataSet m_data;
    Accounts m_accounts;
    StreamPool m_streams;
    std::unique_ptr<Images> m_images;
    std::unique_ptr<WebSite> m_site;
    std::unique_ptr<HttpServer> m_server;
    QProcess* m_maker = nullptr;
    QDateTime m_liveStart;
};

} // namespace democms
