/*
 * Edits MPEG-2 transport stream bytes in place, one PacketSize packet at a time; packets without
 * the 0x47 sync byte are skipped and a trailing partial packet is ignored. payloadPacketCounts
 * counts payload packets per PID. shift adds a tick offset to PCR and OPCR bases and to PES PTS
 * and DTS, wrapping modulo TimestampModulus, and advances each PID's continuity counter by a given
 * offset. firstPts reports the first PTS found, optionally for one PID only.
 */
#include "TsShift.h"

namespace democms::ts {

namespace {

int pidOf(const unsigned char* packet)
{
    // The 13-bit PID: the low 5 bits of byte 1 followed by byte 2.
    return ((packet[1] & 0x1F) << 8) | packet[2];
}

bool hasPayload(const unsigned char* packet)
{
    return (packet[3] & 0x10) != 0;
}

// Offset of the payload in the packet, or -1 when the adaptation field is malformed.
int payloadOffset(const unsigned char* packet)
{
    int offset = 4;
    if (packet[3] & 0x20) {
        // The adaptation field length byte, plus that byte itself.
        offset += 1 + packet[4];
        if (offset > PacketSize)
            return -1;
    }
    return offset;
}

qint64 readTimestamp(const unsigned char* p)
{
    // A 33-bit value spread over five bytes with marker bits in between, read back as one number.
    return (qint64(p[0] & 0x0E) << 29) | (qint64(p[1]) << 22) | (qint64(p[2] & 0xFE) << 14)
        | (qint64(p[3]) << 7) | (qint64(p[4]) >> 1);
}

void writeTimestamp(unsigned char* p, qint64 value)
{
    // Keeps the 4-bit prefix and the marker bits.
    p[0] = static_cast<unsigned char>((p[0] & 0xF1) | ((value >> 29) & 0x0E));
    p[1] = static_cast<unsigned char>(value >> 22);
    p[2] = static_cast<unsigned char>(((value >> 14) & 0xFE) | (p[2] & 0x01));
    p[3] = static_cast<unsigned char>(value >> 7);
    p[4] = static_cast<unsigned char>(((value << 1) & 0xFE) | (p[4] & 0x01));
}

qint64 wrapped(qint64 value)
{
    // C++ % keeps the sign, so a negative remainder is moved into [0, TimestampModulus).
    value %= TimestampModulus;
    return value < 0 ? value + TimestampModulus : value;
}

void shiftClockReference(unsigned char* p, qint64 ticks)
{
    // Only the 33-bit base is shifted; the reserved bits and the 9-bit extension in the low 7 bits
    // of byte 4 and in byte 5 are kept.
    qint64 base = (qint64(p[0]) << 25) | (qint64(p[1]) << 17) | (qint64(p[2]) << 9) | (qint64(p[3]) << 1)
        | (qint64(p[4]) >> 7);
    base = wrapped(base + ticks);
    p[0] = static_cast<unsigned char>(base >> 25);
    p[1] = static_cast<unsigned char>(base >> 17);
    p[2] = static_cast<unsigned char>(base >> 9);
    p[3] = static_cast<unsigned char>(base >> 1);
    p[4] = static_cast<unsigned char>(((base & 1) << 7) | (p[4] & 0x7F));
}

// Stream ids whose PES header has no optional part (no timestamps).
bool hasOptionalHeader(int streamId)
{
    return streamId != 0xBC && streamId != 0xBE && streamId != 0xBF && streamId != 0xF0 && streamId != 0xF1
        && streamId != 0xF2 && streamId != 0xF8 && streamId != 0xFF;
}

// The offsets of the PTS and DTS fields of the PES that starts in this packet (-1: none).
void timestampFields(const unsigned char* packet, int* ptsAt, int* dtsAt)
{
    *ptsAt = -1;
    *dtsAt = -1;
    // Only a packet with payload_unit_start set begins a PES, so only it can carry a PES header.
    if (!(packet[1] & 0x40) || !hasPayload(packet))
        return;
    const int start = payloadOffset(packet);
    // Needs the 9-byte PES header plus the 5-byte PTS inside this packet.
    if (start < 0 || start + 14 > PacketSize)
        return;
    const unsigned char* pes = packet + start;
    if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || !hasOptionalHeader(pes[3]))
        return;
    // PTS_DTS_flags: 2 means PTS only and 3 means PTS and DTS; the DTS is used only when all 5 of
    // its bytes fit.
    const int flags = pes[7] >> 6;
    if (flags & 0x2)
        *ptsAt = start + 9;
    if (flags == 0x3 && start + 19 <= PacketSize)
        *dtsAt = start + 14;
}

} // namespace

QHash<int, int> payloadPacketCounts(const QByteArray& data)
{
    QHash<int, int> counts;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    for (qsizetype at = 0; at + PacketSize <= data.size(); at += PacketSize) {
        const unsigned char* packet = bytes + at;
        if (packet[0] == 0x47 && hasPayload(packet))
            ++counts[pidOf(packet)];
    }
    return counts;
}

void shift(QByteArray& data, qint64 ticks, const QHash<int, int>& continuityOffsets)
{
    // Reduced once so that adding it to a timestamp below the modulus cannot go negative.
    ticks = wrapped(ticks);
    auto* bytes = reinterpret_cast<unsigned char*>(data.data());
    for (qsizetype at = 0; at + PacketSize <= data.size(); at += PacketSize) {
        unsigned char* packet = bytes + at;
        if (packet[0] != 0x47)
            continue;
        const int pid = pidOf(packet);
        if (hasPayload(packet)) {
            // Applied only to payload packets, the same packets payloadPacketCounts counted; a PID
            // with no entry gets offset 0.
            const int offset = continuityOffsets.value(pid) & 0x0F;
            packet[3] = static_cast<unsigned char>((packet[3] & 0xF0) | ((packet[3] + offset) & 0x0F));
        }
        // With zero ticks only the continuity counters change.
        if (ticks == 0)
            continue;
        // Needs an adaptation field of non-zero length that ends inside the packet. Its flags byte
        // comes first, the 6-byte PCR follows if flagged, and the OPCR comes after that.
        if ((packet[3] & 0x20) && packet[4] > 0 && 5 + packet[4] <= PacketSize) {
            const int flags = packet[5];
            int field = 6;
            if ((flags & 0x10) && field + 6 <= 5 + packet[4]) { // PCR
                shiftClockReference(packet + field, ticks);
                field += 6;
            }
            if ((flags & 0x08) && field + 6 <= 5 + packet[4]) // OPCR
                shiftClockReference(packet + field, ticks);
        }
        int ptsAt = -1;
        int dtsAt = -1;
        timestampFields(packet, &ptsAt, &dtsAt);
        if (ptsAt >= 0)
            writeTimestamp(packet + ptsAt, wrapped(readTimestamp(packet + ptsAt) + ticks));
        if (dtsAt >= 0)
            writeTimestamp(packet + dtsAt, wrapped(readTimestamp(packet + dtsAt) + ticks));
    }
}

std::optional<qint64> firstPts(const QByteArray& data, int pid)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    for (qsizetype at = 0; at + PacketSize <= data.size(); at += PacketSize) {
        const unsigned char* packet = bytes + at;
        // A negative pid accepts packets of every PID.
        if (packet[0] != 0x47 || (pid >= 0 && pidOf(packet) != pid))
            continue;
        int ptsAt = -1;
        int dtsAt = -1;
        timestampFields(packet, &ptsAt, &dtsAt);
        if (ptsAt >= 0)
            return readTimestamp(packet + ptsAt);
    }
    return std::nullopt;
}

} // namespace democms::ts
