/*
 * Draws the pictures with QPainter on request and keeps the encoded bytes in a cache keyed by
 * name. find looks in m_cache first and only calls draw on a miss. draw picks a painter by name: a
 * fixed picture (menuIcon, advertisement, filmsCard), or a tile for a channel looked up in the
 * DataSet. encode then turns the QImage into PNG or JPEG bytes. The constructor fills the cache
 * with the five fixed pictures up front, and an empty result is never cached, so an unknown name
 * is drawn again on every request.
 */
#include "Images.h"

#include "DataSet.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace democms {

namespace {

// Saves the image into an in-memory buffer. JPG gets quality 85 and every other format gets the
// writer's default (-1); if saving fails the result is empty, which find treats as no image.
QByteArray encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, format == QByteArray("JPG") ? 85 : -1);
    return bytes;
}

// An id missing from the table draws in grey (70, 70, 70).
QColor categoryColour(const QString& categoryId)
{
    static const QHash<QString, QColor> colours = {
        {"1001", QColor(2, 85, 133)},  {"1002", QColor(170, 60, 40)}, {"1003", QColor(40, 120, 70)},
        {"1004", QColor(150, 95, 10)}, {"1000", QColor(95, 60, 140)},
    };
    return colours.value(categoryId, QColor(70, 70, 70));
}

// Tries sizes from `largest` down in steps of 2 until the text's width fits the box. Height is not
// checked, and the loop stops at the last size of 8 or more even if the text is still too wide:
// from 33 it tries 33, 31, …, 9. The chosen bold font stays set on the painter afterwards.
void fitText(QPainter& painter, const QRect& box, const QString& text, int largest, int flags)
{
    QFont font = painter.font();
    font.setBold(true);
    for (int size = largest; size >= 8; size -= 2) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(text) <= box.width())
            break;
    }
    painter.setFont(font);
    painter.drawText(box, flags, text);
}

// 56 x 56 icons (a 28-point tab icon at twice the density).
QImage menuIcon(const QString& which, bool selected)
{
    // Premultiplied ARGB filled transparent, so only the strokes show over whatever background the
    // client draws.
    QImage image(56, 56, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = selected ? QColor(2, 85, 133) : QColor(255, 255, 255);
    painter.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Any name other than "live" draws the compass.
    if (which == QLatin1String("live")) {
        painter.drawRoundedRect(QRectF(6, 14, 44, 30), 5, 5); // a television
        painter.drawLine(QPointF(20, 6), QPointF(28, 14));
        painter.drawLine(QPointF(36, 6), QPointF(28, 14));
        painter.drawLine(QPointF(18, 50), QPointF(38, 50));
        painter.setBrush(ink);
        QPainterPath play;
        play.moveTo(24, 22);
        play.lineTo(36, 29);
        play.lineTo(24, 36);
        play.closeSubpath();
        painter.drawPath(play);
    } else {
        painter.drawEllipse(QRectF(6, 6, 44, 44)); // a compass
        painter.setBrush(ink);
        QPainterPath needle;
        needle.moveTo(36, 18);
        needle.lineTo(31, 31);
        needle.lineTo(18, 36);
        needle.lineTo(25, 25);
        needle.closeSubpath();
        painter.drawPath(needle);
    }
    return image;
}

// The name fills the top 60% of the height less the margins, and the subtitle the next 30%. For
// 150 x 100: margin 10, name box (10, 10, 130, 50) starting at 33 px, subtitle box (10, 60, 130,
// 30) starting at 14 px. For 497 x 245: margin 24, name box height 123 from 81 px, subtitle at y
// 147 from 35 px.
QImage tile(const Channel& channel, const QSize& size, const QString& subtitle)
{
    // RGB32 with no fill: the gradient below covers every pixel.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor colour = categoryColour(channel.categoryId);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, colour.lighter(135));
    gradient.setColorAt(1, colour.darker(140));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    const int margin = size.height() / 10;
    const QRect nameBox(margin, margin, size.width() - 2 * margin, size.height() * 6 / 10 - margin);
    fitText(painter, nameBox, channel.name, size.height() / 3, Qt::AlignCenter);
    painter.setPen(QColor(255, 255, 255, 200));
    const QRect subtitleBox(margin, size.height() * 6 / 10, size.width() - 2 * margin, size.height() * 3 / 10);
    fitText(painter, subtitleBox, subtitle, size.height() / 7, Qt::AlignHCenter | Qt::AlignTop);
    return image;
}

// A card for a film collection: a strip of film over a dark red ground.
QImage filmsCard()
{
    // Same 497 x 245 size as the channel cards that draw makes for "card/" names.
    QImage image(497, 245, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 497, 245);
    gradient.setColorAt(0, QColor(150, 40, 50));
    gradient.setColorAt(1, QColor(60, 10, 20));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(20, 20, 20));
    // The dark band spans y 60 to 150; sprocket holes sit every 28 px near its top and bottom
    // edges, and translucent frames every 96 px between them.
    painter.drawRect(QRectF(0, 60, 497, 90));
    painter.setBrush(QColor(235, 235, 235));
    for (int x = 10; x < 497; x += 28) {
        painter.drawRoundedRect(QRectF(x, 66, 14, 10), 2, 2);
        painter.drawRoundedRect(QRectF(x, 134, 14, 10), 2, 2);
    }
    painter.setBrush(QColor(255, 255, 255, 60));
    for (int x = 20; x < 497; x += 96)
        painter.drawRect(QRectF(x, 82, 80, 46));
    painter.setPen(Qt::white);
    fitText(painter, QRect(24, 160, 449, 50), QStringLiteral("热门电影"), 36, Qt::AlignCenter);
    return image;
}

QImage advertisement()
{
    QImage image(1024, 768, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient gradient(0, 0, 0, 768);
    gradient.setColorAt(0, QColor(2, 85, 133));
    gradient.setColorAt(1, QColor(1, 30, 52));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 28));
    for (int i = 0; i < 6; ++i)
        painter.drawEllipse(QPointF(850 - i * 40, 160 + i * 30), 260 - i * 30, 260 - i * 30);
    painter.setPen(Qt::white);
    fitText(painter, QRect(80, 250, 864, 140), QStringLiteral("Vexo HD"), 120, Qt::AlignCenter);
    fitText(painter, QRect(80, 420, 864, 60), QStringLiteral("直播 · 回看 · 搜索 · 多屏互动"), 40, Qt::AlignCenter);
    painter.setPen(QColor(255, 255, 255, 160));
    fitText(painter, QRect(80, 660, 864, 40), QStringLiteral("演示广告"), 24, Qt::AlignCenter);
    return image;
}

} // namespace

// The content type from these calls is thrown away; only the cache entries matter.
Images::Images(const DataSet& data)
    : m_data(data)
{
    // The fixed pictures are made at once; tiles and cards on first use.
    QByteArray type;
    for (const char* name : {"menu/live.png", "menu/live_on.png", "menu/discover.png", "menu/discover_on.png",
                             "ad/start.jpg"})
        find(QString::fromLatin1(name), &type);
}

// contentType must point somewhere: it is written on every path, including when the bytes come
// back empty.
QByteArray Images::find(const QString& name, QByteArray* contentType)
{
    auto cached = m_cache.constFind(name);
    if (cached != m_cache.constEnd()) {
        *contentType = cached->first;
        return cached->second;
    }
    QByteArray type;
    const QByteArray bytes = draw(name, &type);
    if (!bytes.isEmpty())
        m_cache.insert(name, {type, bytes}); // the names are a fixed, small set
    *contentType = type;
    return bytes;
}

// Set first so that every return, even an empty one, leaves a content type; only the JPEG branch
// changes it.
QByteArray Images::draw(const QString& name, QByteArray* contentType) const
{
    *contentType = "image/png";
    if (name == QLatin1String("menu/live.png") || name == QLatin1String("menu/live_on.png"))
        return encode(menuIcon("live", name.contains(QLatin1String("_on"))), "PNG");
    if (name == QLatin1String("menu/discover.png") || name == QLatin1String("menu/discover_on.png"))
        return encode(menuIcon("discover", name.contains(QLatin1String("_on"))), "PNG");
    if (name == QLatin1String("ad/start.jpg")) {
        *contentType = "image/jpeg";
        return encode(advertisement(), "JPG");
    }
    if (name == QLatin1String("card/films.png"))
        return encode(filmsCard(), "PNG");
    const bool isTile = name.startsWith(QLatin1String("channel/"));
    const bool isCard = name.startsWith(QLatin1String("card/"));
    if ((isTile || isCard) && name.endsWith(QLatin1String(".png"))) {
        // "channel/<id>.png", "card/<id>.png" or "card/<kind>/<id>.png".
        const QStringList parts = name.chopped(4).split(QLatin1Char('/'));
        if (parts.size() > (isCard ? 3 : 2))
            return QByteArray();
        // The last part is always the channel id; an id the DataSet does not know gives no image.
        const Channel* channel = m_data.channel(parts.last());
        if (!channel)
            return QByteArray();
        if (isTile)
            return encode(tile(*channel, QSize(150, 100), channel->categoryName), "PNG");
        // Only a three-part card name carries a kind; "card/<id>.png" gets an empty one.
        const QString kind = parts.size() == 3 ? parts[1] : QString();
        static const QHash<QString, QString> subtitles = {
            {"programme", "精选节目"}, {"live", "正在直播"},      {"back", "七天回看"},
            {"shift", "时移 · 续看"},  {"search", "节目搜索"},
        };
        QString subtitle = subtitles.value(kind);
        // An empty kind gets a default subtitle chosen by radio or TV. A kind that is given but
        // not in the table gives an empty subtitle and so no image.
        if (kind.isEmpty())
            subtitle = channel->isRadio() ? QStringLiteral("广播 · 回听") : QStringLiteral("直播 · 回看");
        if (subtitle.isEmpty())
            return QByteArray();
        // For a radio channel the "live" card replaces the table's subtitle with its own.
        if (channel->isRadio() && kind == QLatin1String("live"))
            subtitle = QStringLiteral("广播 · 正在播出");
        return encode(tile(*channel, QSize(497, 245), subtitle), "PNG");
    }
    return QByteArray();
}

} // namespace democms
