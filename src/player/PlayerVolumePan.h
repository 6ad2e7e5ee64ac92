// The upright volume control of the player overlay: a slider over a
// background image and a speaker button under it that mutes and restores the
// sound. It keeps no volume of its own: it reads and sets the SystemVolume
// and follows its every change, made here, by the overlay's volume pan or by
// the desktop's mixer.
#pragma once

#include "uikit/Delegate.h"
#include "uikit/ImageView.h"

#include <QPointer>

class Button;
class Slider;
class SystemVolume;

class PlayerVolumePanDelegate : public DelegateBase {
public:
    // false stops the overlay's hide timer, true starts it again.
    virtual void startOrStopTheHiddenTimerBy(bool start) { Q_UNUSED(start); }
};

class PlayerVolumePan : public ImageView {
    Q_OBJECT
public:
    static constexpr int Width = 53;
    static constexpr int Height = 250;

    // volume: the SystemVolume to follow (the process's when null); it must
    // outlive the pan.
    explicit PlayerVolumePan(QWidget* parent = nullptr, SystemVolume* volume = nullptr);

    PlayerVolumePanDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(PlayerVolumePanDelegate* delegate) { m_delegate = delegate; }

    // The system volume itself, 0.0 to 1.0.
    double sysVolume() const;
    void setSysVolume(double volume);

    Slider* voiceSlider() const { return m_voiceSlider; }
    Button* voiceButton() const { return m_voiceButton; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void trackDeviceVolume();
    void voiceValueChangeBegin();
    void voiceValueChanging();
    void voiceValueChangeEnd();
    void muteVoice();

    DelegatePtr<PlayerVolumePanDelegate> m_delegate;
    QPointer<SystemVolume> m_volume;
    Slider* m_voiceSlider;
    Button* m_voiceButton;
    double m_preVoiceValueBeforeMute = 0;
    bool m_hasRecordByMuteBtn = false;
};
