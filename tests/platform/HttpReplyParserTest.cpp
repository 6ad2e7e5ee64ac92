/*
 * Checks that HttpReplyParser frames a reply the same way whether its bytes arrive in one piece or
 * one at a time. It also checks that the parser stops with a named Failure once input breaks the
 * protocol or passes its body or head bound. A helper builds a parser with the two bounds, feeds
 * the wire in slices, optionally signals end of stream and returns it. The table test compares
 * state, failure, status, body and Content-Type, and a second test follows one parser through two
 * feeds.
 */
#include "platform/HttpReplyParser.h"

#include <gtest/gtest.h>

namespace {

using State = HttpReplyParser::State;
using Failure = HttpReplyParser::Failure;

struct ParseCase {
    const char* name;
    QByteArray wire;
    bool peerCloses;        // the connection ends after the bytes
    State state;
    Failure failure = Failure::None;
    // Zero leaves the status unchecked, which the cases whose status line is refused rely on.
    int status = 0;
    QByteArray body = QByteArray();        // null: not checked unless the reply is done
    QByteArray contentType = QByteArray(); // null: not checked
};

// Reads the wire in one piece and one byte at a time: both give the same reply.
HttpReplyParser parse(const QByteArray& wire, bool peerCloses, qsizetype slice, qint64 maxBody, qint64 maxHead)
{
    // maxBody and maxHead are the only bounds; the table test passes 100 and 256, so each case's
    // sizes are chosen around those numbers.
    HttpReplyParser parser(maxBody, maxHead);
    // With slice 1 every byte is a separate feed, so a parser that looks for a line end or a chunk
    // size across calls is exercised at every split point.
    for (qsizetype at = 0; at < wire.size(); at += slice)
        parser.feed(wire.mid(at, slice));
    // Without this the parser cannot tell a body that runs to the close from one still arriving,
    // as the two body-up-to-close cases show.
    if (peerCloses)
        parser.endOfStream();
    return parser;
}

TEST(HttpReplyParser, FramesRepliesAndRefusesWhatPassesItsBounds)
{
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    // Sizes are read against a body bound of 100 and a head bound of 256. Hex chunk size 65 is
    // 101, and 32 plus 33 hex is 50 plus 51, so the second chunk is refused after 50 bytes are
    // kept. Twelve 25-byte Continue replies make 300 head bytes though each alone fits. A 204
    // reply is done with an empty body whatever its Content-Length, and 101 is refused rather than
    // skipped like 100.
    const QList<ParseCase> cases = {
        {"length", ok + "Content-Type: text/xml\r\nContent-Length: 5\r\n\r\n<a/>\n", false, State::Done,
         Failure::None, 200, "<a/>\n", "text/xml"},
        {"bytes after the reply are not body", ok + "Content-Length: 2\r\n\r\nabcdef", false, State::Done,
         Failure::None, 200, "ab"},
        {"chunked with extension and trailer",
         ok + "Transfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\nA\r\n0123456789\r\n0\r\nT: 1\r\n\r\n", false,
         State::Done, Failure::None, 200, "abc0123456789"},
        {"chunked wins over length", ok + "Content-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n",
         false, State::Done, Failure::None, 200, "ab"},
        {"LF line ends", "HTTP/1.0 201 Created\nContent-Length: 2\ncontent-type: a/b\n\nhi", false, State::Done,
         Failure::None, 201, "hi", "a/b"},
        {"interim reply then the real one", "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 1\r\n\r\nz", false,
         State::Done, Failure::None, 200, "z"},
        {"folded header", ok + "Content-Type: text/\r\n xml\r\nContent-Length: 0\r\n\r\n", false, State::Done,
         Failure::None, 200, "", "text/ xml"},
        {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n", false, State::Done, Failure::None,
         204, ""},
        {"body up to the close", ok + "\r\nall of it", true, State::Done, Failure::None, 200, "all of it"},
        {"body up to a close that has not come", ok + "\r\nsome", false, State::Body, Failure::None, 200, "some"},
        {"equal repeated lengths", ok + "Content-Length: 3, 3\r\n\r\nabc", false, State::Done, Failure::None, 200, "abc"},
        {"cut short", ok + "Content-Length: 10\r\n\r\nabc", true, State::Failed, Failure::Truncated, 200, "abc"},
        {"cut in the head", ok + "Content-Le", true, State::Failed, Failure::Truncated, 200, ""},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", false, State::Failed, Failure::Malformed},
        {"status not three digits", "HTTP/1.1 2000 OK\r\n\r\n", false, State::Failed, Failure::Malformed},
        {"switching protocols", "HTTP/1.1 101 Switching\r\n\r\n", false, State::Failed, Failure::Malformed, 101},
        {"bad length", ok + "Content-Length: 12a\r\n\r\n", false, State::Failed, Failure::Malformed, 200},
        {"negative length", ok + "Content-Length: -1\r\n\r\n", false, State::Failed, Failure::Malformed, 200},
        {"lengths that disagree", ok + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n", false, State::Failed,
         Failure::Malformed, 200},
        {"header line without a colon", ok + "garbage\r\n\r\n", false, State::Failed, Failure::Malformed, 200},
        {"bad chunk size", ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", false, State::Failed, Failure::Malformed,
         200},
        {"chunk without its line end", ok + "Transfer-Encoding: chunked\r\n\r\n1\r\nab\r\n", false, State::Failed,
         Failure::Malformed, 200, "a"},
        {"length above the bound", ok + "Content-Length: 101\r\n\r\nabc", false, State::Failed, Failure::BodyTooLarge,
         200, ""},
        {"body above the bound", ok + "\r\n" + QByteArray(101, 'b'), false, State::Failed, Failure::BodyTooLarge, 200},
        {"chunk above the bound", ok + "Transfer-Encoding: chunked\r\n\r\n65\r\n", false, State::Failed,
         Failure::BodyTooLarge, 200, ""},
        {"chunks above the bound", ok + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray("32\r\n") + QByteArray(50, 'c')
             + "\r\n33\r\n",
         false, State::Failed, Failure::BodyTooLarge, 200, QByteArray(50, 'c')},
        {"head above the bound", ok + "X: " + QByteArray(300, 'h') + "\r\n\r\n", false, State::Failed,
         Failure::HeadTooLarge, 200},
        {"interim replies count against the head bound", QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(12),
         false, State::Failed, Failure::HeadTooLarge},
        {"trailer above the bound", ok + "Transfer-Encoding: chunked\r\n\r\n0\r\nT: " + QByteArray(300, 't') + "\r\n\r\n",
         false, State::Failed, Failure::HeadTooLarge, 200},
        {"endless chunk extension", ok + "Transfer-Encoding: chunked\r\n\r\n1;" + QByteArray(2000, 'e'), false,
         State::Failed, Failure::Malformed, 200},
    };
    for (const auto& c : cases) {
        // A wire of zero bytes would otherwise give a step of zero and the slicing loop would
        // never end; for a one-byte wire both runs are byte by byte.
        for (qsizetype slice : {c.wire.size() ? c.wire.size() : 1, qsizetype(1)}) {
            const HttpReplyParser p = parse(c.wire, c.peerCloses, slice, 100, 256);
            const std::string label = std::string(c.name) + (slice == 1 ? " (byte by byte)" : "");
            // The failure text goes into the message so a wrong state shows why the parser
            // stopped.
            EXPECT_EQ(p.state(), c.state) << label << " " << qPrintable(p.failureText());
            EXPECT_EQ(p.failure(), c.failure) << label;
            if (c.status) {
                EXPECT_EQ(p.status(), c.status) << label;
            }
            // Failed cases keep a null body by default and so skip this check; a case that sets a
            // body, even an empty one, has it checked, which pins how much was kept before the
            // failure.
            if (c.state == State::Done || !c.body.isNull()) {
                EXPECT_EQ(p.body(), c.body) << label;
            }
            if (!c.contentType.isNull()) {
                EXPECT_EQ(p.header("Content-Type"), c.contentType) << label;
            }
            // Holds for every case, failed ones included: the parser never keeps more than the
            // body bound.
            EXPECT_LE(p.body().size(), 100) << label;
        }
    }
}

TEST(HttpReplyParser, RefusesAnOversizedLengthOnceTheHeadIsIn)
{
    // Only the body bound is given here; the head bound is whatever the one-argument constructor
    // uses.
    HttpReplyParser p(1000);
    p.feed(QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 999999999999\r\n"));
    // An over-large Content-Length is not refused on its header line; the state stays Head until
    // the blank line ends the head.
    EXPECT_EQ(p.state(), State::Head);
    p.feed(QByteArray("\r\n"));
    EXPECT_EQ(p.state(), State::Failed);
    EXPECT_EQ(p.failure(), Failure::BodyTooLarge);
    EXPECT_TRUE(p.headComplete());
    // The declared length is reported in full even after the failure, though it does not fit in 32
    // bits.
    EXPECT_EQ(p.contentLength(), 999999999999);
    EXPECT_TRUE(p.failureText().contains("1000")) << qPrintable(p.failureText());
    // A header that never arrived reads as a null array, not an empty one.
    EXPECT_TRUE(p.header("X-Absent").isNull());
}

} // namespace
