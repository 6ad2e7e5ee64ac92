// Images of the resources, and the image loader over HTTP on 127.0.0.1.
#include "platform/HttpClient.h"
#include "support/HostilePeer.h"
#include "support/ui/UIClockScope.h"
#include "uikit/ImageView.h"
#include "uikit/UIImage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(UIImage, EveryImageFileIsInTheResourcesAndDraws)
{
    const QDir dir(QDir::cleanPath(QStringLiteral(VEXO_TEST_DATA_DIR "/../../../resources/images")));
    ASSERT_TRUE(dir.exists()) << dir.absolutePath().toStdString();
    const QStringList files = dir.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    const QStringList names = UIImage::allNames();
    for (const QString& file : files) {
        const QString name = file.left(file.lastIndexOf('.'));
        EXPECT_TRUE(names.contains(name)) << "not in the resource file: " << file.toStdString();
        const QPixmap pm = UIImage::imageNamed(name);
        EXPECT_FALSE(pm.isNull()) << name.toStdString();
    }
    EXPECT_EQ(UIImage::imageNamed("logo").height(), 34);
    EXPECT_TRUE(UIImage::imageNamed("no_such_image").isNull());
}

// A one-route HTTP server on 127.0.0.1 that serves a PNG and counts requests.
class PictureServer : public QObject {
public:
    PictureServer()
    {
        QImage img(8, 6, QImage::Format_ARGB32);
        img.fill(Qt::green);
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray req = s->readAll();
                    ++requests;
                    const bool ok = req.startsWith("GET /logo.png");
                    const QByteArray body = ok ? png : QByteArray("missing");
                    s->write((ok ? "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n"
                                 : "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n")
                             + QByteArray("Cache-Control: max-age=3600\r\nContent-Length: ")
                             + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }
    QTcpServer server;
    QByteArray png;
    int requests = 0;
};

TEST(ImageLoader, LoadsHttpOnceAndKeepsThePlaceholderOtherwise)
{
    PictureServer server;
    ImageLoader::shared().clearMemoryCache();
    QPixmap placeholder(4, 4);
    placeholder.fill(Qt::red);

    ImageView view;
    view.setImageWithURL(server.url("/logo.png"), placeholder);
    EXPECT_EQ(view.image().toImage(), placeholder.toImage()) << "placeholder until the picture arrives";
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.image().size() == QSize(8, 6); }, 5000));
    EXPECT_EQ(server.requests, 1);

    // From the memory cache: no request, at once.
    ImageView second;
    second.setImageWithURL(server.url("/logo.png"), placeholder);
    EXPECT_EQ(second.image().size(), QSize(8, 6));
    EXPECT_EQ(server.requests, 1);

    // Not http(s), malformed, empty, or failing: the placeholder stays.
    for (const QString& bad : {QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://127.0.0.1/a.png"),
                               QStringLiteral(""), QStringLiteral("javascript:alert(1)")}) {
        ImageView v;
        v.setImageWithURL(bad, placeholder);
        QTest::qWait(20);
        EXPECT_EQ(v.image().toImage(), placeholder.toImage()) << bad.toStdString();
    }
    const int before = server.requests;
    ImageView missing;
    missing.setImageWithURL(server.url("/missing.png"), placeholder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests > before; }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(missing.image().toImage(), placeholder.toImage());
}

TEST(ImageLoader, ALaterURLWinsOverOneStillLoading)
{
    PictureServer server;
    ImageLoader::shared().clearMemoryCache();
    QPixmap placeholder(4, 4);
    placeholder.fill(Qt::red);
    QPixmap other(2, 2);
    other.fill(Qt::blue);
    ImageView view;
    view.setImageWithURL(server.url("/logo.png?slow"), placeholder);
    view.setImageWithURL("not a url", other);
    QTest::qWait(200);
    EXPECT_EQ(view.image().toImage(), other.toImage());
}

TEST(ImageLoader, PictureFetchedOnceComesFromTheDiskLater)
{
    PictureServer server;
    std::optional<QPixmap> first;
    ImageLoader::shared().load(server.url("/logo.png"), nullptr, [&](const QPixmap& pm) { first = pm; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.has_value(); }, 5000));
    EXPECT_EQ(first->size(), QSize(8, 6));

    ImageLoader::shared().clearMemoryCache();
    std::optional<QPixmap> again;
    ImageLoader::shared().load(server.url("/logo.png"), nullptr, [&](const QPixmap& pm) { again = pm; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.has_value(); }, 5000));
    EXPECT_EQ(again->size(), QSize(8, 6));
    EXPECT_EQ(server.requests, 1);
}

TEST(ImageLoader, EndlessPictureIsRefusedAtItsBoundAndItsConnectionClosed)
{
    HostilePeer peer({"HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n\r\n", QByteArray(65536, 'p')});
    ASSERT_TRUE(peer.listen());
    std::optional<QPixmap> got;
    ImageLoader::shared().load(peer.baseUrl() + "/endless.png", nullptr, [&](const QPixmap& pm) { got = pm; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 20000));
    EXPECT_TRUE(got->isNull());
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.closedByClient() == 1; }, 3000));
    const qint64 sentWhenClosed = peer.bytesSent();
    QTest::qWait(100);
    EXPECT_EQ(peer.bytesSent(), sentWhenClosed);
    // The bound and what the loopback socket buffers took in (they grow to tens of MiB).
    EXPECT_LT(sentWhenClosed, ReplyLimit::Image + (64 << 20));
}

} // namespace
