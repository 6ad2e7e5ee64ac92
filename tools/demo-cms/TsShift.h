// MPEG-TS rewriting for endless loops of a segment pool: each pass of the loop
// moves the timestamps (PTS, DTS, PCR) on by the pool's length and the
// continuity counters on by the pool's packet counts, so that a player sees
// one continuous stream.
#pragma once

#include <QByteArray>
#include <QHash>
#include <optional>

namespace democms::ts {

inline constexpr int PacketSize = 188;
inline constexpr qint64 TimestampModulus = qint64(1) << 33; // 90 kHz clock wraps here

// Packets that carry a payload, per PID (what the continuity counter counts).
QHash<int, int> payloadPacketCounts(const QByteArray& data);

// Adds `ticks` (90 kHz, taken modulo 2^33) to every PTS, DTS and PCR and, per
// PID, `continuityOffsets[pid]` to the continuity counter of packets with a
// payload. Packets that do not begin with the sync byte, and a trailing part
// packet, are left as they are.
void shift(QByteArray& data, qint64 ticks, const QHash<int, int>& continuityOffsets);

// The first PTS of a PES in the data (of one PID, or of any when pid < 0).
std::optional<qint64> firstPts(const QByteArray& data, int pid = -1);

} // namespace democms::ts
