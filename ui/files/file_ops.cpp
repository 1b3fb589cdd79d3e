/*
 * Deletes a named file and makes sure a data file exists, using POSIX calls so that the system's
 * own error text can be reported. Both functions return false on failure and put a sentence into
 * message, which may be null.
 */
#include "ui/files/file_ops.h"

#include "store/data_file.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

static void setMessage(QString* message, const QString& text)
{
    if (message)
        *message = text;
}

bool deleteNamedFile(const QString& path, const DataFile& open, QString* message)
{
    const QString quoted = QLatin1Char('"') + path + QLatin1Char('"');
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // lstat judges a symbolic link itself and not its target, matching unlink, which removes the
    // link. An empty path skips the call, so ENOENT is supplied in place of errno.
    if (path.isEmpty() || ::lstat(native.constData(), &st) != 0) {
        setMessage(message, QStringLiteral("Cannot delete %1: %2")
                                .arg(quoted, reason(path.isEmpty() ? ENOENT : errno)));
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        setMessage(message, QStringLiteral("Cannot delete %1: %2").arg(quoted, reason(EISDIR)));
        return false;
    }
    // Removing the open data file would succeed here, and every record written to it afterwards
    // would vanish when the program ends.
    if (open.isOpen() && quint64(st.st_dev) == open.device() &&
        quint64(st.st_ino) == open.inode()) {
        setMessage(message, QStringLiteral("Cannot delete %1: it is the data file in use (%2).")
                                .arg(quoted, open.path()));
        return false;
    }
    if (::unlink(native.constData()) != 0) {
        setMessage(message, QStringLiteral("Cannot delete %1: %2").arg(quoted, reason(errno)));
        return false;
    }
    return true;
}

// Creates an empty file or checks an existing one, whose content stays as it is because O_TRUNC is
// not used. Unlike message, created must not be null.
bool ensureDataFile(const QString& path, bool* created, QString* message)
{
    const QString quoted = QLatin1Char('"') + path + QLatin1Char('"');
    *created = false;
    if (path.isEmpty()) {
        setMessage(message, QStringLiteral("Cannot create data file \"\": %1").arg(reason(ENOENT)));
        return false;
    }
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps a FIFO of that name from hanging the program.
    int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0666);
    // O_EXCL makes success mean that this very call created the file.
    if (fd >= 0) {
        *created = true;
    } else if (errno == EEXIST) {
        fd = ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        // A file that may be read but not written is still accepted, so the open is tried again
        // read-only.
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
            fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
    if (fd < 0) {
        setMessage(message,
                   QStringLiteral("Cannot create data file %1: %2").arg(quoted, reason(errno)));
        return false;
    }
    // The check uses the open descriptor, so it describes the file just opened even if the name
    // changes meanwhile. A failing fstat counts as not regular.
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) {
        setMessage(message,
                   QStringLiteral("Cannot use %1 as a data file: Not a regular file").arg(quoted));
        return false;
    }
    return true;
}
