/*
 * Entering and leaving share one placement step. It reparents, raises and shows the player view
 * and then the overlay, so the overlay ends over the picture, and it gives both the same frame.
 */
#include "player/PlayerFullScreen.h"

#include "player/BasePlayer.h"
#include "player/PlayerControlView.h"
#include "uikit/Geometry.h"

#include <QWidget>

namespace PlayerFullScreen {

namespace {

// Reparenting hides a widget; it comes back on top of its new siblings.
void moveTo(QWidget* view, QWidget* parent)
{
    if (!view || !parent)
        return;
    // setParent runs only when the parent differs, but raise and show run every time, so a widget
    // that is already in place is still brought to the front.
    if (view->parentWidget() != parent)
        view->setParent(parent);
    view->raise();
    view->show();
}

void place(PlayerControlView* overlay, QWidget* playerView, BasePlayer* player, QWidget* parent, const QRect& frame)
{
    if (!overlay)
        return;
    moveTo(playerView, parent);
    moveTo(overlay, parent);
    overlay->setGeometry(frame);
    // With a player, its own frame setter sizes the player view; without one, the view is sized
    // directly.
    if (player)
        player->setPlayerViewFrame(frame);
    else if (playerView)
        playerView->setGeometry(frame);
}

} // namespace

void enter(PlayerControlView* overlay, QWidget* playerView, BasePlayer* player, QWidget* host)
{
    if (!overlay || !host)
        return;
    overlay->setIsFullScreen(true);
    place(overlay, playerView, player, host, QRect(0, 0, LandscapeScreenWidth, LandscapeScreenHeight));
}

void leave(PlayerControlView* overlay, QWidget* playerView, BasePlayer* player, QWidget* screenView,
           const QRect& frame, const QList<QWidget*>& above)
{
    if (!overlay || !screenView)
        return;
    overlay->setIsFullScreen(false);
    place(overlay, playerView, player, screenView, frame);
    // These are moved after the overlay, so each ends above it, and each later one ends above the
    // earlier ones.
    for (QWidget* view : above)
        moveTo(view, screenView);
}

} // namespace PlayerFullScreen
