/*
 * Builds the radio panel as a fixed vertical stack: a 50-point tip line at the top, a 60-point
 * name line under it, and at y 110 the play/pause button. The login button is centred on the same
 * point, so the two can swap places. Each button's tap goes through its action method to the
 * delegate, when one is set.
 */
#include "live/BroadCastInfoView.h"

#include "Common/ShareMethods.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/UIImage.h"

BroadCastInfoView::BroadCastInfoView(const QRect& frame, QWidget* parent)
    : View(parent)
{
    setObjectName(QStringLiteral("BroadCastInfoView"));
    setGeometry(frame);
    const int w = frame.width();

    m_tipLabel = new Label(QStringLiteral("您正在收听"), this);
    m_tipLabel->setGeometry(0, 0, w, 50);
    m_tipLabel->setFont(Font::system(23));
    m_tipLabel->setTextAlignment(Qt::AlignHCenter);

    m_broadcastNameLab = new Label(this);
    m_broadcastNameLab->setGeometry(0, 50, w, 60);
    m_broadcastNameLab->setFont(Font::system(40));
    m_broadcastNameLab->setTextAlignment(Qt::AlignHCenter);

    const QPixmap play = UIImage::imageNamed(QStringLiteral("broadcast_play"));
    m_playPauseBtn = new Button(this);
    m_playPauseBtn->setObjectName(QStringLiteral("playPauseBtn"));
    m_playPauseBtn->setImage(play);
    m_playPauseBtn->setImage(UIImage::imageNamed(QStringLiteral("broadcast_pause")), Control::Selected);
    // Centres the button horizontally at its image's size. For example, a 400-wide panel and an
    // 80-wide image give x = 200 − 40 = 160.
    UI::setFrame(m_playPauseBtn, w / 2.0 - play.width() / 2.0, 110, play.width(), play.height());
    m_playPauseBtn->hide();
    connect(m_playPauseBtn, &Control::touchUpInside, this, [this] { playPauseBroadcast(); });

    const QColor blue = ShareMethods::colorFromHexRGB(QStringLiteral("2e91ff"));
    m_noLoginBtn = new Button(this);
    m_noLoginBtn->setObjectName(QStringLiteral("noLoginBtn"));
    m_noLoginBtn->resize(160, 50);
    // Centred on the play/pause button's centre, so whichever of the two is shown sits in the same
    // spot. This only works because the play/pause button is framed first.
    UI::setCenter(m_noLoginBtn, UI::center(m_playPauseBtn).x(), UI::center(m_playPauseBtn).y());
    m_noLoginBtn->setBorder(1, blue);
    m_noLoginBtn->setCornerRadius(5);
    m_noLoginBtn->setTitle(QStringLiteral("请登录收听"));
    m_noLoginBtn->setTitleColor(blue);
    m_noLoginBtn->setTitleFont(Font::system(24));
    m_noLoginBtn->hide();
    connect(m_noLoginBtn, &Control::touchUpInside, this, [this] { gotoLogin(); });
}

void BroadCastInfoView::loadingWithBroadCastName(const QString& name)
{
    m_playPauseBtn->setSelected(false);
    m_playPauseBtn->show();
    m_broadcastNameLab->setText(name);
    m_noLoginBtn->hide();
}

void BroadCastInfoView::noLogin()
{
    m_noLoginBtn->show();
    m_playPauseBtn->hide();
}

void BroadCastInfoView::playPauseBroadcast()
{
    // The button flips before the delegate hears of it, so the delegate can read the new state
    // from the button it is given.
    m_playPauseBtn->setSelected(!m_playPauseBtn->isSelected());
    if (auto* d = m_delegate.get())
        d->playPauseBtnClicked(m_playPauseBtn);
}

void BroadCastInfoView::gotoLogin()
{
    if (auto* d = m_delegate.get())
        d->gotoLogin();
}
