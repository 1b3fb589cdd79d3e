/*
 * Asks statx for a path's inode and joins its two device numbers into one, giving a pair that can
 * be compared directly.
 */
#include "store/file_identity.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

std::optional<FileIdentity> fileIdentity(const QString& path, Links links)
{
    if (path.isEmpty())
        return std::nullopt;
    struct statx st {};
    // With no flag, statx follows a symbolic link to its target.
    const int flags = links == Links::Own ? AT_SYMLINK_NOFOLLOW : 0;
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), flags, STATX_INO, &st) != 0)
        return std::nullopt;
    return FileIdentity{quint64(makedev(st.stx_dev_major, st.stx_dev_minor)), quint64(st.stx_ino)};
}
