// The player overlay: a clear view laid exactly over the player view that
// holds every control of the player. It hides its bars 5 s after the last
// use, shows them again on a tap, turns horizontal pans into seeks and
// vertical pans into volume changes, slides in one side panel at a time, and
// passes what the user asks for on: playing, pausing, seeking and retrying
// through PlaybackControlDelegate, everything else to its owner through
// PlayerControlViewDelegate. It never talks to the player: the owner drives
// the player and feeds the overlay's parts (times, titles, states, lists).
//
// The side panels have places (PlayerPanel): a panel put in its place with
// setPanel(), or made by its maker at the first press of its button, is
// opened and closed by the overlay's button of that place. A panel reports
// its choices to the overlay's report operations (channelClickedAt(), ...),
// which close it and pass the choice on. The overlay makes the programme list
// and the channel panel at once and the quality picker at the first press of
// its button, and is their delegate; the owner puts the device list in its place.
#pragma once

#include "model/DeviceObject.h"
#include "model/ProgramObject.h"
#include "player/PlayerBottomBar.h"
#include "player/PlayerChannelView.h"
#include "player/PlayerDefinitionView.h"
#include "player/PlayerPanGesture.h"
#include "player/PlayerStatusView.h"
#include "player/PlayerTimeShifftView.h"
#include "player/PlayerVolumePan.h"
#include "uikit/Delegate.h"
#include "uikit/View.h"

#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>

class ALButton;
class GestureRecognizer;
class PanGestureRecognizer;
class PlayerBufferView;
class PlayerForwardRewindTipView;
class PlayerTopBar;
class SystemVolume;
class UITimer;

// What the overlay asks of its owner. Every method does nothing unless the
// owner overrides it.
class PlayerControlViewDelegate : public DelegateBase {
public:
    // To full screen (true) or back; leaving it closes every panel first.
    virtual void fullScreen(bool full) { Q_UNUSED(full); }
    // A row of the channel panel; the panel is closed first.
    virtual void channelClickedAt(int row) { Q_UNUSED(row); }
    // A quality key of the picker; the picker is closed first.
    virtual void definitionClickedAt(const QString& key) { Q_UNUSED(key); }
    // A day of the programme list; the list stays open.
    virtual void dayBtnClicked(int day) { Q_UNUSED(day); }
    // A programme of the list; the list is closed first.
    virtual void programClicked(const ProgramObjectPtr& program, const DayProgramsObjectPtr& day)
    {
        Q_UNUSED(program);
        Q_UNUSED(day);
    }
    // A box of the device list; the list is closed first.
    virtual void pushVideoToBoxBy(const DeviceObjectPtr& device) { Q_UNUSED(device); }
    virtual void gotoLogin() {}
};

// What the overlay asks of whoever plays: every method does nothing unless
// overridden.
class PlaybackControlDelegate : public DelegateBase {
public:
    // The play/pause button was tapped; play: it now shows the pause image.
    virtual void clickBtnToPlayOrPauseVideoBy(bool play) { Q_UNUSED(play); }
    // The seek slider was touched, or a pan locked into seeking.
    virtual void startSeek() {}
    // The seek ended at fraction (0..1) of the duration.
    virtual void endSeekTo(double fraction) { Q_UNUSED(fraction); }
    // The retry button after a failure, and the play button before anything played.
    virtual void replay() {}
    virtual void requestToPlay() {}
};

// The side panels' places, with their buttons: "节目单", "频道", "清晰度" and
// the device button.
enum class PlayerPanel { Programmes, Channels, Definition, Devices };

class PlayerControlView : public View,
                          public PlayerBottomBarDelegate,
                          public PlayerStatusViewDelegate,
                          public PlayerVolumePanDelegate,
                          public PlayerChannelViewDelegate,
                          public PlayerDefinitionViewDelegate,
                          public PlayerTimeShifftViewDelegate {
    Q_OBJECT
public:
    static constexpr double HideDelay = 5.0;          // seconds until the bars hide
    static constexpr double BarsFadeDuration = 0.4;
    static constexpr double PanelDuration = 0.25;
    static constexpr int GestureSurfaceTag = 10086;
    static constexpr int PanelTop = 70;
    // Width of each sliding panel; the quality picker fades instead.
    static int panelWidth(PlayerPanel panel);

    // volume: what the volume pan follows (the process's SystemVolume when
    // null); it must outlive the overlay.
    explicit PlayerControlView(const QRect& frame, QWidget* parent = nullptr, SystemVolume* volume = nullptr);
    ~PlayerControlView() override;

    // Not owned; cleared when the owner goes away.
    PlayerControlViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(PlayerControlViewDelegate* delegate) { m_delegate = delegate; }
    PlaybackControlDelegate* playbackDelegate() const { return m_playbackDelegate.get(); }
    void setPlaybackDelegate(PlaybackControlDelegate* delegate) { m_playbackDelegate = delegate; }

    // Set by the owner before it changes the overlay's frame; the layout
    // pass reads it. The setters only store.
    bool isFullScreen() const { return m_isFullScreen; }
    void setIsFullScreen(bool full) { m_isFullScreen = full; }
    // A live stream (no pan seeking), and the programme's duration in seconds
    // (pan seeking needs it above 0); from the player, through the owner.
    bool isLive() const { return m_isLive; }
    void setIsLive(bool live) { m_isLive = live; }
    double videoDuration() const { return m_videoDuration; }
    void setVideoDuration(double seconds) { m_videoDuration = seconds; }

    PlayerBottomBar* bottomBar() const { return m_bottomBar; }
    PlayerTopBar* topBar() const { return m_topBar; }
    PlayerStatusView* statuView() const { return m_statuView; }
    PlayerBufferView* bufferView() const { return m_bufferView; }
    PlayerVolumePan* volumePan() const { return m_volumePan; }
    PlayerForwardRewindTipView* forwardOrRewindTipView() const { return m_forwardOrRewindTipView; }
    QWidget* gestureSurface() const { return m_gestureSurface; }
    // The panels in the places (null while another kind of view stands there,
    // or before the quality picker's first press).
    PlayerChannelView* channelPan() const { return qobject_cast<PlayerChannelView*>(panel(PlayerPanel::Channels)); }
    PlayerTimeShifftView* timeShifftTable() const
    {
        return qobject_cast<PlayerTimeShifftView*>(panel(PlayerPanel::Programmes));
    }
    PlayerDefinitionView* definitionPan() const
    {
        return qobject_cast<PlayerDefinitionView*>(panel(PlayerPanel::Definition));
    }

    // The panel buttons, added to the top bar; each is built once. The
    // quality button's builder always stores the keys offered and the
    // current key first; the device button's always places it again (left
    // of the quality button, or of the place kept free for it).
    void createLookBackButton();
    void createChannelButton();
    void createDefinitionButtonWithOtherMedia(const QStringList& others, const QString& current);
    void createMultiScreenBtn();
    ALButton* panelButton(PlayerPanel panel) const;
    QStringList definitionOtherArray() const { return m_definitionOtherArray; }
    QString currentDefinitonStr() const { return m_currentDefinitonStr; }

    // The panel places. setPanel() makes panel the overlay's child in its
    // closed place (a sliding panel just off the right edge at PanelTop, its
    // width panelWidth() and its height the screen's less 140; the quality
    // picker keeps its size and stands under its button, transparent).
    void setPanel(PlayerPanel which, QWidget* panel);
    QWidget* panel(PlayerPanel which) const;
    // For the panels made on first use: at the first press of the button
    // of an empty place, make() gives the panel; at every later press,
    // before the panel opens or closes, beforeToggle(panel) runs (the
    // quality picker takes the stored keys there). The device place is
    // empty until the owner puts its device list there.
    void setPanelMaker(PlayerPanel which, std::function<QWidget*()> make,
                       std::function<void(QWidget*)> beforeToggle = {});
    // A panel is open while its button is selected.
    bool isPanelOpen(PlayerPanel which) const;
    bool hasOpenPanel() const;
    // Presses the panel's button (opens or closes the panel).
    void pressPanelButton(PlayerPanel which);

    // Reports from the panels.
    void channelClickedAt(int row) override;
    // The key becomes the current quality, then the picker closes and the
    // key goes to the owner.
    void definitionClickedAt(const QString& key) override;
    void dayBtnClicked(int day) override;
    void programClicked(const ProgramObjectPtr& program, const DayProgramsObjectPtr& day) override;
    void deviceTapped(const DeviceObjectPtr& device);
    // The device list's tap block: holds the overlay weakly.
    std::function<void(const DeviceObjectPtr&)> deviceTapCompletion();

    // Shows the bars at once and starts the hide timer (the owner calls it
    // when playback is ready).
    void showTopAndBottomBar();
    bool isHiddenTimerActive() const;

    // The layout for the current size and mode; runs on every resize.
    void layoutSubviews();

    // From the parts.
    void clickBtnToPlayOrPauseVideoBy(bool play) override;
    void startSeek(double sliderValue) override;
    void endSeekTo(double fraction) override;
    // false closes every panel first; the owner then changes the frame.
    void fullScreen(bool full) override;
    void startOrStopTheHiddenTimerBy(bool start) override;
    void replay() override;
    void requestToPlay() override;
    // Closes every open panel at once and starts the hide timer; in full
    // screen while the curtain shows, the bars show at once instead.
    void hiddenAllComponents() override;
    void gotoLogin() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct PanelSlot {
        QPointer<QWidget> panel;
        QPointer<ALButton> button;
        std::function<QWidget*()> make;
        std::function<void(QWidget*)> beforeToggle;
    };
    PanelSlot& slotOf(PlayerPanel which) { return m_slots[size_t(which)]; }
    const PanelSlot& slotOf(PlayerPanel which) const { return m_slots[size_t(which)]; }

    ALButton* makePanelButton(PlayerPanel which, const QString& title, const QString& image);
    void placePanelButton(ALButton* button, double x);
    void startHiddenTimer();
    // In full screen while the curtain shows: the bars stay (the top bar
    // over the curtain) until it goes.
    bool curtainHoldsBars() const;
    void hiddenTopAndBottomBar();
    void showOrHiddenTopAndBottomBar();
    void panVideoProgressOrVolume(GestureRecognizer* recognizer);
    bool canPanSeek() const;
    void gestureStarSeek(double sliderValue);
    void gestureSeekingCurrent(const QString& current, const QString& total, double sliderValue);
    void gestureEndSeekTo(double fraction);
    QRect closedFrame(PlayerPanel which) const;
    QRect openFrame(PlayerPanel which) const;
    void closeAtOnce(PlayerPanel which);
    void updatePanelVisibility(PlayerPanel which);

    DelegatePtr<PlayerControlViewDelegate> m_delegate;
    DelegatePtr<PlaybackControlDelegate> m_playbackDelegate;
    bool m_isFullScreen = false;
    bool m_isLive = false;
    double m_videoDuration = 0;

    PlayerTopBar* m_topBar;
    PlayerBottomBar* m_bottomBar;
    PlayerVolumePan* m_volumePan;
    PlayerForwardRewindTipView* m_forwardOrRewindTipView;
    PlayerBufferView* m_bufferView;
    View* m_gestureSurface;
    PanGestureRecognizer* m_surfacePan;
    PlayerStatusView* m_statuView;
    UITimer* m_hiddenTimer;

    std::array<PanelSlot, 4> m_slots;
    QStringList m_definitionOtherArray;
    QString m_currentDefinitonStr;

    PlayerPanGesture m_pan;
    double m_preVideoSliderValue = 0;
};
