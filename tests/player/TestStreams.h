// HLS test media, made by ffmpeg on first use and cached below a folder of
// the build tree: MPEG-TS segments of a test pattern with a tone, named
// seg000.ts, seg001.ts ... The default set is kSegmentCount segments of one
// second (colour bars, 320x240 at 25 frames/s); a Kind describes others.
// Playlists are written by the tests themselves, so that one set of segments
// serves as a programme, a live window, or a broken stream.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace TestStreams {

constexpr int kSegmentCount = 20;

struct Kind {
    QString name;            // the cache folder
    QString source;          // the lavfi pattern, without size and rate
    int width = 320;
    int height = 240;
    int framesPerSecond = 25;
    int segmentSeconds = 1;
    int segmentCount = kSegmentCount;

    int framesPerSegment() const { return framesPerSecond * segmentSeconds; }
};

// The default set: 20 one-second segments of colour bars, 320x240 at 25 frames/s.
inline Kind colourBars()
{
    return {QStringLiteral("hls-colourbars-v1"), QStringLiteral("testsrc"), 320, 240, 25, 1, kSegmentCount};
}

// A full-HD stream of 30 frames/s in two-second segments, as operators send.
inline Kind fullHd()
{
    return {QStringLiteral("hls-1080p30-v1"), QStringLiteral("testsrc2"), 1920, 1080, 30, 2, 8};
}

inline QString segmentName(int index)
{
    return QStringLiteral("seg%1.ts").arg(index, 3, 10, QLatin1Char('0'));
}

// The folder with the segments of a kind, made when missing; empty when ffmpeg
// failed. Safe when several test processes ask at once: each makes its own
// copy in a temporary folder and the first to finish puts it in place.
inline QString segmentsDir(const QString& cacheRoot, const Kind& kind = colourBars())
{
    const QString finalDir = QDir(cacheRoot).filePath(kind.name);
    const QString lastSegment = segmentName(kind.segmentCount - 1);
    if (QFileInfo::exists(QDir(finalDir).filePath(lastSegment)))
        return finalDir;

    QDir().mkpath(cacheRoot);
    QTemporaryDir work(QDir(cacheRoot).filePath(QStringLiteral("making-XXXXXX")));
    if (!work.isValid())
        return {};
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return {};
    const QString pattern = QStringLiteral("%1=size=%2x%3:rate=%4")
                                .arg(kind.source)
                                .arg(kind.width)
                                .arg(kind.height)
                                .arg(kind.framesPerSecond);
    const QString gop = QString::number(kind.framesPerSegment());
    QProcess process;
    process.setWorkingDirectory(work.path());
    process.start(ffmpeg, {
        "-hide_banner", "-loglevel", "error", "-nostdin",
        "-f", "lavfi", "-i", pattern,
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100",
        "-t", QString::number(kind.segmentCount * kind.segmentSeconds),
        "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
        "-g", gop, "-keyint_min", gop, "-sc_threshold", "0",
        "-c:a", "aac", "-b:a", "64k",
        "-f", "hls", "-hls_time", QString::number(kind.segmentSeconds), "-hls_list_size", "0",
        "-hls_playlist_type", "vod", "-hls_segment_filename", "seg%03d.ts", "made.m3u8",
    });
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    if (!QFileInfo::exists(QDir(work.path()).filePath(lastSegment)))
        return {};
    work.setAutoRemove(false);
    if (!QDir().rename(work.path(), finalDir))
        QDir(work.path()).removeRecursively(); // someone else was first
    return QFileInfo::exists(QDir(finalDir).filePath(lastSegment)) ? finalDir : QString();
}

// A media playlist of segments [first, first + count), their URIs prefixed
// with uriPrefix; a programme (with its end list) or a live window.
inline QByteArray playlist(const QString& uriPrefix, int first, int count, bool programme, int segmentSeconds = 1)
{
    QByteArray text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" + QByteArray::number(segmentSeconds) + "\n";
    text += "#EXT-X-MEDIA-SEQUENCE:" + QByteArray::number(first) + "\n";
    if (programme)
        text += "#EXT-X-PLAYLIST-TYPE:VOD\n";
    for (int i = first; i < first + count; ++i)
        text += "#EXTINF:" + QByteArray::number(segmentSeconds) + ".000000,\n" + (uriPrefix + segmentName(i)).toUtf8() + "\n";
    if (programme)
        text += "#EXT-X-ENDLIST\n";
    return text;
}

} // namespace TestStreams
