/*
 * Builds the player's bottom bar: play/pause and full-screen buttons at the ends, the current and
 * total time labels beside them, and between the labels a thin buffering progress bar under a seek
 * slider running 0 to 100. layoutSubviews() places everything from the bar's size on each resize,
 * and swaps images, widths and fonts for full screen. Times come in through setVideoCurrentTime(),
 * and user actions go out to m_delegate.
 */
#include "player/PlayerBottomBar.h"

#include "Common/ALButton.h"
#include "Common/ShareMethods.h"
#include "Common/ZTProgressView.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/Label.h"
#include "uikit/Slider.h"
#include "uikit/UIImage.h"
#include "uikit/ViewHelpers.h"

#include <QPointer>
#include <cmath>

namespace {

// A button showing the normal image, and the selected one while selected (pressed too), sized to
// the normal image.
ALButton* imageButton(QWidget* parent, const char* normal, const char* selected)
{
    auto* button = new ALButton(parent);
    button->setImage(UIImage::imageNamed(normal), Control::Normal);
    button->setImage(UIImage::imageNamed(selected), Control::Selected);
    button->setImage(UIImage::imageNamed(selected), Control::Selected | Control::Highlighted);
    button->resize(UIImage::imageNamed(normal).size());
    return button;
}

} // namespace

PlayerBottomBar::PlayerBottomBar(QWidget* parent)
    : View(parent)
{
    m_playOrPauseBtn = imageButton(this, "player_play", "player_pause");
    connect(m_playOrPauseBtn, &Control::touchUpInside, this, &PlayerBottomBar::videoPlayOrPause);

    m_fullScreenBtn = imageButton(this, "full_screen", "small_screen");
    connect(m_fullScreenBtn, &Control::touchUpInside, this, &PlayerBottomBar::fullScreen);

    m_totalTimeLabel = new Label(QStringLiteral("00:00:00"), this);
    m_totalTimeLabel->setTextColor(QColor(204, 204, 204));
    m_totalTimeLabel->setTextAlignment(Qt::AlignLeft);

    m_currentTimeLabel = new Label(QStringLiteral("00:00:00"), this);
    m_currentTimeLabel->setTextColor(Qt::white);
    m_currentTimeLabel->setTextAlignment(Qt::AlignRight);

    m_videoProgress = new ZTProgressView(this);
    m_videoProgress->resize(m_videoProgress->width(), 2);
    m_videoProgress->setProgressTintColor(ShareMethods::colorFromHexRGB("5e6d81"));
    m_videoProgress->setTrackTintColor(ShareMethods::colorFromHexRGB("45474b"));
    m_videoProgress->setProgress(0);

    m_videoSlider = new Slider(this);
    m_videoSlider->resize(m_videoSlider->width(), 10);
    m_videoSlider->setContinuous(true);
    const QPixmap dot = UIImage::imageNamed("player_dot");
    for (int state : {int(Control::Normal), int(Control::Highlighted), int(Control::Selected)})
        m_videoSlider->setThumbImage(dot, state);
    m_videoSlider->setMinimumTrackTintColor(QColor(87, 164, 252));
    m_videoSlider->setMaximumTrackTintColor(QColor(102, 102, 102));
    m_videoSlider->setMinimumValue(0);
    m_videoSlider->setMaximumValue(100);
    m_videoSlider->setValue(0);
    // A drag starts on touch down, and releasing inside, outside or cancelling all end it the same
    // way, so the delegate hears endSeekTo after startSeek.
    connect(m_videoSlider, &Control::touchDown, this, &PlayerBottomBar::videoValueChangeBegin);
    connect(m_videoSlider, &Control::valueChanged, this, &PlayerBottomBar::videoValueChanging);
    connect(m_videoSlider, &Control::touchUpInside, this, &PlayerBottomBar::videoValueChangedEnd);
    connect(m_videoSlider, &Control::touchUpOutside, this, &PlayerBottomBar::videoValueChangedEnd);
    connect(m_videoSlider, &Control::touchCancel, this, &PlayerBottomBar::videoValueChangedEnd);
}

void PlayerBottomBar::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    layoutSubviews();
}

void PlayerBottomBar::layoutSubviews()
{
    const int w = width();
    const int h = height();
    m_fullScreenBtn->setSelected(m_isFullScreen);
    const QSize fs = m_fullScreenBtn->size();
    UI::setFrame(m_fullScreenBtn, w - fs.width() - 20, (h - fs.height()) / 2.0, fs.width(), fs.height());

    const bool full = m_isFullScreen;
    setBackgroundPattern(UIImage::imageNamed(full ? "player_bottom_bg_full" : "player_bottom_bg"));
    const QPixmap play = UIImage::imageNamed(full ? "player_play_full" : "player_play");
    const QPixmap pause = UIImage::imageNamed(full ? "player_pause_full" : "player_pause");
    m_playOrPauseBtn->setImage(play, Control::Normal);
    m_playOrPauseBtn->setImage(pause, Control::Selected);
    m_playOrPauseBtn->setImage(pause, Control::Selected | Control::Highlighted);
    UI::setFrame(m_playOrPauseBtn, 20, (h - play.height()) / 2.0, play.width(), play.height());

    const int labelWidth = full ? 125 : 75;
    const int fontSize = full ? 27 : 15;
    // The labels hug the buttons: total time sits 10 px left of the full-screen button, current
    // time 10 px right of play/pause.
    UI::setFrame(m_totalTimeLabel, m_fullScreenBtn->x() - labelWidth - 10, 0, labelWidth, h);
    m_totalTimeLabel->setFont(Font::boldSystem(fontSize));
    UI::setFrame(m_currentTimeLabel, m_playOrPauseBtn->x() + m_playOrPauseBtn->width() + 10, 0, labelWidth, h);
    m_currentTimeLabel->setFont(Font::monospacedDigitSystem(fontSize));

    // The progress bar fills the gap between the labels less 20 px on each side; the slider
    // overhangs it by 5 px on the left and 7 px on the right.
    const int currentRight = m_currentTimeLabel->x() + m_currentTimeLabel->width();
    const double barX = currentRight + 20;
    const double barWidth = m_totalTimeLabel->x() - currentRight - 40;
    UI::setFrame(m_videoProgress, barX, h / 2.0 - 1, barWidth, 2);
    UI::setFrame(m_videoSlider, barX - 5, h / 2.0 + 0.5 - 5, barWidth + 12, 10);
}

void PlayerBottomBar::playOrPauseVideoBy(bool play)
{
    m_playOrPauseBtn->setSelected(play);
}

bool PlayerBottomBar::isPlay() const
{
    return m_playOrPauseBtn->isSelected();
}

void PlayerBottomBar::setVideoCurrentTime(double current, double total)
{
    // A total that is not positive, or is NaN or infinite, zeroes both times and disables the
    // slider; otherwise a non-finite current counts as 0. E.g. current 30, total 120 gives slider
    // value 25.
    if (!(total > 0) || std::isinf(total)) {
        m_currentPlayTime = 0;
        m_totalTime = 0;
        m_videoSlider->setValue(0);
        m_videoSlider->setEnabled(false);
    } else {
        m_currentPlayTime = std::isfinite(current) ? current : 0;
        m_totalTime = total;
        m_videoSlider->setValue(m_currentPlayTime / m_totalTime * m_videoSlider->maximumValue());
        m_videoSlider->setEnabled(true);
    }
    m_currentTimeLabel->setText(convertTime(m_currentPlayTime));
    m_totalTimeLabel->setText(convertTime(m_totalTime));
}

void PlayerBottomBar::updateProgressBy(double fraction)
{
    m_videoProgress->setProgress(float(fraction), true);
}

void PlayerBottomBar::hiddenVideoSliderOrNot(bool hidden)
{
    // Only touch input on the slider is switched; the buffering progress is reset to zero either
    // way.
    UI::setUserInteractionEnabled(m_videoSlider, !hidden);
    m_videoProgress->setProgress(0);
}

QString PlayerBottomBar::currentTimeLabelStr() const
{
    return m_currentTimeLabel->text();
}

QString PlayerBottomBar::totalTimeLabelStr() const
{
    return m_totalTimeLabel->text();
}

double PlayerBottomBar::sliderFraction() const
{
    const double max = m_videoSlider->maximumValue();
    return max > 0 ? m_videoSlider->value() / max : 0.0;
}

void PlayerBottomBar::updateCurrentTimeLabelByVideoSlider()
{
    // Rounding noise of the fraction must not take a second off the text.
    const double seconds = std::round(sliderFraction() * m_totalTime * 1e6) / 1e6;
    // E.g. a product that comes out as 1079.9999999 is rounded to 1080, so the label shows
    // 00:18:00 rather than 00:17:59.
    m_currentTimeLabel->setText(convertTime(seconds));
}

QString PlayerBottomBar::convertTime(double seconds)
{
    // Nothing sensible to show for a time that is not one.
    if (!(seconds > 0))
        seconds = 0;
    // The cap keeps the cast to qint64 in range, and fractions are dropped: 3725.9 s gives
    // 01:02:05. Hours do not wrap at 24.
    seconds = std::min(seconds, 1e12);
    const auto s = static_cast<qint64>(std::trunc(seconds));
    const qint64 hours = s / 3600;
    const qint64 minutes = (s / 60) % 60;
    return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(hours), static_cast<long long>(minutes),
                             static_cast<long long>(s % 60));
}

void PlayerBottomBar::videoPlayOrPause()
{
    // Toggles first, so the delegate gets the new state: true to play.
    m_playOrPauseBtn->setSelected(!m_playOrPauseBtn->isSelected());
    if (m_delegate)
        m_delegate->clickBtnToPlayOrPauseVideoBy(m_playOrPauseBtn->isSelected());
}

void PlayerBottomBar::fullScreen()
{
    // Only asks the delegate for the opposite mode; m_isFullScreen is not changed here.
    if (m_delegate)
        m_delegate->fullScreen(!m_isFullScreen);
}

void PlayerBottomBar::videoValueChangeBegin()
{
    // The delegate may destroy the bar during startSeek, so the guard checks that this still
    // exists before the second call.
    QPointer<PlayerBottomBar> self(this);
    if (m_delegate)
        m_delegate->startSeek(m_videoSlider->value());
    if (self && m_delegate)
        m_delegate->startOrStopTheHiddenTimerBy(false);
}

void PlayerBottomBar::videoValueChanging()
{
    updateCurrentTimeLabelByVideoSlider();
    // Passes the label texts just computed from the slider, so the delegate shows the dragged
    // position rather than the playing one.
    if (m_delegate)
        m_delegate->seekingCurrent(currentTimeLabelStr(), totalTimeLabelStr(), m_videoSlider->value());
}

void PlayerBottomBar::videoValueChangedEnd()
{
    QPointer<PlayerBottomBar> self(this);
    // Sends a fraction from 0 to 1 rather than the slider's 0 to 100 value, then restarts the hide
    // timer if this bar still exists.
    if (m_delegate)
        m_delegate->endSeekTo(sliderFraction());
    if (self && m_delegate)
        m_delegate->startOrStopTheHiddenTimerBy(true);
}
