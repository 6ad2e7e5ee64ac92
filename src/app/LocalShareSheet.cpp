/*
 * Builds the local share client's platform sheet and keeps a process-wide list of open sheets. The
 * constructor lays out a full-size dimmed button, a bottom panel of PanelHeight, one tile per
 * platform in the given order and a cancel button, then registers and shows the sheet. Every tile,
 * the dim layer and cancel end in close(), which drops the sheet from the list, hides it and
 * deletes it later. lookOf supplies each tile's title, glyph and colour, and badge draws the round
 * icon from them.
 */
#include "app/LocalShareSheet.h"

#include "Common/ShareMethods.h"
#include "uikit/Control.h"
#include "uikit/Font.h"
#include "uikit/Label.h"
#include "uikit/ViewHelpers.h"

#include <QPainter>
#include <QPointer>

namespace {

// Holds guarded pointers, so a sheet deleted by any route shows up here as null rather than
// dangling.
QList<QPointer<LocalShareSheet>>& openSheets()
{
    static QList<QPointer<LocalShareSheet>> sheets;
    return sheets;
}

struct PlatformLook {
    QString title;
    QString glyph;
    QColor colour;
};

// Five known platform keys have fixed titles, glyphs and colours; any other key becomes its own
// title, with its first character upper-cased as the glyph on grey, so a "douban" key shows
// "douban" and "D".
PlatformLook lookOf(const QString& platform)
{
    if (platform == QLatin1String("wxsession"))
        return {QStringLiteral("微信好友"), QStringLiteral("微"), QColor(26, 173, 25)};
    if (platform == QLatin1String("wxtimeline"))
        return {QStringLiteral("微信朋友圈"), QStringLiteral("圈"), QColor(80, 190, 60)};
    if (platform == QLatin1String("sina"))
        return {QStringLiteral("新浪微博"), QStringLiteral("博"), QColor(230, 22, 45)};
    if (platform == QLatin1String("renren"))
        return {QStringLiteral("人人网"), QStringLiteral("人"), QColor(0, 92, 172)};
    if (platform == QLatin1String("qzone"))
        return {QStringLiteral("QQ空间"), QStringLiteral("Q"), QColor(250, 180, 0)};
    return {platform, platform.left(1).toUpper(), QColor(120, 120, 120)};
}

// A round coloured badge with the platform's glyph, drawn for this sheet.
QPixmap badge(const PlatformLook& look)
{
    QPixmap pixmap(60, 60);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(look.colour);
    // The circle is inset by one pixel so the antialiased edge stays inside the 60x60 pixmap.
    p.drawEllipse(QRectF(1, 1, 58, 58));
    p.setPen(Qt::white);
    p.setFont(Font::boldSystem(24));
    p.drawText(QRect(0, 0, 60, 60), Qt::AlignCenter, look.glyph);
    return pixmap;
}

} // namespace

LocalShareSheet::LocalShareSheet(QWidget* host, const QStringList& platforms,
                                 std::function<void(const QString&)> chosen)
    : View(host)
    , m_platforms(platforms)
{
    setObjectName(QStringLiteral("shareSheet"));
    // Without a host the sheet takes a fixed 1024x768.
    setGeometry(0, 0, host ? host->width() : 1024, host ? host->height() : 768);

    // The dimmed layer closes the sheet when tapped.
    auto* dim = new Button(this);
    dim->setBackgroundColor(QColor(0, 0, 0, 100));
    // The dim button fills the whole sheet; the panel made after it stacks above, so only taps
    // outside the panel close through it.
    dim->setGeometry(rect());
    connect(dim, &Control::touchUpInside, this, &LocalShareSheet::close);

    auto* panel = new View(this);
    panel->setObjectName(QStringLiteral("shareSheetPanel"));
    panel->setBackgroundColor(Qt::white);
    // The panel sits on the sheet's bottom edge; with a 768-high sheet it spans y 578 to 768.
    panel->setGeometry(0, height() - PanelHeight, width(), PanelHeight);

    auto* title = new Label(panel);
    title->setText(QStringLiteral("分享到"));
    title->setFont(Font::system(16));
    title->setTextColor(QColor(82, 82, 82));
    title->setTextAlignment(Qt::AlignCenter);
    title->setGeometry(0, 8, width(), 24);

    const int tileWidth = 110;
    // Centres the row of 110-wide tiles: on a 1024-wide sheet five platforms give (1024 - 550) / 2
    // = 237.
    const int left = (width() - tileWidth * int(platforms.size())) / 2;
    // The tile handlers hold this guard instead of this, so close runs only if the sheet still
    // exists once chosen returns.
    QPointer<LocalShareSheet> self(this);
    for (int i = 0; i < platforms.size(); ++i) {
        const QString platform = platforms[i];
        const PlatformLook look = lookOf(platform);
        auto* tile = new Button(panel);
        tile->setObjectName(QStringLiteral("share_") + platform);
        tile->setImage(badge(look));
        // Leaves a 60-wide image area in the 110-wide tile and keeps its bottom 30 free for the
        // name label below.
        tile->setImageEdgeInsets(QMargins(25, 0, 25, 30));
        tile->setGeometry(left + i * tileWidth, 40, tileWidth, 92);
        auto* name = new Label(tile);
        name->setText(look.title);
        name->setFont(Font::system(14));
        name->setTextColor(QColor(82, 82, 82));
        name->setTextAlignment(Qt::AlignCenter);
        name->setGeometry(0, 68, tileWidth, 20);
        // The label lies over the tile; switching its interaction off lets its area count as a
        // tile tap.
        UI::setUserInteractionEnabled(name, false);
        // chosen runs before close, so the callback still sees the sheet on screen.
        connect(tile, &Control::touchUpInside, this, [self, platform, chosen] {
            if (chosen)
                chosen(platform);
            if (self)
                self->close();
        });
        // m_tiles is filled in the order of m_platforms, which tileFor relies on to match an index
        // in one list to the other.
        m_tiles << tile;
    }

    m_cancel = new Button(panel);
    m_cancel->setObjectName(QStringLiteral("shareSheetCancel"));
    m_cancel->setTitle(QStringLiteral("取消"));
    m_cancel->setTitleColor(QColor(82, 82, 82));
    m_cancel->setTitleFont(Font::system(17));
    m_cancel->setBackgroundColor(QColor(238, 238, 238));
    // Placed 52 above the panel's bottom: with PanelHeight 190 it spans y 138 to 178 inside the
    // panel.
    m_cancel->setGeometry(20, PanelHeight - 52, width() - 40, 40);
    connect(m_cancel, &Control::touchUpInside, this, &LocalShareSheet::close);

    // Dead entries are pruned before each new sheet is added, so the list does not grow with
    // sheets already deleted.
    openSheets().removeIf([](const QPointer<LocalShareSheet>& sheet) { return !sheet; });
    openSheets().append(QPointer<LocalShareSheet>(this));
    show();
    raise();
}

QString LocalShareSheet::platformTitle(const QString& platform)
{
    return lookOf(platform).title;
}

Button* LocalShareSheet::tileFor(const QString& platform) const
{
    // With a platform listed twice, indexOf finds the first tile; an unknown platform gives -1 and
    // so null.
    const int i = int(m_platforms.indexOf(platform));
    return i >= 0 && i < m_tiles.size() ? m_tiles[i] : nullptr;
}

QList<LocalShareSheet*> LocalShareSheet::visibleSheets()
{
    QList<LocalShareSheet*> out;
    for (const QPointer<LocalShareSheet>& sheet : std::as_const(openSheets()))
        if (sheet && sheet->isVisible())
            out << sheet.data();
    return out;
}

void LocalShareSheet::close()
{
    // Removes this sheet and any dead entries first, so visibleSheets no longer reports it while
    // deleteLater is pending.
    openSheets().removeIf([this](const QPointer<LocalShareSheet>& sheet) { return !sheet || sheet == this; });
    hide();
    deleteLater();
}
