// A small HTTP/1.1 server on 127.0.0.1 for the demo CMS: GET and HEAD,
// keep-alive and pipelined requests, one handler that answers every request.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace democms {

struct HttpRequest {
    QByteArray method;
    QString path;                            // percent-decoded, without the query
    QByteArray rawQuery;                     // as sent, without "?"
    QList<QPair<QString, QString>> query;    // each key and value percent-decoded once
    QMap<QByteArray, QByteArray> headers;    // lower-case names

    // First value of a key; a null string when the key is absent.
    QString value(const QString& key) const;
    bool has(const QString& key) const;
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static HttpResponse text(int status, const QByteArray& body);
    static HttpResponse bytes(const QByteArray& contentType, const QByteArray& body);
};

// Splits a query ("a=1&b=%41") into pairs, percent-decoding each part once as
// UTF-8. "+" stays "+" (the clients encode a space as %20).
QList<QPair<QString, QString>> parseQuery(const QByteArray& rawQuery);

// Percent-decodes a text once more (for values that clients escape twice).
QString percentDecoded(const QString& text);

QByteArray reasonPhrase(int status);

class HttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit HttpServer(Handler handler, QObject* parent = nullptr);
    ~HttpServer() override;

    // Listens on 127.0.0.1 only; port 0 picks a free one.
    bool listen(quint16 port);
    quint16 port() const;
    QString errorString() const;

    static constexpr int MaxHeaderBytes = 16 * 1024;
    static constexpr int MaxConnections = 256;
    static constexpr int IdleTimeoutMs = 60 * 1000;

signals:
    void served(const democms::HttpRequest& request, int status);

private:
    struct Connection;
    void acceptConnections();
    void readFrom(QTcpSocket* socket);
    // Parses and answers the complete requests in the buffer; false closes.
    bool answerBuffered(QTcpSocket* socket, Connection& connection);
    void sendError(QTcpSocket* socket, int status);

    Handler m_handler;
    QTcpServer* m_server = nullptr;
    QHash<QTcpSocket*, Connection*> m_connections;
};

} // namespace democms
