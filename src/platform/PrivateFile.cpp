#include "platform/PrivateFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcStorage, "vexo.storage")

namespace {

constexpr mode_t OwnerOnlyFolder = 0700;
constexpr mode_t OwnerOnlyFile = 0600;

// Logs a refused folder the first time only; false.
bool refuse(const QString& folder, const char* why)
{
    static QMutex mutex;
    static QSet<QString> logged;
    QMutexLocker lock(&mutex);
    if (!logged.contains(folder)) {
        logged.insert(folder);
        qCWarning(lcStorage, "%s is not used (%s): what would be saved there is kept in memory for this run",
                  qPrintable(folder), why);
    }
    return false;
}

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

// Makes a rename in the folder last; a failure changes nothing already done.
void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool makePrivateDirectory(const QString& path)
{
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    for (QString at = target; !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    // mkdir with a mode never grants more than the mode, whatever the umask.
    for (const QString& dir : missing)
        if (::mkdir(QFile::encodeName(dir).constData(), OwnerOnlyFolder) != 0 && errno != EEXIST)
            return refuse(target, "it cannot be made");
    const QByteArray name = QFile::encodeName(target);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return refuse(target, "it is no folder");
    if (st.st_uid != ::geteuid())
        return refuse(target, "it belongs to another user");
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return refuse(target, "others may write in it");
    if ((st.st_mode & 07777) != OwnerOnlyFolder)
        ::chmod(name.constData(), OwnerOnlyFolder);
    return true;
}

void narrowFoldersBelow(const QString& path)
{
    QDirIterator it(path, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray name = QFile::encodeName(it.next());
        struct stat st {};
        if (::lstat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
            && (st.st_mode & 07777) != OwnerOnlyFolder)
            ::chmod(name.constData(), OwnerOnlyFolder);
    }
}

bool writePrivateFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    if (!makePrivateDirectory(info.absolutePath()))
        return false;
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray temp = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName())
        + QByteArrayLiteral(".XXXXXX");
    // A new file, made here and now (O_EXCL): no link is followed.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcStorage, "%s not saved: %s", target.constData(), qPrintable(qt_error_string(errno)));
        return false;
    }
    bool written = ::fchmod(fd, OwnerOnlyFile) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(temp.constData(), target.constData()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temp.constData());
        qCWarning(lcStorage, "%s not saved: %s", target.constData(), qPrintable(qt_error_string(error)));
        return false;
    }
    syncFolder(QFile::encodeName(info.absolutePath()));
    return true;
}

std::optional<QByteArray> readPrivateFile(const QString& path, qint64 maxBytes)
{
    // Non-blocking: a FIFO put there does not hold the reader.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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
