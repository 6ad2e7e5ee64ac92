// The operator's small web site that the demo CMS's menu names for the web
// tab: a start page with a banner and three linked pages (the channels, look-
// back and time-shift, multi-screen), with pictures drawn at start-up. The
// start page greets a signed-in user whose id and token come in its query.
#pragma once

#include "HttpServer.h"

#include <QHash>

namespace democms {

class Accounts;
class DataSet;

class WebSite {
public:
    WebSite(const DataSet& data, const Accounts& accounts);

    static constexpr const char* Root = "/web/";
    static constexpr const char* StartPage = "/web/index.html";

    // The answer for a path under Root; 404 for anything else there.
    HttpResponse serve(const HttpRequest& request) const;

private:
    QByteArray startPage(const HttpRequest& request) const;
    QByteArray channelsPage() const;
    QByteArray lookBackPage() const;
    QByteArray multiScreenPage() const;

    const DataSet& m_data;
    const Accounts& m_accounts;
    QHash<QString, QByteArray> m_pictures; // "img/<name>.png" -> PNG
};

} // namespace democms
