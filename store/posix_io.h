#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

// Small helpers over the system calls the journal and the backups share.
namespace posix_io {

inline QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

inline QString quoted(const QString& path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// Up to `length` bytes at `offset`; fewer only at the end of the file. -1 with errno set.
inline qint64 readFully(int fd, char* buffer, qint64 length, qint64 offset)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, buffer + done, size_t(length - done), off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// All `length` bytes at `offset`, or false with errno set (a write that makes no progress is EIO).
inline bool writeFully(int fd, const char* buffer, qint64 length, qint64 offset)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t put =
            ::pwrite(fd, buffer + done, size_t(length - done), off_t(offset + done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (put == 0) {
            errno = EIO;
            return false;
        }
        done += put;
    }
    return true;
}

// writeFully followed by fdatasync, as one call where the kernel can: a write with RWF_DSYNC is
// on the device when it returns, and costs less than a write and a flush of the whole file.
inline bool writeDurably(int fd, const char* buffer, qint64 length, qint64 offset)
{
    iovec vector{const_cast<char*>(buffer), size_t(length)};
    ssize_t put;
    while ((put = ::pwritev2(fd, &vector, 1, off_t(offset), RWF_DSYNC)) < 0 && errno == EINTR) {
    }
    if (put == length)
        return true;
    if (put < 0 && errno != EOPNOTSUPP && errno != EINVAL && errno != ENOSYS)
        return false;
    // Where RWF_DSYNC is not known, or after a short write: the rest, then the flush.
    const qint64 done = put > 0 ? put : 0;
    return writeFully(fd, buffer + done, length - done, offset + done) && ::fdatasync(fd) == 0;
}

inline int truncateFile(int fd, qint64 length)
{
    int rc;
    while ((rc = ::ftruncate(fd, off_t(length))) != 0 && errno == EINTR) {
    }
    return rc;
}

// A rename is on the disk only once the folder holding it is flushed.
inline bool syncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

inline QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace posix_io
