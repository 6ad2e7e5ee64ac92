/*
 * Runs a demo box that listens only on loopback. start() takes a host-wide number through an
 * abstract local socket name and fills in the name and hardware address from that number when they
 * are unset. It then opens the HTTP listener and a UDP socket, announces once at once and again on
 * every timer tick. Each TCP connection is buffered in m_pending until a full request head
 * arrives, answered once by handle() with an XML body, then closed. Play state lives in m_type,
 * m_timeLen, m_basePos and m_clock: play and seek orders reset it, and play-state queries derive
 * the position from it without changing it.
 */
#include "DemoBox.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QLocalServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QUdpSocket>
#include <QUrl>

namespace {

// Cap on buffered bytes that hold no blank line yet; past it the request is answered 400 instead
// of waiting for more.
constexpr qsizetype MaxRequestHead = 16 * 1024;

QByteArray xmlEscaped(const QString& s) { return s.toHtmlEscaped().toUtf8(); }

// The leading whole number of text, as boxes read it; fallback when there is none.
qint64 leadingNumber(const QString& text, qint64 fallback)
{
    // Example: "  42s" skips two spaces, keeps "42" and gives 42; "-7" gives -7; "abc" or a lone
    // "+" leaves nothing toLongLong accepts, so the fallback is returned.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    qsizetype end = i;
    if (end < text.size() && (text.at(end) == u'-' || text.at(end) == u'+'))
        ++end;
    // The count end - i includes a sign, so at most 15 characters are read (14 digits after a
    // sign), which keeps the value well inside qint64.
    while (end < text.size() && text.at(end).isDigit() && end - i < 15)
        ++end;
    bool ok = false;
    const qint64 v = text.mid(i, end - i).toLongLong(&ok);
    return ok ? v : fallback;
}

} // namespace

// m_timeLen starts from the options, so a play-state query before any play order reports the
// configured length; m_clock starts here, so the position advances from construction, not from
// start().
DemoBox::DemoBox(DemoBoxOptions options, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_server(new QTcpServer(this)),
      m_udp(new QUdpSocket(this)),
      m_announceTimer(new QTimer(this)),
      m_timeLen(m_options.timeLen)
{
    m_clock.start();
    connect(m_server, &QTcpServer::newConnection, this, &DemoBox::onConnection);
    connect(m_announceTimer, &QTimer::timeout, this, &DemoBox::announce);
}

QString DemoBox::defaultName(int number)
{
    // Number 1 keeps the bare name; 3 gives DefaultName followed by " 3".
    return number == 1 ? DefaultName : QStringLiteral("%1 %2").arg(DefaultName).arg(number);
}

QString DemoBox::defaultMac(int number)
{
    // The number fills the last two bytes as two-digit hex: 1 gives ...:00:01, and 300 (0x12c)
    // gives ...:01:2c.
    return QStringLiteral("02:56:58:00:%1:%2")
        .arg((number >> 8) & 0xff, 2, 16, QLatin1Char('0'))
        .arg(number & 0xff, 2, 16, QLatin1Char('0'));
}

void DemoBox::takeNumber()
{
    // An abstract socket name: it goes with the process, however that ends.
    for (int n = 1; n <= MaxNumber; ++n) {
        // Each number is tried by listening on a name built from the discovery port and n.
        // Listening fails while another process holds that name, so boxes for the same ports get
        // 1, 2, ... in start order. The winning server is kept in m_numberHold, which keeps the
        // name taken while this object lives; failed attempts are deleted at once.
        auto* hold = new QLocalServer(this);
        hold->setSocketOptions(QLocalServer::AbstractNamespaceOption);
        if (hold->listen(QStringLiteral("vexo-demo-box.%1.%2").arg(m_options.discoveryPort).arg(n))) {
            m_numberHold = hold;
            m_number = n;
            return;
        }
        delete hold;
    }
    // All taken: a number no other running box has.
    m_number = MaxNumber + 1 + int(QCoreApplication::applicationPid() % 0xfe00);
}

bool DemoBox::start()
{
    // The number must be taken before the defaults below, which derive from it.
    takeNumber();
    if (m_options.name.isEmpty())
        m_options.name = defaultName(m_number);
    if (m_options.mac.isEmpty())
        m_options.mac = defaultMac(m_number);

    if (!m_server->listen(QHostAddress::LocalHost, m_options.httpPort)) {
        print(QStringLiteral("cannot listen on 127.0.0.1:%1: %2")
                  .arg(m_options.httpPort)
                  .arg(m_server->errorString()));
        return false;
    }
    // Port 0 lets the system pick the sending port; listeners only see the destination ports.
    if (!m_udp->bind(QHostAddress::LocalHost, 0)) {
        print(QStringLiteral("cannot open a UDP socket: %1").arg(m_udp->errorString()));
        return false;
    }
    // httpPort() reads the bound port, so with option 0 this prints the port actually chosen.
    print(QStringLiteral("http 127.0.0.1:%1").arg(httpPort()));
    // Example: port 3300 with count 10 gives last 3309 and "ports 3300 to 3309"; count 1 gives
    // last 3300 and "port 3300".
    const int last = m_options.discoveryPort + m_options.discoveryPortCount - 1;
    print(QStringLiteral("announcing \"%1\" (%2) to %3 every %4 ms")
              .arg(m_options.name, m_options.mac,
                   last > m_options.discoveryPort
                       ? QStringLiteral("ports %1 to %2").arg(m_options.discoveryPort).arg(last)
                       : QStringLiteral("port %1").arg(m_options.discoveryPort))
              .arg(m_options.announceMs));
    // The first announcement goes out immediately instead of after one interval.
    announce();
    m_announceTimer->start(m_options.announceMs);
    return true;
}

quint16 DemoBox::httpPort() const { return m_server->serverPort(); }

void DemoBox::announce()
{
    // Name and address come from the options and sit inside XML attributes, hence the escaping;
    // the advertised control address carries the bound HTTP port.
    const QByteArray datagram =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<m>\n  <h c=\"alive_req\" v=\"1.0\"/>\n  <b>\n"
        "    <d type=\"stb\" id=\"127.0.0.1\" mac=\"" + xmlEscaped(m_options.mac) +
        "\" ctrl_ips=\"127.0.0.1:" + QByteArray::number(httpPort()) + "\" name=\"" +
        xmlEscaped(m_options.name) + "\" version=\"demo\"/>\n  </b>\n</m>\n";
    const QHostAddress broadcast(QStringLiteral("127.255.255.255"));
    for (int i = 0; i < m_options.discoveryPortCount; ++i) {
        const auto port = quint16(m_options.discoveryPort + i);
        m_udp->writeDatagram(datagram, QHostAddress::LocalHost, port);
        m_udp->writeDatagram(datagram, broadcast, port);
    }
}

void DemoBox::onConnection()
{
    // Drains every pending connection per signal; the disconnected handler drops the socket's
    // buffer before the deferred delete.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void DemoBox::onReadable(QTcpSocket* socket)
{
    // operator[] creates an empty buffer on the first read, so a partial head accumulates across
    // readyRead signals.
    QByteArray& buffer = m_pending[socket];
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    // Keep waiting while no blank line has arrived and the buffer is within MaxRequestHead; a
    // larger head without one falls through to 400.
    if (headEnd < 0 && buffer.size() <= MaxRequestHead)
        return;

    Reply reply;
    // Only the request line is parsed; headers are ignored. Example: "GET
    // /api/n32_b/seek?seek_time=90 HTTP/1.1" splits into three parts, while an extra space gives
    // four and a 400.
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    if (headEnd < 0 || requestLine.size() != 3) {
        reply = {400, result(QStringLiteral("bad_request"))};
    } else if (requestLine[0] != "GET") {
        reply = {405, result(QStringLiteral("method_not_allowed"))};
    } else {
        const QUrl url = QUrl::fromEncoded(requestLine[1]);
        reply = handle(url.path(), QUrlQuery(url));
    }
    // The buffer is dropped before replying, so any later bytes on this socket would start a new
    // one.
    m_pending.remove(socket);

    // Only 200 and 404 get their own reason phrase; 400 and 405 both read "Error".
    const QByteArray reason = reply.status == 200 ? "OK" : reply.status == 404 ? "Not Found" : "Error";
    socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + " " + reason +
                  "\r\nContent-Type: text/xml; charset=UTF-8\r\nContent-Length: " +
                  QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body);
    // One request per connection: the reply announces Connection: close, and disconnectFromHost
    // closes once the written reply has gone out.
    socket->disconnectFromHost();
}

DemoBox::Reply DemoBox::handle(const QString& path, const QUrlQuery& query)
{
    const auto arg = [&query](const char* key) {
        return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    };
    const auto has = [&query](const char* key) { return query.hasQueryItem(QString::fromLatin1(key)); };

    if (path == QLatin1String("/api/n32_a/v_key")) {
        // Argument errors still answer HTTP 200; the failure shows only in the result reason.
        if (!has("key"))
            return {200, result(QStringLiteral("invalid_args"))};
        print(QStringLiteral("key %1").arg(arg("key")));
        return {200, result(QStringLiteral("OK"))};
    }
    if (path == QLatin1String("/api/n32_a/text_input")) {
        print(QStringLiteral("text %1").arg(arg("text")));
        return {200, result(QStringLiteral("OK"))};
    }
    if (path == QLatin1String("/api/n32_b/get_play_state")) {
        // Reading the position never resets the clock; only seek and play orders do.
        const qint64 pos = nowPos();
        if (m_options.verbose)
            print(QStringLiteral("play_state type=%1 now_pos=%2 time_len=%3").arg(m_type).arg(pos).arg(m_timeLen));
        const QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<qv_tv_ac>\n  <arg_list>\n"
                                "    <arg name=\"type\" value=\"" + xmlEscaped(m_type) + "\"/>\n"
                                "    <arg name=\"now_pos\" value=\"" + QByteArray::number(pos) + "\"/>\n"
                                "    <arg name=\"time_len\" value=\"" + QByteArray::number(m_timeLen) + "\"/>\n"
                                "  </arg_list>\n</qv_tv_ac>\n";
        return {200, body};
    }
    if (path == QLatin1String("/api/n32_b/seek")) {
        if (!has("seek_time"))
            return {200, result(QStringLiteral("invalid_args"))};
        // Example: seek_time=5000 with m_timeLen 3600 gives 3600; "-20" or "x" gives 0; while live
        // (m_timeLen 0), any non-negative target is kept.
        qint64 target = qMax<qint64>(0, leadingNumber(arg("seek_time"), 0));
        if (m_timeLen > 0)
            target = qMin(target, m_timeLen);
        // Base and clock reset together, so nowPos() counts on from the new target.
        m_basePos = target;
        m_clock.restart();
        print(QStringLiteral("seek %1").arg(target));
        return {200, result(QStringLiteral("OK"))};
    }
    if (path == QLatin1String("/api/n32_m/play_video")) {
        const QString type = arg("type");
        // Both ids must be non-empty, and the type must be live or voda; "vod", the starting type,
        // is not accepted here.
        if (arg("video_id").isEmpty() || arg("service_id").isEmpty() ||
            (type != QLatin1String("live") && type != QLatin1String("voda"))) {
            print(QStringLiteral("play refused: %1").arg(query.toString(QUrl::FullyDecoded)));
            return {200, result(QStringLiteral("invalid_args"))};
        }
        if (type == QLatin1String("live")) {
            m_type = QStringLiteral("live");
            // Live gets length 0, which nowPos() treats as uncapped.
            m_timeLen = 0;
            m_basePos = 0;
            print(QStringLiteral("play live video_id=%1 service_id=%2").arg(arg("video_id"), arg("service_id")));
        } else {
            m_type = QStringLiteral("voda");
            // A missing or unreadable time_len or init_play_pos becomes 0, so a voda order without
            // time_len plays uncapped.
            m_timeLen = qMax<qint64>(0, leadingNumber(arg("time_len"), 0));
            m_basePos = qMax<qint64>(0, leadingNumber(arg("init_play_pos"), 0));
            print(QStringLiteral("play voda video_id=%1 service_id=%2 day=%3 begin=%4 time_len=%5 "
                                 "init_play_pos=%6")
                      .arg(arg("video_id"), arg("service_id"), arg("day"), arg("begin"), arg("time_len"),
                           arg("init_play_pos")));
        }
        m_clock.restart();
        return {200, result(QStringLiteral("OK"))};
    }
    return {404, result(QStringLiteral("not_found"))};
}

qint64 DemoBox::nowPos() const
{
    // Whole seconds only: base 100 with 2.5 s elapsed gives 102; with m_timeLen 3600 the position
    // stops at 3600.
    const qint64 pos = m_basePos + m_clock.elapsed() / 1000;
    return m_timeLen > 0 ? qMin(pos, m_timeLen) : pos;
}

QByteArray DemoBox::result(const QString& reason)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<qv_tv_ac>\n  <result reason=\"" +
           xmlEscaped(reason) + "\"/>\n</qv_tv_ac>\n";
}

void DemoBox::print(const QString& line) const
{
    // One stream is shared by every box in the process and created on first use; endl flushes each
    // line at once.
    static QTextStream out(stdout);
    out << line << Qt::endl;
}
