/*
 * Serves a small HTML site under Root: a start page, three linked pages and their PNG pictures.
 * The pictures are drawn with QPainter once, in the constructor, and kept in memory. serve maps
 * each path under Root to a page builder or a stored picture. Each builder writes only its own
 * body and passes it to page(), which wraps it in one shared template with inline CSS. The start
 * page also reads the DataSet for channel counts and asks Accounts whether the query's id and
 * token belong to a signed-in user.
 */
#include "WebSite.h"

#include "Accounts.h"
#include "DataSet.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace democms {

namespace {

// The stylesheet's #025585 is this same colour (2, 85, 133 in hex). cardPicture also falls back to
// it for an unknown name.
const QColor Brand(2, 85, 133);

// Encodes into an in-memory QBuffer, so no file is written. The result is what serve sends for
// "image/png".
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The gradient runs diagonally, from the top-left corner (top) to the bottom-right corner
// (bottom). fillRect covers every pixel, so nothing of the uninitialised RGB32 image is left
// showing.
QImage canvas(int w, int h, const QColor& top, const QColor& bottom)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(image.rect(), gradient);
    return image;
}

QImage banner()
{
    // 960 px wide, matching the 960px max-width of main in the page CSS.
    QImage image = canvas(960, 220, Brand.lighter(130), QColor(1, 30, 52));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 30));
    // Five translucent circles, each shifted 45 px left and 25 px down and 25 px smaller than the
    // one before. For example, i=0 is centred at (800,40) with radius 180, and i=4 at (620,140)
    // with radius 80.
    for (int i = 0; i < 5; ++i)
        painter.drawEllipse(QPointF(800 - i * 45, 40 + i * 25), 180 - i * 25, 180 - i * 25);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(54);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(48, 44, 700, 80), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("精彩发现"));
    font.setBold(false);
    font.setPixelSize(24);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255, 210));
    painter.drawText(QRect(50, 130, 700, 40), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("直播 · 回看 · 时移 · 多屏互动，尽在 Vexo HD"));
    return image;
}

// The pictures of the three linked pages: a television, a clock with a
// backwards arrow, a tablet beside a television.
QImage cardPicture(const QString& which)
{
    const QHash<QString, QColor> colours = {{"channels", QColor(2, 85, 133)},
                                            {"lookback", QColor(170, 60, 40)},
                                            {"multiscreen", QColor(40, 120, 70)}};
    // Any name other than the three keys gets the brand colour.
    const QColor colour = colours.value(which, Brand);
    QImage image = canvas(280, 150, colour.lighter(140), colour.darker(130));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    if (which == QLatin1String("channels")) {
        painter.drawRoundedRect(QRectF(90, 35, 100, 70), 8, 8);
        painter.drawLine(QPointF(115, 122), QPointF(165, 122));
        painter.drawLine(QPointF(120, 20), QPointF(140, 35));
        painter.drawLine(QPointF(160, 20), QPointF(140, 35));
    } else if (which == QLatin1String("lookback")) {
        // Qt angles are in sixteenths of a degree. The arc starts at the top (90°) and sweeps 300°
        // counter-clockwise, which leaves a 60° gap.
        painter.drawArc(QRectF(95, 25, 100, 100), 90 * 16, 300 * 16);
        // Both hands start at the circle's centre (145,75).
        painter.drawLine(QPointF(145, 75), QPointF(145, 48));
        painter.drawLine(QPointF(145, 75), QPointF(165, 88));
        QPainterPath arrow;
        // The arrowhead's tip (145,25) is the top of the circle: the centre is at y=75 and the
        // radius is 50.
        arrow.moveTo(132, 14);
        arrow.lineTo(145, 25);
        arrow.lineTo(132, 36);
        painter.drawPath(arrow);
    } else {
        // Reached for every name other than "channels" and "lookback", so it also draws the
        // picture for an unknown name.
        painter.drawRoundedRect(QRectF(60, 45, 60, 80), 8, 8);
        painter.drawRoundedRect(QRectF(145, 35, 90, 62), 6, 6);
        painter.drawLine(QPointF(170, 112), QPointF(210, 112));
        // The dashed link between the tablet and the television is drawn thinner than the
        // outlines.
        painter.setPen(QPen(Qt::white, 4, Qt::DashLine, Qt::RoundCap));
        painter.drawLine(QPointF(122, 85), QPointF(140, 70));
    }
    return image;
}

// The multi-argument QString::arg fills %1, %2 and %3 in a single pass. A "%1" inside the body is
// therefore not substituted again, and "100%" in the CSS is not a marker.
QByteArray page(const QString& title, const QString& body, bool home)
{
    // Only non-home pages get a link back to index.html.
    const QString back = home ? QString() : QStringLiteral("<p class=\"back\"><a href=\"index.html\">‹ 返回发现</a></p>");
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width\"><title>%1</title><style>"
               "body{margin:0;font-family:'Noto Sans CJK SC',sans-serif;color:#222;background:#f3f3f3}"
               "main{max-width:960px;margin:0 auto;padding:24px 32px 40px}"
               "h1{color:#025585;font-size:30px;margin:8px 0 12px}h2{color:#025585;font-size:22px;margin:24px 0 8px}"
               "p{font-size:18px;line-height:1.6}a{color:#025585}.back{margin:0 0 4px}"
               ".back a{text-decoration:none;font-size:18px}"
               ".banner{width:100%;border-radius:10px;display:block}"
               ".hello{background:#fff;border-radius:8px;padding:12px 18px;margin:16px 0}"
               ".cards{display:flex;gap:16px;margin-top:8px}"
               ".card{flex:1;background:#fff;border-radius:10px;overflow:hidden;text-decoration:none;color:#222;"
               "box-shadow:0 1px 3px rgba(0,0,0,.15)}"
               ".card img{width:100%;display:block}.card h3{margin:10px 14px 4px;color:#025585;font-size:20px}"
               ".card p{margin:0 14px 14px;font-size:16px;color:#555}"
               ".chips span{display:inline-block;background:#fff;border-radius:14px;padding:4px 12px;margin:4px;"
               "font-size:16px}.picture{width:280px;border-radius:10px;float:right;margin:0 0 12px 20px}"
               "footer{color:#888;font-size:14px;text-align:center;margin-top:32px}"
               "</style></head><body><main>%2%3<footer>演示运营商网站 · 仅供演示</footer></main></body></html>\n")
        .arg(title, back, body)
        .toUtf8();
}

} // namespace

// The references are kept, so data and accounts must outlive this object. All pictures are
// rendered here once, never per request.
WebSite::WebSite(const DataSet& data, const Accounts& accounts)
    : m_data(data)
    , m_accounts(accounts)
{
    m_pictures.insert(QStringLiteral("img/banner.png"), png(banner()));
    // The keys must match the "img/<name>.png" sources used in the pages and the paths that serve
    // looks up.
    for (const char* name : {"channels", "lookback", "multiscreen"})
        m_pictures.insert(QStringLiteral("img/%1.png").arg(QLatin1String(name)), png(cardPicture(QLatin1String(name))));
}

HttpResponse WebSite::serve(const HttpRequest& request) const
{
    const QString path = request.path;
    // "/web" without the trailing slash fails here and gets a 404.
    if (!path.startsWith(QLatin1String(Root)))
        return HttpResponse::text(404, "Not Found\n");
    // Strips the prefix, so "/web/img/banner.png" becomes "img/banner.png", a key of m_pictures.
    // "/web/" alone gives an empty name, which serves the start page.
    const QString name = path.mid(int(qstrlen(Root)));
    auto html = [](const QByteArray& body) { return HttpResponse::bytes("text/html; charset=utf-8", body); };
    if (name.isEmpty() || name == QLatin1String("index.html"))
        return html(startPage(request));
    if (name == QLatin1String("channels.html"))
        return html(channelsPage());
    if (name == QLatin1String("lookback.html"))
        return html(lookBackPage());
    if (name == QLatin1String("multiscreen.html"))
        return html(multiScreenPage());
    // Tried only after all page names, so a picture key never shadows a page.
    const auto picture = m_pictures.constFind(name);
    if (picture != m_pictures.constEnd())
        return HttpResponse::bytes("image/png", *picture);
    return HttpResponse::text(404, "Not Found\n");
}

QByteArray WebSite::startPage(const HttpRequest& request) const
{
    const QString id = request.value(QStringLiteral("qvs_user_id"));
    QString hello = QStringLiteral("您还没有登录。在“账户”中登录后，收藏的频道会在各处同步。");
    // An empty id skips the account check and keeps the not-signed-in text.
    if (!id.isEmpty() && m_accounts.isSignedIn(id, request.value(QStringLiteral("qvs_token")))) {
        // Ids longer than 7 characters show only their first 3 and last 4: "abcdefghijk" becomes
        // "abc****hijk". Shorter ids are shown whole.
        const QString masked = id.size() > 7 ? id.left(3) + QStringLiteral("****") + id.right(4) : id;
        // Both values are HTML-escaped, since the id comes from the query and the name from the
        // account.
        hello = QStringLiteral("您好，%1（%2）！欢迎回来。")
                    .arg(m_accounts.nameOf(id).toHtmlEscaped(), masked.toHtmlEscaped());
    }
    int tv = 0;
    int radio = 0;
    // Each channel is counted once, as radio or as TV by isRadio, so tv + radio equals the number
    // of channels.
    for (const Channel& channel : m_data.channels())
        (channel.isRadio() ? radio : tv) += 1;
    auto card = [](const QString& href, const QString& picture, const QString& title, const QString& text) {
        // %2 becomes the picture key's base name, so "channels" loads img/channels.png.
        return QStringLiteral("<a class=\"card\" href=\"%1\"><img src=\"img/%2.png\" alt=\"\"><h3>%3</h3><p>%4</p></a>")
            .arg(href, picture, title, text);
    };
    const QString body =
        QStringLiteral("<img class=\"banner\" src=\"img/banner.png\" alt=\"精彩发现\">"
                       "<p class=\"hello\">%1</p><h2>看点</h2><div class=\"cards\">%2%3%4</div>")
            .arg(hello,
                 card(QStringLiteral("channels.html"), QStringLiteral("channels"), QStringLiteral("频道一览"),
                      QStringLiteral("%1 个电视频道，%2 个广播频道").arg(tv).arg(radio)),
                 card(QStringLiteral("lookback.html"), QStringLiteral("lookback"), QStringLiteral("回看与时移"),
                      QStringLiteral("最近七天的节目，随时回看")),
                 card(QStringLiteral("multiscreen.html"), QStringLiteral("multiscreen"), QStringLiteral("多屏互动"),
                      QStringLiteral("把正在看的节目推送到电视")));
    return page(QStringLiteral("发现"), body, true);
}

QByteArray WebSite::channelsPage() const
{
    QString body = QStringLiteral("<h1>频道一览</h1><p>在“直播”中点选频道即可观看，频道的节目单提供最近七天的回看。</p>");
    auto section = [](const QString& title, const QList<const Channel*>& channels) {
        QString chips;
        // Channel and category names are escaped before they go into the markup.
        for (const Channel* channel : channels)
            chips += QStringLiteral("<span>%1</span>").arg(channel->name.toHtmlEscaped());
        return QStringLiteral("<h2>%1</h2><div class=\"chips\">%2</div>").arg(title.toHtmlEscaped(), chips);
    };
    // One section is built per TV category, from that category's TV channels. The radio channels
    // follow in a single section taken from the all-category list.
    for (const Category& category : m_data.tvCategories())
        body += section(category.name, m_data.channelsOf(QLatin1String(TvAssetsId), category.id));
    body += section(m_data.radioCategory().name,
                    m_data.channelsOf(QLatin1String(RadioAssetsId), QLatin1String(AllCategoryId)));
    return page(QStringLiteral("频道一览"), body, false);
}

QByteArray WebSite::lookBackPage() const
{
    return page(QStringLiteral("回看与时移"),
                QStringLiteral("<h1>回看与时移</h1><img class=\"picture\" src=\"img/lookback.png\" alt=\"\">"
                               "<p>错过了节目？在播放器下方的日期栏选择最近七天中的一天，再点选已经播完的节目，"
                               "就能从头观看，播放中可以拖动进度条快进或后退。</p>"
                               "<p>首页“精选”的推荐卡片会直接打开编辑挑选的节目。</p>"),
                false);
}

QByteArray WebSite::multiScreenPage() const
{
    return page(QStringLiteral("多屏互动"),
                QStringLiteral("<h1>多屏互动</h1><img class=\"picture\" src=\"img/multiscreen.png\" alt=\"\">"
                               "<p>平板与机顶盒连在同一个家庭网络时，右上角的多屏按钮会列出找到的机顶盒。</p>"
                               "<p>播放时点选播放器中的设备按钮，即可把正在看的频道或节目推送到电视；之后平板"
                               "就是电视的遥控器：方向键、音量、返回等按键，以及电视上的播放进度。</p>"),
                false);
}

} // namespace democms
