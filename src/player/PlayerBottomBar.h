// The player overlay's bottom bar: play/pause, the current and total time,
// the seek slider (0 to 100) over the buffer bar, and the full-screen button.
// It reports the user's actions to its delegate, the overlay; the owner
// writes the times, the loaded fraction and the play state into it.
#pragma once

#include "uikit/Delegate.h"
#include "uikit/View.h"

class ALButton;
class Label;
class Slider;
class ZTProgressView;

class PlayerBottomBarDelegate : public DelegateBase {
public:
    // play: the button now shows the pause image.
    virtual void clickBtnToPlayOrPauseVideoBy(bool play) { Q_UNUSED(play); }
    virtual void startSeek(double sliderValue) { Q_UNUSED(sliderValue); }
    virtual void seekingCurrent(const QString& current, const QString& total, double sliderValue)
    {
        Q_UNUSED(current);
        Q_UNUSED(total);
        Q_UNUSED(sliderValue);
    }
    // fraction: slider value / maximum, 0..1.
    virtual void endSeekTo(double fraction) { Q_UNUSED(fraction); }
    virtual void fullScreen(bool full) { Q_UNUSED(full); }
    // false stops the overlay's hide timer, true starts it again.
    virtual void startOrStopTheHiddenTimerBy(bool start) { Q_UNUSED(start); }
};

class PlayerBottomBar : public View {
    Q_OBJECT
public:
    static constexpr int Height = 60;
    static constexpr int FullScreenHeight = 70;

    explicit PlayerBottomBar(QWidget* parent = nullptr);

    PlayerBottomBarDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(PlayerBottomBarDelegate* delegate) { m_delegate = delegate; }

    bool isFullScreen() const { return m_isFullScreen; }
    void setIsFullScreen(bool full) { m_isFullScreen = full; }

    Slider* videoSlider() const { return m_videoSlider; }
    ZTProgressView* videoProgress() const { return m_videoProgress; }
    ALButton* playOrPauseBtn() const { return m_playOrPauseBtn; }
    ALButton* fullScreenBtn() const { return m_fullScreenBtn; }
    Label* currentTimeLabel() const { return m_currentTimeLabel; }
    Label* totalTimeLabel() const { return m_totalTimeLabel; }

    // The play button's state (selected: playing, the pause image shows).
    void playOrPauseVideoBy(bool play);
    bool isPlay() const;
    // Seconds; a total of 0 (live) puts the slider at 0 and disables it.
    void setVideoCurrentTime(double current, double total);
    double currentPlayTime() const { return m_currentPlayTime; }
    double totalTime() const { return m_totalTime; }
    // The loaded fraction 0..1, animated.
    void updateProgressBy(double fraction);
    // true: the slider takes no touches (it stays visible). Either way the
    // buffer bar goes back to 0.
    void hiddenVideoSliderOrNot(bool hidden);

    QString currentTimeLabelStr() const;
    QString totalTimeLabelStr() const;
    // The current label from the slider's value.
    void updateCurrentTimeLabelByVideoSlider();

    // "HH:MM:SS" of whole seconds; hours are not limited to two digits.
    static QString convertTime(double seconds);

    // The layout for the current size and mode (run on every resize).
    void layoutSubviews();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void videoPlayOrPause();
    void fullScreen();
    void videoValueChangeBegin();
    void videoValueChanging();
    void videoValueChangedEnd();
    double sliderFraction() const;

    DelegatePtr<PlayerBottomBarDelegate> m_delegate;
    ALButton* m_playOrPauseBtn;
    ALButton* m_fullScreenBtn;
    Label* m_totalTimeLabel;
    Label* m_currentTimeLabel;
    ZTProgressView* m_videoProgress;
    Slider* m_videoSlider;
    bool m_isFullScreen = false;
    double m_currentPlayTime = 0;
    double m_totalTime = 0;
};
