/*
 * Small helpers: a self-removing text toast over a view, a colour read from hex text, and a pixmap
 * redrawn at a set size.
 */
#include "Common/ShareMethods.h"

#include "uikit/Font.h"
#include "uikit/ProgressHUD.h"
#include "uikit/ViewHelpers.h"

#include <QPainter>
#include <QWidget>

void ShareMethods::showToastBy(const QString& text, QWidget* view)
{
    if (!view)
        return;
    auto* hud = new ProgressHUD(view);
    hud->setObjectName(QStringLiteral("toast"));
    // Interaction is off, so taps pass through the toast; it removes itself after ToastDuration,
    // so nothing has to keep hold of it.
    UI::setUserInteractionEnabled(hud, false);
    hud->setMode(ProgressHUD::Mode::Text);
    hud->setLabelText(text);
    hud->setLabelFont(Font::system(16));
    hud->setMargin(10);
    hud->setCornerRadiusValue(7);
    hud->setOpacity(0.7);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->show(true);
    hud->hide(true, ToastDuration);
}

QColor ShareMethods::colorFromHexRGB(const QString& hex)
{
    if (hex.isNull())
        return QColor(0, 0, 0);
    int i = 0;
    const int n = int(hex.size());
    while (i < n && hex.at(i).isSpace())
        ++i;
    // Leading spaces and one 0x prefix are skipped, and parsing stops at the first non-hex
    // character; "  0xFF8800zz" reads FF8800, giving (255, 136, 0).
    if (i + 1 < n && hex.at(i) == QLatin1Char('0') && (hex.at(i + 1) == QLatin1Char('x') || hex.at(i + 1) == QLatin1Char('X')))
        i += 2;
    auto hexValue = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    };
    quint64 value = 0;
    for (; i < n; ++i) {
        const int digit = hexValue(hex.at(i));
        if (digit < 0)
            break;
        // Too many digits read as the largest value, as the platform's scanner does.
        value = std::min<quint64>(0xFFFFFFFFull, value * 16 + quint64(digit));
    }
    // Only the low 24 bits are used, so a leading alpha byte is dropped: "80FF0000" gives red, and
    // the clamped maximum gives white.
    return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

QPixmap ShareMethods::scaleImage(const QPixmap& image, int width, int height)
{
    // Negative sizes become 0; a null image or a zero side leaves the result transparent, and
    // drawing into the full rectangle stretches without keeping the aspect ratio.
    QImage out(std::max(0, width), std::max(0, height), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (!image.isNull() && width > 0 && height > 0) {
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRect(0, 0, width, height), image);
    }
    QPixmap pm = QPixmap::fromImage(out);
    // A ratio of 1 makes the pixmap's size in pixels equal to width × height.
    pm.setDevicePixelRatio(1.0);
    return pm;
}
