/*
 * Runs HTTP GET transfers on one background thread that drives a libcurl multi handle. Callers
 * post Start and Abort commands under a mutex and wake the thread, which moves them into its own
 * job table and queues them per kind. admit starts waiting jobs while the overall, picture and
 * per-origin bounds allow, counting places in m_running and m_places. The header and body
 * callbacks check status, content type and size for each hop and end a transfer early by returning
 * 0 and recording why in refused. When libcurl reports a transfer done, ended either follows a
 * redirect itself or builds the result, which finish hands to the application thread through a
 * queued call.
 */
#include "platform/HttpTransfers.h"

#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QUrl>

#include <curl/curl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <deque>
#include <thread>
#include <unordered_map>
#include <vector>

namespace http {
namespace {

NetError makeError(NetError::Code code, const QString& what, int status = 0)
{
    return NetError::of(code, what, status);
}

// For example, a bound of 1000 gives "reply larger than 1000 bytes".
QString tooLargeText(qint64 bound) { return QStringLiteral("reply larger than %1 bytes").arg(bound); }

// Only these five codes are followed; 300, 304 and every other non-2xx status are refused as bad
// statuses.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// CURLE_TOO_LARGE (libcurl 8.6 and later): a head line over libcurl's own bound.
constexpr int CurlTooLarge = 100;

// EMFILE is the per-process descriptor limit and ENFILE the system-wide one; both get the "too
// many open files" text.
bool outOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

// 127.0.0.0/8, ::1 and localhost never go through a proxy.
bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // "[::1]" becomes "::1", which QHostAddress parses as loopback; a name other than localhost
    // gives a null address and so false.
    QString bare = host;
    if (bare.startsWith(u'[') && bare.endsWith(u']'))
        bare = bare.mid(1, bare.size() - 2);
    const QHostAddress address(bare);
    return !address.isNull() && address.isLoopback();
}

QString originOf(const QByteArray& url)
{
    const QUrl parsed = QUrl::fromEncoded(url);
    const QString scheme = parsed.scheme().toLower();
    return scheme + QStringLiteral("://") + parsed.host().toLower() + u':'
        + QString::number(parsed.port(scheme == u"https" ? 443 : 80));
}

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;

// Kinds is the count of kinds and sizes the per-kind arrays.
enum Kind { Urgent, Picture, Kinds };

// One transfer on the network thread.
struct Job {
    // Taken from nextId, which starts at 1, so a real transfer never has id 0; the waiting queues
    // are ordered by it.
    TransferId id = 0;
    Transfer t;
    TransferDone done;
    QString origin;           // of the current hop
    bool placed = false;      // holds a place of its origin (and of all)
    EasyHandle easy;          // while it runs
    int osError = 0;          // a socket that could not be opened
    QByteArray url;           // of the current hop
    // Counts followed redirects over the whole transfer; newHop does not reset it, so MaxRedirects
    // bounds the whole chain.
    int hops = 0;
    // The heads of the current hop, interim ones included.
    int status = 0;
    int headLines = 0;
    qint64 headBytes = 0;
    bool finalHead = false;
    QByteArray contentType;
    QByteArray location;
    qint64 redirectBodyBytes = 0;
    // Set to 0 by onHeader when a refused status announces a short body, which is then counted but
    // not kept.
    qint64 drainedBytes = -1; // >= 0 while the body of a refused status is dropped
    QByteArray body;
    // When set, ended reports this error instead of the write error libcurl raises.
    std::optional<NetError> refused; // set by a callback that ended the transfer

    // Clears only the per-hop reply state; id, url, origin and hops survive, so a redirected job
    // keeps its queue position and its hop count.
    void newHop()
    {
        status = 0;
        headLines = 0;
        headBytes = 0;
        finalHead = false;
        contentType.clear();
        location.clear();
        redirectBodyBytes = 0;
        body.clear();
        osError = 0;
    }

    Kind kind() const { return t.urgent ? Urgent : Picture; }
};

// Opens the sockets of a transfer's connections, so that a failure tells why.
curl_socket_t openSocket(void* user, curlsocktype, curl_sockaddr* address)
{
    // SOCK_CLOEXEC keeps the descriptor out of any program started by exec. errno is read straight
    // after the call, before another call can change it.
    const curl_socket_t fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd == CURL_SOCKET_BAD)
        static_cast<Job*>(user)->osError = errno;
    return fd;
}

NetError refusedType(const Job& job)
{
    return makeError(NetError::BadContentType,
                     QStringLiteral("unexpected content type \"%1\"").arg(mediaTypeOf(job.contentType)), job.status);
}

// Returns 0 to end the transfer (libcurl then fails it with a write error).
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    Job& job = *static_cast<Job*>(user);
    const size_t n = size * count;
    // libcurl calls this once for each head line, status line and closing blank line included,
    // each with its line end.
    QByteArray line(data, qsizetype(n));
    // Every status line starts a head, interim or final, and resets the per-head fields. "HTTP/1.1
    // 200 OK" splits so that parts[1] is "200"; a missing or non-numeric code gives 0.
    if (line.startsWith("HTTP/")) { // a new head: its status line
        const QList<QByteArray> parts = line.simplified().split(' ');
        job.status = parts.value(1).toInt();
        job.finalHead = false;
        job.contentType = QByteArray();
        job.location.clear();
    }
    // The bounds count every line of the head, the status line and the closing blank line
    // included.
    ++job.headLines;
    job.headBytes += qint64(n);
    if (job.headLines > MaxHeadLines || job.headBytes > MaxHeadBytes) {
        job.refused = makeError(NetError::TooLarge, QStringLiteral("reply head too large"), job.status);
        return 0;
    }
    const QByteArray trimmed = line.trimmed();
    if (!trimmed.isEmpty()) {
        const qsizetype colon = trimmed.indexOf(':');
        // A line with no name before its colon, or with no colon at all, is counted but otherwise
        // ignored; a repeated Content-Type or Location keeps its last value.
        if (colon > 0) {
            const QByteArray name = trimmed.left(colon).trimmed().toLower();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            if (name == "content-type")
                job.contentType = value;
            else if (name == "location")
                job.location = value;
        }
        return n;
    }
    // The head has ended. Interim ones (1xx) count toward the next head's bounds.
    if (job.status >= 100 && job.status <= 199)
        return n;
    // The counters restart so that lines after the final head, such as chunked trailers, get
    // bounds of their own.
    job.finalHead = true;
    job.headLines = 0;
    job.headBytes = 0;
    // The Location is resolved in follow once the transfer ends; until then onBody counts the
    // redirect's body without keeping it.
    if (isRedirect(job.status) && !job.location.isEmpty())
        return n; // followed (or refused) when it has ended
    // The error is recorded now. An announced body no longer than MaxDrainedBytes (0 included) is
    // read and dropped so the transfer can finish; an unknown length (-1, as with chunked coding)
    // or a larger one ends it at once.
    if (job.status < 200 || job.status > 299) {
        job.refused = makeError(NetError::BadStatus, QStringLiteral("HTTP status %1").arg(job.status), job.status);
        curl_off_t announced = -1;
        if (job.easy && curl_easy_getinfo(job.easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK
            && announced >= 0 && announced <= MaxDrainedBytes) {
            job.drainedBytes = 0;
            return n;
        }
        return 0;
    }
    // Passing true lets a missing Content-Type through here unless the transfer requires one;
    // ended checks again once the real body is known.
    if (!contentTypeAccepted(job.t, job.contentType, true)) { // the body is not known yet
        job.refused = refusedType(job);
        return 0;
    }
    // A Content-Length above the bound is refused before any body byte arrives; an unknown length
    // (-1) never exceeds it.
    curl_off_t announced = -1;
    if (job.easy && curl_easy_getinfo(job.easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK
        && announced > job.t.maxBodyBytes) {
        job.refused = makeError(NetError::TooLarge, tooLargeText(job.t.maxBodyBytes), job.status);
        return 0;
    }
    return n;
}

// Decoded body bytes; the bound ends the transfer as soon as it is passed.
size_t onBody(char* data, size_t size, size_t count, void* user)
{
    Job& job = *static_cast<Job*>(user);
    const size_t n = size * count;
    // A refused status is being drained: bytes are counted only, and passing MaxDrainedBytes ends
    // the transfer.
    if (job.drainedBytes >= 0) {
        job.drainedBytes += qint64(n);
        return job.drainedBytes <= MaxDrainedBytes ? n : 0;
    }
    // Bytes that come before the final head, or that belong to a redirect, are counted against
    // maxBodyBytes but never kept.
    if (!job.finalHead || (isRedirect(job.status) && !job.location.isEmpty())) {
        job.redirectBodyBytes += qint64(n);
        if (job.redirectBodyBytes <= job.t.maxBodyBytes)
            return n;
    } else if (job.body.size() + qint64(n) <= job.t.maxBodyBytes) {
        job.body.append(data, qsizetype(n));
        return n;
    }
    job.refused = makeError(NetError::TooLarge, tooLargeText(job.t.maxBodyBytes), job.status);
    return 0;
}

// Start commands own their new job; for Abort the job is null.
struct Command {
    enum Kind { Start, Abort } kind;
    TransferId id;
    std::unique_ptr<Job> job; // Start
};

class Engine {
public:
    explicit Engine(const Limits& limits) : m_limits(limits), m_nextLimits(limits)
    {
        m_multi = curl_multi_init();
        // Lets several transfers to one origin share a single HTTP/2 connection.
        curl_multi_setopt(m_multi, CURLMOPT_PIPELINING, long(CURLPIPE_MULTIPLEX));
        // Idle connections kept for reuse hold descriptors too.
        curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, long(std::max(1, limits.running)));
        // The places per origin bound connections; libcurl's own bound per host
        // would count every origin behind one proxy as one host.
        m_share = curl_share_init();
        // TLS sessions and resolved names are shared by every easy handle that sets CURLOPT_SHARE
        // in begin.
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        // The thread starts last, once the multi and share handles it uses exist.
        m_thread = std::thread([this] { run(); });
    }

    ~Engine()
    {
        // Raising m_quit and then waking the poll lets run leave its loop; join must come before
        // cleanup, because run's closing loop still removes handles from m_multi.
        m_quit = true;
        curl_multi_wakeup(m_multi);
        m_thread.join();
        curl_multi_cleanup(m_multi);
        curl_share_cleanup(m_share);
    }

    void post(Command command)
    {
        {
            QMutexLocker lock(&m_mutex);
            m_commands.push_back(std::move(command));
        }
        // Wakes the network thread from curl_multi_poll so the command is taken without waiting
        // out the poll timeout.
        curl_multi_wakeup(m_multi);
    }

    void setTrusted(const QByteArray& pem)
    {
        QMutexLocker lock(&m_mutex);
        // Read only in begin, so only handles created after this use the new certificates.
        m_trusted = pem;
    }

    void setLimits(const Limits& limits)
    {
        {
            QMutexLocker lock(&m_mutex);
            // The network thread copies these into m_limits at its next takeCommands.
            m_nextLimits = limits;
        }
        curl_multi_wakeup(m_multi);
    }

    // The next count calls to newEasy return no handle, so those starts fail with
    // CURLE_FAILED_INIT.
    void failStarts(int count) { m_failStarts = count; }

private:
    void run()
    {
        // A write to a closed TLS connection must not end the process.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        pthread_setname_np(pthread_self(), "vexo-http");
        // Commands come first so new starts and aborts count; readDone then ends finished
        // transfers and frees their places, expire fails late ones, and admit fills the places
        // freed.
        while (!m_quit) {
            takeCommands();
            int active = 0;
            curl_multi_perform(m_multi, &active);
            readDone();
            expire();
            admit();
            // The poll waits at most 1000 ms and no longer than the nearest deadline, so expire
            // runs on time: if libcurl asks for 5000 ms and a job has 250 ms left, the poll waits
            // 250 ms.
            long wait = -1;
            curl_multi_timeout(m_multi, &wait);
            if (wait < 0 || wait > 1000)
                wait = 1000;
            for (const auto& [id, job] : m_jobs)
                if (!job->t.deadline.isForever())
                    wait = std::min<long>(wait, long(std::max<qint64>(0, job->t.deadline.remainingTime())));
            if (!m_quit)
                curl_multi_poll(m_multi, nullptr, 0, int(wait), nullptr);
        }
        // Closing: every transfer goes, with its connection, without waiting for any peer.
        for (auto& [id, job] : m_jobs)
            stopEasy(*job);
        // Transfers dropped on closing get no result; their done callbacks are never called.
        m_jobs.clear();
    }

    void takeCommands()
    {
        std::vector<Command> commands;
        {
            QMutexLocker lock(&m_mutex);
            commands.swap(m_commands);
            // The limits are taken under the same lock as the commands, so a batch sees the limits
            // set before it was taken.
            m_limits = m_nextLimits;
        }
        for (Command& c : commands) {
            if (c.kind == Command::Start) {
                // The raw pointer is taken before the map takes ownership; it stays valid as long
                // as the job is in m_jobs.
                Job* job = c.job.get();
                job->origin = originOf(job->t.url);
                job->url = job->t.url;
                m_jobs.emplace(c.id, std::move(c.job));
                enqueue(job);
                admit(); // in the order asked, as far as there is room
            } else if (auto it = m_jobs.find(c.id); it != m_jobs.end()) {
                drop(*it->second);
                m_jobs.erase(it);
            }
        }
    }

    // Waiting transfers of a kind stay in the order they were asked, a
    // redirected one back where it was.
    void enqueue(Job* job)
    {
        auto& waiting = m_waiting[job->kind()];
        // upper_bound by id keeps each queue sorted: with waiting ids 3 and 7, a redirected job 5
        // goes between them, and a new start, having the highest id, goes to the end.
        const auto at = std::upper_bound(waiting.begin(), waiting.end(), job,
                                         [](const Job* a, const Job* b) { return a->id < b->id; });
        waiting.insert(at, job);
    }

    bool roomOverall(Kind kind) const
    {
        // With running 4 and pictures 2: 1 urgent and 2 pictures running leave room for an urgent
        // job but not for a third picture. Urgent jobs are bound only by the overall limit.
        if (m_running[Urgent] + m_running[Picture] >= m_limits.running)
            return false;
        return kind == Urgent || m_running[Picture] < m_limits.pictures;
    }

    // Starts waiting transfers as far as their origins and the bound of all
    // have room, urgent ones first.
    void admit()
    {
        for (Kind kind : {Urgent, Picture}) {
            auto& waiting = m_waiting[kind];
            // A job whose origin is full is passed over and later ones of other origins may start,
            // so the order is kept within each origin only.
            for (auto it = waiting.begin(); it != waiting.end() && roomOverall(kind);) {
                Job* job = *it;
                if (m_places[job->origin][kind] >= m_limits.perOrigin) {
                    ++it;
                    continue;
                }
                it = waiting.erase(it);
                // The place is taken before begin so that a failed begin, through fail and
                // giveBack, finds placed set and gives it back.
                take(*job);
                // On a failed start the job is gone and its place given back.
                begin(*job);
            }
        }
    }

    void take(Job& job)
    {
        job.placed = true;
        ++m_places[job.origin][job.kind()];
        ++m_running[job.kind()];
    }

    void giveBack(Job& job)
    {
        // Calling it twice has no further effect, because placed is cleared on the first call.
        if (!job.placed)
            return;
        job.placed = false;
        --m_running[job.kind()];
        auto places = m_places.find(job.origin);
        if (places == m_places.end())
            return;
        --(*places)[job.kind()];
        // An origin with no running transfers is removed, so m_places holds only origins in use.
        if ((*places)[Urgent] == 0 && (*places)[Picture] == 0)
            m_places.erase(places);
    }

    EasyHandle newEasy()
    {
        if (m_failStarts > 0) {
            --m_failStarts;
            return nullptr;
        }
        return EasyHandle(curl_easy_init());
    }

    void begin(Job& job)
    {
        // The job's address goes to every callback; it stays fixed because m_jobs holds the job by
        // unique_ptr.
        job.newHop();
        job.easy = newEasy();
        CURL* easy = job.easy.get();
        if (!easy) {
            fail(job, transferError(CURLE_FAILED_INIT));
            return;
        }
        curl_easy_setopt(easy, CURLOPT_URL, job.url.constData());
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // Redirects are followed by follow, so each hop is checked against the scheme rules and
        // the per-origin places.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // An empty string makes libcurl offer every encoding it supports and decode it, so onBody
        // and its bound see decoded bytes.
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        // HTTP/2 is tried over https only; plain http uses HTTP/1.1.
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_2TLS));
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl_easy_setopt(easy, CURLOPT_SHARE, m_share);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &openSocket);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &job);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &job);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &job);
        // readDone reads this pointer back to find the job of a finished handle.
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &job);
        {
            QMutexLocker lock(&m_mutex);
            if (!m_trusted.isEmpty()) {
                // CURL_BLOB_COPY makes libcurl keep its own copy, so the copy ends the blob's use
                // of m_trusted, which other threads write under the lock.
                curl_blob blob{m_trusted.data(), size_t(m_trusted.size()), CURL_BLOB_COPY};
                curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
            }
        }
        send(job);
    }

    // Sends the job's current hop on its handle.
    void send(Job& job)
    {
        CURL* easy = job.easy.get();
        curl_easy_setopt(easy, CURLOPT_URL, job.url.constData());
        // The hop's timeout is the time left to the deadline, kept between 1 ms and a value that
        // fits in a long.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                         long(std::clamp<qint64>(job.t.deadline.remainingTime(), 1, 1'000'000'000)));
        // "*" turns the proxy off for loopback hosts; nullptr turns it back on, which matters
        // because a same-origin redirect reuses this handle.
        curl_easy_setopt(easy, CURLOPT_NOPROXY, isLoopbackHost(QUrl::fromEncoded(job.url).host()) ? "*" : nullptr);
        // On failure the job is finished and deleted, so callers must not touch the job after
        // begin or send.
        if (curl_multi_add_handle(m_multi, easy) != CURLM_OK)
            fail(job, transferError(CURLE_FAILED_INIT));
    }

    // Removing a transfer that has not ended closes its connection.
    void stopEasy(Job& job)
    {
        if (!job.easy)
            return;
        curl_multi_remove_handle(m_multi, job.easy.get());
        job.easy.reset();
    }

    // Stops the job and gives its place back; no result.
    void drop(Job& job)
    {
        stopEasy(job);
        // A job holds a place exactly while it runs; one without a place is still in its waiting
        // queue.
        if (job.placed)
            giveBack(job);
        else
            std::erase(m_waiting[job.kind()], &job);
    }

    void finish(TransferId id, TransferResult result)
    {
        // The lookup by id makes a second finish for the same job, such as expire after a failure,
        // do nothing.
        auto it = m_jobs.find(id);
        if (it == m_jobs.end())
            return;
        // The job leaves the map before drop, and its done callback is moved into the queued call
        // before the job is destroyed when this method returns.
        std::unique_ptr<Job> job = std::move(it->second);
        m_jobs.erase(it);
        drop(*job);
        // The callback runs on the application object's thread; with no application object the
        // result is dropped.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app, [done = std::move(job->done), result = std::move(result)] { done(result); },
                Qt::QueuedConnection);
        }
    }

    void fail(Job& job, NetError error)
    {
        // A failure carries the last status seen but no content type and no body.
        finish(job.id, TransferResult{std::move(error), job.status, {}, {}});
    }

    void expire()
    {
        // Late jobs are collected first because fail erases them from m_jobs, which would break a
        // loop still walking it.
        std::vector<Job*> late;
        for (const auto& [id, job] : m_jobs)
            if (job->t.deadline.hasExpired())
                late.push_back(job.get());
        for (Job* job : late)
            fail(*job, makeError(NetError::TimedOut, QStringLiteral("timed out")));
    }

    void readDone()
    {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(m_multi, &left)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            char* job = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &job);
            if (job)
                ended(*reinterpret_cast<Job*>(job), msg->data.result);
        }
    }

    void ended(Job& job, CURLcode code)
    {
        // A callback's own reason takes precedence over the write error libcurl reports for it.
        if (job.refused) {
            fail(job, *job.refused);
            return;
        }
        if (code != CURLE_OK) {
            long osError = 0; // a file libcurl could not open, such as its certificates
            curl_easy_getinfo(job.easy.get(), CURLINFO_OS_ERRNO, &osError);
            // A socket error from openSocket comes first; libcurl's own OS error is used only for
            // descriptor exhaustion; otherwise only the curl code shapes the text. EMFILE, for
            // example, gives "too many open files".
            fail(job, transferError(code, job.osError ? job.osError : outOfDescriptors(int(osError)) ? int(osError) : 0));
            return;
        }
        if (!job.finalHead) { // the peer closed within the head
            fail(job, makeError(NetError::Transport, QStringLiteral("connection closed by the server"), job.status));
            return;
        }
        long status = 0;
        // The final status comes from libcurl and replaces the one parsed from the status line.
        curl_easy_getinfo(job.easy.get(), CURLINFO_RESPONSE_CODE, &status);
        job.status = int(status);
        if (isRedirect(job.status) && !job.location.isEmpty()) {
            follow(job);
            return;
        }
        if (job.status < 200 || job.status > 299) {
            fail(job, makeError(NetError::BadStatus, QStringLiteral("HTTP status %1").arg(status), job.status));
            return;
        }
        // Now the real body is known: a missing Content-Type passes only with an empty body and a
        // transfer that does not require a type.
        if (!contentTypeAccepted(job.t, job.contentType, job.body.isEmpty())) {
            fail(job, refusedType(job));
            return;
        }
        finish(job.id, TransferResult{std::nullopt, job.status, job.contentType, std::move(job.body)});
    }

    // At most MaxRedirects, to http or https, never from https to http. A hop
    // to another origin waits for a place there.
    void follow(Job& job)
    {
        char* next = nullptr;
        // libcurl resolves Location against the current URL even though it does not follow it;
        // next is null when there is no target.
        curl_easy_getinfo(job.easy.get(), CURLINFO_REDIRECT_URL, &next);
        const QByteArray target = next ? QByteArray(next) : QByteArray();
        const QByteArray scheme = target.left(std::max<qsizetype>(0, target.indexOf(':'))).toLower();
        const bool fromHttps = job.url.left(6).toLower() == "https:";
        if (job.hops >= MaxRedirects || (scheme != "http" && scheme != "https") || (fromHttps && scheme != "https")) {
            fail(job, makeError(NetError::Transport, QStringLiteral("bad redirect"), job.status));
            return;
        }
        ++job.hops;
        job.url = target;
        // The handle is taken off the multi handle before reuse. A same-origin hop resends on the
        // same handle and keeps its place; another origin frees the handle and the place and
        // queues the job again by id, so begin makes a new handle when admit starts it.
        curl_multi_remove_handle(m_multi, job.easy.get());
        const QString origin = originOf(target);
        if (origin == job.origin) {
            job.newHop();
            send(job);
            return;
        }
        job.easy.reset();
        giveBack(job);
        job.origin = origin;
        enqueue(&job);
    }

    CURLM* m_multi = nullptr;
    CURLSH* m_share = nullptr;
    std::thread m_thread;
    // Written by the destructor's thread and read by the network thread.
    std::atomic<bool> m_quit{false};
    std::atomic<int> m_failStarts{0};
    QMutex m_mutex;
    std::vector<Command> m_commands; // under m_mutex
    QByteArray m_trusted;            // under m_mutex
    Limits m_limits;                 // the network thread's copy of m_nextLimits
    Limits m_nextLimits;             // under m_mutex
    // The network thread's own.
    std::unordered_map<TransferId, std::unique_ptr<Job>> m_jobs;
    std::deque<Job*> m_waiting[Kinds];
    QHash<QString, std::array<int, Kinds>> m_places; // running per origin and kind
    int m_running[Kinds] = {0, 0};
};

struct Network {
    Engine* engine = nullptr;
    // Starts at 1 so that 0 stays free for "no transfer", which startTransfer returns when it
    // cannot start.
    std::atomic<TransferId> nextId{1};
    bool postRoutineAdded = false;
    QByteArray trusted;
    Limits limits;
};

Network& network()
{
    // The Network itself is never deleted; only its engine is, in stopNetwork.
    static Network* n = new Network;
    return *n;
}

// When the application object goes, the thread ends and takes its connections with it.
void stopNetwork()
{
    Network& n = network();
    delete n.engine;
    n.engine = nullptr;
}

Engine* engine()
{
    Network& n = network();
    if (n.engine)
        return n.engine;
    // Without an application object no engine is made, and no transfer can start.
    if (!QCoreApplication::instance())
        return nullptr;
    // Global initialisation is tried once per process; a failure stays and no engine is ever made.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised)
        return nullptr;
    // The engine starts with the limits and certificates stored by the testing setters, even when
    // they were set before any engine existed.
    n.engine = new Engine(n.limits);
    n.engine->setTrusted(n.trusted);
    if (!n.postRoutineAdded) {
        qAddPostRoutine(stopNetwork);
        n.postRoutineAdded = true;
    }
    return n.engine;
}

} // namespace

// "Text/HTML; charset=utf-8" gives "text/html".
QString mediaTypeOf(const QByteArray& contentType)
{
    const qsizetype semi = contentType.indexOf(';');
    return QString::fromLatin1(semi < 0 ? contentType : contentType.left(semi)).trimmed().toLower();
}

bool contentTypeAccepted(const Transfer& transfer, const QByteArray& contentType, bool bodyEmpty)
{
    // An empty accepted list accepts any type, a missing one included.
    if (transfer.accepted.isEmpty())
        return true;
    if (contentType.isEmpty())
        return bodyEmpty && !transfer.typeRequired;
    return transfer.accepted.contains(mediaTypeOf(contentType));
}

// Our own texts: libcurl's may name the URL.
NetError transferError(int curlCode, int osError)
{
    // An OS error takes precedence over the curl code, except when the code is CURLE_OK.
    if (osError != 0 && curlCode != CURLE_OK)
        return makeError(NetError::Transport,
                         outOfDescriptors(osError)
                             ? QStringLiteral("too many open files: no connection could be opened")
                             : QStringLiteral("no connection could be opened: %1")
                                   .arg(QString::fromLocal8Bit(std::strerror(osError))));
    if (curlCode == CurlTooLarge)
        return makeError(NetError::TooLarge, QStringLiteral("reply head too large"));
    switch (CURLcode(curlCode)) {
    case CURLE_OPERATION_TIMEDOUT:
        return makeError(NetError::TimedOut, QStringLiteral("timed out"));
    case CURLE_OUT_OF_MEMORY: // a head line over libcurl's own bound, before 8.6
        return makeError(NetError::TooLarge, QStringLiteral("reply head too large"));
    case CURLE_FAILED_INIT:
        return makeError(NetError::Transport, QStringLiteral("the transfer could not be started"));
    case CURLE_COULDNT_CONNECT:
        return makeError(NetError::Transport, QStringLiteral("connection refused"));
    case CURLE_COULDNT_RESOLVE_HOST:
        return makeError(NetError::Transport, QStringLiteral("host not found"));
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_PROXY:
        return makeError(NetError::Transport, QStringLiteral("proxy failure"));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return makeError(NetError::Transport, QStringLiteral("secure connection failed"));
    case CURLE_BAD_CONTENT_ENCODING:
        return makeError(NetError::BadBody, QStringLiteral("reply body does not decode"));
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return makeError(NetError::Transport, QStringLiteral("unsupported protocol"));
    case CURLE_WEIRD_SERVER_REPLY:
        return makeError(NetError::Transport, QStringLiteral("not an HTTP reply"));
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return makeError(NetError::Transport, QStringLiteral("connection closed by the server"));
    default:
        return makeError(NetError::Transport, QStringLiteral("network error %1").arg(curlCode));
    }
}

TransferId startTransfer(Transfer transfer, TransferDone done)
{
    Engine* e = engine();
    // With no engine the done callback is never called and 0 is returned.
    if (!e)
        return 0;
    auto job = std::make_unique<Job>();
    // The id is assigned on the calling thread, so it can be returned and passed to abortTransfer
    // before the network thread has seen the Start; commands are taken in the order posted, so
    // such an Abort comes after its Start.
    job->id = network().nextId++;
    job->t = std::move(transfer);
    job->done = std::move(done);
    const TransferId id = job->id;
    e->post(Command{Command::Start, id, std::move(job)});
    return id;
}

void abortTransfer(TransferId id)
{
    // Id 0 and calls made while no engine exists are ignored; the abort gives no result.
    if (Engine* e = network().engine; e && id)
        e->post(Command{Command::Abort, id, nullptr});
}

void setLimitsForTesting(const Limits& limits)
{
    Network& n = network();
    // Stored so that an engine made later starts with these limits.
    n.limits = limits;
    if (n.engine)
        n.engine->setLimits(limits);
}

void failTransferStartsForTesting(int count)
{
    // Makes the engine first if none exists yet.
    if (Engine* e = engine())
        e->failStarts(count);
}

void setTrustedCertificatesForTesting(const QByteArray& pem)
{
    Network& n = network();
    n.trusted = pem;
    if (n.engine)
        n.engine->setTrusted(pem);
}

} // namespace http
