// A loopback CMS for the search screens: hot words under /hot, search result
// pages under /search (by "qvs_page_index"), each reply settable and delayable;
// and the stage the screen tests play on.
#pragma once

#include "app/AppTestSupport.h"
#include "net/NetRequestComData.h"
#include "support/CannedReplies.h"
#include "support/ScreenLinks.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/ProgressHUD.h"
#include "uikit/Window.h"

#include <QJsonArray>
#include <memory>

namespace searchtest {


inline QJsonObject programmeJson(int n, const QString& day = "20150303", const QString& begin = "190000")
{
    return QJsonObject{{"text", QStringLiteral("节目 %1").arg(n)},
                       {"video_id", QStringLiteral("tv%1").arg(n % 3 + 1, 3, 10, QLatin1Char('0'))},
                       {"video_name", QStringLiteral("频道 %1").arg(n % 3 + 1)},
                       {"day", day},
                       {"begin", begin},
                       {"time_len", "1800"},
                       {"can_play", "1"}};
}

// A result page of count programmes numbered from first, with the total as text.
inline QByteArray resultPage(int first, int count, const QJsonValue& total)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i)
        items.append(programmeJson(first + i));
    return jsonBytes(QJsonObject{{"count_num", total}, {"item", items}});
}

inline QByteArray hotWords(const QStringList& names)
{
    QJsonArray list;
    for (const QString& name : names)
        list.append(QJsonObject{{"name", name}, {"pinyin", ""}, {"count", "1"}, {"video_id", ""}});
    return jsonBytes(QJsonObject{{"hot_word_list", list}});
}

class SearchCms : public apptest::LoopbackCms {
public:
    SearchCms()
    {
        session->hotWordUrl = server.baseUrl() + "/hot";
        session->n3_a_a = server.baseUrl() + "/search";
        setHotWords(hotWords({"新闻", "天气预报", "足球", "电视剧", "纪录片", "综艺", "CCTV", "音乐"}));
        // The server's thread may still answer while this object goes: the handlers share the replies.
        server.routeHandler("/hot", [hot = m_hot](const TestHttpServer::Request&) {
            return hot.value(0, TestHttpServer::Response::withStatus(404));
        });
        server.routeHandler("/search", [pages = m_pages](const TestHttpServer::Request& r) {
            return pages.value(r.queryValue("qvs_page_index").toInt(),
                               TestHttpServer::Response::json(resultPage(0, 0, "0")));
        });
    }

    void setHotWords(const QByteArray& body, int status = 200) { m_hot.setJson(0, body, status); }
    void setPage(int page, const QByteArray& body, int status = 200, int delayMs = 0)
    {
        m_pages.setJson(page, body, status, delayMs);
    }

    QList<TestHttpServer::Request> searches() const { return server.requestsForPath("/search"); }
    int hotWordRequests() const { return int(server.requestsForPath("/hot").size()); }

private:
    CannedReplies<int> m_hot;   // the one reply, under 0
    CannedReplies<int> m_pages; // by page index
};

// A window on the stopped UI clock over the loopback CMS.
struct Stage {
    UIClockScope clock;
    SearchCms cms;
    std::unique_ptr<Window> window;

    virtual ~Stage()
    {
        window.reset();
        UIClockScope::drain();
    }
    void showWindow(ViewController* root)
    {
        window = std::make_unique<Window>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        UITest::ensureWindow(window.get());
    }
    static QStringList toastsIn(QWidget* view)
    {
        QStringList out;
        for (ProgressHUD* hud : ProgressHUD::allHUDsForView(view))
            out << hud->labelText();
        return out;
    }
    void shoot(const QString& name)
    {
        EXPECT_TRUE(UITest::saveScreenshot(window.get(), QStringLiteral(VEXO_BUILD_DIR "/screenshots/") + name));
    }
};

} // namespace searchtest
