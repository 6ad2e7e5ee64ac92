/*
 * Builds every part of the curtain once, most of them hidden, and lays them out from the view's
 * size on each resize. setStatusBy resets the buttons, sets the text, lays out again and then
 * shows the parts for one status code. The replay, login and full-screen buttons report to the
 * delegate; whether a replay tap asks replay or requestToPlay depends on the code stored last.
 */
#include "player/PlayerStatusView.h"

#include "uikit/ActivityIndicatorView.h"
#include "uikit/Control.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/UIImage.h"

#include <QPointer>

PlayerStatusView::PlayerStatusView(QWidget* parent)
    : View(parent)
{
    setBackgroundColor(Qt::black);

    m_logoImgView = new ImageView(UIImage::imageNamed("player_logo"), this);
    m_logoImgView->sizeToFit();

    m_showWordLabel = new Label(this);
    m_showWordLabel->setNumberOfLines(2);
    m_showWordLabel->setTextAlignment(Qt::AlignHCenter);
    m_showWordLabel->setFont(Font::boldSystem(24));
    m_showWordLabel->setTextColor(Qt::white);
    m_showWordLabel->setAdjustsFontSizeToFitWidth(true);
    // At this point the width is the view's width at construction; the layout pass later stretches
    // the label, keeping its x as a margin on both sides.
    m_showWordLabel->setGeometry(0, 0, width(), 40);

    m_loadingActivityIndicatorView = new ActivityIndicatorView(ActivityIndicatorView::Style::WhiteLarge, this);
    m_loadingActivityIndicatorView->setHidesWhenStopped(true);
    m_loadingActivityIndicatorView->hide();

    m_replayButton = new Button(this);
    m_replayButton->setImage(UIImage::imageNamed("player_replay"));
    m_replayButton->resize(UIImage::imageNamed("player_replay").size());
    m_replayButton->hide();
    connect(m_replayButton, &Control::touchUpInside, this, &PlayerStatusView::replayOrRequestToPlay);

    m_fullScreenBtn = new Button(this);
    m_fullScreenBtn->setImage(UIImage::imageNamed("full_screen"), Control::Normal);
    m_fullScreenBtn->setImage(UIImage::imageNamed("small_screen"), Control::Selected);
    // Both selected states show the small-screen image, so pressing the switch while in full
    // screen does not flash the other image.
    m_fullScreenBtn->setImage(UIImage::imageNamed("small_screen"), Control::Selected | Control::Highlighted);
    m_fullScreenBtn->resize(UIImage::imageNamed("full_screen").size());
    connect(m_fullScreenBtn, &Control::touchUpInside, this, &PlayerStatusView::fullScreen);

    m_leftTipImageView = new ImageView(UIImage::imageNamed("player_tip_1"), this);
    m_rightTipImageView = new ImageView(UIImage::imageNamed("player_tip_2"), this);

    const QPixmap login = UIImage::imageNamed("goto_login");
    m_loginBtn = new Button(this);
    m_loginBtn->setBackgroundImage(login);
    m_loginBtn->resize(qRound(login.width() * 1.3), qRound(login.height() * 1.3));
    m_loginBtn->setTitleColor(Qt::white);
    m_loginBtn->setTitleFont(Font::system(24));
    m_loginBtn->hide();
    connect(m_loginBtn, &Control::touchUpInside, this, &PlayerStatusView::gotoLogin);

    layoutSubviews();
}

void PlayerStatusView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    layoutSubviews();
}

void PlayerStatusView::layoutSubviews()
{
    const double w = width();
    const double h = height();
    // The label's current x is used as its margin on both sides, so its width is w minus twice
    // that margin.
    const int labelLeft = m_showWordLabel->x();
    UI::setFrame(m_showWordLabel, labelLeft, 0, w - 2 * labelLeft, 40);
    // The label's centre sits 15 below the middle. For a 400-high view the label is at 215, the
    // spinner and replay button at 270, the login button at 255 and the logo at 140.
    UI::setCenter(m_showWordLabel, w / 2, h / 2 + 15);
    const QPointF label = UI::center(m_showWordLabel);
    UI::setCenter(m_loadingActivityIndicatorView, label.x(), label.y() + 55);
    UI::setCenter(m_replayButton, label.x(), label.y() + 55);
    UI::setCenter(m_logoImgView, w / 2, h / 2 - 60);

    // On every layout pass the switch follows m_isFullScreen, whatever state an earlier tap left
    // it in.
    m_fullScreenBtn->setSelected(m_isFullScreen);
    const QSize fs = m_fullScreenBtn->size();
    UI::setFrame(m_fullScreenBtn, w - 15 - fs.width(), h - 15 - fs.height(), fs.width(), fs.height());

    UI::setCenter(m_loginBtn, label.x(), label.y() + 40);

    // The tip images are full size in full screen and half size otherwise; a 40×80 image in a
    // 300-high small view becomes 20×40 at y = (300 − 40) / 2 = 130.
    const double scale = m_isFullScreen ? 1.0 : 0.5;
    const QSize left = m_leftTipImageView->image().size();
    UI::setFrame(m_leftTipImageView, 15, (h - left.height() * scale) / 2, left.width() * scale, left.height() * scale);
    const QSize right = m_rightTipImageView->image().size();
    UI::setFrame(m_rightTipImageView, w - 15 - right.width() * scale, (h - right.height() * scale) / 2,
                 right.width() * scale, right.height() * scale);
}

void PlayerStatusView::setStatusBy(int type, const QString& text)
{
    // The curtain is shown and both buttons are hidden first, so each case starts from a visible
    // curtain with no replay or login button; codes 0 and 2 then hide the curtain again.
    show();
    m_loginBtn->hide();
    m_replayButton->hide();
    m_playerStatusType = type;
    m_showWordLabel->setText(text);
    // An earlier loading status without text moved the spinner to the middle.
    layoutSubviews();

    switch (type) {
    case 0:
    case 2:
        m_loadingActivityIndicatorView->stopAnimating();
        hide();
        break;
    case 1:
        // With no text, the spinner moves to the view's vertical middle instead of sitting below
        // the label.
        if (text.isEmpty())
            UI::setCenter(m_loadingActivityIndicatorView, UI::center(m_showWordLabel).x(), height() / 2.0);
        m_loadingActivityIndicatorView->startAnimating();
        if (m_delegate)
            m_delegate->hiddenAllComponents();
        break;
    case 3:
    case 4:
    case 5:
        m_loadingActivityIndicatorView->stopAnimating();
        m_replayButton->show();
        if (m_delegate)
            m_delegate->hiddenAllComponents();
        break;
    case 6:
        m_loadingActivityIndicatorView->stopAnimating();
        // The text moves from the label to the login button's title.
        m_showWordLabel->setText(QString());
        m_loginBtn->setTitle(text, Control::Normal);
        m_loginBtn->show();
        break;
    default:
        // Only the loading state spins.
        m_loadingActivityIndicatorView->stopAnimating();
        break;
    }
}

void PlayerStatusView::replayOrRequestToPlay()
{
    if (!m_delegate)
        return;
    // Code 3 asks replay, and codes 4 and 5 ask requestToPlay; any other code asks nothing.
    if (m_playerStatusType == 4 || m_playerStatusType == 5)
        m_delegate->requestToPlay();
    else if (m_playerStatusType == 3)
        m_delegate->replay();
}

void PlayerStatusView::fullScreen()
{
    // The button's state is flipped and the new state is sent to the delegate; m_isFullScreen is
    // left unchanged here.
    m_fullScreenBtn->setSelected(!m_fullScreenBtn->isSelected());
    if (m_delegate)
        m_delegate->fullScreen(m_fullScreenBtn->isSelected());
}

void PlayerStatusView::gotoLogin()
{
    if (m_delegate)
        m_delegate->gotoLogin();
}
