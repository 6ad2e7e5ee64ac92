// Shared helpers of the application tests: a loopback CMS on the test HTTP
// server (both entry hosts point at it) with a fresh session and CMS client,
// and waiting on the event loop.
#pragma once

#include "model/UserObect.h"
#include "support/CmsSession.h"
#include "support/Json.h"
#include "support/TestHttpServer.h"
#include "support/Wait.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <optional>

namespace apptest {

inline QByteArray pngBytes(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A menu item of the home page.
inline QJsonObject menuItem(const QString& name, const QString& action, const QString& icon = QString())
{
    return QJsonObject{{"name", name}, {"action", action}, {"default_img", icon}, {"url", "http://127.0.0.1:9/web"}};
}

// A home-page reply with the given menu (no menu group at all when menu is null)
// and count recommendation cards.
inline QByteArray homePage(const std::optional<QJsonArray>& menu, int cards = 2)
{
    QJsonArray recom;
    for (int i = 0; i < cards; ++i)
        recom.append(QJsonObject{{"name", QStringLiteral("card %1").arg(i)}, {"action", "play_playbill"}});
    QJsonArray groups{QJsonObject{{"id", "pad_index_recom"}, {"page", QJsonArray{QJsonObject{{"item", recom}}}}}};
    if (menu)
        groups.append(QJsonObject{{"id", "pad_index_menu"}, {"page", QJsonObject{{"item", *menu}}}});
    return jsonBytes(QJsonObject{{"metadata", QJsonObject{{"data", QJsonObject{{"group", groups}}}}}});
}

// A loopback CMS: the entry probe and list, the home page under /home and the
// favourites under /collect; both entry hosts point at it.
class LoopbackCms : public CmsSession {
public:
    LoopbackCms()
    {
        server.listen();
        const QString base = server.baseUrl();
        server.routeHandler(InEntryPath, [base](const TestHttpServer::Request& request) {
            if (request.query.isEmpty())
                return TestHttpServer::Response::xml("<qv_cms><state>0</state></qv_cms>");
            return TestHttpServer::Response::json(jsonBytes(QJsonObject{
                {"n3_a_3", QJsonObject{{"url", base + "/home"}}},
                {"n3_a_a", QJsonObject{{"url", base + "/collect"}}},
            }));
        });
        setHomePage(homePage(QJsonArray{menuItem("直播", "show_live_list"), menuItem("发现", "go_std_web")}));
        server.route("/collect", TestHttpServer::Response::json(R"({"collect_list":[]})"));
        openCmsSession(server.hostAndPort());
    }

    ~LoopbackCms() { closeCmsSession(); }

    // The home page; a JSON object also names the favourites URL (as the real one does).
    void setHomePage(QByteArray body, int status = 200)
    {
        QJsonObject object = QJsonDocument::fromJson(body).object();
        if (!object.isEmpty() && !object.contains("n3_a")) {
            object.insert("n3_a", QJsonObject{{"n3_a_a", QJsonObject{{"url", server.baseUrl() + "/collect"}}},
                                              {"n3_a_d", QJsonObject{{"url", server.baseUrl() + "/assets"}}}});
            body = jsonBytes(object);
        }
        server.route("/home", TestHttpServer::Response::json(body, status));
    }

    int homeRequests() const { return int(server.requestsForPath("/home").size()); }
    int collectRequests() const { return int(server.requestsForPath("/collect").size()); }

    // The requests of one CMS function ("qvs_func"), oldest first.
    QList<TestHttpServer::Request> calls(const QString& function) const
    {
        QList<TestHttpServer::Request> out;
        for (const auto& r : server.requests())
            if (r.queryValue("qvs_func") == function)
                out << r;
        return out;
    }
    int count(const QString& function) const { return int(calls(function).size()); }

    // Logs the session in as a user with a token.
    void logIn()
    {
        auto user = std::make_shared<UserObect>();
        user->id = QStringLiteral("13800000000");
        user->token = QStringLiteral("t0k3n");
        session->setUserObject(user);
    }

    TestHttpServer server;
};

} // namespace apptest
