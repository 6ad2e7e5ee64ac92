/*
 * Maps a channel's mode text to ChannelMode. "0" gives Tv, "2" gives Radio, and any other number
 * gives none.
 */
#include "model/ChannelMode.h"

#include "platform/Safe.h"

std::optional<ChannelMode> channelModeOf(const ItemObject& channel)
{
    switch (Safe::integerValue(channel.channel_mode_value)) {
    case qint64(ChannelMode::Tv):
        return ChannelMode::Tv;
    case qint64(ChannelMode::Radio):
        return ChannelMode::Radio;
    default:
        return std::nullopt;
    }
}
