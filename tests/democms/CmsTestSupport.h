// Shared helpers of the demo CMS tests: a fixture that runs the server in this
// process on a free 127.0.0.1 port with a settable clock, and a small
// synchronous client that sends queries the way the client app encodes them.
#pragma once

#include "DemoCms.h"

#include <QDateTime>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace democms::test {

using Args = QList<QPair<QString, QString>>;

struct Reply {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    const QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// What the client's forms do to some values before the query encoding: UTF-8,
// with every non-ASCII byte and each of "!*’();:@&=+$,/?%#[]" percent-escaped.
inline QString formEscaped(const QString& text)
{
    static const QByteArray reserved = "!*();:@&=+$,/?%#[]";
    QString out;
    for (const char c : text.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || reserved.contains(c))
            out += QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        else
            out += QLatin1Char(c);
    }
    return out;
}

// The query as the client app writes it: each key and value percent-encoded in
// UTF-8, only unreserved characters left as they are.
inline QByteArray encodedQuery(const Args& args)
{
    QByteArray query;
    for (const auto& [key, value] : args) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return query;
}

inline Reply httpGet(QNetworkAccessManager& manager, const QString& url)
{
    QNetworkRequest request{QUrl::fromEncoded(url.toUtf8())};
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(15000);
    loop.exec();
    Reply result;
    if (reply->isFinished()) {
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        result.body = reply->readAll();
    } else {
        reply->abort();
    }
    reply->deleteLater();
    return result;
}

class CmsFixture : public ::testing::Test {
protected:
    void SetUp() override { startCms(); }

    void startCms(const QString& streamsDir = QString(), bool makeStreams = false)
    {
        CmsOptions options;
        options.port = 0;
        options.streamsDir = streamsDir;
        options.makeMissingStreams = makeStreams;
        options.clock = [this] { return clockNow; };
        options.requestLog = [this](const QString& line) { requestLines << line; };
        options.smsOutbox = [this](const QString& line) { smsLines << line; };
        cms = std::make_unique<DemoCms>(options);
        ASSERT_TRUE(cms->start()) << cms->errorString().toStdString();
    }

    QString base() const { return cms->baseUrl(); }
    QString script(const QString& name, const QString& network = QStringLiteral("in")) const
    {
        return QStringLiteral("%1/qv_cms_app_%2/qv_cms_view/tolven20/%3.php").arg(base(), network, name);
    }

    Reply get(const QString& pathOrUrl, const Args& args = {})
    {
        QString url = pathOrUrl.startsWith(QLatin1String("http")) ? pathOrUrl : base() + pathOrUrl;
        if (!args.isEmpty())
            url += (url.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?"))
                + QString::fromLatin1(encodedQuery(args));
        return httpGet(manager, url);
    }

    // A CMS call with the arguments every client request carries; later keys win.
    const QJsonObject call(const QString& function, const Args& args = {}, const QString& scriptName = "n3_a_a")
    {
        Args all{{"qvs_user_id", "test"},
                 {"qvs_token", ""},
                 {"qvs_tag", "27"},
                 {"qvs_version", "3.1.0.PAD.TOLVEN.QX02.RELEASE"},
                 {"qvs_output_type", "json"},
                 {"qvs_user_agent", "qv_pad/ipad/1.0.0"},
                 {"qvs_func", function}};
        for (const auto& arg : args) {
            all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& a) { return a.first == arg.first; }),
                      all.end());
            all.append(arg);
        }
        const Reply reply = get(script(scriptName), all);
        EXPECT_EQ(reply.status, 200) << function.toStdString();
        EXPECT_EQ(reply.contentType, "application/json") << function.toStdString();
        return reply.json();
    }

    QDateTime clockNow{QDate(2024, 3, 15), QTime(20, 30, 0)};
    std::unique_ptr<DemoCms> cms;
    QStringList requestLines;
    QStringList smsLines;
    QNetworkAccessManager manager;
};

} // namespace democms::test
