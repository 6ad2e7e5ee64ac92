#include "platform/PrivateFile.h"

#include "platform/LogCategories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr mode_t OwnerOnlyFolder = 0700;
constexpr mode_t OwnerOnlyFile = 0600;
constexpr int MaxLinks = 40;         // as the kernel's own bound on a path
constexpr int MaxNarrowDepth = 32;

// A descriptor, closed with its owner.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

struct Refusals {
    QMutex mutex;
    QSet<QString> logged;
    bool any = false;
    std::function<void()> notify;
};

Refusals& refusals()
{
    static Refusals r;
    return r;
}

// Logs a refused folder the first time only, and tells the first refusal of
// the run; false.
bool refuse(const QString& folder, const QString& why)
{
    Refusals& r = refusals();
    std::function<void()> notify;
    {
        QMutexLocker lock(&r.mutex);
        if (!r.logged.contains(folder)) {
            r.logged.insert(folder);
            qCWarning(lcStorage, "%s is not used (%s): what would be saved there is kept in memory for this run",
                      qPrintable(folder), qPrintable(why));
        }
        if (!r.any) {
            r.any = true;
            notify = std::exchange(r.notify, {});
        }
    }
    if (notify)
        notify();
    return false;
}

struct GroupLookup {
    QMutex mutex;
    GroupHasOthers lookup;
};

GroupLookup& groupLookup()
{
    static GroupLookup g;
    return g;
}

bool groupHasOthers(gid_t gid, uid_t uid)
{
    GroupLookup& g = groupLookup();
    GroupHasOthers lookup;
    {
        QMutexLocker lock(&g.mutex);
        lookup = g.lookup;
    }
    return lookup ? lookup(gid, uid) : systemGroupHasOthers(gid, uid);
}

// Whether another account may write in the folder st (owner's bits aside).
const char* othersMayWrite(const struct stat& st, uid_t me)
{
    if (st.st_mode & S_IWOTH)
        return "others may write in it";
    if ((st.st_mode & S_IWGRP) && groupHasOthers(st.st_gid, me))
        return "its group holds other accounts and may write in it";
    return nullptr;
}

// Why someone else could change a folder on the way to the client's own: move
// or replace what is in it. Null when nobody but the user and root can.
const char* othersMayChange(const struct stat& st, uid_t me)
{
    if (!S_ISDIR(st.st_mode))
        return "it is no folder";
    if (st.st_uid != me && st.st_uid != 0)
        return "it belongs to another user";
    // Sticky (/tmp): others may add names, never move one that is not theirs;
    // what the walk passes next must be the user's or root's.
    if (st.st_mode & S_ISVTX)
        return nullptr;
    return othersMayWrite(st, me);
}

// Why the client's own folder st is not used; null when it is the user's alone.
const char* notOwn(const struct stat& st, uid_t me)
{
    if (!S_ISDIR(st.st_mode))
        return "it is no folder";
    if (st.st_uid != me)
        return "it belongs to another user";
    return othersMayWrite(st, me);
}

enum class Missing { Make, Stop };

// The walk from "/" to the client's folder, one name at a time, through
// descriptors: every folder on the way checked, links on the way followed as
// their text says, the folder itself never a link.
class FolderWalk {
public:
    FolderWalk(const QString& path, Missing missing)
        : m_target(QDir::cleanPath(QDir(path).absolutePath())),
          m_queue(m_target.split(u'/', Qt::SkipEmptyParts)), m_missing(missing)
    {
    }

    // The folder open for reading and narrowed to its owner; invalid when
    // refused (logged) or, with Missing::Stop, when it is not there.
    Fd run()
    {
        if (m_queue.isEmpty()) {
            refuse(m_target, QStringLiteral("it is no folder of its own"));
            return {};
        }
        if (!enterRoot())
            return {};
        while (!m_queue.isEmpty()) {
            const QString part = m_queue.takeFirst();
            const bool own = m_queue.isEmpty(); // the client's folder itself
            const bool walked = part == u"." ? true // only in a link's text
                : part == u".."              ? enterParent()
                                             : enter(part, own);
            if (!walked)
                return {};
        }
        return std::move(m_at);
    }

private:
    bool refuseOnTheWay(const char* why)
    {
        return refuse(m_target, QStringLiteral("%1 on the way: %2")
                                    .arg(m_walked.isEmpty() ? QStringLiteral("/") : m_walked, QString::fromUtf8(why)));
    }

    // Takes next as the folder reached when nobody but the user and root may change it.
    bool passThrough(Fd next)
    {
        struct stat st {};
        if (!next.valid() || ::fstat(next.get(), &st) != 0)
            return refuseOnTheWay("it cannot be opened");
        if (const char* why = othersMayChange(st, m_me))
            return refuseOnTheWay(why);
        m_at = std::move(next);
        return true;
    }

    bool enterRoot()
    {
        m_walked.clear();
        return passThrough(Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)));
    }

    void leaveLastName()
    {
        m_walked = QFileInfo(m_walked.isEmpty() ? QStringLiteral("/") : m_walked).path();
        if (m_walked == QLatin1String("/"))
            m_walked.clear();
    }

    bool enterParent()
    {
        leaveLastName();
        return passThrough(Fd(::openat(m_at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC)));
    }

    Fd openName(const QByteArray& name, bool own) const
    {
        const int flags = (own ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        return Fd(::openat(m_at.get(), name.constData(), flags));
    }

    bool enter(const QString& part, bool own)
    {
        m_walked += u'/' + part;
        const QByteArray name = QFile::encodeName(part);
        Fd next = openName(name, own);
        if (!next.valid() && errno == ENOENT) {
            if (m_missing == Missing::Stop)
                return false;
            if (!make(name))
                return false;
            next = openName(name, own);
        }
        if (!next.valid())
            return notOpened(name, own, errno);
        return own ? takeOwn(std::move(next)) : passThrough(std::move(next));
    }

    // mkdir with a mode never grants more than the mode, whatever the umask.
    bool make(const QByteArray& name)
    {
        if (::mkdirat(m_at.get(), name.constData(), OwnerOnlyFolder) == 0 || errno == EEXIST)
            return true;
        return refuse(m_target, QStringLiteral("%1 cannot be made: %2").arg(m_walked, qt_error_string(errno)));
    }

    // A name that did not open as a folder: a link to follow, or a refusal.
    bool notOpened(const QByteArray& name, bool own, int error)
    {
        struct stat link {};
        if ((error == ELOOP || error == ENOTDIR)
            && ::fstatat(m_at.get(), name.constData(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)) {
            if (own)
                return refuse(m_target, QStringLiteral("it is a link"));
            return followLink(name, link);
        }
        if (own)
            return refuse(m_target, error == ENOTDIR ? QStringLiteral("it is no folder")
                                                     : QStringLiteral("it cannot be opened: %1").arg(qt_error_string(error)));
        return refuseOnTheWay(error == ENOTDIR ? "it is no folder" : "it cannot be opened");
    }

    // A link on the way, the user's or root's: its text takes the place of its name.
    bool followLink(const QByteArray& name, const struct stat& link)
    {
        if (link.st_uid != m_me && link.st_uid != 0)
            return refuseOnTheWay("a link of another user");
        if (++m_links > MaxLinks)
            return refuseOnTheWay("too many links");
        char text[PATH_MAX];
        const ssize_t n = ::readlinkat(m_at.get(), name.constData(), text, sizeof text);
        if (n <= 0 || size_t(n) >= sizeof text)
            return refuseOnTheWay("a link that cannot be read");
        const QString to = QFile::decodeName(QByteArray(text, n));
        m_queue = to.split(u'/', Qt::SkipEmptyParts) + m_queue;
        leaveLastName();
        return !to.startsWith(u'/') || enterRoot();
    }

    // The client's folder itself: the user's alone, narrowed to its owner.
    bool takeOwn(Fd folder)
    {
        struct stat st {};
        if (::fstat(folder.get(), &st) != 0)
            return refuseOnTheWay("it cannot be opened");
        if (const char* why = notOwn(st, m_me))
            return refuse(m_target, QString::fromUtf8(why));
        if ((st.st_mode & 07777) != OwnerOnlyFolder)
            ::fchmod(folder.get(), OwnerOnlyFolder);
        m_at = std::move(folder);
        return true;
    }

    const QString m_target;
    QStringList m_queue;
    const Missing m_missing;
    const uid_t m_me = ::geteuid();
    QString m_walked;
    Fd m_at;
    int m_links = 0;
};

Fd openOwnFolder(const QString& path, Missing missing) { return FolderWalk(path, missing).run(); }

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* at = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        at += n;
        left -= n;
    }
    return true;
}

// A name in a folder, or none when it names no entry of the folder itself.
std::optional<QByteArray> entryName(const QString& path)
{
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    if (name.isEmpty() || name == "." || name == "..")
        return std::nullopt;
    return name;
}

void narrowBelow(int folder, int depth)
{
    if (depth > MaxNarrowDepth)
        return;
    Fd self(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* dir = self.valid() ? ::fdopendir(self.get()) : nullptr;
    if (!dir)
        return;
    self.release(); // closed with dir
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)
            continue;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        Fd sub(::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!sub.valid() || ::fstat(sub.get(), &st) != 0 || st.st_uid != me)
            continue;
        if ((st.st_mode & 07777) != OwnerOnlyFolder)
            ::fchmod(sub.get(), OwnerOnlyFolder);
        narrowBelow(sub.get(), depth + 1);
    }
    ::closedir(dir);
}

} // namespace

bool systemGroupHasOthers(gid_t gid, uid_t uid)
{
    // getpwent walks a list of the process's own; answers stay for the run.
    static QMutex mutex;
    static QHash<quint64, bool> known;
    QMutexLocker lock(&mutex);
    const quint64 key = (quint64(gid) << 32) | quint64(uid);
    if (const auto it = known.constFind(key); it != known.constEnd())
        return *it;

    bool others = true;
    std::vector<char> userBuffer(16 * 1024);
    std::vector<char> groupBuffer(16 * 1024);
    struct passwd user {};
    struct passwd* userFound = nullptr;
    struct group group {};
    struct group* groupFound = nullptr;
    int error = 0;
    while ((error = ::getgrgid_r(gid, &group, groupBuffer.data(), groupBuffer.size(), &groupFound)) == ERANGE
           && groupBuffer.size() < 4 * 1024 * 1024)
        groupBuffer.resize(groupBuffer.size() * 2);
    if (error == 0 && groupFound
        && ::getpwuid_r(uid, &user, userBuffer.data(), userBuffer.size(), &userFound) == 0 && userFound) {
        bool member = user.pw_gid == gid;
        others = false;
        for (char** name = group.gr_mem; name && *name; ++name) {
            if (std::strcmp(*name, user.pw_name) == 0)
                member = true;
            else
                others = true;
        }
        if (!others) {
            ::setpwent();
            while (const struct passwd* account = ::getpwent()) {
                if (account->pw_gid == gid && account->pw_uid != uid) {
                    others = true;
                    break;
                }
            }
            ::endpwent();
        }
        // A group without the user (one kept for setgid programs) is not the user's.
        if (!member)
            others = true;
    }
    known.insert(key, others);
    return others;
}

void setGroupHasOthers(GroupHasOthers lookup)
{
    GroupLookup& g = groupLookup();
    QMutexLocker lock(&g.mutex);
    g.lookup = std::move(lookup);
}

void whenFolderRefused(std::function<void()> notify)
{
    Refusals& r = refusals();
    {
        QMutexLocker lock(&r.mutex);
        if (!r.any) {
            r.notify = std::move(notify);
            return;
        }
    }
    if (notify)
        notify();
}

void forgetRefusedFolders()
{
    Refusals& r = refusals();
    QMutexLocker lock(&r.mutex);
    r.logged.clear();
    r.any = false;
    r.notify = {};
}

bool makePrivateDirectory(const QString& path) { return openOwnFolder(path, Missing::Make).valid(); }

void narrowFoldersBelow(const QString& path)
{
    const Fd folder = openOwnFolder(path, Missing::Stop);
    if (folder.valid())
        narrowBelow(folder.get(), 0);
}

bool writePrivateFile(const QString& path, const QByteArray& bytes)
{
    const QString shown = QFileInfo(path).absoluteFilePath();
    const std::optional<QByteArray> name = entryName(path);
    if (!name) {
        qCWarning(lcStorage, "%s not saved: no file name", qPrintable(shown));
        return false;
    }
    const Fd folder = openOwnFolder(QFileInfo(path).absolutePath(), Missing::Make);
    if (!folder.valid())
        return false;
    // A new file, made here and now (O_EXCL): no link is followed.
    QByteArray temp;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 16; ++tries) {
        temp = '.' + *name + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        fd = ::openat(folder.get(), temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      OwnerOnlyFile);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        qCWarning(lcStorage, "%s not saved: %s", qPrintable(shown), qPrintable(qt_error_string(errno)));
        return false;
    }
    bool written = ::fchmod(fd, OwnerOnlyFile) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    // The name's entry is replaced, whatever it is; a link there is not followed.
    if (written && ::renameat(folder.get(), temp.constData(), folder.get(), name->constData()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlinkat(folder.get(), temp.constData(), 0);
        qCWarning(lcStorage, "%s not saved: %s", qPrintable(shown), qPrintable(qt_error_string(error)));
        return false;
    }
    // Makes the rename last; a failure changes nothing already done.
    ::fsync(folder.get());
    return true;
}

std::optional<QByteArray> readPrivateFile(const QString& path, qint64 maxBytes)
{
    const std::optional<QByteArray> name = entryName(path);
    if (!name)
        return std::nullopt;
    const Fd folder = openOwnFolder(QFileInfo(path).absolutePath(), Missing::Stop);
    if (!folder.valid())
        return std::nullopt;
    // Non-blocking: a FIFO put there does not hold the reader.
    const int fd = ::openat(folder.get(), name->constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxBytes) {
        QByteArray data(qsizetype(st.st_size) + 1, Qt::Uninitialized);
        qint64 got = 0;
        for (;;) {
            if (got == data.size()) {
                if (got > maxBytes)
                    break; // grew past the bound while read
                data.resize(qMin<qint64>(got * 2 + 1, maxBytes + 1));
            }
            const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                got = -1;
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        if (got >= 0 && got <= maxBytes) {
            data.resize(got);
            bytes = std::move(data);
        }
    }
    ::close(fd);
    return bytes;
}
