#include "store/replace_file.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool setReason(StoreError* reason, StoreError::Why why, int systemError = 0,
               const QString& detail = {})
{
    if (reason) {
        reason->why = why;
        reason->systemError = systemError;
        reason->detail = detail;
    }
    return false;
}

bool setReason(StoreError* reason, int systemError)
{
    return setReason(reason, StoreError::Why::System, systemError);
}

// The folder part of a native path, "." for a bare name.
QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

} // namespace

ReplaceFile::~ReplaceFile()
{
    cancel();
}

bool ReplaceFile::open(const QString& path, StoreError* reason, Links links)
{
    cancel();
    m_links = links;
    QByteArray target = QFile::encodeName(path);
    // stat follows symbolic links: the link's target is what would be replaced.
    struct stat st {};
    const bool exists = (links == Links::Own ? ::lstat(target.constData(), &st)
                                             : ::stat(target.constData(), &st)) == 0;
    if (exists && S_ISLNK(st.st_mode))
        return setReason(reason, StoreError::Why::SymbolicLink);
    if (exists) {
        if (S_ISDIR(st.st_mode))
            return setReason(reason, StoreError::Why::Directory);
        if (!S_ISREG(st.st_mode))
            return setReason(reason, StoreError::Why::NotRegular);
        // A link is kept and the file it leads to is replaced.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty())
            target = QFile::encodeName(canonical);
    } else if (errno != ENOENT) {
        return setReason(reason, errno);
    }

    // A name of its own beside the target, made with O_EXCL so that nothing that exists (a planted
    // link included) is ever written through.
    const QByteArray folder = folderOf(target);
    const QByteArray base = target.mid(target.lastIndexOf('/') + 1);
    int fd = -1;
    QByteArray temp;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + '/' + base + ".tmp-" +
               QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST)
            return setReason(reason, errno);
    }
    if (fd < 0)
        return setReason(reason, EEXIST);
    if (exists)
        ::fchmod(fd, st.st_mode & 07777);

    if (!m_file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                     QFileDevice::DontCloseHandle)) {
        ::close(fd);
        ::unlink(temp.constData());
        return setReason(reason, StoreError::Why::Detail, 0, m_file.errorString());
    }
    m_fd = fd;
    m_target = target;
    m_temp = temp;
    return true;
}

bool ReplaceFile::commit(StoreError* reason)
{
    if (m_fd < 0)
        return setReason(reason, StoreError::Why::NotOpen);
    m_file.close();
    int error = 0;
    if (::fsync(m_fd) != 0)
        error = errno;
    if (::close(m_fd) != 0 && error == 0)
        error = errno;
    m_fd = -1;
    if (error == 0) {
        // The target may have been replaced by something else since open(): checked again, as
        // close to the rename as it can be.
        struct stat st {};
        if ((m_links == Links::Own ? ::lstat(m_target.constData(), &st)
                                   : ::stat(m_target.constData(), &st)) == 0 &&
            !S_ISREG(st.st_mode)) {
            ::unlink(m_temp.constData());
            m_temp.clear();
            return setReason(reason, S_ISDIR(st.st_mode)   ? StoreError::Why::Directory
                                     : S_ISLNK(st.st_mode) ? StoreError::Why::SymbolicLink
                                                           : StoreError::Why::NotRegular);
        }
        if (::rename(m_temp.constData(), m_target.constData()) != 0)
            error = errno;
    }
    if (error != 0) {
        ::unlink(m_temp.constData());
        m_temp.clear();
        return setReason(reason, error);
    }
    m_temp.clear();
    // The rename itself lasts only once the folder is on the disk.
    const int dir = ::open(folderOf(m_target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return setReason(reason, errno);
    const bool synced = ::fsync(dir) == 0;
    const int syncError = errno;
    ::close(dir);
    if (!synced && syncError != EINVAL)
        return setReason(reason, syncError);
    return true;
}

void ReplaceFile::cancel()
{
    if (m_file.isOpen())
        m_file.close();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(m_temp.constData());
        m_temp.clear();
    }
}
