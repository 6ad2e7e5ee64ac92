// HLS: timestamp shifting of MPEG-TS, live and programme playlists from a
// segment pool, and the pool that the stream script makes with ffmpeg.
#include "CmsTestSupport.h"
#include "TsShift.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace democms;
using namespace democms::test;

namespace {

// 2^33, the range of the 33-bit PTS, DTS and PCR base; shifted values wrap modulo this, so Wrap -
// 100 shifted by 250 becomes 150.
constexpr qint64 Wrap = qint64(1) << 33;

// Packs a 33-bit value into the 5-byte PES timestamp layout: a 4-bit prefix (2 for PTS alone, 3
// for PTS with DTS, 1 for DTS), then bits 32..30, 29..15 and 14..0, each group followed by a
// marker bit set to 1.
void putTimestamp(QByteArray& packet, int at, int prefix, qint64 value)
{
    packet[at] = char((prefix << 4) | (((value >> 30) & 7) << 1) | 1);
    packet[at + 1] = char((value >> 22) & 0xFF);
    packet[at + 2] = char((((value >> 15) & 0x7F) << 1) | 1);
    packet[at + 3] = char((value >> 7) & 0xFF);
    packet[at + 4] = char(((value & 0x7F) << 1) | 1);
}

// Inverse of putTimestamp: the 0x0E mask takes bits 32..30 from just above the first marker, and
// each later group drops its marker bit with a right shift.
qint64 getTimestamp(const QByteArray& packet, int at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(packet.constData()) + at;
    return (qint64(p[0] & 0x0E) << 29) | (qint64(p[1]) << 22) | (qint64(p[2] >> 1) << 15) | (qint64(p[3]) << 7)
        | (p[4] >> 1);
}

// Reads the 33-bit PCR base from bytes 6..10; this only works for packets built by pesPacket with
// a PCR, whose adaptation field begins at byte 4.
qint64 getPcrBase(const QByteArray& packet)
{
    const auto* p = reinterpret_cast<const unsigned char*>(packet.constData()) + 6;
    return (qint64(p[0]) << 25) | (qint64(p[1]) << 17) | (qint64(p[2]) << 9) | (qint64(p[3]) << 1) | (p[4] >> 7);
}

// One 188-byte packet: a PES start (PTS, optionally DTS) on `pid`, with a PCR when asked.
QByteArray pesPacket(int pid, int cc, qint64 pts, std::optional<qint64> dts = {}, std::optional<qint64> pcr = {})
{
    // Filling with 0xFF makes every byte not written below stuffing.
    QByteArray packet(ts::PacketSize, char(0xFF));
    packet[0] = 0x47;
    // 0x40 is payload_unit_start_indicator; the low 5 bits carry the top of the 13-bit PID.
    packet[1] = char(0x40 | ((pid >> 8) & 0x1F));
    packet[2] = char(pid & 0xFF);
    int at = 4;
    if (pcr) {
        // 0x30 means an adaptation field followed by payload; the continuity counter sits in the
        // low nibble.
        packet[3] = char(0x30 | cc);
        // Adaptation field length 7: one flags byte plus six PCR bytes.
        packet[4] = 7;
        packet[5] = 0x10;
        const qint64 base = *pcr;
        // The base's bits 32..1 fill four bytes; bit 0 goes to the top of byte 10.
        packet[6] = char(base >> 25);
        packet[7] = char(base >> 17);
        packet[8] = char(base >> 9);
        packet[9] = char(base >> 1);
        packet[10] = char(((base & 1) << 7) | 0x7E | 0x01); // reserved bits, extension's top bit
        packet[11] = char(0x23);                            // extension's low bits
        // The PES header starts after 4 header bytes plus the 8-byte adaptation field.
        at = 12;
    } else {
        packet[3] = char(0x10 | cc);
    }
    // PES start code, video stream id 0xE0, unbounded length, PTS_DTS flags (0xC0 both, 0x80 PTS
    // only) and header length 10 or 5 to match.
    const char pes[] = {0, 0, 1, char(0xE0), 0, 0, char(0x80), char(dts ? 0xC0 : 0x80), char(dts ? 10 : 5)};
    // Replacing 9 bytes with 9 keeps the packet at 188 bytes.
    packet.replace(at, 9, QByteArray(pes, 9));
    putTimestamp(packet, at + 9, dts ? 3 : 2, pts);
    if (dts)
        putTimestamp(packet, at + 14, 1, *dts);
    return packet;
}

// A packet that is not a PES start; with payload false it carries an adaptation field only, which
// does not advance the continuity counter.
QByteArray plainPacket(int pid, int cc, bool payload = true)
{
    QByteArray packet(ts::PacketSize, char(0xFF));
    packet[0] = 0x47;
    packet[1] = char((pid >> 8) & 0x1F);
    packet[2] = char(pid & 0xFF);
    packet[3] = char((payload ? 0x10 : 0x20) | cc);
    if (!payload)
        packet[4] = char(183);
    return packet;
}

// The continuity counter is the low nibble of byte 3 of the packet at packetIndex.
int ccOf(const QByteArray& data, int packetIndex)
{
    return data[packetIndex * ts::PacketSize + 3] & 0x0F;
}

// A pool of four 2-second segments per kind, two packets each on PID 256.
QString makeFakePool(const QString& root)
{
    for (int kind = 0; kind < PoolKindCount; ++kind) {
        const QString dir = QDir(root).filePath(poolName(PoolKind(kind)));
        QDir().mkpath(dir);
        QByteArray playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
        for (int i = 0; i < 4; ++i) {
            QFile segment(QDir(dir).filePath(QStringLiteral("seg%1.ts").arg(i, 3, 10, QLatin1Char('0'))));
            segment.open(QIODevice::WriteOnly);
            // 180000 ticks is 2 s at 90 kHz, one segment; the kind * 1000 offset tells the pools
            // apart, e.g. kind 3 starts at 129000.
            const qint64 pts = 126000 + kind * 1000 + i * 180000;
            // Counters 2i and 2i+1 run 0..7 across the four segments; DTS lags PTS by 3600 and PCR
            // by 7200.
            segment.write(pesPacket(256, (2 * i) % 16, pts, pts - 3600, pts - 7200) + plainPacket(256, (2 * i + 1) % 16));
            playlist += "#EXTINF:2.000000,\n" + segment.fileName().section('/', -1).toUtf8() + "\n";
        }
        QFile index(QDir(dir).filePath("index.m3u8"));
        index.open(QIODevice::WriteOnly);
        index.write(playlist + "#EXT-X-ENDLIST\n");
    }
    // The same marker file the stream script leaves behind, as the ffmpeg test checks.
    QFile stamp(QDir(root).filePath("pool.txt"));
    stamp.open(QIODevice::WriteOnly);
    stamp.write("fake pool\n");
    return root;
}

struct Playlist {
    // Stays -1 when the text has no media-sequence tag.
    qint64 sequence = -1;
    QStringList uris;
    bool endList = false;
};

// Splits on '\n' only: every non-empty line not starting with '#' counts as a URI.
Playlist parsePlaylist(const QByteArray& text)
{
    Playlist playlist;
    for (const QByteArray& line : text.split('\n')) {
        // 22 is the length of "#EXT-X-MEDIA-SEQUENCE:".
        if (line.startsWith("#EXT-X-MEDIA-SEQUENCE:"))
            playlist.sequence = line.mid(22).toLongLong();
        else if (line == "#EXT-X-ENDLIST")
            playlist.endList = true;
        else if (!line.isEmpty() && !line.startsWith('#'))
            playlist.uris << QString::fromUtf8(line);
    }
    return playlist;
}

class CmsStreams : public CmsFixture {
protected:
    // Points the server at a fake pool in place of the default start, which has no streams
    // directory.
    void SetUp() override { startCms(makeFakePool(folder.path())); }
    QTemporaryDir folder;
};

} // namespace

TEST(TsShift, MovesTimestampsAndCountersAcrossTheWrap)
{
    // The PTS is 100 ticks short of the wrap; DTS is 50 below it and the PCR base Wrap - 10.
    const qint64 pts = Wrap - 100;
    // Packet layout: 0 is a PES with PCR on PID 256 (cc 14), 1 is plain (cc 15), 2 is
    // adaptation-only (cc 9), 3 is a PES on PID 257 (cc 3), and then 4 bytes that are not a
    // packet.
    QByteArray data = pesPacket(256, 14, pts, pts - 50, Wrap - 10) + plainPacket(256, 15)
        + plainPacket(256, 9, /*payload*/ false) + pesPacket(257, 3, 5000) + QByteArray("tail");
    QByteArray broken = plainPacket(300, 1);
    broken[0] = 0x00; // not a packet: left alone
    // Inserted at packet index 4, just before the tail.
    data.insert(4 * ts::PacketSize, broken);
    const QByteArray before = data;

    // Maps each PID to its counter step; 257's step of 18 acts as 2 modulo 16.
    ts::shift(data, 250, {{256, 5}, {257, 16 + 2}});

    // The PES header starts at 12 because the PCR adaptation field comes first.
    EXPECT_EQ(getTimestamp(data, 12 + 9), 150);        // PTS wrapped
    EXPECT_EQ(getTimestamp(data, 12 + 14), 100);       // DTS wrapped
    EXPECT_EQ(getPcrBase(data), 240);                  // PCR base wrapped
    EXPECT_EQ(data[10] & 0x7F, before[10] & 0x7F);     // reserved bits and extension kept
    EXPECT_EQ(data[11], before[11]);
    EXPECT_EQ(data[12 + 9] & 0xF1, before[12 + 9] & 0xF1); // '0011' prefix and marker bits
    EXPECT_EQ(data[12 + 14] & 0xF1, before[12 + 14] & 0xF1);
    EXPECT_EQ(ccOf(data, 0), (14 + 5) % 16);
    // (15 + 5) % 16 = 4: the counter wraps.
    EXPECT_EQ(ccOf(data, 1), (15 + 5) % 16);
    EXPECT_EQ(ccOf(data, 2), 9);                       // no payload: the counter does not move
    EXPECT_EQ(ccOf(data, 3), 3 + 2);
    EXPECT_EQ(ts::firstPts(data, 257), 5250);
    EXPECT_EQ(data.mid(4 * ts::PacketSize, ts::PacketSize), broken);
    EXPECT_TRUE(data.endsWith("tail"));

    // Counted on the unshifted data: PID 256 has two payload packets, because packet 2 carries
    // none.
    const QHash<int, int> counts = ts::payloadPacketCounts(before);
    EXPECT_EQ(counts.value(256), 2);
    EXPECT_EQ(counts.value(257), 1);
}

TEST_F(CmsStreams, LivePlaylistFollowsTheClockWithoutEnd)
{
    const QString url = call("apply_play_video", {{"qvs_video_id", "tv001"}, {"qvs_quality", "std"}})["url"].toString();
    const Reply first = get(url);
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.contentType, "application/vnd.apple.mpegurl");
    const Playlist before = parsePlaylist(first.body);
    EXPECT_FALSE(before.endList);
    // The live window has a fixed size, and each URI is its absolute sequence number followed by
    // ".ts".
    ASSERT_EQ(before.uris.size(), StreamPool::LiveWindow);
    for (int i = 0; i < before.uris.size(); ++i)
        EXPECT_EQ(before.uris[i], QStringLiteral("%1.ts").arg(before.sequence + i));

    // 10 s at 2 s a segment moves the window by 5.
    clockNow = clockNow.addSecs(10);
    const Playlist later = parsePlaylist(get(url).body);
    EXPECT_EQ(later.sequence, before.sequence + 5);
    EXPECT_FALSE(later.endList);
    // 11.999 s is still 5 segments; one more millisecond reaches 12 s, which makes 6.
    clockNow = clockNow.addMSecs(1999);
    EXPECT_EQ(parsePlaylist(get(url).body).sequence, later.sequence);
    clockNow = clockNow.addMSecs(1);
    EXPECT_EQ(parsePlaylist(get(url).body).sequence, later.sequence + 1);

    // Every listed segment is served as MPEG-TS.
    const QString folderUrl = url.section('/', 0, -2);
    // The folder URL is the playlist URL without its last path part.
    const Reply segment = get(folderUrl + "/" + later.uris.last());
    EXPECT_EQ(segment.status, 200);
    EXPECT_EQ(segment.contentType, "video/mp2t");
}

TEST_F(CmsStreams, ProgrammePlaylistIsFinishedAndLastsTheProgramme)
{
    const QJsonObject guide = call("get_playbill", {{"qvs_video_id", "tv003"}});
    // The first programme of the guide's third day.
    const QJsonObject day = guide["day"][2].toObject();
    const QJsonObject programme = day["item"][0].toObject();
    const int length = programme["time_len"].toString().toInt();
    ASSERT_GT(length, 600); // longer than a few loops of the pool
    const QString url = call("apply_play_video", {{"qvs_video_id", "tv003"},
                                                  {"qvs_quality", "hd"},
                                                  {"qvs_day", day["day"].toString()},
                                                  {"qvs_begin", programme["begin"].toString()},
                                                  {"qvs_time_len", programme["time_len"].toString()}})["url"].toString();
    const Playlist full = parsePlaylist(get(url).body);
    EXPECT_TRUE(full.endList);
    // A programme playlist is finished and always counts from 0.
    EXPECT_EQ(full.sequence, 0);
    // Rounds up: a 601 s programme gives 301 segments, the last one lasting 1 s.
    const int segments = (length + 1) / 2; // 2-second segments, the last one cut short
    ASSERT_EQ(full.uris.size(), segments);
    EXPECT_EQ(full.uris.last(), QStringLiteral("%1.ts").arg(segments - 1));
    const QString programmeUrl = url.section('/', 0, -2);
    EXPECT_EQ(get(programmeUrl + QStringLiteral("/%1.ts").arg(segments - 1)).status, 200);
    // One past the last segment is not served.
    EXPECT_EQ(get(programmeUrl + QStringLiteral("/%1.ts").arg(segments)).status, 404);

    // Dropping both the file and the length part leaves a folder that takes any length in seconds
    // as a path part.
    const QString folderUrl = url.section('/', 0, -3);
    const Playlist shortOne = parsePlaylist(get(folderUrl + "/7/index.m3u8").body);
    // ceil(7 / 2) = 4 segments.
    EXPECT_EQ(shortOne.uris, QStringList({"0.ts", "1.ts", "2.ts", "3.ts"})); // 7 s in 2-second segments
    EXPECT_EQ(get(folderUrl + "/7/3.ts").status, 200);
    EXPECT_EQ(get(folderUrl + "/7/4.ts").status, 404);
    // A whole day at most.
    EXPECT_EQ(parsePlaylist(get(folderUrl + "/86400/index.m3u8").body).uris.size(), 43200);
    EXPECT_EQ(get(folderUrl + "/86400/43199.ts").status, 200);
    EXPECT_EQ(get(folderUrl + "/86401/index.m3u8").status, 404);
}

TEST_F(CmsStreams, LoopedSegmentsContinueTimestampsAndCounters)
{
    StreamPool& pool = cms->streams();
    ASSERT_TRUE(pool.isReady());
    // 4 segments × 2 s × 90000 ticks.
    EXPECT_EQ(pool.loopTicks(PoolKind::Std), 4 * 2 * 90000);
    const QByteArray first = *pool.segment(PoolKind::Std, 1);
    // Index 9 is segment 1 again (9 mod 4 = 1), two whole loops later.
    const QByteArray third = *pool.segment(PoolKind::Std, 4 * 2 + 1); // the same file, two passes on
    EXPECT_EQ(*ts::firstPts(third), *ts::firstPts(first) + 2 * pool.loopTicks(PoolKind::Std));
    // Each loop adds 8 packets on the PID, so two loops move the counter by 16, which leaves it
    // unchanged modulo 16.
    EXPECT_EQ(ccOf(third, 0), (ccOf(first, 0) + 2 * 8) % 16);
    // Radio channels get the radio pool whatever the quality.
    EXPECT_EQ(*ts::firstPts(*pool.segment(PoolKind::Radio, 0)), 126000 + 3 * 1000);
    const Reply radio = get("/hls/live/fm001/std/0.ts");
    EXPECT_EQ(*ts::firstPts(radio.body), 126000 + 3 * 1000);
}

TEST_F(CmsFixture, StreamsAnswerUnavailableWithoutAPool)
{
    // The default fixture has no streams directory, so both playlist and segment requests answer
    // 503.
    EXPECT_EQ(get("/hls/live/tv001/std/index.m3u8").status, 503);
    EXPECT_EQ(get("/hls/live/tv001/std/0.ts").status, 503);
}

TEST_F(CmsFixture, MissingPoolIsMadeByTheStreamScript)
{
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir folder;
    const QString dir = QDir(folder.path()).filePath("streams");
    // The server runs the script itself; four segments a pool keep it short.
    CmsOptions options;
    options.port = 0;
    options.streamsDir = dir;
    options.streamsScript = QDir(folder.path()).filePath("make.sh");
    QFile wrapper(options.streamsScript);
    ASSERT_TRUE(wrapper.open(QIODevice::WriteOnly));
    // The wrapper passes on every argument and appends --segments 4, keeping the ffmpeg run short.
    wrapper.write("exec bash '" + QByteArray(VEXO_DEMO_STREAMS_SCRIPT) + "' \"$@\" --segments 4\n");
    wrapper.close();
    options.clock = [this] { return clockNow; };
    cms = std::make_unique<DemoCms>(options);
    // The spy is attached before start so the signal cannot be missed.
    QSignalSpy ready(cms.get(), &DemoCms::streamsReady);
    ASSERT_TRUE(cms->start());
    EXPECT_TRUE(cms->isMakingStreams());
    // While the script runs, streams answer 503.
    EXPECT_EQ(get("/hls/live/tv001/std/index.m3u8").status, 503);
    ASSERT_TRUE(ready.wait(90000));
    // The signal's first argument reports success.
    ASSERT_TRUE(ready.first().first().toBool());
    EXPECT_TRUE(QFile::exists(QDir(dir).filePath("pool.txt")));

    StreamPool& pool = cms->streams();
    ASSERT_TRUE(pool.isReady()) << pool.error().toStdString();
    for (int kind = 0; kind < PoolKindCount; ++kind) {
        SCOPED_TRACE(poolName(PoolKind(kind)).toStdString());
        EXPECT_EQ(pool.segmentCount(PoolKind(kind)), 4);
        // 8 s of 90 kHz ticks per loop.
        EXPECT_EQ(pool.loopTicks(PoolKind(kind)), 8 * 90000); // a whole number of video and audio frames
        const QByteArray first = *pool.segment(PoolKind(kind), 0);
        const QByteArray looped = *pool.segment(PoolKind(kind), 4);
        EXPECT_EQ(*ts::firstPts(looped), *ts::firstPts(first) + 8 * 90000);
    }
    const Reply segment = get("/hls/live/tv001/hd/1.ts");
    EXPECT_EQ(segment.status, 200);
    EXPECT_GT(segment.body.size(), 10 * ts::PacketSize);
    EXPECT_EQ(parsePlaylist(get("/hls/live/fm001/std/index.m3u8").body).uris.size(), StreamPool::LiveWindow);
}
