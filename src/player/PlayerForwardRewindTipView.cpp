/*
 * Builds the seek tip once at its fixed size: a direction icon near the top and, below it, a time
 * line split at the middle into a right-aligned current time and a left-aligned "/total", so the
 * two texts meet in the centre. forward() and rewind() swap only the icon image and the flag, and
 * setCurrent changes only the two texts.
 */
#include "player/PlayerForwardRewindTipView.h"

#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/UIImage.h"

PlayerForwardRewindTipView::PlayerForwardRewindTipView(QWidget* parent)
    : View(parent)
{
    resize(Width, Height);
    setBackgroundColor(QColor(0, 0, 0, int(0.6 * 255)));
    setCornerRadius(5);

    const QPixmap icon = UIImage::imageNamed("player_fast");
    m_forwardOrRewindImgView = new ImageView(icon, this);
    // The icon is drawn at 1.3 times the image's size and centred across the width; a 30×20 image
    // becomes 39×26 at x = (182 − 39) / 2 = 71.5, y = 10.
    const double iconWidth = icon.width() * 1.3;
    const double iconHeight = icon.height() * 1.3;
    UI::setFrame(m_forwardOrRewindImgView, (Width - iconWidth) / 2.0, 10, iconWidth, iconHeight);

    const int iconBottom = m_forwardOrRewindImgView->y() + m_forwardOrRewindImgView->height();
    // The labels run from the icon's bottom to 5 points above the view's bottom; with the icon
    // above ending at 36, that is 91 − 36 − 5 = 50.
    const int labelHeight = Height - iconBottom - 5;
    m_currentLabel = new Label(QStringLiteral("00:00:00"), this);
    m_currentLabel->setGeometry(0, iconBottom, Width / 2, labelHeight);
    m_currentLabel->setTextAlignment(Qt::AlignRight);
    m_currentLabel->setTextColor(Qt::white);
    m_currentLabel->setFont(Font::monospacedDigitSystem(18));

    m_totalLabel = new Label(QStringLiteral("/00:00:00"), this);
    m_totalLabel->setGeometry(Width / 2, iconBottom, Width / 2, labelHeight);
    m_totalLabel->setTextAlignment(Qt::AlignLeft);
    m_totalLabel->setTextColor(QColor(204, 204, 204));
    m_totalLabel->setFont(Font::monospacedDigitSystem(18));
}

void PlayerForwardRewindTipView::forward()
{
    m_forward = true;
    m_forwardOrRewindImgView->setImage(UIImage::imageNamed("player_fast"));
}

void PlayerForwardRewindTipView::rewind()
{
    m_forward = false;
    m_forwardOrRewindImgView->setImage(UIImage::imageNamed("player_rewind"));
}

void PlayerForwardRewindTipView::setCurrent(const QString& current, const QString& total)
{
    m_currentLabel->setText(current);
    m_totalLabel->setText(QStringLiteral("/") + total);
}
