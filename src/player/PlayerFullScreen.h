// Moves the player view and its overlay between their place on a screen and
// the whole window, and back. The widgets themselves move, so the player, its
// engine and the picture surface inside the player view stay as they are.
#pragma once

#include <QList>
#include <QRect>

class BasePlayer;
class PlayerControlView;
class QWidget;

namespace PlayerFullScreen {

// The overlay becomes full screen: (0, 0, 1024, 768) in host (the window's
// root view), with the player view under it.
void enter(PlayerControlView* overlay, QWidget* playerView, BasePlayer* player, QWidget* host);

// The overlay goes back to frame in screenView with the player view under
// it; above (the radio picture, say) are put back over the overlay in order.
void leave(PlayerControlView* overlay, QWidget* playerView, BasePlayer* player, QWidget* screenView,
           const QRect& frame, const QList<QWidget*>& above = {});

} // namespace PlayerFullScreen
