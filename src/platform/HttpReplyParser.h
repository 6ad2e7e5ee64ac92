// Reads one HTTP/1.x reply from the bytes of a connection, within limits: the
// status line and header lines together, and the body (after chunked decoding)
// each have a size bound, and a reply that passes one fails at once, before
// the rest is read. Interim 1xx replies are skipped. The body is delimited by
// chunked transfer coding, else by Content-Length, else by the end of the
// connection; 204 and 304 replies have none. Lines may end in CRLF or LF.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class HttpReplyParser {
public:
    static constexpr qint64 DefaultMaxHeadBytes = 64 * 1024;

    enum class State {
        Head,   // reading the status line and the headers
        Body,   // the head is complete; reading the body
        Done,   // the reply is complete
        Failed, // see failure()
    };
    enum class Failure { None, Malformed, HeadTooLarge, BodyTooLarge, Truncated };

    explicit HttpReplyParser(qint64 maxBodyBytes, qint64 maxHeadBytes = DefaultMaxHeadBytes);

    // Takes the next bytes of the connection. Bytes after a complete reply are ignored.
    void feed(const char* data, qsizetype size);
    void feed(const QByteArray& bytes) { feed(bytes.constData(), bytes.size()); }
    // The connection ended: completes a body that runs to the end, fails anything unfinished.
    void endOfStream();

    State state() const { return m_state; }
    Failure failure() const { return m_failure; }
    // What went wrong, for an error text.
    QString failureText() const;
    // The head is in (state Body or Done, or a failure in the body).
    bool headComplete() const { return m_headComplete; }

    int status() const { return m_status; }
    // The value of a header (name case-insensitive; repeated headers joined with ", ");
    // null when absent.
    QByteArray header(const QByteArray& name) const;
    // The body length the head announced; -1 when unknown (chunked or up to the end).
    qint64 contentLength() const { return m_contentLength; }
    // The body read so far (all of it once Done).
    const QByteArray& body() const { return m_body; }

private:
    enum class Framing { None, Length, Chunked, UntilClose };
    enum class ChunkStep { Size, Data, DataEnd, Trailer };

    bool takeLine(const char*& p, const char* end, QByteArray& line, qint64 limit, Failure tooLong);
    void headLine(const QByteArray& line);
    void endOfHead();
    void bodyBytes(const char*& p, const char* end);
    void chunkedBytes(const char*& p, const char* end);
    void appendBody(const char* data, qsizetype size);
    void fail(Failure failure);

    qint64 m_maxBody;
    qint64 m_maxHead;
    State m_state = State::Head;
    Failure m_failure = Failure::None;
    bool m_headComplete = false;

    QByteArray m_line;     // the line being read
    qint64 m_headBytes = 0;
    bool m_statusLineRead = false;
    int m_status = 0;
    QList<QPair<QByteArray, QByteArray>> m_headers; // lower-case names

    Framing m_framing = Framing::None;
    qint64 m_contentLength = -1;
    qint64 m_remaining = 0; // of the body (Length) or of the chunk (Chunked)
    ChunkStep m_chunkStep = ChunkStep::Size;
    QByteArray m_body;
};
