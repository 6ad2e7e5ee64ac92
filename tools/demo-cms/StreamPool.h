// The HLS side of the demo CMS: a pool of pre-made 2-second segments per
// quality (and one audio-only pool for radio) turned into an endless live
// stream whose window follows the clock, and into finished programme streams.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace democms {

enum class PoolKind { Low, Std, Hd, Radio };
inline constexpr int PoolKindCount = 4;

QString poolName(PoolKind kind);
// The pool for a quality key ("low", "std", "hd"; "sd" and "4k" take "hd");
// radio channels always use the radio pool. nullopt for an unknown key.
std::optional<PoolKind> poolForQuality(const QString& quality, bool radio);

class StreamPool {
public:
    static constexpr int LiveWindow = 6;         // segments in a live playlist
    static constexpr int MaxProgrammeSeconds = 86400; // the longest programme a URL may name

    explicit StreamPool(QString dir = QString());

    QString dir() const { return m_dir; }
    // Reads the pools' playlists and counts their packets; true when every pool is complete.
    bool load();
    bool isReady() const { return m_ready; }
    QString error() const { return m_error; }

    int segmentCount(PoolKind kind) const;
    double segmentSeconds(PoolKind kind) const;  // mean length of a segment
    qint64 loopTicks(PoolKind kind) const;       // 90 kHz length of one pass

    // Live: the newest LiveWindow segments that have ended `elapsedMs` after the
    // stream's start; the media sequence grows with the clock; no ENDLIST.
    QByteArray livePlaylist(PoolKind kind, qint64 elapsedMs) const;
    // A finished programme of `lengthSeconds` (at most MaxProgrammeSeconds), as many
    // segments of the loop as it lasts, with ENDLIST.
    QByteArray programmePlaylist(PoolKind kind, int lengthSeconds) const;
    int programmeSegmentCount(PoolKind kind, int lengthSeconds) const;
    // Segment `sequence` of the endless loop, with its timestamps moved on; nullopt when unavailable.
    std::optional<QByteArray> segment(PoolKind kind, qint64 sequence) const;

private:
    struct Segment {
        QString path;
        double seconds = 0;
    };
    struct Pool {
        QList<Segment> segments;
        qint64 loopTicks = 0;
        QHash<int, int> payloadPackets;
        int targetDuration = 1;
    };
    bool loadPool(PoolKind kind, Pool* pool);
    QByteArray header(const Pool& pool, qint64 mediaSequence) const;

    QString m_dir;
    Pool m_pools[PoolKindCount];
    bool m_ready = false;
    QString m_error;
};

} // namespace democms
