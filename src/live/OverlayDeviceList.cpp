/*
 * Gives the overlay its device panel. The first lambda builds a MultiDevicesTableView and passes
 * it the overlay's device tap completion. The second lambda, given the panel, reloads the list
 * from discovery, but only while the device panel is not open.
 */
#include "live/OverlayDeviceList.h"

#include "multiscreen/MultiDevicesTableView.h"
#include "player/PlayerControlView.h"
#include "uikit/Geometry.h"

namespace OverlayDeviceList {

void supply(PlayerControlView* overlay)
{
    if (!overlay)
        return;
    // Both run inside the overlay, which holds them.
    overlay->setPanelMaker(
        PlayerPanel::Devices,
        [overlay] {
            // x = LandscapeScreenWidth puts the list just past the right edge, so it starts
            // hidden. Its height leaves 140 of the landscape height free.
            const QRect closed(LandscapeScreenWidth, PlayerControlView::PanelTop,
                               PlayerControlView::panelWidth(PlayerPanel::Devices), LandscapeScreenHeight - 140);
            auto* list = new MultiDevicesTableView(closed);
            list->setTapCompletion(overlay->deviceTapCompletion());
            return list;
        },
        [overlay](QWidget* panel) {
            if (!overlay->isPanelOpen(PlayerPanel::Devices))
                if (auto* list = qobject_cast<MultiDevicesTableView*>(panel))
                    list->reloadFromDiscovery();
        });
}

} // namespace OverlayDeviceList
