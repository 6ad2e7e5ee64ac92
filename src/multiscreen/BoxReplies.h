// Reading the XML replies of a set-top box (as XMLParser trees, root qv_tv_ac).
#pragma once

#include <QVariantMap>

// What the box plays and where, in the box's own time unit.
struct PlayState {
    qint64 now_pos = 0;
    qint64 time_len = 0;
    bool isLive = false; // "live" or "tstv"
};

namespace BoxReplies {

// qv_tv_ac / arg_list / arg (name, value), read from the list under
// "argsArray" only, so a reply with a single arg yields the defaults. "now_pos"
// and "time_len" take the leading whole number of their value (the last
// occurrence wins); any "type" of "live" or "tstv" marks the stream as live.
PlayState playStateFrom(const QVariantMap& root);

// Whether qv_tv_ac / result @reason is exactly "OK".
bool playAcceptedFrom(const QVariantMap& root);

} // namespace BoxReplies
