#include "commands/file_deletion.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace commands {

std::optional<CommandError> delete_file(const QString& path, const DataFile& open)
{
    using Kind = CommandError::Kind;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (path.isEmpty())
        return CommandError::about(Kind::CannotDelete, path, ENOENT);
    if (::lstat(native.constData(), &st) != 0)
        return CommandError::about(Kind::CannotDelete, path, errno);
    if (S_ISDIR(st.st_mode))
        return CommandError::about(Kind::CannotDelete, path, EISDIR);
    // Removing the open data file would succeed here, and every record written to it afterwards
    // would vanish when the program ends. The entry itself is compared: removing a link to it
    // leaves the file in place.
    if (open.isFile(path, Links::Own)) {
        CommandError error = CommandError::about(Kind::DeletingOpenDataFile, path);
        error.detail = open.path();
        return error;
    }
    if (::unlink(native.constData()) != 0)
        return CommandError::about(Kind::CannotDelete, path, errno);
    return std::nullopt;
}

} // namespace commands
