/*
 * Turns the pre-made segment folders into HLS playlists and segment bytes. load reads, for each
 * PoolKind, <dir>/<poolName>/index.m3u8. It records each segment's path and length, the packets
 * per PID that carry a payload, the loop length in 90 kHz ticks and a target duration. Nothing is
 * served until every pool has loaded and m_ready is set. Playlists number segments with a sequence
 * that keeps growing and map it onto the loop by modulo. segment() then moves the timestamps and
 * continuity counters of every pass after the first so the repeated loop plays as one continuous
 * stream.
 */
#include "StreamPool.h"

#include "TsShift.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cmath>

namespace democms {

QString poolName(PoolKind kind)
{
    switch (kind) {
    case PoolKind::Low: return QStringLiteral("low");
    case PoolKind::Std: return QStringLiteral("std");
    case PoolKind::Hd: return QStringLiteral("hd");
    case PoolKind::Radio: return QStringLiteral("radio");
    }
    return QString();
}

std::optional<PoolKind> poolForQuality(const QString& quality, bool radio)
{
    const QString key = quality.toLower();
    // The key is checked before the radio test, so an unknown quality yields nullopt even for a
    // radio channel; "sd" and "4k" fall through to Hd.
    if (key != QLatin1String("low") && key != QLatin1String("std") && key != QLatin1String("hd")
        && key != QLatin1String("sd") && key != QLatin1String("4k"))
        return std::nullopt;
    if (radio)
        return PoolKind::Radio;
    if (key == QLatin1String("low"))
        return PoolKind::Low;
    if (key == QLatin1String("std"))
        return PoolKind::Std;
    return PoolKind::Hd;
}

StreamPool::StreamPool(QString dir)
    : m_dir(std::move(dir))
{
}

bool StreamPool::load()
{
    // Loads pools in enum order and stops at the first failure with m_error set and m_ready false;
    // pools already loaded by then stay replaced.
    m_ready = false;
    m_error.clear();
    if (m_dir.isEmpty()) {
        m_error = QStringLiteral("no streams folder");
        return false;
    }
    // The marker file is only tested for existence, never read.
    if (!QFile::exists(QDir(m_dir).filePath(QStringLiteral("pool.txt")))) {
        m_error = QStringLiteral("no complete pool in %1").arg(m_dir);
        return false;
    }
    for (int i = 0; i < PoolKindCount; ++i) {
        Pool pool;
        if (!loadPool(static_cast<PoolKind>(i), &pool))
            return false;
        m_pools[i] = pool;
    }
    m_ready = true;
    return true;
}

bool StreamPool::loadPool(PoolKind kind, Pool* pool)
{
    const QDir dir(QDir(m_dir).filePath(poolName(kind)));
    QFile playlist(dir.filePath(QStringLiteral("index.m3u8")));
    if (!playlist.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read %1").arg(playlist.fileName());
        return false;
    }
    static const QRegularExpression segmentName(QStringLiteral("^seg[0-9]{1,6}\\.ts$"));
    // Length from the last valid #EXTINF, or -1. It is reset after each segment, so every segment
    // line needs its own tag.
    double pending = -1;
    double total = 0;
    double longest = 0;
    const QList<QByteArray> lines = playlist.readAll().split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1String("#EXTINF:"))) {
            bool ok = false;
            // "#EXTINF:2.000000,title" gives "2.000000,title", then "2.000000", then 2.0. A length
            // that does not parse, is 0 or less, or is over 60 stays -1, and the next segment line
            // then fails.
            pending = line.mid(8).section(QLatin1Char(','), 0, 0).toDouble(&ok);
            if (!ok || pending <= 0 || pending > 60)
                pending = -1;
        } else if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) {
            // Only bare names of the form seg plus 1 to 6 digits plus .ts are accepted, so no
            // entry can point outside the pool folder.
            if (pending <= 0 || !segmentName.match(line).hasMatch()) {
                m_error = QStringLiteral("unexpected entry in %1").arg(playlist.fileName());
                return false;
            }
            QFile file(dir.filePath(line));
            if (!file.open(QIODevice::ReadOnly)) {
                m_error = QStringLiteral("missing segment %1").arg(file.fileName());
                return false;
            }
            // Summed over the whole playlist, these are the payload packets per PID in one pass of
            // the loop; segment() uses them for continuity offsets.
            const QHash<int, int> counts = ts::payloadPacketCounts(file.readAll());
            for (auto it = counts.begin(); it != counts.end(); ++it)
                pool->payloadPackets[it.key()] += it.value();
            pool->segments.append({file.fileName(), pending});
            total += pending;
            longest = std::max(longest, pending);
            pending = -1;
        }
    }
    if (pool->segments.isEmpty()) {
        m_error = QStringLiteral("no segments in %1").arg(playlist.fileName());
        return false;
    }
    // The pools are whole milliseconds long; the playlist rounds each segment.
    pool->loopTicks = std::llround(total * 1000.0) * 90;
    // The longest segment rounded to whole seconds, at least 1: 2.002 s gives 2.
    pool->targetDuration = std::max(1, static_cast<int>(std::lround(longest)));
    return true;
}

int StreamPool::segmentCount(PoolKind kind) const
{
    return m_pools[static_cast<int>(kind)].segments.size();
}

double StreamPool::segmentSeconds(PoolKind kind) const
{
    const Pool& pool = m_pools[static_cast<int>(kind)];
    // An empty or unloaded pool reports 2 seconds so that callers never divide by zero.
    if (pool.segments.isEmpty())
        return 2.0;
    return double(pool.loopTicks) / 90000.0 / pool.segments.size();
}

qint64 StreamPool::loopTicks(PoolKind kind) const
{
    return m_pools[static_cast<int>(kind)].loopTicks;
}

QByteArray StreamPool::header(const Pool& pool, qint64 mediaSequence) const
{
    QByteArray text = "#EXTM3U\n#EXT-X-VERSION:3\n";
    text += "#EXT-X-TARGETDURATION:" + QByteArray::number(pool.targetDuration) + "\n";
    text += "#EXT-X-MEDIA-SEQUENCE:" + QByteArray::number(mediaSequence) + "\n";
    return text;
}

QByteArray StreamPool::livePlaylist(PoolKind kind, qint64 elapsedMs) const
{
    const Pool& pool = m_pools[static_cast<int>(kind)];
    if (!m_ready || pool.segments.isEmpty())
        return QByteArray();
    // Mean segment length in ms, at least 1: 1,800,000 ticks over 10 segments gives 2000.
    const qint64 segmentMs = std::max<qint64>(1, pool.loopTicks / 90 / pool.segments.size());
    // The newest segment that has ended, and the window before it.
    const qint64 newest = std::max<qint64>(elapsedMs / segmentMs - 1, LiveWindow - 1);
    const qint64 first = newest - LiveWindow + 1;
    QByteArray text = header(pool, first);
    for (qint64 sequence = first; sequence <= newest; ++sequence) {
        // The sequence modulo the pool size picks which segment's length is listed; the URI keeps
        // the absolute sequence, which segment() resolves.
        const Segment& segment = pool.segments[sequence % pool.segments.size()];
        text += "#EXTINF:" + QByteArray::number(segment.seconds, 'f', 6) + ",\n";
        text += QByteArray::number(sequence) + ".ts\n";
    }
    return text;
}

int StreamPool::programmeSegmentCount(PoolKind kind, int lengthSeconds) const
{
    const double seconds = segmentSeconds(kind);
    const int length = std::clamp(lengthSeconds, 1, MaxProgrammeSeconds);
    // The 1e-9 stops an exact multiple from rounding up: with 2 s segments, 60 s gives 30 and 61 s
    // gives 31.
    return std::max(1, static_cast<int>(std::ceil(length / seconds - 1e-9)));
}

QByteArray StreamPool::programmePlaylist(PoolKind kind, int lengthSeconds) const
{
    const Pool& pool = m_pools[static_cast<int>(kind)];
    if (!m_ready || pool.segments.isEmpty())
        return QByteArray();
    const int count = programmeSegmentCount(kind, lengthSeconds);
    // Starts at sequence 0 and wraps round the pool when the programme lasts longer than one pass.
    QByteArray text = header(pool, 0);
    text += "#EXT-X-PLAYLIST-TYPE:VOD\n";
    for (int sequence = 0; sequence < count; ++sequence) {
        const Segment& segment = pool.segments[sequence % pool.segments.size()];
        text += "#EXTINF:" + QByteArray::number(segment.seconds, 'f', 6) + ",\n";
        text += QByteArray::number(sequence) + ".ts\n";
    }
    text += "#EXT-X-ENDLIST\n";
    return text;
}

std::optional<QByteArray> StreamPool::segment(PoolKind kind, qint64 sequence) const
{
    const Pool& pool = m_pools[static_cast<int>(kind)];
    if (!m_ready || pool.segments.isEmpty() || sequence < 0)
        return std::nullopt;
    const qint64 size = pool.segments.size();
    QFile file(pool.segments[sequence % size].path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = file.readAll();
    // Pass 0 is served as stored; each later pass is shifted by pass × loopTicks.
    const qint64 pass = sequence / size;
    if (pass > 0) {
        QHash<int, int> offsets;
        for (auto it = pool.payloadPackets.begin(); it != pool.payloadPackets.end(); ++it)
            offsets.insert(it.key(), static_cast<int>((pass % 16) * it.value() % 16));
        // The product is taken in 128 bits so that a large sequence cannot overflow before it is
        // reduced modulo TimestampModulus.
        const auto product = static_cast<unsigned __int128>(pass) * static_cast<unsigned __int128>(pool.loopTicks);
        const auto ticks = static_cast<qint64>(product % static_cast<unsigned __int128>(ts::TimestampModulus));
        ts::shift(data, ticks, offsets);
    }
    return data;
}

} // namespace democms
