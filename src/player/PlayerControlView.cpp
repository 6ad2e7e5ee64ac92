/*
 * Builds the player overlay: the bars, the volume pan, the seek tip, the buffer indicator, a
 * gesture surface, the status curtain and the panels opened from buttons in the top bar. Each
 * panel kind has a slot holding its button, its widget and, optionally, a maker and a hook run
 * before each later toggle; a panel counts as open exactly when its button is selected. One hide
 * timer fades the bars, and it is held off while a panel is open or while the curtain shows in
 * full screen. Reports from the parts go on to the playback delegate (play, seek, replay, request)
 * or to the main delegate (choices, full screen, login).
 */
#include "player/PlayerControlView.h"

#include "Common/ALButton.h"
#include "Common/ViewFrame.h"
#include "player/PlayerBufferView.h"
#include "player/PlayerForwardRewindTipView.h"
#include "player/PlayerTopBar.h"
#include "uikit/Animation.h"
#include "platform/Clock.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/GestureRecognizer.h"
#include "uikit/Slider.h"
#include "uikit/UIImage.h"
#include "uikit/ViewHelpers.h"

namespace {

constexpr std::array<PlayerPanel, 4> AllPanels = {PlayerPanel::Programmes, PlayerPanel::Channels,
                                                   PlayerPanel::Definition, PlayerPanel::Devices};

// The definition picker fades in place under its button; every other panel slides in from the
// right edge.
bool isSliding(PlayerPanel panel)
{
    return panel != PlayerPanel::Definition;
}

} // namespace

int PlayerControlView::panelWidth(PlayerPanel panel)
{
    switch (panel) {
    case PlayerPanel::Programmes:
        return 415;
    case PlayerPanel::Channels:
        return 260;
    case PlayerPanel::Devices:
        return 250;
    // Definition leaves the switch and takes the width after it, 130, which is also what any value
    // outside the enum gets.
    case PlayerPanel::Definition:
        break;
    }
    return 130;
}

PlayerControlView::PlayerControlView(const QRect& frame, QWidget* parent, SystemVolume* volume)
    : View(parent)
{
    setGeometry(frame);
    // The first sizes come from the frame. For example, a 375-high frame puts the bottom bar at y
    // 315 and the buffer view at y 137.5; layoutSubviews sets them again at the end of the
    // constructor.
    const double w = frame.width();
    const double h = frame.height();

    // Pans on the overlay outside the gesture surface do nothing.
    new PanGestureRecognizer(this, [](GestureRecognizer*) {});

    m_topBar = new PlayerTopBar(this);
    // The top bar spans the landscape screen width, not the frame width; outside full screen
    // layoutSubviews keeps its alpha at 0.
    UI::setFrame(m_topBar, 0, 0, LandscapeScreenWidth, PlayerTopBar::Height);

    m_bottomBar = new PlayerBottomBar(this);
    UI::setFrame(m_bottomBar, 0, h - PlayerBottomBar::Height, w, PlayerBottomBar::Height);
    m_bottomBar->setDelegate(this);

    m_volumePan = new PlayerVolumePan(this, volume);
    m_volumePan->setDelegate(this);

    m_forwardOrRewindTipView = new PlayerForwardRewindTipView(this);
    UI::setCenter(m_forwardOrRewindTipView, w / 2, h / 2);
    // The tip starts at alpha 0, and only gestureStarSeek raises it.
    UI::setAlpha(m_forwardOrRewindTipView, 0);
    m_forwardOrRewindTipView->hide();

    m_bufferView = new PlayerBufferView(this);
    UI::setFrame(m_bufferView, 0, (h - PlayerBufferView::Height) / 2, w, PlayerBufferView::Height);

    m_gestureSurface = new View(this);
    UI::setTag(m_gestureSurface, GestureSurfaceTag);
    UI::setFrame(m_gestureSurface, 0, 40, w, h - 100);
    new TapGestureRecognizer(m_gestureSurface, [this](GestureRecognizer*) { showOrHiddenTopAndBottomBar(); });
    // Kept so that panVideoProgressOrVolume can tell this recognizer apart from any other pan.
    m_surfacePan = new PanGestureRecognizer(m_gestureSurface,
                                            [this](GestureRecognizer* g) { panVideoProgressOrVolume(g); });

    m_statuView = new PlayerStatusView(this);
    m_statuView->setGeometry(0, 0, int(w), int(h));
    m_statuView->setDelegate(this);
    // The top bar stands over the curtain, so that in full screen its panels
    // stay at hand while a stream loads or after it failed.
    m_topBar->raise();

    m_hiddenTimer = new UITimer(this);
    // Each firing goes through hiddenTopAndBottomBar, so the curtain can postpone the fade.
    m_hiddenTimer->action = [this] { hiddenTopAndBottomBar(); };

    // Sliding panels start just past the right edge with zero width, and adjusted widens each one
    // to its panelWidth; setPanel then sets the same frame again.
    const QRect sliding(LandscapeScreenWidth, PanelTop, 0, LandscapeScreenHeight - 140);
    auto* channels = new PlayerChannelView(sliding.adjusted(0, 0, panelWidth(PlayerPanel::Channels), 0));
    channels->setChannelViewDelegate(this);
    setPanel(PlayerPanel::Channels, channels);
    auto* programmes = new PlayerTimeShifftView(sliding.adjusted(0, 0, panelWidth(PlayerPanel::Programmes), 0));
    programmes->setDelegate(this);
    setPanel(PlayerPanel::Programmes, programmes);
    // The picker is built on the first press, from the stored list and key. On later presses the
    // hook refreshes it with whatever createDefinitionButtonWithOtherMedia stored last, before the
    // toggle.
    setPanelMaker(
        PlayerPanel::Definition,
        [this] {
            auto* picker = new PlayerDefinitionView(QRect(0, PanelTop, panelWidth(PlayerPanel::Definition), height()),
                                                    m_definitionOtherArray, m_currentDefinitonStr);
            picker->setDelegate(this);
            return picker;
        },
        [this](QWidget* panel) {
            if (auto* picker = qobject_cast<PlayerDefinitionView*>(panel))
                picker->reloadDefinitionsWith(m_definitionOtherArray, m_currentDefinitonStr);
        });

    layoutSubviews();
    // The bars fade after HideDelay unless the user touches them first.
    startHiddenTimer();
}

PlayerControlView::~PlayerControlView()
{
    // The timer is stopped and both delegates are cleared before the child widgets go away with
    // the base class.
    m_hiddenTimer->stop();
    m_delegate.reset();
    m_playbackDelegate.reset();
}

// ---------------------------------------------------------------------------
// Layout

void PlayerControlView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    layoutSubviews();
}

void PlayerControlView::layoutSubviews()
{
    const double w = width();
    const double h = height();
    // The mode reaches the bars and the curtain before any frame is set, so their own layouts see
    // it.
    m_bottomBar->setIsFullScreen(m_isFullScreen);
    m_topBar->setIsFullScreen(m_isFullScreen);
    m_statuView->setIsFullScreen(m_isFullScreen);

    if (m_isFullScreen) {
        // The top bar joins the bars here: a fade of theirs under way ends
        // now, or the top bar would keep the alpha it had halfway.
        Animation::finish(m_bottomBar);
        UI::setAlpha(m_topBar, UI::alpha(m_bottomBar));
        UI::setFrame(m_bottomBar, 0, h - PlayerBottomBar::FullScreenHeight, w, PlayerBottomBar::FullScreenHeight);
        UI::setFrame(m_volumePan, 15, (h - PlayerVolumePan::Height) / 2, PlayerVolumePan::Width, PlayerVolumePan::Height);
    } else {
        // Outside full screen the top bar is always invisible and the bottom bar is forced fully
        // visible.
        UI::setAlpha(m_topBar, 0);
        UI::setFrame(m_bottomBar, 0, h - PlayerBottomBar::Height, w, PlayerBottomBar::Height);
        UI::setAlpha(m_bottomBar, 1);
        // The pan is centred in the space above the bottom bar: with h 375 the bar's y is 315, so
        // its y is (315 - Height) / 2.
        UI::setFrame(m_volumePan, 15, (m_bottomBar->y() - PlayerVolumePan::Height) / 2.0, PlayerVolumePan::Width,
                     PlayerVolumePan::Height);
    }
    // Panels show only in full screen.
    for (PlayerPanel p : AllPanels)
        updatePanelVisibility(p);

    // The tip stays invisible through its alpha.
    m_forwardOrRewindTipView->show();
    UI::setCenter(m_forwardOrRewindTipView, w / 2, h / 2);
    UI::setFrame(m_bufferView, 0, (h - PlayerBufferView::Height) / 2, w, PlayerBufferView::Height);
    m_statuView->setGeometry(0, 0, int(w), int(h));
    // The volume pan copies the bottom bar's alpha, so the two show and hide together.
    UI::setAlpha(m_volumePan, UI::alpha(m_bottomBar));

    // Clear of the volume pan and of both bars.
    const double barHeight = m_bottomBar->height();
    // With h 375 and the 60-point bar, the surface is 255 high at y 60; with the 70-point
    // full-screen bar, it is 235 high at y 70.
    const double surfaceHeight = h - 2 * barHeight;
    UI::setFrame(m_gestureSurface, 75, h / 2 - surfaceHeight / 2, w - (PlayerVolumePan::Width + 25), surfaceHeight);
}

void PlayerControlView::updatePanelVisibility(PlayerPanel which)
{
    QWidget* panel = slotOf(which).panel;
    if (!panel)
        return;
    // The devices panel also needs its button to exist.
    bool shown = m_isFullScreen;
    if (which == PlayerPanel::Devices)
        shown = shown && slotOf(which).button;
    panel->setVisible(shown);
}

// ---------------------------------------------------------------------------
// Bars and the hide timer

void PlayerControlView::startHiddenTimer()
{
    m_hiddenTimer->stop();
    // Stopping first makes every call restart the full delay. While a panel is open the timer
    // stays off; closing the panel through pressPanelButton starts it again.
    if (!hasOpenPanel())
        m_hiddenTimer->start(HideDelay, false);
}

bool PlayerControlView::isHiddenTimerActive() const
{
    return m_hiddenTimer->isActive();
}

void PlayerControlView::startOrStopTheHiddenTimerBy(bool start)
{
    // With false this only stops the timer; with true the full delay restarts, still held off
    // while a panel is open.
    m_hiddenTimer->stop();
    if (start)
        startHiddenTimer();
}

bool PlayerControlView::curtainHoldsBars() const
{
    // The curtain holds the bars only in full screen, and only while it is not hidden.
    return m_isFullScreen && !m_statuView->isHidden();
}

void PlayerControlView::hiddenTopAndBottomBar()
{
    if (curtainHoldsBars()) {
        startHiddenTimer(); // the bars fade once the curtain has gone
        return;
    }
    Animation::Group fade(BarsFadeDuration);
    fade.alpha(m_bottomBar, 0).alpha(m_volumePan, 0);
    // Outside full screen the top bar is already at 0, so only the bottom bar and the volume pan
    // fade.
    if (m_isFullScreen)
        fade.alpha(m_topBar, 0);
    fade.start();
}

void PlayerControlView::showTopAndBottomBar()
{
    // Running fades are stopped before alpha is set, or a fade under way would carry the bars back
    // to 0.
    for (QWidget* bar : {static_cast<QWidget*>(m_bottomBar), static_cast<QWidget*>(m_volumePan)}) {
        Animation::stopAll(bar);
        UI::setAlpha(bar, 1);
    }
    if (m_isFullScreen) {
        Animation::stopAll(m_topBar);
        UI::setAlpha(m_topBar, 1);
    }
    startHiddenTimer();
}

void PlayerControlView::showOrHiddenTopAndBottomBar()
{
    // A tap while a panel is open only closes it.
    bool closed = false;
    for (PlayerPanel p : AllPanels) {
        if (isPanelOpen(p)) {
            pressPanelButton(p);
            closed = true;
        }
    }
    if (closed)
        return;

    // The bottom bar alone decides the bars' direction: any alpha other than exactly 0, such as
    // one halfway through a fade, counts as shown and fades out. The top bar toggles on its own
    // alpha.
    const double bars = UI::alpha(m_bottomBar) == 0.0 ? 1.0 : 0.0;
    Animation::Group fade(BarsFadeDuration);
    fade.alpha(m_bottomBar, bars).alpha(m_volumePan, bars);
    if (m_isFullScreen)
        fade.alpha(m_topBar, UI::alpha(m_topBar) == 0.0 ? 1.0 : 0.0);
    // If the overlay is destroyed before the fade ends, the completion does nothing.
    QPointer<PlayerControlView> self(this);
    fade.start([self](bool) {
        if (!self)
            return;
        // After fading in, the timer restarts; after fading out, it stays stopped.
        self->m_hiddenTimer->stop();
        if (UI::alpha(self->m_bottomBar) != 0.0)
            self->startHiddenTimer();
    });
}

// ---------------------------------------------------------------------------
// The pan

bool PlayerControlView::canPanSeek() const
{
    // Live streams and a duration of 0 cannot be seeked by a pan.
    return !m_isLive && m_videoDuration > 0;
}

void PlayerControlView::panVideoProgressOrVolume(GestureRecognizer* recognizer)
{
    // Pans are ignored while the status curtain shows.
    if (recognizer != m_surfacePan || !m_statuView->isHidden())
        return;
    Slider* slider = m_bottomBar->videoSlider();
    const QPointF p = recognizer->locationInView(m_gestureSurface);
    switch (recognizer->state()) {
    case GestureRecognizer::State::Began:
        m_pan.begin(p);
        break;
    case GestureRecognizer::State::Changed:
        if (m_pan.mode() == PlayerPanGesture::Undecided) {
            // The mode is decided once, on the first change while it is still undecided; the
            // current volume and slider position go with that call.
            const auto mode = m_pan.tryLock(p, m_volumePan->sysVolume(), slider->value(), slider->maximumValue());
            if (mode == PlayerPanGesture::Seek && canPanSeek()) {
                // A seek pan stops the hide timer so that the bars stay up during the drag.
                gestureStarSeek(slider->value());
                m_hiddenTimer->stop();
            }
        }
        if (m_pan.mode() == PlayerPanGesture::Volume) {
            m_volumePan->setSysVolume(m_pan.volumeAt(p));
        } else if (m_pan.mode() == PlayerPanGesture::Seek && canPanSeek()) {
            const double v = m_pan.seekValueAt(p, m_videoDuration);
            slider->setValue(v);
            // The label is set from the slider before its text is read for the tip.
            m_bottomBar->updateCurrentTimeLabelByVideoSlider();
            gestureSeekingCurrent(m_bottomBar->currentTimeLabelStr(), m_bottomBar->totalTimeLabelStr(), v);
        }
        break;
    case GestureRecognizer::State::Ended:
    case GestureRecognizer::State::Cancelled:
        if (m_pan.mode() == PlayerPanGesture::Seek && canPanSeek()) {
            // gestureEndSeekTo calls into the playback delegate, which may destroy this view; the
            // guard then skips the timer restart.
            QPointer<PlayerControlView> self(this);
            // For example, a value of 30 on a maximum of 100 sends 0.3, and a maximum of 0 sends
            // 0.
            gestureEndSeekTo(slider->maximumValue() > 0 ? slider->value() / slider->maximumValue() : 0.0);
            if (self)
                startHiddenTimer();
        }
        break;
    default:
        break;
    }
}

void PlayerControlView::gestureStarSeek(double sliderValue)
{
    // This is the baseline for the direction the tip shows.
    m_preVideoSliderValue = sliderValue;
    UI::setAlpha(m_forwardOrRewindTipView, 1);
    if (m_playbackDelegate)
        m_playbackDelegate->startSeek();
}

void PlayerControlView::gestureSeekingCurrent(const QString& current, const QString& total, double sliderValue)
{
    m_forwardOrRewindTipView->setCurrent(current, total);
    // For example, going from 40 to 35 shows rewind, while an unchanged value leaves the arrow as
    // it was.
    if (m_preVideoSliderValue > sliderValue)
        m_forwardOrRewindTipView->rewind();
    else if (m_preVideoSliderValue < sliderValue)
        m_forwardOrRewindTipView->forward();
    m_preVideoSliderValue = sliderValue;
}

void PlayerControlView::gestureEndSeekTo(double fraction)
{
    UI::setAlpha(m_forwardOrRewindTipView, 0);
    if (m_playbackDelegate)
        m_playbackDelegate->endSeekTo(fraction);
}

// ---------------------------------------------------------------------------
// Panel buttons

ALButton* PlayerControlView::makePanelButton(PlayerPanel which, const QString& title, const QString& image)
{
    auto* button = new ALButton(m_topBar);
    // Without a title only the plain image is set. A titled button also gets the "_on" image and
    // the theme-coloured title for the selected states.
    if (title.isEmpty()) {
        button->setBackgroundImage(UIImage::imageNamed(image), Control::Normal);
    } else {
        const QPixmap on = UIImage::imageNamed(image + QStringLiteral("_on"));
        button->setBackgroundImage(UIImage::imageNamed(image), Control::Normal);
        button->setBackgroundImage(on, Control::Selected);
        button->setBackgroundImage(on, Control::Selected | Control::Highlighted);
        button->setTitle(title, Control::Normal);
        button->setTitleFont(Font::system(17));
        button->setTitleColor(Qt::white, Control::Normal);
        button->setTitleColor(ThemeColor, Control::Selected);
        button->setTitleColor(ThemeColor, Control::Selected | Control::Highlighted);
    }
    // The button takes the size of its normal image.
    button->resize(UIImage::imageNamed(image).size());
    button->show();
    connect(button, &Control::touchUpInside, this, [this, which] { pressPanelButton(which); });
    // Storing the button in its slot is what lets isPanelOpen and the layout find it.
    slotOf(which).button = button;
    return button;
}

void PlayerControlView::placePanelButton(ALButton* button, double x)
{
    const int h = button->height();
    // Centred in the bar below its top 20 points.
    UI::setFrame(button, x, (m_topBar->height() - 20 - h) / 2.0 + 20, button->width(), h);
}

ALButton* PlayerControlView::panelButton(PlayerPanel which) const
{
    return slotOf(which).button;
}

void PlayerControlView::createLookBackButton()
{
    if (!m_topBar || slotOf(PlayerPanel::Programmes).button)
        return;
    ALButton* b = makePanelButton(PlayerPanel::Programmes, QStringLiteral("节目单"), QStringLiteral("player_common_btn"));
    placePanelButton(b, LandscapeScreenWidth - b->width() - 35);
}

void PlayerControlView::createChannelButton()
{
    if (!m_topBar || slotOf(PlayerPanel::Channels).button)
        return;
    // Needs the programmes button to exist first, because its left edge is the anchor; the buttons
    // run from right to left, 35 points apart.
    ALButton* b = makePanelButton(PlayerPanel::Channels, QStringLiteral("频道"), QStringLiteral("player_common_btn"));
    placePanelButton(b, ViewFrame::left(panelButton(PlayerPanel::Programmes)) - b->width() - 35);
}

void PlayerControlView::createDefinitionButtonWithOtherMedia(const QStringList& others, const QString& current)
{
    // The list and key are stored even when the button already exists, so the picker's next
    // refresh uses them.
    m_definitionOtherArray = others;
    m_currentDefinitonStr = current;
    if (!m_topBar || slotOf(PlayerPanel::Definition).button)
        return;
    ALButton* b = makePanelButton(PlayerPanel::Definition, QStringLiteral("清晰度"), QStringLiteral("player_common_btn"));
    placePanelButton(b, ViewFrame::left(panelButton(PlayerPanel::Channels)) - b->width() - 35);
}

void PlayerControlView::createMultiScreenBtn()
{
    if (!m_topBar)
        return;
    ALButton* b = panelButton(PlayerPanel::Devices);
    if (!b)
        b = makePanelButton(PlayerPanel::Devices, QString(), QStringLiteral("player_tv"));
    // The devices button goes 35 points left of the quality button. For example, with channels at
    // x 500 and width 80 but no quality button, right is 500 - 35 - 80 = 385.
    double right = m_topBar->width();
    if (ALButton* definition = panelButton(PlayerPanel::Definition))
        right = definition->x();
    else if (ALButton* channel = panelButton(PlayerPanel::Channels))
        right = channel->x() - 35 - channel->width(); // the quality button's place stays free
    placePanelButton(b, right - b->width() - 35);
    // The panel shows only in full screen and only once this button exists.
    updatePanelVisibility(PlayerPanel::Devices);
}

// ---------------------------------------------------------------------------
// Panels

QRect PlayerControlView::closedFrame(PlayerPanel which) const
{
    QWidget* panel = slotOf(which).panel;
    // Just past the right edge, keeping the panel's y and size; the slot must hold a panel.
    return QRect(width(), panel->y(), panel->width(), panel->height());
}

QRect PlayerControlView::openFrame(PlayerPanel which) const
{
    QWidget* panel = slotOf(which).panel;
    // For example, a 667-wide view puts the 260-wide channel panel at x 407.
    return QRect(width() - panelWidth(which), panel->y(), panel->width(), panel->height());
}

void PlayerControlView::setPanel(PlayerPanel which, QWidget* panel)
{
    PanelSlot& slot = slotOf(which);
    if (slot.panel == panel)
        return;
    // A previous panel in the slot is taken out of the view before it is replaced.
    if (slot.panel)
        UI::removeFromSuperview(slot.panel);
    slot.panel = panel;
    if (!panel)
        return;
    // Reparenting makes the channel and programme panels, which are built without a parent,
    // children of the overlay.
    panel->setParent(this);
    if (isSliding(which)) {
        UI::setFrame(panel, LandscapeScreenWidth, PanelTop, panelWidth(which), LandscapeScreenHeight - 140);
    } else {
        ALButton* button = slot.button;
        // The picker is centred under its button, or at mid-view if there is no button yet.
        const double cx = button ? button->x() + button->width() / 2.0 : width() / 2.0;
        UI::setOrigin(panel, cx - panel->width() / 2.0, PanelTop);
        UI::setAlpha(panel, 0);
    }
    // Raised above the bars and the curtain.
    panel->raise();
    // A panel put in the place of an open button opens with it.
    if (isPanelOpen(which)) {
        if (isSliding(which))
            panel->setGeometry(openFrame(which));
        else
            UI::setAlpha(panel, 1);
    }
    updatePanelVisibility(which);
}

QWidget* PlayerControlView::panel(PlayerPanel which) const
{
    return slotOf(which).panel;
}

void PlayerControlView::setPanelMaker(PlayerPanel which, std::function<QWidget*()> make,
                                      std::function<void(QWidget*)> beforeToggle)
{
    PanelSlot& slot = slotOf(which);
    slot.make = std::move(make);
    slot.beforeToggle = std::move(beforeToggle);
}

bool PlayerControlView::isPanelOpen(PlayerPanel which) const
{
    // A slot without a button never counts as open.
    const ALButton* button = slotOf(which).button;
    return button && button->isSelected();
}

bool PlayerControlView::hasOpenPanel() const
{
    for (PlayerPanel p : AllPanels)
        if (isPanelOpen(p))
            return true;
    return false;
}

void PlayerControlView::closeAtOnce(PlayerPanel which)
{
    PanelSlot& slot = slotOf(which);
    if (slot.button)
        slot.button->setSelected(false);
    if (!slot.panel)
        return;
    // Running animations stop first, so that a half-run open cannot finish after the panel has
    // been put away.
    Animation::stopAll(slot.panel);
    if (isSliding(which))
        slot.panel->setGeometry(closedFrame(which));
    else
        UI::setAlpha(slot.panel, 0);
}

void PlayerControlView::pressPanelButton(PlayerPanel which)
{
    PanelSlot& slot = slotOf(which);
    if (!slot.button)
        return;
    // The maker runs only while the slot is empty, and the hook runs only on presses after that;
    // if the maker returns null, the button still toggles, with no panel.
    if (!slot.panel && slot.make) {
        QWidget* made = slot.make();
        if (made)
            setPanel(which, made);
    } else if (slot.panel && slot.beforeToggle) {
        slot.beforeToggle(slot.panel);
    }

    slot.button->setSelected(!slot.button->isSelected());
    QWidget* panel = slot.panel;
    if (slot.button->isSelected()) {
        m_hiddenTimer->stop();
        // Other open panels close without animation, so at most one is open.
        for (PlayerPanel other : AllPanels)
            if (other != which && isPanelOpen(other))
                closeAtOnce(other);
        if (!panel)
            return;
        Animation::Group open(PanelDuration);
        if (isSliding(which))
            open.frame(panel, openFrame(which));
        else
            open.alpha(panel, 1);
        open.start();
    } else {
        startHiddenTimer();
        Animation::Group close(PanelDuration);
        if (panel) {
            if (isSliding(which))
                close.frame(panel, closedFrame(which));
            else
                close.alpha(panel, 0);
        }
        // Closing a panel also fades all the bars, unless the curtain holds them in full screen.
        if (!curtainHoldsBars())
            close.alpha(m_topBar, 0).alpha(m_bottomBar, 0).alpha(m_volumePan, 0);
        close.start();
    }
}

// fullScreen(false) calls this before the delegate hears of the change.
void PlayerControlView::hiddenAllComponents()
{
    for (PlayerPanel p : AllPanels)
        if (isPanelOpen(p))
            closeAtOnce(p);
    // The curtain came up: in full screen the top bar shows over it.
    if (curtainHoldsBars())
        showTopAndBottomBar();
    else
        startHiddenTimer();
}

// ---------------------------------------------------------------------------
// Reports from the panels

void PlayerControlView::channelClickedAt(int row)
{
    // The guard skips the report if closing the panel destroyed this view.
    QPointer<PlayerControlView> self(this);
    if (isPanelOpen(PlayerPanel::Channels))
        pressPanelButton(PlayerPanel::Channels);
    if (self && m_delegate)
        m_delegate->channelClickedAt(row);
}

void PlayerControlView::definitionClickedAt(const QString& key)
{
    // What plays is what the picker marks when it opens again.
    m_currentDefinitonStr = key;
    QPointer<PlayerControlView> self(this);
    if (isPanelOpen(PlayerPanel::Definition))
        pressPanelButton(PlayerPanel::Definition);
    if (self && m_delegate)
        m_delegate->definitionClickedAt(key);
}

void PlayerControlView::dayBtnClicked(int day)
{
    // A day choice leaves the programmes panel open.
    if (m_delegate)
        m_delegate->dayBtnClicked(day);
}

void PlayerControlView::programClicked(const ProgramObjectPtr& program, const DayProgramsObjectPtr& day)
{
    QPointer<PlayerControlView> self(this);
    if (isPanelOpen(PlayerPanel::Programmes))
        pressPanelButton(PlayerPanel::Programmes);
    if (self && m_delegate)
        m_delegate->programClicked(program, day);
}

void PlayerControlView::deviceTapped(const DeviceObjectPtr& device)
{
    QPointer<PlayerControlView> self(this);
    if (isPanelOpen(PlayerPanel::Devices))
        pressPanelButton(PlayerPanel::Devices);
    if (self && m_delegate)
        m_delegate->pushVideoToBoxBy(device);
}

std::function<void(const DeviceObjectPtr&)> PlayerControlView::deviceTapCompletion()
{
    // The completion holds only a guarded pointer, so a call after the view is gone does nothing.
    QPointer<PlayerControlView> self(this);
    return [self](const DeviceObjectPtr& device) {
        if (self)
            self->deviceTapped(device);
    };
}

// ---------------------------------------------------------------------------
// From the parts

void PlayerControlView::clickBtnToPlayOrPauseVideoBy(bool play)
{
    if (m_playbackDelegate)
        m_playbackDelegate->clickBtnToPlayOrPauseVideoBy(play);
}

void PlayerControlView::startSeek(double sliderValue)
{
    // The slider value is not passed on.
    Q_UNUSED(sliderValue);
    if (m_playbackDelegate)
        m_playbackDelegate->startSeek();
}

void PlayerControlView::endSeekTo(double fraction)
{
    if (m_playbackDelegate)
        m_playbackDelegate->endSeekTo(fraction);
}

void PlayerControlView::fullScreen(bool full)
{
    // Leaving full screen first closes any open panel at once.
    if (!full)
        hiddenAllComponents();
    if (m_delegate)
        m_delegate->fullScreen(full);
}

void PlayerControlView::replay()
{
    if (m_playbackDelegate)
        m_playbackDelegate->replay();
}

void PlayerControlView::requestToPlay()
{
    if (m_playbackDelegate)
        m_playbackDelegate->requestToPlay();
}

void PlayerControlView::gotoLogin()
{
    if (m_delegate)
        m_delegate->gotoLogin();
}
