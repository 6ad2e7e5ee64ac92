/*
 * Parses an HTTP/1.x reply incrementally, from pieces of any size. feed() drives a state machine
 * from Head to Body and then to Done or Failed. A line that is only partly received is carried
 * between calls in m_line. In the head, the status line and header lines are read, interim 1xx
 * replies are skipped, and endOfHead picks the framing: chunked, by length, or until close. Every
 * body byte goes through the appendBody size bound, and head and trailer bytes count against the
 * head budget. endOfStream must be called at connection close to finish an until-close body or
 * report truncation.
 */
#include "platform/HttpReplyParser.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Chunk-size lines and the line ending after a chunk.
constexpr qint64 MaxChunkLineBytes = 1024;

bool allDigits(const QByteArray& text)
{
    // An empty text is not a number.
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

HttpReplyParser::HttpReplyParser(qint64 maxBodyBytes, qint64 maxHeadBytes)
    : m_maxBody(maxBodyBytes), m_maxHead(maxHeadBytes)
{
}

QString HttpReplyParser::failureText() const
{
    switch (m_failure) {
    case Failure::None: return QString();
    case Failure::Malformed: return QStringLiteral("malformed reply");
    case Failure::HeadTooLarge: return QStringLiteral("reply headers larger than %1 bytes").arg(m_maxHead);
    case Failure::BodyTooLarge: return QStringLiteral("reply larger than %1 bytes").arg(m_maxBody);
    case Failure::Truncated: return QStringLiteral("reply cut short");
    }
    return QString();
}

QByteArray HttpReplyParser::header(const QByteArray& name) const
{
    // Names are stored lower case, so lookups ignore case. Repeated headers are joined with ", ".
    const QByteArray key = name.toLower();
    QByteArray value;
    bool found = false;
    for (const auto& [n, v] : m_headers) {
        if (n != key)
            continue;
        if (found)
            value += ", ";
        value += v;
        found = true;
    }
    // A present but empty header gives a non-null empty value and an absent one gives a null
    // value, so callers can tell them apart with isNull.
    return found ? (value.isNull() ? QByteArray("") : value) : QByteArray();
}

void HttpReplyParser::fail(Failure failure)
{
    m_failure = failure;
    m_state = State::Failed;
    // After a failure, feed ignores all further input.
    m_line.clear();
}

// Reads up to the end of a line, taking at most budget more bytes. True once the
// line is whole (line without its ending); false when more bytes are needed or
// the line would pass the budget (then the reply failed with tooLong).
bool HttpReplyParser::takeLine(const char*& p, const char* end, QByteArray& line, qint64 budget, Failure tooLong)
{
    const void* found = std::memchr(p, '\n', size_t(end - p));
    const char* newline = static_cast<const char*>(found);
    const qsizetype n = (newline ? newline + 1 : end) - p;
    // The budget includes the line ending. For example, with 20 head bytes left, a 30-byte piece
    // without a newline fails at once instead of being buffered.
    if (n > budget) {
        fail(tooLong);
        return false;
    }
    m_line.append(p, n);
    p += n;
    // A partial line waits in m_line for the next feed.
    if (!newline)
        return false;
    line = m_line;
    m_line.clear();
    line.chop(1);
    // Both CRLF and a bare LF end a line.
    if (line.endsWith('\r'))
        line.chop(1);
    return true;
}

void HttpReplyParser::feed(const char* data, qsizetype size)
{
    const char* p = data;
    const char* const end = data + size;
    while (p < end) {
        if (m_state == State::Head) {
            const char* start = p;
            QByteArray line;
            const bool whole = takeLine(p, end, line, m_maxHead - m_headBytes, Failure::HeadTooLarge);
            // Head bytes are counted whether or not the line is complete, so the budget covers
            // partial lines too.
            m_headBytes += p - start;
            if (whole)
                headLine(line);
        } else if (m_state == State::Body) {
            bodyBytes(p, end);
        } else {
            // In Done or Failed, any bytes left over are ignored.
            return;
        }
    }
}

void HttpReplyParser::headLine(const QByteArray& line)
{
    if (!m_statusLineRead) {
        if (line.isEmpty())
            return; // stray line ends before the status line
        // "HTTP/1.1 200 OK"; the reason may be empty or missing.
        const QList<QByteArray> parts = line.split(' ');
        // The line needs "HTTP/1." and a three-digit code: "HTTP/1.1 200" passes, while "HTTP/2
        // 200" and "HTTP/1.1 20" fail.
        if (parts.size() < 2 || !parts[0].startsWith("HTTP/1.") || parts[1].size() != 3 || !allDigits(parts[1])) {
            fail(Failure::Malformed);
            return;
        }
        m_status = parts[1].toInt();
        // Three digits below 100, such as "099", are malformed.
        if (m_status < 100) {
            fail(Failure::Malformed);
            return;
        }
        m_statusLineRead = true;
        return;
    }
    if (line.isEmpty()) {
        endOfHead();
        return;
    }
    if (line.startsWith(' ') || line.startsWith('\t')) {
        // A folded continuation of the previous header.
        if (m_headers.isEmpty()) {
            fail(Failure::Malformed);
            return;
        }
        m_headers.last().second += ' ' + line.trimmed();
        return;
    }
    const qsizetype colon = line.indexOf(':');
    // A line with no colon, or with nothing before the colon, is malformed.
    if (colon <= 0) {
        fail(Failure::Malformed);
        return;
    }
    m_headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
}

void HttpReplyParser::endOfHead()
{
    if (m_status >= 100 && m_status <= 199) {
        if (m_status == 101) { // nothing here asks to switch protocols
            fail(Failure::Malformed);
            return;
        }
        // An interim reply: the real one follows, within the same head budget.
        m_statusLineRead = false;
        m_status = 0;
        m_headers.clear();
        return;
    }
    m_headComplete = true;
    // These statuses never carry a body, whatever the headers say.
    if (m_status == 204 || m_status == 304) {
        m_state = State::Done;
        return;
    }
    const QByteArray transferEncoding = header("transfer-encoding");
    if (!transferEncoding.isNull()) {
        // Only the last coding decides the framing: "gzip, chunked" is chunked, while "chunked,
        // gzip" reads until close. Transfer-Encoding takes precedence over Content-Length.
        const QByteArray last = transferEncoding.split(',').last().trimmed().toLower();
        m_framing = last == "chunked" ? Framing::Chunked : Framing::UntilClose;
        m_state = State::Body;
        return;
    }
    const QByteArray length = header("content-length");
    if (!length.isNull()) {
        // Repeated values must agree.
        qint64 value = -1;
        for (const QByteArray& part : length.split(',')) {
            const QByteArray digits = part.trimmed();
            // "10, 10" is accepted and "10, 12" is malformed. At most 18 digits keeps the value
            // within qint64.
            bool ok = allDigits(digits) && digits.size() <= 18;
            const qint64 v = ok ? digits.toLongLong(&ok) : -1;
            if (!ok || (value >= 0 && v != value)) {
                fail(Failure::Malformed);
                return;
            }
            value = v;
        }
        m_contentLength = value;
        // An announced length over the bound fails before any body byte is read.
        if (value > m_maxBody) {
            fail(Failure::BodyTooLarge);
            return;
        }
        m_framing = Framing::Length;
        m_remaining = value;
        // A zero length completes the reply immediately.
        m_state = value == 0 ? State::Done : State::Body;
        return;
    }
    m_framing = Framing::UntilClose;
    m_state = State::Body;
}

void HttpReplyParser::appendBody(const char* data, qsizetype size)
{
    // The bound is checked before appending, so a refused piece is never partly stored.
    if (m_body.size() + size > m_maxBody) {
        fail(Failure::BodyTooLarge);
        return;
    }
    m_body.append(data, size);
}

void HttpReplyParser::bodyBytes(const char*& p, const char* end)
{
    switch (m_framing) {
    case Framing::Length: {
        // Only the announced length is taken. Any bytes after it are left unread, and feed stops
        // once the state becomes Done.
        const qsizetype n = qsizetype(std::min<qint64>(m_remaining, end - p));
        appendBody(p, n);
        p += n;
        m_remaining -= n;
        // The state check matters because appendBody may have just failed the reply.
        if (m_state == State::Body && m_remaining == 0)
            m_state = State::Done;
        return;
    }
    case Framing::UntilClose:
        appendBody(p, end - p);
        p = end;
        return;
    case Framing::Chunked:
        chunkedBytes(p, end);
        return;
    case Framing::None:
        m_state = State::Done;
        return;
    }
}

void HttpReplyParser::chunkedBytes(const char*& p, const char* end)
{
    while (p < end && m_state == State::Body) {
        QByteArray line;
        switch (m_chunkStep) {
        case ChunkStep::Size: {
            // Each chunk-size line may be at most 1024 bytes, counting the part buffered in
            // earlier calls.
            if (!takeLine(p, end, line, MaxChunkLineBytes - m_line.size(), Failure::Malformed))
                break;
            const qsizetype semicolon = line.indexOf(';');
            // Chunk extensions after ";" are ignored. For example, "1a;x=y" is a 26-byte chunk.
            const QByteArray hex = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
            // At most 15 hex digits keeps the size within qint64.
            bool ok = !hex.isEmpty() && hex.size() <= 15;
            for (char c : hex)
                ok = ok && std::isxdigit(static_cast<unsigned char>(c));
            const qint64 size = ok ? hex.toLongLong(&ok, 16) : -1;
            if (!ok) {
                fail(Failure::Malformed);
                break;
            }
            // Each chunk size is checked against the room left in the body, so an oversized chunk
            // fails before its data arrives.
            if (size > m_maxBody - m_body.size()) {
                fail(Failure::BodyTooLarge);
                break;
            }
            if (size == 0) {
                m_chunkStep = ChunkStep::Trailer;
                // Trailers reuse the head counter from zero, so they get a full head budget of
                // their own.
                m_headBytes = 0;
            } else {
                m_remaining = size;
                m_chunkStep = ChunkStep::Data;
            }
            break;
        }
        case ChunkStep::Data: {
            const qsizetype n = qsizetype(std::min<qint64>(m_remaining, end - p));
            appendBody(p, n);
            p += n;
            m_remaining -= n;
            if (m_remaining == 0)
                m_chunkStep = ChunkStep::DataEnd;
            break;
        }
        case ChunkStep::DataEnd:
            if (!takeLine(p, end, line, MaxChunkLineBytes - m_line.size(), Failure::Malformed))
                break;
            // The line after chunk data must be empty.
            if (!line.isEmpty())
                fail(Failure::Malformed);
            else
                m_chunkStep = ChunkStep::Size;
            break;
        case ChunkStep::Trailer: {
            // Trailer fields are read and dropped, within the head budget.
            const char* start = p;
            const bool whole = takeLine(p, end, line, m_maxHead - m_headBytes, Failure::HeadTooLarge);
            m_headBytes += p - start;
            // An empty line ends the trailers and the reply.
            if (whole && line.isEmpty())
                m_state = State::Done;
            break;
        }
        }
    }
}

void HttpReplyParser::endOfStream()
{
    // Closing the connection completes an until-close body. A close in the head or any other body
    // is truncation, and Done or Failed stays as it is.
    if (m_state == State::Body && m_framing == Framing::UntilClose)
        m_state = State::Done;
    else if (m_state == State::Head || m_state == State::Body)
        fail(Failure::Truncated);
}
