// The overlay's device list, which its owner supplies: the announced boxes
// (MultiDevicesTableView) in the overlay's device place.
#pragma once

class PlayerControlView;

namespace OverlayDeviceList {

// Gives the overlay's device place its maker: the list is made at the first
// press of the device button; every opening copies the announced boxes again
// and takes the discovery hand-over back (the remote-control screen takes it
// while it is open); a tapped box goes to the overlay's device report.
void supply(PlayerControlView* overlay);

} // namespace OverlayDeviceList
