/*
 * Builds the volume pan and keeps it in step with a SystemVolume. Slider moves and mute taps write
 * the volume, and the volume's volumeChanged signal writes back into the slider and the button's
 * muted look. Touching the slider stops the delegate's hide timer; lifting inside or outside, or a
 * cancel, starts it again.
 */
#include "player/PlayerVolumePan.h"

#include "player/SystemVolume.h"
#include "uikit/Control.h"
#include "uikit/Geometry.h"
#include "uikit/Slider.h"
#include "uikit/UIImage.h"
#include "uikit/ViewHelpers.h"

// A null volume means the shared SystemVolume. Because m_volume is a QPointer, it turns null if
// that object is destroyed, and the pan then reads 0 and writes nothing.
PlayerVolumePan::PlayerVolumePan(QWidget* parent, SystemVolume* volume)
    : ImageView(UIImage::imageNamed("player_volume_bg"), parent)
    , m_volume(volume ? volume : &SystemVolume::shared())
{
    UI::setUserInteractionEnabled(this, true);
    resize(Width, Height);

    m_voiceButton = new Button(this);
    m_voiceButton->setImage(UIImage::imageNamed("player_volume"), Control::Normal);
    m_voiceButton->setImage(UIImage::imageNamed("player_mute"), Control::Selected);
    // The Selected images show the mute icon, including while the button is pressed.
    m_voiceButton->setImage(UIImage::imageNamed("player_mute"), Control::Selected | Control::Highlighted);
    connect(m_voiceButton, &Control::touchUpInside, this, &PlayerVolumePan::muteVoice);

    m_voiceSlider = new Slider(this);
    m_voiceSlider->setVertical(true);
    m_voiceSlider->setContinuous(true);
    m_voiceSlider->setMinimumTrackTintColor(QColor(87, 164, 252));
    m_voiceSlider->setMaximumTrackTintColor(QColor(102, 102, 102));
    const QPixmap dot = UIImage::imageNamed("player_dot");
    for (int state : {int(Control::Normal), int(Control::Highlighted), int(Control::Selected)})
        m_voiceSlider->setThumbImage(dot, state);
    m_voiceSlider->setMinimumValue(0);
    m_voiceSlider->setMaximumValue(1);
    m_voiceSlider->setValue(sysVolume());
    // The mute look shows only when the volume is exactly 0.
    m_preVoiceValueBeforeMute = m_voiceSlider->value();
    m_voiceButton->setSelected(m_voiceSlider->value() == 0.0);
    connect(m_voiceSlider, &Control::touchDown, this, &PlayerVolumePan::voiceValueChangeBegin);
    connect(m_voiceSlider, &Control::valueChanged, this, &PlayerVolumePan::voiceValueChanging);
    connect(m_voiceSlider, &Control::touchUpInside, this, &PlayerVolumePan::voiceValueChangeEnd);
    connect(m_voiceSlider, &Control::touchUpOutside, this, &PlayerVolumePan::voiceValueChangeEnd);
    // A drag the system takes over ends too, or the bars would never hide again.
    connect(m_voiceSlider, &Control::touchCancel, this, &PlayerVolumePan::voiceValueChangeEnd);

    if (m_volume)
        connect(m_volume.data(), &SystemVolume::volumeChanged, this, &PlayerVolumePan::trackDeviceVolume);
}

void PlayerVolumePan::resizeEvent(QResizeEvent* event)
{
    ImageView::resizeEvent(event);
    const double w = width();
    const double h = height();
    const QPixmap speaker = UIImage::imageNamed("player_volume");
    const double side = speaker.height();
    UI::setFrame(m_voiceButton, (w - speaker.width()) / 2.0, h - speaker.height() - 7, side, side);
    // Upright, minimum at the bottom.
    const double length = h - side - 20;
    // The slider is as long as the pan minus the button's side and 20 points, and it is centred
    // half a button above the pan's middle.
    UI::setFrame(m_voiceSlider, 0, 0, w, length);
    UI::setCenter(m_voiceSlider, w / 2.0, h / 2.0 - side / 2.0);
}

double PlayerVolumePan::sysVolume() const
{
    return m_volume ? m_volume->volume() : 0.0;
}

void PlayerVolumePan::setSysVolume(double volume)
{
    if (m_volume)
        m_volume->setVolume(volume);
}

void PlayerVolumePan::trackDeviceVolume()
{
    m_voiceSlider->setValue(sysVolume());
    m_voiceButton->setSelected(m_voiceSlider->value() == 0.0);
}

void PlayerVolumePan::voiceValueChangeBegin()
{
    if (m_delegate)
        m_delegate->startOrStopTheHiddenTimerBy(false);
}

void PlayerVolumePan::voiceValueChanging()
{
    // The slider is continuous, so the volume follows the thumb during the drag.
    setSysVolume(m_voiceSlider->value());
}

void PlayerVolumePan::voiceValueChangeEnd()
{
    if (m_delegate)
        m_delegate->startOrStopTheHiddenTimerBy(true);
}

void PlayerVolumePan::muteVoice()
{
    m_voiceButton->setSelected(!m_voiceButton->isSelected());
    if (m_voiceButton->isSelected()) {
        // The level before muting is kept, and the flag records that it came from this button.
        m_preVoiceValueBeforeMute = m_voiceSlider->value();
        m_hasRecordByMuteBtn = true;
        m_voiceSlider->setValue(0);
    } else if (m_hasRecordByMuteBtn) {
        // The level is restored only if this button did the muting; a pan that opened at volume 0
        // stays at 0 when unmuted.
        m_voiceSlider->setValue(m_preVoiceValueBeforeMute);
        m_hasRecordByMuteBtn = false;
    }
    // In either case the system volume ends at the slider's value.
    setSysVolume(m_voiceSlider->value());
}
