#include "commands/environment_save.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace commands {

namespace {

using Kind = CommandError::Kind;

// ENTRY's check: `path` names a regular file, created empty when none exists; an existing file is
// never changed.
std::optional<CommandError> ensureRegularFile(const QString& path, bool* created)
{
    if (path.isEmpty())
        return CommandError::about(Kind::CannotCreateDataFile, path, ENOENT);
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps a FIFO of that name from hanging the program.
    int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd >= 0) {
        *created = true;
    } else if (errno == EEXIST) {
        fd = ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
            fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
    if (fd < 0)
        return CommandError::about(Kind::CannotCreateDataFile, path, errno);
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular)
        return CommandError::about(Kind::NotRegularDataFile, path);
    return std::nullopt;
}

// SET DATA's check: the file opens as the run's data file would, created when missing.
std::optional<CommandError> ensureOpensForWriting(const QString& path, const DataFile& open,
                                                  bool* created)
{
    if (open.isOpen() && open.isFile(path))
        return std::nullopt;
    const bool existed = !path.isEmpty() && QFile::exists(path);
    DataFile probe;
    StoreError report;
    const DataFile::OpenResult result = probe.open(path, &report);
    const DataFile::ReadOnlyCause cause = probe.readOnlyCause();
    const int readOnlyError = probe.readOnlyError();
    probe.close();
    switch (result) {
    case DataFile::OpenResult::Opened:
        *created = !existed;
        return std::nullopt;
    case DataFile::OpenResult::OpenedReadOnly:
        // Browsing a file another copy holds is fine at start-up, but not as a new environment.
        return cause == DataFile::ReadOnlyCause::InUse
                   ? CommandError::about(Kind::DataFileInUse, path)
                   : CommandError::about(Kind::DataFileNotWritable, path, readOnlyError);
    case DataFile::OpenResult::Failed:
        break;
    }
    return CommandError::of(report);
}

} // namespace

std::optional<CommandError>
saveEnvironment(const QString& dataPath, DataFileCheck check, const DataFile& open,
                const std::function<std::optional<StoreError>()>& writeEnv)
{
    bool created = false;
    const std::optional<CommandError> unusable =
        check == DataFileCheck::RegularFile ? ensureRegularFile(dataPath, &created)
                                            : ensureOpensForWriting(dataPath, open, &created);
    if (unusable)
        return unusable;
    const std::optional<StoreError> report = writeEnv();
    if (!report)
        return std::nullopt;
    // The empty file made above belongs to an environment that was not written.
    if (created)
        QFile::remove(dataPath);
    return CommandError::of(*report);
}

} // namespace commands
