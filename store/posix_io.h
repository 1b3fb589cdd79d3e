#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Small helpers over the system calls the data file, the journal and the backups share.
namespace posix_io {

// Every write, flush, change of length and rename of the data file and its journal goes through
// the helpers below, each counted here. A crash test sets `stopAt` to k: the k-th such call ends
// the process as a crash would (a write first puts down only the first half of its bytes).
struct Calls {
    long made = 0;
    long stopAt = 0;
};
inline Calls& calls()
{
    static Calls counted;
    return counted;
}
constexpr int StoppedExitCode = 77;
// Counts the call; true when it is the one to stop at.
inline bool stopHere()
{
    Calls& c = calls();
    ++c.made;
    return c.stopAt > 0 && c.made == c.stopAt;
}
[[noreturn]] inline void stopNow()
{
    ::_exit(StoppedExitCode);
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
    if (stopHere()) {
        if (length > 1 && ::pwrite(fd, buffer, size_t(length / 2), off_t(offset)) < 0)
            stopNow();
        stopNow();
    }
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

// The length of the open file `fd`, or -1 with errno set. Only the size is asked for: a stat that
// reads a file's times makes the next write to it stamp a fine-grained time, which changes the
// inode at every write; measured on ext4, the flush after such a write costs about 1.4 times the
// flush of the write alone. Code between two slot writes therefore never asks for times.
inline qint64 fileLength(int fd)
{
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_SIZE, &st) != 0)
        return -1;
    return qint64(st.stx_size);
}

inline int truncateFile(int fd, qint64 length)
{
    if (stopHere())
        stopNow();
    int rc;
    while ((rc = ::ftruncate(fd, off_t(length))) != 0 && errno == EINTR) {
    }
    return rc;
}

// fdatasync, counted as the writes are.
inline int flushData(int fd)
{
    if (stopHere())
        stopNow();
    return ::fdatasync(fd);
}

inline int renameFile(const QByteArray& from, const QByteArray& to)
{
    if (stopHere())
        stopNow();
    return ::rename(from.constData(), to.constData());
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
