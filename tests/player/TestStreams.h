// HLS test media, made by ffmpeg on first use and cached below a folder of
// the build tree: kSegmentCount MPEG-TS segments of one second each (colour
// bars, 320x240 at 25 frames/s, with a tone), named seg000.ts, seg001.ts ...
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

inline QString segmentName(int index)
{
    return QStringLiteral("seg%1.ts").arg(index, 3, 10, QLatin1Char('0'));
}

// The folder with the segments, made when missing; empty when ffmpeg failed.
// Safe when several test processes ask at once: each makes its own copy in a
// temporary folder and the first to finish puts it in place.
inline QString segmentsDir(const QString& cacheRoot)
{
    const QString finalDir = QDir(cacheRoot).filePath(QStringLiteral("hls-colourbars-v1"));
    if (QFileInfo::exists(QDir(finalDir).filePath(segmentName(kSegmentCount - 1))))
        return finalDir;

    QDir().mkpath(cacheRoot);
    QTemporaryDir work(QDir(cacheRoot).filePath(QStringLiteral("making-XXXXXX")));
    if (!work.isValid())
        return {};
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return {};
    QProcess process;
    process.setWorkingDirectory(work.path());
    process.start(ffmpeg, {
        "-hide_banner", "-loglevel", "error", "-nostdin",
        "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100",
        "-t", QString::number(kSegmentCount),
        "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
        "-g", "25", "-keyint_min", "25", "-sc_threshold", "0",
        "-c:a", "aac", "-b:a", "64k",
        "-f", "hls", "-hls_time", "1", "-hls_list_size", "0", "-hls_playlist_type", "vod",
        "-hls_segment_filename", "seg%03d.ts", "made.m3u8",
    });
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    if (!QFileInfo::exists(QDir(work.path()).filePath(segmentName(kSegmentCount - 1))))
        return {};
    work.setAutoRemove(false);
    if (!QDir().rename(work.path(), finalDir))
        QDir(work.path()).removeRecursively(); // someone else was first
    return QFileInfo::exists(QDir(finalDir).filePath(segmentName(kSegmentCount - 1))) ? finalDir : QString();
}

// A media playlist of segments [first, first + count), their URIs prefixed
// with uriPrefix; a programme (with its end list) or a live window.
inline QByteArray playlist(const QString& uriPrefix, int first, int count, bool programme)
{
    QByteArray text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n";
    text += "#EXT-X-MEDIA-SEQUENCE:" + QByteArray::number(first) + "\n";
    if (programme)
        text += "#EXT-X-PLAYLIST-TYPE:VOD\n";
    for (int i = first; i < first + count; ++i)
        text += "#EXTINF:1.000000,\n" + (uriPrefix + segmentName(i)).toUtf8() + "\n";
    if (programme)
        text += "#EXT-X-ENDLIST\n";
    return text;
}

} // namespace TestStreams
