// The kinds of live channel, as a channel record's channel_mode_value names
// them ("0" TV, "2" radio); the record keeps the text it was sent.
#pragma once

#include "model/ItemObject.h"

#include <optional>

enum class ChannelMode { Tv = 0, Radio = 2 };

// channel_mode_value read as a whole number ("" reads as 0); none for a
// number that names no mode.
std::optional<ChannelMode> channelModeOf(const ItemObject& channel);
