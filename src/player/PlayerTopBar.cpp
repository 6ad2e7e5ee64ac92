/*
 * Sets up the top bar's background and its bold white title label, and lays the label out again on
 * each resize.
 */
#include "player/PlayerTopBar.h"

#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/Label.h"
#include "uikit/UIImage.h"

PlayerTopBar::PlayerTopBar(QWidget* parent)
    : View(parent)
    , m_titleLabel(new Label(this))
{
    setBackgroundPattern(UIImage::imageNamed("player_top_bg"));
    m_titleLabel->setFont(Font::boldSystem(25));
    m_titleLabel->setTextColor(Qt::white);
    m_titleLabel->setTextAlignment(Qt::AlignLeft);
    m_titleLabel->setAdjustsFontSizeToFitWidth(true);
}

void PlayerTopBar::setTitle(const QString& title)
{
    m_titleLabel->setText(title);
}

QString PlayerTopBar::title() const
{
    return m_titleLabel->text();
}

void PlayerTopBar::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    // The width is 63% of the landscape screen, not of the bar, and the height is the bar's height
    // minus the 20-point top inset.
    UI::setFrame(m_titleLabel, 20, 20, LandscapeScreenWidth * 0.63, height() - 20);
}
