/*
 * Serves the demo CMS over HTTP. handle() routes each request by its path to the JSON script
 * endpoints, the image store, the web site or the HLS playlists and segments. JSON functions are
 * chosen by their qvs_func name in dispatch() and answered from the DataSet, the account store and
 * the stream files. Every JSON reply starts from outcomeReply, so success and refusal share one
 * shape. The clock in the options drives guides, playability and the live position, and defaults
 * to the system clock. start() must run after construction to listen, and then loads the streams
 * or makes them once, reporting through streamsReady.
 */
#include "DemoCms.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <iterator>
#include <optional>

#ifndef VEXO_DEMO_STREAMS_SCRIPT
// With no path given at build time this default is empty, and startMakingStreams then needs a
// script path from the options.
#define VEXO_DEMO_STREAMS_SCRIPT ""
#endif

namespace democms {

namespace {

// m_liveStart is set this many seconds before construction, so the offset handed to livePlaylist
// on the first live request is already about 120000 ms rather than near zero.
constexpr int LiveHeadStartSeconds = 120; // the live stream "began" before the server started
// Counted in characters after the key's second decoding; a longer key is refused as a bad
// argument.
constexpr int MaxSearchKey = 64;
// More ids than this in one delete_collect request are refused with the same reply as an empty
// list.
constexpr int MaxCollectIds = 1000;

// Every JSON reply starts here; the same message text is written under both "reason" and
// "reasion".
QJsonObject outcomeReply(int state, const QString& message)
{
    return QJsonObject{{"state", state}, {"reason", message}, {"reasion", message}};
}

QJsonObject failure(int state, const QString& message)
{
    return outcomeReply(state, message);
}

// The message names the absent key, so missing("qvs_video_id") puts "qvs_video_id" into the
// refusal text.
QJsonObject missing(const char* key)
{
    return failure(StateBadArguments, QStringLiteral("缺少参数 %1").arg(QLatin1String(key)));
}

HttpResponse jsonResponse(const QJsonObject& body)
{
    // Compact output: one line of JSON with no indentation.
    return HttpResponse::bytes("application/json", QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// A whole number argument; `fallback` when absent or empty, false when malformed or out of range.
bool readNumber(const HttpRequest& request, const char* key, int fallback, int minimum, int maximum, int* out)
{
    // Trimming makes " 5 " read as 5 and makes a whitespace-only value count as absent. The
    // fallback is not checked against minimum and maximum.
    const QString text = request.value(QLatin1String(key)).trimmed();
    if (text.isEmpty()) {
        *out = fallback;
        return true;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt fails on non-digits and on values beyond int, so "abc" and "99999999999" both return
    // false and leave *out as it was.
    if (!ok || value < minimum || value > maximum)
        return false;
    *out = value;
    return true;
}

// The page asked for: qvs_page_index (from 0) and qvs_page_size; false when either is malformed or out of range.
bool readPage(const HttpRequest& request, int defaultSize, int maximumSize, int* index, int* size)
{
    // The index is capped at 100000 and the size at maximumSize, which keeps index * size small in
    // page(). A bad index stops the check before the size is read. With maximumSize 20, a
    // qvs_page_size of 50 makes this return false.
    return readNumber(request, "qvs_page_index", 0, 0, 100000, index)
        && readNumber(request, "qvs_page_size", defaultSize, 1, maximumSize, size);
}

// A request about the user's favourites that is not signed in or names another
// kind of list; the refusal to send, or nothing.
std::optional<QJsonObject> refuseCollect(const Accounts& accounts, const HttpRequest& request)
{
    // Sign-in is checked first, so a caller who is not signed in gets the not-logged-in state even
    // when the list type is also wrong.
    if (!accounts.isSignedIn(request.value(QStringLiteral("qvs_user_id")), request.value(QStringLiteral("qvs_token"))))
        return failure(StateNotLoggedIn, QStringLiteral("用户未登录或登录已过期"));
    const QString type = request.value(QStringLiteral("qvs_collect_type"));
    // An absent type is taken as "collect".
    if (!type.isEmpty() && type != QLatin1String("collect"))
        return failure(StateBadArguments, QStringLiteral("不支持的收藏类型"));
    return std::nullopt;
}

// The channel named by qvs_video_id; nullptr, with the refusal to send, when
// it is missing or unknown.
const Channel* requestedChannel(const DataSet& data, const HttpRequest& request, QJsonObject* refusal)
{
    // *refusal is written only when nullptr is returned, so callers test the pointer before
    // reading it.
    const QString videoId = request.value(QStringLiteral("qvs_video_id"));
    if (videoId.isEmpty()) {
        *refusal = missing("qvs_video_id");
        return nullptr;
    }
    // The returned pointer points into the DataSet's channel list.
    const Channel* channel = data.channel(videoId);
    if (!channel)
        *refusal = failure(StateNotFound, QStringLiteral("频道不存在"));
    return channel;
}

// The reply to a login or a registration: the account's id, name and token.
QJsonObject accountReply(const Outcome& outcome, const QString& id, const QString& name, const QString& token)
{
    // A failed outcome yields a plain refusal without id, name or token.
    if (!outcome.ok())
        return failure(outcome.state, outcome.message);
    // A success keeps the account store's message alongside the state.
    QJsonObject reply = outcomeReply(StateOk, outcome.message);
    reply.insert("id", id);
    reply.insert("name", name);
    reply.insert("token", token);
    return reply;
}

bool readDay(const QString& text, QDate* out)
{
    // Exactly eight digits are required before parsing, so shorter or signed forms never reach
    // fromString. isValid then rejects impossible dates such as 20240231.
    static const QRegularExpression form(QStringLiteral("^[0-9]{8}$"));
    if (!form.match(text).hasMatch())
        return false;
    *out = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
    // On an invalid date *out has already been overwritten with that invalid value.
    return out->isValid();
}

bool readBegin(const QString& text, int* seconds)
{
    // Six digits, then QTime rejects out-of-range parts such as "250000" or "126000". "203000"
    // gives 20*3600 + 30*60 = 73800 seconds.
    static const QRegularExpression form(QStringLiteral("^[0-9]{6}$"));
    if (!form.match(text).hasMatch())
        return false;
    const QTime time = QTime::fromString(text, QStringLiteral("HHmmss"));
    if (!time.isValid())
        return false;
    *seconds = QTime(0, 0).secsTo(time);
    return true;
}

bool readPositive(const QString& text, int maximum, int* out)
{
    // At most nine digits, so toInt cannot overflow: 999999999 is below the int limit. Leading
    // zeros are allowed, so "0030" reads as 30, while "0" fails the lower bound.
    static const QRegularExpression form(QStringLiteral("^[0-9]{1,9}$"));
    if (!form.match(text).hasMatch())
        return false;
    const int value = text.toInt();
    if (value < 1 || value > maximum)
        return false;
    *out = value;
    return true;
}

QString str(int value)
{
    return QString::number(value);
}

// Printable, bounded text for the console.
QString loggable(const QString& text, int limit)
{
    // At most `limit` characters are kept, and each non-printable one becomes '?'. A 200-character
    // path with limit 160 gives 160 characters followed by "...".
    QString out;
    for (const QChar c : text.left(limit))
        out += c.isPrint() ? c : QChar('?');
    return text.size() > limit ? out + QStringLiteral("...") : out;
}

// The first index is computed in 64 bits. A page past the end yields an empty array: 45 items,
// index 2 and size 20 give items 40 to 44; index 3 gives none.
QJsonArray page(const QJsonArray& all, int index, int size)
{
    QJsonArray out;
    const qint64 first = qint64(index) * size;
    for (qint64 i = first; i < all.size() && i < first + size; ++i)
        out.append(all[int(i)]);
    return out;
}

} // namespace

// The accounts' clock callback calls now(), so it uses whatever clock m_options holds when it is
// invoked, including the default set below.
DemoCms::DemoCms(CmsOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_accounts([this] { return now(); })
    , m_streams(m_options.streamsDir)
{
    // An unset clock falls back to the system's local time.
    if (!m_options.clock)
        m_options.clock = [] { return QDateTime::currentDateTime(); };
    // This runs after the default is installed, so now() never calls an empty function.
    m_liveStart = now().addSecs(-LiveHeadStartSeconds);
    m_images = std::make_unique<Images>(m_data);
    m_site = std::make_unique<WebSite>(m_data, m_accounts);
    // Every request the server receives is answered by handle().
    m_server = std::make_unique<HttpServer>([this](const HttpRequest& request) { return handle(request); });
    connect(m_server.get(), &HttpServer::served, this, &DemoCms::served);
    // Connected beside the plain forwarding of served; it logs only when a requestLog callback is
    // set.
    connect(m_server.get(), &HttpServer::served, this, [this](const HttpRequest& request, int status) {
        if (!m_options.requestLog)
            return;
        // The path and the function only: never the query, which carries tokens and passwords.
        static const QRegularExpression functionName(QStringLiteral("^[A-Za-z0-9_]{1,40}$"));
        const QString function = request.value(QStringLiteral("qvs_func"));
        QString line = QStringLiteral("%1 %2").arg(QString::fromLatin1(request.method), loggable(request.path, 160));
        if (!function.isEmpty())
            line += QStringLiteral(" qvs_func=%1").arg(functionName.match(function).hasMatch() ? function : "?");
        // A line looks like "GET /qv_cms_app_in/qv_cms_view/tolven20/n50.php qvs_func=get_playbill
        // -> 200".
        m_options.requestLog(line + QStringLiteral(" -> %1").arg(status));
    });
}

DemoCms::~DemoCms()
{
    // m_maker is non-null only while the stream script runs. Disconnecting first keeps its
    // finished handler from running and emitting during destruction. The wait is bounded at three
    // seconds.
    if (m_maker) {
        m_maker->disconnect(this);
        m_maker->kill();
        m_maker->waitForFinished(3000);
    }
}

QDateTime DemoCms::now() const
{
    return m_options.clock();
}

bool DemoCms::start()
{
    // On failure, errorString() gives the server's reason.
    if (!m_server->listen(m_options.port))
        return false;
    // With no streams directory configured, no stream load or making is attempted.
    if (m_options.streamsDir.isEmpty())
        return true;
    // Loading existing streams comes first; the script runs only when loading fails and the
    // options allow making them.
    if (m_streams.load()) {
        if (m_options.messageLog)
            m_options.messageLog(QStringLiteral("Streams: %1").arg(m_options.streamsDir));
    } else if (m_options.makeMissingStreams) {
        startMakingStreams();
    } else if (m_options.messageLog) {
        m_options.messageLog(QStringLiteral("Streams unavailable: %1").arg(m_streams.error()));
    }
    // True even when the streams are unavailable, because the JSON endpoints do not need them.
    return true;
}

QString DemoCms::errorString() const
{
    return m_server->errorString();
}

quint16 DemoCms::port() const
{
    return m_server->port();
}

QString DemoCms::baseUrl() const
{
    // Loopback with the server's port; every script, image and play URL is built from this, so all
    // of them point back at this process.
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void DemoCms::startMakingStreams()
{
    // A script path given in the options takes precedence over the build-time default.
    const QString script = m_options.streamsScript.isEmpty() ? QStringLiteral(VEXO_DEMO_STREAMS_SCRIPT)
                                                             : m_options.streamsScript;
    auto say = [this](const QString& text) {
        if (m_options.messageLog)
            m_options.messageLog(text);
    };
    // Refused when there is no script path, the file is absent, or ffmpeg cannot be found on the
    // PATH.
    if (script.isEmpty() || !QFile::exists(script) || QStandardPaths::findExecutable("ffmpeg").isEmpty()) {
        say(QStringLiteral("Streams unavailable: ffmpeg or the stream script is missing; play URLs will answer 503"));
        // Queued, so streamsReady(false) arrives from the event loop after start() returns, and a
        // caller that connects right after start() still receives it.
        QMetaObject::invokeMethod(this, [this] { emit streamsReady(false); }, Qt::QueuedConnection);
        return;
    }
    say(QStringLiteral("Making the demo streams in %1 (once) ...").arg(m_options.streamsDir));
    // Parented to this object; the finished handler clears the pointer again.
    m_maker = new QProcess(this);
    m_maker->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_maker, &QProcess::finished, this, [this, say](int code, QProcess::ExitStatus status) {
        // The output is read before deleteLater, and it includes stderr because the channels are
        // merged.
        const QString output = QString::fromUtf8(m_maker->readAll()).trimmed();
        m_maker->deleteLater();
        m_maker = nullptr;
        // Short-circuit order: load() is attempted only after a normal exit with code 0.
        const bool ok = status == QProcess::NormalExit && code == 0 && m_streams.load();
        if (ok)
            say(QStringLiteral("Streams ready: %1").arg(m_options.streamsDir));
        else
            say(QStringLiteral("Making the streams failed: %1").arg(output.isEmpty() ? m_streams.error() : output));
        emit streamsReady(ok);
    });
    // Runs as: bash <script> --out <streamsDir>.
    m_maker->start(QStringLiteral("bash"), {script, QStringLiteral("--out"), m_options.streamsDir});
}

QString DemoCms::scriptUrl(const QString& network, const QString& script) const
{
    // scriptUrl("in", "n50") gives "<baseUrl>/qv_cms_app_in/qv_cms_view/tolven20/n50.php".
    return QStringLiteral("%1/qv_cms_app_%2/qv_cms_view/tolven20/%3.php").arg(baseUrl(), network, script);
}

QString DemoCms::imageUrl(const QString& name) const
{
    return QStringLiteral("%1/img/%2").arg(baseUrl(), name);
}

HttpResponse DemoCms::handle(const HttpRequest& request)
{
    // The network must be "in" or "out", and the script one of eleven names; any other path falls
    // through to the prefix checks below.
    static const QRegularExpression script(
        QStringLiteral("^/qv_cms_app_(in|out)/qv_cms_view/tolven20/"
                       "(n1_a|n3_a_3|n3_a_a|n3_a_d|n3_a_g|n50|n40_c|n21_a|n22_a|n301_a|n7_a)\\.php$"));
    const QString& path = request.path;
    const auto match = script.match(path);
    if (match.hasMatch()) {
        const QString network = match.captured(1);
        const QString name = match.captured(2);
        const QString function = request.value(QStringLiteral("qvs_func"));
        // The entry script: a bare request on the "in" network gets the XML probe. Otherwise it
        // returns the entry list, or the named function when qvs_func is given.
        if (name == QLatin1String("n1_a")) {
            // Only the "in" network answers the probe; a bare "out" request receives the entry
            // list instead.
            if (request.rawQuery.isEmpty() && network == QLatin1String("in"))
                return probe();
            return jsonResponse(function.isEmpty() ? entryList(network) : dispatch(function, request));
        }
        // Without qvs_func, only n3_a_3 has its own answer, the home page; every other script name
        // gets a missing-parameter refusal.
        if (function.isEmpty()) {
            return jsonResponse(name == QLatin1String("n3_a_3") ? homePage(network) : missing("qvs_func"));
        }
        // Every listed script dispatches through the same table, so any function answers under any
        // of these script names.
        return jsonResponse(dispatch(function, request));
    }
    // The part after "/img/" (five characters) is the image name; empty bytes mean the name is
    // unknown.
    if (path.startsWith(QLatin1String("/img/"))) {
        QByteArray type;
        const QByteArray bytes = m_images->find(path.mid(5), &type);
        return bytes.isEmpty() ? HttpResponse::text(404, "Not Found\n") : HttpResponse::bytes(type, bytes);
    }
    if (path.startsWith(QLatin1String(WebSite::Root)))
        return m_site->serve(request);
    if (path.startsWith(QLatin1String("/hls/")))
        return hls(path);
    // The bare root answers with a one-line text banner.
    if (path == QLatin1String("/"))
        return HttpResponse::text(200, "Vexo HD demo CMS\n");
    return HttpResponse::text(404, "Not Found\n");
}

HttpResponse DemoCms::probe() const
{
    // A small XML document with state 0 and entry "in".
    return HttpResponse::bytes("text/xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                           "<qv_cms><state>0</state><entry>in</entry></qv_cms>\n");
}

QJsonObject DemoCms::entryList(const QString& network) const
{
    QJsonObject reply = outcomeReply(StateOk, QString());
    // Eight script names, each with identical url and url_backup. n1_a, n3_a_d and n3_a_g are not
    // listed here; the last two are listed by homePage.
    for (const char* key : {"n3_a_3", "n50", "n3_a_a", "n40_c", "n21_a", "n22_a", "n301_a", "n7_a"}) {
        const QString url = scriptUrl(network, QLatin1String(key));
        reply.insert(QLatin1String(key), QJsonObject{{"url", url}, {"url_backup", url}});
    }
    // Names the start-up advert position the client later passes to get_ad_info_by_ad_pos.
    reply.insert("parameter_list", QJsonArray{QJsonObject{{"pad_app_start_ad", AdPositionId}}});
    return reply;
}

QJsonObject DemoCms::homePage(const QString& network) const
{
    // Links to three further scripts, each with a url only.
    QJsonObject n3a;
    for (const char* key : {"n3_a_a", "n3_a_d", "n3_a_g"})
        n3a.insert(QLatin1String(key), QJsonObject{{"url", scriptUrl(network, QLatin1String(key))}});

    // Every FancyItemObject key, empty unless set.
    auto fancy = [](const QJsonObject& values) {
        // Values pass through toString(), so a non-string value would come out empty. That is why
        // the numbers below are first turned into strings with str().
        QJsonObject item;
        for (const char* key : {"name", "action", "default_img", "selected_img", "focus_img", "asset_id",
                                "category_id", "video_id", "video_type", "video_index", "qvs_day",
                                "playbill_search_type", "playbill_name", "data_name", "ad_pos_id", "search_key",
                                "special_id", "begin_time", "time_len", "url", "cp_id", "order",
                                "ext_playbill_weeks", "qvs_playbill_type", "qvs_day_begin", "qvs_day_end",
                                "qvs_time_zone", "started_time_len"})
            item.insert(QLatin1String(key), values.value(QLatin1String(key)).toString());
        return item;
    };

    const QDate today = now().date();
    // The current time on the same seconds scale as Programme::start(), used to test whether a
    // programme has ended.
    const qint64 current = wallClock(now());
    // A finished programme of the channel: on `day` from `fromHour` on, else the
    // latest finished one of that day, else of the day before.
    auto pick = [&](const Channel& channel, const QDate& day, int fromHour, Programme* out) {
        // The requested day first, then the day before it.
        for (const QDate& candidate : {day, day.addDays(-1)}) {
            const QList<Programme> guide = m_data.guide(channel, candidate);
            for (const Programme& programme : guide) {
                // The first ended programme that begins at fromHour or later. With fromHour 20
                // that is the first programme beginning at 20:00 or after. With fromHour 24 the
                // bound is 86400 seconds, past any begin within a day, so only the loop below can
                // match.
                if (programme.beginSeconds >= fromHour * 3600 && programme.end() <= current) {
                    *out = programme;
                    return true;
                }
            }
            // From the end of the guide backwards: the latest programme of that day that has
            // ended.
            for (auto it = guide.rbegin(); it != guide.rend(); ++it) {
                if (it->end() <= current) {
                    *out = *it;
                    return true;
                }
            }
        }
        // Reached when neither day has an ended programme.
        return false;
    };

    // One card or more for every action a card can have; each programme is a
    // finished one of the channel's guide, so the live screen can play it.
    QJsonArray cards;
    // Each card's order is cards.size() + 1 at the time it is appended, so orders run 1, 2, 3 in
    // append order even when a card is skipped. The image is card/<kind>/<videoId>.png.
    auto channelCard = [&](const Channel& channel, const QString& action, const QString& kind, const QString& name,
                           const Programme* programme, int startedSeconds) {
        QJsonObject values{{"name", name},
                           {"action", action},
                           {"default_img", imageUrl(QStringLiteral("card/%1/%2.png").arg(kind, channel.videoId))},
                           {"asset_id", channel.mediaAssetsId},
                           {"category_id", channel.categoryId},
                           {"video_id", channel.videoId},
                           {"video_type", "1"},
                           {"video_index", "0"},
                           {"data_name", channel.name},
                           {"order", str(cards.size() + 1)}};
        // Cards without a programme leave the playbill keys as empty strings through fancy().
        if (programme) {
            values.insert("qvs_day", programme->dayText());
            values.insert("playbill_name", programme->text);
            values.insert("begin_time", programme->beginText());
            values.insert("time_len", str(programme->lengthSeconds));
            values.insert("started_time_len", str(startedSeconds));
        }
        cards.append(fancy(values));
    };
    struct Choice {
        QString channel;
        QString action;
        int daysBack;
        // Consumed by pick(), where it bounds the programme's begin time from below.
        int fromHour; // 24: the latest finished programme
    };
    // The order of this table matters: entries 0 and 1 come first, then the live news card and the
    // search card, then entries 2 to 5.
    const Choice programmes[] = {{"CCTV-1", "play_playbill", 0, 24},    {"湖南卫视", "play_playbill", 1, 20},
                                 {"CCTV-5+", "play_playbill", 1, 15},   {"重庆卫视", "play_playbill", 0, 24},
                                 {"东方卫视", "show_back_list", 2, 19}, {"CCTV-5", "show_shift_list", 0, 24}};
    auto programmeCard = [&](const Choice& choice) {
        const Channel* channel = m_data.channelNamed(choice.channel);
        Programme programme;
        // A channel missing from the data, or one with no ended programme, simply adds no card.
        if (!channel || !pick(*channel, today.addDays(-choice.daysBack), choice.fromHour, &programme))
            return;
        if (choice.action == QLatin1String("show_shift_list")) {
            // Goes on from a point inside the programme.
            const int started = std::min(600, programme.lengthSeconds / 2);
            channelCard(*channel, choice.action, QStringLiteral("shift"),
                        QStringLiteral("%1 · %2（从第 %3 分钟续看）").arg(channel->name, programme.text).arg(started / 60),
                        &programme, started);
            return;
        }
        const bool back = choice.action == QLatin1String("show_back_list");
        channelCard(*channel, choice.action, back ? QStringLiteral("back") : QStringLiteral("programme"),
                    QStringLiteral("%1 · %2").arg(channel->name, programme.text), &programme, 0);
    };
    // The first two programme cards open the list, ahead of the live and search cards.
    programmeCard(programmes[0]);
    programmeCard(programmes[1]);
    if (const Channel* news = m_data.channelNamed(QStringLiteral("CCTV-13")))
        channelCard(*news, QStringLiteral("show_live_list"), QStringLiteral("live"),
                    QStringLiteral("%1 · 直播中").arg(news->name), nullptr, 0);
    // The search card carries only the channel's video_id and a search key; it has no asset or
    // category id.
    if (const Channel* first = m_data.channelNamed(QStringLiteral("CCTV-1"))) {
        cards.append(fancy({{"name", QStringLiteral("一周新闻联播")},
                            {"action", "show_playbill_search_list"},
                            {"default_img", imageUrl(QStringLiteral("card/search/%1.png").arg(first->videoId))},
                            {"video_id", first->videoId},
                            {"search_key", QStringLiteral("新闻联播")},
                            {"data_name", first->name},
                            {"order", str(cards.size() + 1)}}));
    }
    // The remaining choices, from index 2 to the end of the table.
    for (int i = 2; i < int(std::size(programmes)); ++i)
        programmeCard(programmes[i]);
    if (const Channel* radio = m_data.channelNamed(QStringLiteral("中国之声")))
        channelCard(*radio, QStringLiteral("show_live_list"), QStringLiteral("live"),
                    QStringLiteral("%1 · 正在播出").arg(radio->name), nullptr, 0);
    // A film collection: a kind of card this client does not open.
    cards.append(fancy({{"name", QStringLiteral("热门电影合集")},
                        {"action", "show_asset_search_list"},
                        {"default_img", imageUrl(QStringLiteral("card/films.png"))},
                        {"search_key", QStringLiteral("电影")},
                        {"order", str(cards.size() + 1)}}));

    // Two menu entries: live, and the web site's start page opened as a standard web view.
    const QJsonArray menu{
        fancy({{"name", QStringLiteral("直播")},
               {"action", "show_live_list"},
               {"default_img", imageUrl(QStringLiteral("menu/live.png"))},
               {"selected_img", imageUrl(QStringLiteral("menu/live_on.png"))},
               {"order", "1"}}),
        fancy({{"name", QStringLiteral("发现")},
               {"action", "go_std_web"},
               {"default_img", imageUrl(QStringLiteral("menu/discover.png"))},
               {"selected_img", imageUrl(QStringLiteral("menu/discover_on.png"))},
               {"url", baseUrl() + QLatin1String(WebSite::StartPage)},
               {"order", "2"}}),
    };

    // The recommendation group's page is an array holding one page object, while the menu group's
    // page is a single object.
    const QJsonArray groups{
        QJsonObject{{"id", "pad_index_recom"}, {"name", QStringLiteral("推荐")},
                    {"page", QJsonArray{QJsonObject{{"item", cards}}}}},
        QJsonObject{{"id", "pad_index_menu"}, {"name", QStringLiteral("菜单")},
                    {"page", QJsonObject{{"item", menu}}}},
    };
    QJsonObject reply = outcomeReply(StateOk, QString());
    reply.insert("n3_a", n3a);
    reply.insert("metadata", QJsonObject{{"data", QJsonObject{{"group", groups}}}});
    return reply;
}

QJsonObject DemoCms::dispatch(const QString& function, const HttpRequest& request)
{
    // Built once on first use. The names are matched exactly, so a name that differs in case or
    // spelling gets the unknown-function refusal.
    static const QHash<QString, Function> functions = {
        {"get_media_assets_info", &DemoCms::mediaAssetsInfo},
        {"get_media_assets_item_list", &DemoCms::mediaAssetsItemList},
        {"get_playbill", &DemoCms::playbill},
        {"get_video_info", &DemoCms::videoInfo},
        {"apply_play_video", &DemoCms::applyPlayVideo},
        {"add_collect", &DemoCms::addCollect},
        {"delete_collect", &DemoCms::deleteCollect},
        {"get_collect_list", &DemoCms::collectList},
        {"search_playbill", &DemoCms::searchPlaybill},
        {"hot_word_list", &DemoCms::hotWordList},
        {"get_ad_info_by_ad_pos", &DemoCms::adInfo},
        {"check_mobile_user_v2", &DemoCms::login},
        {"get_sms_code", &DemoCms::smsCode},
        {"user_registe", &DemoCms::registerUser},
        {"reset_user_passwd", &DemoCms::resetPassword},
        {"modify_user_passwd", &DemoCms::modifyPassword},
        {"modify_user_info", &DemoCms::modifyUserInfo},
    };
    const auto it = functions.constFind(function);
    if (it == functions.constEnd())
        return failure(StateUnknownFunction, QStringLiteral("未知的接口"));
    // Calls the member function on this object with the same request.
    return (this->*it.value())(request);
}

QJsonObject DemoCms::channelItem(const Channel& channel) const
{
    // One image URL fills all six image keys.
    const QString tile = imageUrl(QStringLiteral("channel/%1.png").arg(channel.videoId));
    // All numeric fields are sent as strings.
    return QJsonObject{
        {"id", channel.videoId},
        {"video_id", channel.videoId},
        {"name", channel.name},
        {"video_type", "1"},
        {"media_assets_id", channel.mediaAssetsId},
        {"category_id", channel.categoryId},
        {"category_name", channel.categoryName},
        {"channel_mode_value", str(channel.modeValue)},
        {"channel_index", str(channel.index)},
        {"img_h", tile},
        {"img_v", tile},
        {"img_s", tile},
        {"img_big", tile},
        {"img_normal", tile},
        {"img_small", tile},
        {"desc", QStringLiteral("%1 · %2").arg(channel.categoryName, channel.name)},
        {"online_time", "2024-01-01 00:00:00"},
        {"play_count", "0"},
        {"point", "0"},
        {"ui_style", ""},
        {"user_score", "0"},
        {"video_ex_type", channel.isRadio() ? "radio" : "live"},
        {"billing", "0"},
        {"corner_mark", ""},
        {"corner_mark_img", ""},
        {"all_index", "1"},
        {"new_index", "1"},
    };
}

QJsonObject DemoCms::favouriteItem(const Favourite& favourite) const
{
    // A favourite may name a video id the DataSet does not know; the fields then fall back to mode
    // "0", the TV assets id and an empty category.
    const Channel* channel = m_data.channel(favourite.videoId);
    const QString tile = imageUrl(QStringLiteral("channel/%1.png").arg(favourite.videoId));
    return QJsonObject{
        {"id", favourite.id},
        {"video_id", favourite.videoId},
        {"video_name", favourite.videoName},
        {"video_type", "1"},
        {"video_index", favourite.videoIndex},
        {"video_img_h", tile},
        {"video_img_s", tile},
        {"video_img_v", tile},
        {"channel_mode_value", channel ? str(channel->modeValue) : QStringLiteral("0")},
        {"media_assets_id", channel ? channel->mediaAssetsId : QString::fromLatin1(TvAssetsId)},
        {"category_id", channel ? channel->categoryId : QString()},
        {"category_name", channel ? channel->categoryName : QString()},
        {"add_time", favourite.added.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
    };
}

QJsonObject DemoCms::programmeItem(const Programme& programme) const
{
    // Only an ended programme is playable. For a running one started_time_len is the seconds since
    // it began: a programme at 20:00 with the clock at 20:12:30 gives "750". Programmes still to
    // come get 0 for both.
    const qint64 current = wallClock(now());
    const bool finished = programme.end() <= current;
    const bool running = !finished && programme.start() <= current;
    return QJsonObject{
        {"begin", programme.beginText()},
        {"time_len", str(programme.lengthSeconds)},
        {"text", programme.text},
        {"summary", programme.summary},
        {"can_play", finished ? "1" : "0"},
        {"started_time_len", running ? str(int(current - programme.start())) : QStringLiteral("0")},
    };
}

QJsonObject DemoCms::mediaAssetsInfo(const HttpRequest& request)
{
    const QString assets = request.value(QStringLiteral("qvs_media_assets_id"));
    if (assets.isEmpty())
        return missing("qvs_media_assets_id");
    QJsonArray categories;
    // The TV assets list every TV category. The radio assets list one category, whose id is the
    // same AllCategoryId as the TV "all" category.
    if (assets == QLatin1String(TvAssetsId)) {
        for (const Category& category : m_data.tvCategories())
            categories.append(QJsonObject{{"id", category.id}, {"name", category.name}, {"parent", ""},
                                          {"ui_style", ""}, {"virtual", "0"}});
    } else if (assets == QLatin1String(RadioAssetsId)) {
        const Category radio = m_data.radioCategory();
        categories.append(QJsonObject{{"id", radio.id}, {"name", radio.name}, {"parent", ""}, {"ui_style", ""},
                                      {"virtual", "0"}});
    } else {
        return failure(StateNotFound, QStringLiteral("媒资库不存在"));
    }
    QJsonObject reply = outcomeReply(StateOk, QString());
    reply.insert("media_assets_id", assets);
    reply.insert("category", categories);
    return reply;
}

QJsonObject DemoCms::mediaAssetsItemList(const HttpRequest& request)
{
    const QString assets = request.value(QStringLiteral("qvs_media_assets_id"));
    const QString category = request.value(QStringLiteral("qvs_category_id"));
    if (assets.isEmpty())
        return missing("qvs_media_assets_id");
    if (category.isEmpty())
        return missing("qvs_category_id");
    int index = 0;
    int size = 0;
    // The pages default to 20 items and allow up to 1000, and bad paging is reported before an
    // unknown category.
    if (!readPage(request, 20, 1000, &index, &size))
        return failure(StateBadArguments, QStringLiteral("分页参数错误"));
    if (!m_data.knowsCategory(assets, category))
        return failure(StateNotFound, QStringLiteral("栏目不存在"));
    QJsonArray all;
    // Every item is built before paging, and count_num is the total, not the page length.
    for (const Channel* channel : m_data.channelsOf(assets, category))
        all.append(channelItem(*channel));
    QJsonObject reply = outcomeReply(StateOk, QString());
    reply.insert("count_num", str(all.size()));
    reply.insert("page_index", str(index));
    reply.insert("page_size", str(size));
    reply.insert("item", page(all, index, size));
    return reply;
}

QJsonObject DemoCms::playbill(const HttpRequest& request)
{
    QJsonObject refusal;
    const Channel* channel = requestedChannel(m_data, request, &refusal);
    if (!channel)
        return refusal;
    const QString mode = request.value(QStringLiteral("qvs_mode"));
    // Only the "relative" mode, or no mode, is accepted.
    if (!mode.isEmpty() && mode != QLatin1String("relative"))
        return failure(StateBadArguments, QStringLiteral("不支持的节目单模式"));
    int before = 0;
    int after = 0;
    // qvs_before_day defaults to the full guide, six days back, and both values are limited to 0
    // to 6.
    if (!readNumber(request, "qvs_before_day", GuideDays - 1, 0, GuideDays - 1, &before)
        || !readNumber(request, "qvs_after_day", 0, 0, GuideDays - 1, &after))
        return failure(StateBadArguments, QStringLiteral("日期参数错误"));
    // The guide ends today: days after it are not known yet.
    const QDate today = now().date();
    QJsonArray days;
    // Oldest day first: with before 2 the days are today minus two, today minus one, then today.
    for (int back = before; back >= 0; --back) {
        const QDate day = today.addDays(-back);
        QJsonArray items;
        for (const Programme& programme : m_data.guide(*channel, day))
            items.append(programmeItem(programme));
        days.append(QJsonObject{{"day", day.toString(QStringLiteral("yyyyMMdd"))}, {"item", items}});
    }
    QJsonObject reply = outcomeReply(StateOk, QString());
    reply.insert("video_id", channel->videoId);
    reply.insert("video_name", channel->name);
    reply.insert("day", days);
    return reply;
}

QJsonObject DemoCms::videoInfo(const HttpRequest& request)
{
    QJsonObject refusal;
    const Channel* channel = requestedChannel(m_data, request, &refusal);
    if (!channel)
        return refusal;
    QJsonArray media;
    // One media entry per quality the channel has, each with an empty url; the playable URL comes
    // from apply_play_video.
    for (const QString& quality : channel->qualities) {
        media.append(QJsonObject{{"id", QStringLiteral("%1_%2").arg(channel->videoId, quality)},
                                 {"type", quality},
                                 {"url", ""},
                                 {"caps", ""},
                                 {"state", "0"},
                                 {"tag", ""},
                                 {"online_time", ""},
                                 {"user_score", "0"}});
    }
    const QString tile = imageUrl(QStringLiteral("channel/%1.png").arg(channel->videoId));
    // The only index, "0", which holds the media list.
    const QJsonObject index{{"index", "0"},        {"name", channel->name}, {"desc", ""},
                            {"dimensions", ""},    {"img", tile},           {"online_time", ""},
                            {"time_len", "0"},     {"user_score", "0"},     {"watch_focus", ""},
                            {"media_list", media}};
    QJsonObject reply = outcomeReply(StateOk, QString());
    const QList<QPair<const char*, QJsonValue>> fields = {
        {"id", channel->videoId},
        {"name", channel->name},
        {"video_type", "1"},
        {"kind", channel->categoryName},
        {"area", QStringLiteral("中国")},
        {"desc", QStringLiteral("%1（演示频道）").arg(channel->name)},
        {"actor", ""},
        {"director", ""},
        {"actor_list", QJsonArray()},
        {"director_list", QJsonArray()},
        {"billing", "0"},
        {"corner_mark", ""},
        {"corner_mark_img", ""},
        {"dvb", ""},
        {"img_big", tile},
        {"img_normal", tile},
        {"img_small", tile},
        {"img_h", tile},
        {"img_v", tile},
        {"img_s", tile},
        {"index_count", "1"},
        {"index_current", "0"},
        {"index_list", QJsonObject{{"count_num", "1"}, {"index", QJsonArray{index}}}},
        {"index_ui_type", ""},
        {"live_type", channel->isRadio() ? "2" : "1"},
        {"online_time", "2024-01-01 00:00:00"},
        {"pid", ""},
        {"play_count", "0"},
        {"point", "0"},
        {"score_times", "0"},
        {"show_time", ""},
        {"time_len", "0"},
        {"ts_default_pos", "0"},
        {"ts_limit_max", "0"},
        {"ts_limit_min", "0"},
        {"ui_style", ""},
        {"user_score", "0"},
        {"service_id", channel->serviceId},
        {"view_type", channel->isRadio() ? "radio" : "live"},
    };
    // Each pair is copied into the reply under its own key.
    for (const auto& field : fields)
        reply.insert(QLatin1String(field.first), field.second);
    return reply;
}

QJsonObject DemoCms::applyPlayVideo(const HttpRequest& request)
{
    QJsonObject refusal;
    const Channel* channel = requestedChannel(m_data, request, &refusal);
    if (!channel)
        return refusal;
    // Lower-cased, so "STD" selects "std"; an absent quality means "std".
    QString quality = request.value(QStringLiteral("qvs_quality")).toLower();
    if (quality.isEmpty())
        quality = QStringLiteral("std");
    // The quality must be one the channel lists, and poolForQuality must give a value for it.
    if (!channel->qualities.contains(quality) || !poolForQuality(quality, channel->isRadio()))
        return failure(StateBadArguments, QStringLiteral("不支持的清晰度"));

    const QString dayText = request.value(QStringLiteral("qvs_day"));
    const QString beginText = request.value(QStringLiteral("qvs_begin"));
    const QString lengthText = request.value(QStringLiteral("qvs_time_len"));
    QJsonObject reply = outcomeReply(StateOk, QString());
    QString url;
    // All three programme fields absent means live. If any one of them is present, all three must
    // be valid.
    if (dayText.isEmpty() && beginText.isEmpty() && lengthText.isEmpty()) {
        url = QStringLiteral("%1/hls/live/%2/%3/index.m3u8").arg(baseUrl(), channel->videoId, quality);
        reply.insert("begin_play_time", "");
        reply.insert("play_time_len", "0");
    } else {
        QDate day;
        int begin = 0;
        int length = 0;
        // The length must be 1 to MaxProgrammeSeconds. It is only checked: the URL below uses the
        // guide's own length.
        if (!readDay(dayText, &day) || !readBegin(beginText, &begin) || !readPositive(lengthText, StreamPool::MaxProgrammeSeconds, &length))
            return failure(StateBadArguments, QStringLiteral("节目参数错误"));
        // Look-back reaches the guide's seven days, and only programmes that have ended.
        const QDate today = now().date();
        // The window runs from six days before today to today, the same seven days the guide
        // covers.
        if (day > today || day < today.addDays(-(GuideDays - 1)))
            return failure(StateRefused, QStringLiteral("超出回看范围"));
        Programme programme;
        // The programme is matched by its begin seconds on that day.
        if (!m_data.findProgramme(*channel, day, begin, &programme))
            return failure(StateNotFound, QStringLiteral("节目不存在"));
        // Refused while the programme is running or still to come, so only ended programmes get a
        // look-back URL.
        if (programme.end() > wallClock(now()))
            return failure(StateRefused, QStringLiteral("节目尚未结束，请收看直播"));
        // The day, begin and length in the URL come from the guide's programme, and hls() reads
        // them back from there.
        url = QStringLiteral("%1/hls/vod/%2/%3/%4/%5/%6/index.m3u8")
                  .arg(baseUrl(), channel->videoId, quality, programme.dayText(), programme.beginText(),
                       str(programme.lengthSeconds));
        reply.insert("begin_play_time", programme.dayText() + programme.beginText());
        reply.insert("play_time_len", str(programme.lengthSeconds));
    }
    reply.insert("id", channel->videoId);
    reply.insert("url", url);
    reply.insert("url_backup", url);
    reply.insert("filetype", "m3u8");
    reply.insert("quality", quality);
    reply.insert("ts_limit_min", "0");
    reply.insert("ts_default_pos", "0");
    // Radio gets no dimensions; otherwise low is 426x240, std is 640x360 and any other quality
    // 854x480.
    reply.insert("dimensions", channel->isRadio() ? ""
                               : quality == QLatin1String("low") ? "426x240"
                               : quality == QLatin1String("std") ? "640x360"
                                                                 : "854x480");
    reply.insert("file_id", QStringLiteral("%1_%2").arg(channel->videoId, quality));
    reply.insert("import_source", "demo");
    reply.insert("original_id", channel->videoId);
    return reply;
}

QJsonObject DemoCms::addCollect(const HttpRequest& request)
{
    if (auto refusal = refuseCollect(m_accounts, request))
        return *refusal;
    const QString user = request.value(QStringLiteral("qvs_user_id"));
    QJsonObject refusal;
    const Channel* channel = requestedChannel(m_data, request, &refusal);
    if (!channel)
        return refusal;
    Favourite favourite;
    favourite.videoId = channel->videoId;
    favourite.videoName = channel->name;
    // The client's index is kept, cut to at most eight characters.
    favourite.videoIndex = request.value(QStringLiteral("qvs_video_index")).left(8);
    Favourite stored;
    // stored receives the favourite as the account store recorded it; its fields fill the reply's
    // data.
    const Outcome outcome = m_accounts.addFavourite(user, favourite, &stored);
    if (!outcome.ok())
        return failure(outcome.state, outcome.message);
    QJsonObject reply = outcomeReply(StateOk, outcome.message);
    reply.insert("data", favouriteItem(stored));
    return reply;
}

QJsonObject DemoCms::deleteCollect(const HttpRequest& request)
{
    // Unlike the other collect functions, these replies also carry an HTTP-like code: 403, 400,
    // 404 or 200.
    auto coded = [](int code, int state, const QString& message) {
        QJsonObject reply = outcomeReply(state, message);
        reply.insert("code", code);
        return reply;
    };
    const QString user = request.value(QStringLiteral("qvs_user_id"));
    // Only sign-in is checked here; qvs_collect_type is not read.
    if (!m_accounts.isSignedIn(user, request.value(QStringLiteral("qvs_token"))))
        return coded(403, StateNotLoggedIn, QStringLiteral("用户未登录或登录已过期"));
    // Ids are separated by '|' and empty pieces are dropped, so "a||b|" gives a and b.
    const QStringList ids = request.value(QStringLiteral("qvs_collect_id")).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (ids.isEmpty() || ids.size() > MaxCollectIds)
        return coded(400, StateBadArguments, QStringLiteral("缺少参数 qvs_collect_id"));
    int removed = 0;
    // removed receives how many favourites were deleted, which the reply reports as count.
    const Outcome outcome = m_accounts.deleteFavourites(user, ids, &removed);
    if (!outcome.ok())
        return coded(404, outcome.state, outcome.message);
    QJsonObject reply = coded(200, StateOk, outcome.message);
    reply.insert("count", str(removed));
    return reply;
}

QJsonObject DemoCms::collectList(const HttpRequest& request)
{
    if (auto refusal = refuseCollect(m_accounts, request))
        return *refusal;
    const QString user = request.value(QStringLiteral("qvs_user_id"));
    int index = 0;
    int size = 0;
    if (!readPage(request, 20, 1000, &index, &size))
        return failure(StateBadArguments, QStringLiteral("分页参数错误"));
    QJsonArray all;
    // The full list is built, then paged; count_num is the total.
    for (const Favourite& favourite : m_accounts.favourites(user))
        all.append(favouriteItem(favourite));
    QJsonObject reply = outcomeReply(StateOk, QString());
    reply.insert("count_num", str(all.size()));
    reply.insert("collect_list", page(all, index, size));
    return reply;
}

QJsonObject DemoCms::searchPlaybill(const HttpRequest& request)
{
    // The key arrives escaped twice: once by the client's form, once by the query.
    const QString key = percentDecoded(request.value(QStringLiteral("qvs_search_key")));
    // The limit applies to the decoded key.
    if (key.size() > MaxSearchKey)
        return failure(StateBadArguments, QStringLiteral("搜索关键字过长"));
    const QString type = request.value(QStringLiteral("qvs_search_type"));
    if (!type.isEmpty() && type != QLatin1String("name_likechar"))
        return failure(StateBadArguments, QStringLiteral("不支持的搜索方式"));
    int index = 0;
    int size = 0;
    // Pages default to 20 hits and allow at most 100.
    if (!readPage(request, 20, 100, &index, &size))
        return failure(StateBadArguments, QStringLiteral("分页参数错误"));
    const QDate today = now().date();
    // Defaults to the whole guide window, six days back to today.
    QDate first = today.addDays(-(GuideDays - 1));
    QDate last = today;
    const QString beginText = request.value(QStringLiteral("qvs_day_begin"));
    const QString endText = request.value(QStringLiteral("qvs_day_end"));
    if ((!beginText.isEmpty() && !readDay(beginText, &first)) || (!endText.isEmpty() && !readDay(endText, &last)))
        return failure(StateBadArguments, QStringLiteral("日期参数错误"));
    // A requested range is clipped to the window: a start before it is raised and an end after
    // today is lowered.
    first = std::max(first, today.addDays(-(GuideDays - 1)));
    last = std::min(last, today);
    // The channels searched: those of the media assets and category asked for
    // (every channel when neither is given), or the one channel named.
    const QString assetsId = request.value(QStringLiteral("qvs_media_assets_id"));
    const QString categoryId = request.value(QStringLiteral("qvs_category_id"));
    QList<const Channel*> channels;
    // With neither id every channel is searched; with one or both given, knowsCategory decides
    // whether the pair is valid.
    if (assetsId.isEmpty() && categoryId.isEmpty()) {
        for (const Channel& channel : m_data.channels())
            channels.append(&channel);
    } else if (m_data.knowsCategory(assetsId, categoryId)) {
        channels = m_data.channelsOf(assetsId, categoryId);
    } else {
        return failure(StateNotFound, QStringLiteral("栏目不存在"));
    }
    const QString videoId = request.value(QStringLiteral("qvs_video_id"));
    if (!videoId.isEmpty()) {
        const Channel* channel = m_data.channel(videoId);
        if (!channel)
            return failure(StateNotFound, QStringLiteral("频道不存在"));
        // The named channel is kept only if it lies in the chosen set. Otherwise the set becomes
        // empty and the reply is an empty success.
        channels = channels.contains(channel) ? QList<const Channel*>{channel} : QList<const Channel*>{};
    }

    const QList<DataSet::SearchHit> hits = m_data.search(key, first, last, channels, now());
    QJsonArray items;
    // Paged inline; with index 1 and size 20 the hits at positions 20 to 39 are returned.
    for (qint64 i = qint64(index) * size; i < hits.size() && i < qint64(index + 1) * size; ++i) {
        const DataSet::SearchHit& hit = hits[int(i)];
        QJsonObject item = programmeItem(hit.programme);
        item.insert("day", hit.programme.dayText());
        item.insert("video_id", hit.channel->videoId);
        item.insert("video_name", hit.channel->name);
        item.insert("video_type", "1");
        items.append(item);
    }
    QJsonObject reply = outcomeReply(StateOk, QString());
    // count_num counts every hit, not just this page.
    reply.insert("count_num", str(hits.size()));
    reply.insert("page_index", str(index));
    reply.insert("item", items);
    return reply;
}

QJsonObject DemoCms::hotWordList(const HttpRequest& request)
{
    int index = 0;
    int size = 0;
    // Pages default to 8 words and allow at most 50.
    if (!readPage(request, 8, 50, &index, &size))
        return failure(StateBadArguments, QStringLiteral("分页参数错误"));
    QJsonArray all;
    for (const HotWord& word : m_data.hotWords())
        all.append(QJsonObject{{"name", word.name}, {"pinyin", word.pinyin}, {"count", str(word.count)},
                               {"video_id", ""}});
    QJsonObject reply = outcomeReply(StateOk, QString());
    reply.insert("count_num", str(all.size()));
    reply.insert("hot_word_list", page(all, index, size));
    return reply;
}

QJsonObject DemoCms::adInfo(const HttpRequest& request)
{
    const QString position = request.value(QStringLiteral("qvs_ad_pos_id"));
    if (position.isEmpty())
        return missing("qvs_ad_pos_id");
    // Only the one advert position given out by the entry list is known.
    if (position != QLatin1String(AdPositionId))
        return failure(StateNotFound, QStringLiteral("广告位不存在"));
    const QString image = imageUrl(QStringLiteral("ad/start.jpg"));
    const QJsonObject picture{{"url", image}, {"width", "1024"}, {"height", "768"}, {"link", ""}};
    const QJsonObject ad{
        {"id", "ad0001"},
        {"name", QStringLiteral("Vexo HD 启动广告")},
        {"image_list", QJsonObject{{"interval", "5"}, {"image", picture}, {"images", QJsonArray{picture}}}},
        {"video_list", QJsonObject{{"interval", "0"}, {"videos", QJsonArray()}}},
        {"text_list", QJsonObject{{"texts", QJsonArray()}}},
        {"animate_list", QJsonObject{{"interval", "0"}, {"animates", QJsonArray()}}},
        {"image_list_num", "1"},
        {"video_list_num", "0"},
        {"text_list_num", "0"},
        {"animate_list_num", "0"},
    };
    QJsonObject reply = outcomeReply(StateOk, QString());
    reply.insert("ad_pos_id", position);
    reply.insert("ad_info", ad);
    return reply;
}

QJsonObject DemoCms::login(const HttpRequest& request)
{
    // Both fields arrive escaped twice (the login form escapes them).
    const QString phone = percentDecoded(request.value(QStringLiteral("qvs_phone_number")));
    const QString password = percentDecoded(request.value(QStringLiteral("qvs_password")));
    // Checked after decoding, so a value that decodes to nothing counts as empty.
    if (phone.isEmpty() || password.isEmpty())
        return failure(StateBadArguments, QStringLiteral("用户名或密码不能为空"));
    QString token;
    QString name;
    const Outcome outcome = m_accounts.login(phone, password, &token, &name);
    // The reply's id is the phone number given.
    return accountReply(outcome, phone, name, token);
}

QJsonObject DemoCms::smsCode(const HttpRequest& request)
{
    const QString phone = request.value(QStringLiteral("qvs_phone_number"));
    const QString module = request.value(QStringLiteral("qvs_module_name"));
    if (phone.isEmpty())
        return missing("qvs_phone_number");
    QString id;
    QString code;
    // code receives the verification code; it never enters the reply, which carries only
    // sms_code_id.
    const Outcome outcome = m_accounts.requestSmsCode(phone, module, &id, &code);
    if (!outcome.ok())
        return failure(outcome.state, outcome.message);
    // The code reaches the outside only through the smsOutbox callback.
    if (m_options.smsOutbox)
        m_options.smsOutbox(QStringLiteral("SMS to %1: 您的验证码是 %2（%3），5分钟内有效").arg(phone, code, module));
    QJsonObject reply = outcomeReply(StateOk, outcome.message);
    reply.insert("sms_code_id", id);
    return reply;
}

QJsonObject DemoCms::registerUser(const HttpRequest& request)
{
    // The nickname arrives escaped twice (the form escapes it); the rest once.
    const QString name = percentDecoded(request.value(QStringLiteral("qvs_user_name")));
    const QString phone = request.value(QStringLiteral("qvs_phone_number"));
    QString token;
    const Outcome outcome =
        m_accounts.registerUser(name, phone, request.value(QStringLiteral("qvs_password")),
                                request.value(QStringLiteral("qvs_sms_code")),
                                request.value(QStringLiteral("qvs_sms_code_id")), &token);
    // As with login, the reply's id is the phone number.
    return accountReply(outcome, phone, name, token);
}

QJsonObject DemoCms::resetPassword(const HttpRequest& request)
{
    const QString phone = request.value(QStringLiteral("qvs_phone_number"));
    if (phone.isEmpty())
        return missing("qvs_phone_number");
    const Outcome outcome =
        m_accounts.resetPassword(phone, request.value(QStringLiteral("qvs_sms_code")),
                                 request.value(QStringLiteral("qvs_sms_code_id")),
                                 request.value(QStringLiteral("qvs_password_new")));
    // The store's state and message are passed through, whether it succeeded or refused.
    return outcomeReply(outcome.state, outcome.message);
}

QJsonObject DemoCms::modifyPassword(const HttpRequest& request)
{
    // The code arrives escaped twice (the profile form escapes it); the rest once.
    const Outcome outcome = m_accounts.modifyPassword(
        request.value(QStringLiteral("qvs_user_id")), request.value(QStringLiteral("qvs_token")),
        request.value(QStringLiteral("qvs_phone_number")), request.value(QStringLiteral("qvs_password_new")),
        request.value(QStringLiteral("qvs_password_old")),
        percentDecoded(request.value(QStringLiteral("qvs_sms_code"))),
        request.value(QStringLiteral("qvs_sms_code_id")));
    return outcomeReply(outcome.state, outcome.message);
}

QJsonObject DemoCms::modifyUserInfo(const HttpRequest& request)
{
    const Outcome outcome = m_accounts.modifyInfo(
        request.value(QStringLiteral("qvs_user_id")), request.value(QStringLiteral("qvs_token")),
        request.value(QStringLiteral("qvs_phone_number")), request.value(QStringLiteral("qvs_user_name")));
    return outcomeReply(outcome.state, outcome.message);
}

HttpResponse DemoCms::hls(const QString& path)
{
    const HttpResponse notFound = HttpResponse::text(404, "Not Found\n");
    // "/hls/live/tv001/std/index.m3u8" splits into six parts, the first an empty string before the
    // leading slash.
    const QStringList parts = path.split(QLatin1Char('/'));
    // "", "hls", "live", id, quality, file  /  "", "hls", "vod", id, quality, day, begin, length, file
    const bool live = parts.size() == 6 && parts[2] == QLatin1String("live");
    const bool programme = parts.size() == 9 && parts[2] == QLatin1String("vod");
    if (!live && !programme)
        return notFound;
    const Channel* channel = m_data.channel(parts[3]);
    // The quality must already be lower case here, while apply_play_video lowers it itself, so the
    // URLs it builds always pass.
    if (!channel || parts[4] != parts[4].toLower())
        return notFound;
    const auto kind = poolForQuality(parts[4], channel->isRadio());
    if (!kind || !channel->qualities.contains(parts[4]))
        return notFound;
    int length = 0;
    if (programme) {
        QDate day;
        int begin = 0;
        // The same checks apply as in apply_play_video; length then sets the programme playlist
        // and its segment count.
        if (!readDay(parts[5], &day) || !readBegin(parts[6], &begin) || !readPositive(parts[7], StreamPool::MaxProgrammeSeconds, &length))
            return notFound;
    }
    const QString file = parts.last();
    // One to twelve digits, so toLongLong below cannot overflow.
    static const QRegularExpression segmentName(QStringLiteral("^([0-9]{1,12})\\.ts$"));
    const auto segmentMatch = segmentName.match(file);
    if (file != QLatin1String("index.m3u8") && !segmentMatch.hasMatch())
        return notFound;
    // Checked after the path is validated, so malformed paths still get 404 while the streams are
    // unavailable.
    if (!m_streams.isReady())
        return HttpResponse::text(503, "The demo streams are not ready\n");

    if (file == QLatin1String("index.m3u8")) {
        // Five minutes after construction, the live offset is 300000 + 120000 = 420000 ms.
        const QByteArray playlist = live ? m_streams.livePlaylist(*kind, m_liveStart.msecsTo(now()))
                                         : m_streams.programmePlaylist(*kind, length);
        return HttpResponse::bytes("application/vnd.apple.mpegurl", playlist);
    }
    const qint64 sequence = segmentMatch.captured(1).toLongLong();
    // Programme segments beyond the count for that length are refused here; live segment numbers
    // are left to segment().
    if (programme && sequence >= m_streams.programmeSegmentCount(*kind, length))
        return notFound;
    // Empty when the pool has no segment for that sequence number.
    const auto bytes = m_streams.segment(*kind, sequence);
    if (!bytes)
        return notFound;
    return HttpResponse::bytes("video/mp2t", *bytes);
}

} // namespace democms
