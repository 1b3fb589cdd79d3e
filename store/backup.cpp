#include "store/backup.h"

#include "store/posix_io.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <vector>

using namespace posix_io;

namespace backup {

namespace {

std::mutex clockMutex;
std::function<QDate()> clockFunction;
std::function<void(const QString&, qint64)> copyStep; // under clockMutex

void stepOfCopy(const QString& source, qint64 copied)
{
    std::function<void(const QString&, qint64)> step;
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        step = copyStep;
    }
    if (step)
        step(source, copied);
}

const QString DateFormat = QStringLiteral("yyyy-MM-dd");

// The day a copy's name carries, or an invalid date when the name is not "<fileName>.<date>".
QDate dayOf(const QString& entry, const QString& fileName)
{
    if (entry.size() != fileName.size() + 11 || !entry.startsWith(fileName) ||
        entry[fileName.size()] != u'.')
        return {};
    return QDate::fromString(entry.mid(fileName.size() + 1), DateFormat);
}

// copy_file_range, a chunk at a time so that the progress moves; where the kernel cannot copy
// between these two files, read and write.
bool copyBytes(const QString& source, int from, int to, qint64 size, std::atomic<qint64>* done)
{
    constexpr qint64 Chunk = qint64(16) << 20;
    qint64 copied = 0;
    bool kernelCopy = true;
    std::vector<char> buffer;
    while (copied < size) {
        const qint64 want = qMin(Chunk, size - copied);
        stepOfCopy(source, copied);
        ssize_t got;
        if (kernelCopy) {
            loff_t in = loff_t(copied);
            loff_t out = loff_t(copied);
            got = ::copy_file_range(from, &in, to, &out, size_t(want), 0);
            if (got < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                            errno == EOPNOTSUPP || errno == EPERM)) {
                kernelCopy = false;
                continue;
            }
        } else {
            if (buffer.empty())
                buffer.resize(size_t(1) << 20);
            got = ::pread(from, buffer.data(), qMin<size_t>(buffer.size(), size_t(want)),
                          off_t(copied));
            if (got > 0 && !writeFully(to, buffer.data(), got, copied))
                return false;
        }
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0) {
            // The source is shorter than it was: a copy of part of it is no backup.
            errno = EIO;
            return false;
        }
        copied += got;
        if (done)
            done->fetch_add(got);
    }
    return true;
}

} // namespace

bool makeFolder(const QString& folder, StoreError* why)
{
    const auto fail = [&](StoreError::Why reason, int systemError = 0) {
        if (why) {
            why->why = reason;
            why->systemError = systemError;
            why->detail = folder;
        }
        return false;
    };
    const QByteArray folderNative = QFile::encodeName(folder);
    if (::mkdir(folderNative.constData(), 0777) != 0 && errno != EEXIST)
        return fail(StoreError::Why::System, errno);
    // The folder itself, not where a link of that name leads: copies go only beside the file.
    struct stat folderStat {};
    if (::lstat(folderNative.constData(), &folderStat) != 0)
        return fail(StoreError::Why::System, errno);
    if (S_ISLNK(folderStat.st_mode))
        return fail(StoreError::Why::FolderIsLink);
    if (!S_ISDIR(folderStat.st_mode))
        return fail(StoreError::Why::NotAFolder);
    return true;
}

QDate today()
{
    std::lock_guard<std::mutex> lock(clockMutex);
    return clockFunction ? clockFunction() : QDate::currentDate();
}

void setToday(std::function<QDate()> clock)
{
    std::lock_guard<std::mutex> lock(clockMutex);
    clockFunction = std::move(clock);
}

void setCopyStep(std::function<void(const QString& source, qint64 copied)> step)
{
    std::lock_guard<std::mutex> lock(clockMutex);
    copyStep = std::move(step);
}

QString folderFor(const QString& dataPath)
{
    return QFileInfo(dataPath).absoluteDir().filePath(QStringLiteral("backup"));
}

QString nameFor(const QString& filePath, QDate day)
{
    return QFileInfo(filePath).fileName() + QLatin1Char('.') + day.toString(DateFormat);
}

bool copyWhole(const QString& source, const QString& folder, const QString& name,
               std::atomic<qint64>* done, StoreError* message,
               const std::function<bool(int)>& copied, qint64 length)
{
    const QString target = folder + QLatin1Char('/') + name;
    const auto failBecause = [&](const StoreError& why) {
        if (message) {
            *message = why;
            message->kind = StoreError::Kind::BackupCannotCopy;
            message->path = source;
            message->target = target;
        }
        return false;
    };
    const auto fail = [&](StoreError::Why why, int systemError = 0) {
        return failBecause(
            StoreError::because(StoreError::Kind::BackupCannotCopy, source, why, systemError));
    };
    StoreError why;
    if (!makeFolder(folder, &why))
        return failBecause(why);

    const int from =
        ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (from < 0)
        return fail(StoreError::Why::System, errno);
    struct stat st {};
    if (::fstat(from, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(from);
        return fail(StoreError::Why::NotRegular);
    }

    // A copy cut short by a crash leaves its temporary file; only this copy of the program (it
    // holds the data file's lock) writes here, so any of that name is such a leftover.
    const QString prefix = QStringLiteral(".") + name + QLatin1Char('.');
    const QStringList leftovers =
        QDir(folder).entryList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden);
    for (const QString& leftover : leftovers)
        ::unlink(QFile::encodeName(folder + QLatin1Char('/') + leftover).constData());

    QByteArray temporary = QFile::encodeName(folder + QLatin1Char('/') + prefix) + "XXXXXX";
    const int to = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (to < 0) {
        const int error = errno;
        ::close(from);
        return fail(StoreError::Why::System, error);
    }
    int error = 0;
    if (!copyBytes(source, from, to, length >= 0 ? length : qint64(st.st_size), done))
        error = errno ? errno : EIO;
    if (error == 0 && copied && !copied(to))
        error = errno ? errno : EIO;
    if (error == 0 && ::fsync(to) != 0)
        error = errno ? errno : EIO;
    ::fchmod(to, st.st_mode & 0666);
    ::close(from);
    if (::close(to) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        return fail(StoreError::Why::System, error);
    }
    if (!syncFolder(folder))
        return fail(StoreError::Why::System, errno);
    return true;
}

QStringList copiesOf(const QString& folder, const QString& fileName)
{
    QStringList names;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& entry : entries) {
        if (dayOf(entry, fileName).isValid())
            names.append(entry);
    }
    // yyyy-MM-dd sorts as the days do.
    names.sort();
    return names;
}

bool rotate(const QString& folder, const QString& fileName, int kept, StoreError* message)
{
    const QStringList copies = copiesOf(folder, fileName);
    bool ok = true;
    for (qsizetype i = 0; i + qMax(kept, 1) < copies.size(); ++i) {
        const QString path = folder + QLatin1Char('/') + copies[i];
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
            if (ok && message)
                *message = StoreError::because(StoreError::Kind::BackupCannotRemove, path,
                                               StoreError::Why::System, errno);
            ok = false;
        }
    }
    if (ok)
        syncFolder(folder);
    return ok;
}

} // namespace backup

BackupJob::BackupJob(const QStringList& sources, const QString& folder, QDate day, int kept,
                     qint64 dataLength)
    : m_sources(sources), m_folder(folder), m_day(day), m_kept(kept), m_dataLength(dataLength)
{
    for (qsizetype i = 0; i < m_sources.size(); ++i)
        m_total += i == 0 && dataLength >= 0 ? dataLength : QFileInfo(m_sources[i]).size();
}

BackupJob::~BackupJob()
{
    wait();
}

void BackupJob::start()
{
    m_thread = std::thread([this] { run(); });
}

void BackupJob::wait()
{
    proceed();
    if (m_thread.joinable())
        m_thread.join();
}

void BackupJob::waitReleased()
{
    proceed();
    int state;
    while ((state = m_state.load()) < Released)
        m_state.wait(state);
}

void BackupJob::keepBefore(qint64 offset, const QByteArray& bytes)
{
    std::lock_guard<std::mutex> lock(m_keptMutex);
    // Once the copy has every byte it reads, a change of the file no longer reaches it.
    if (m_state.load() >= Released || offset >= m_dataLength)
        return;
    m_before.try_emplace(offset, bytes);
}

// Once every byte of the data file is read into the copy: the bytes kept before the writes made
// meanwhile go in place of what the copy read there, as far as the file reached when the job was
// made. No write needs keeping after this.
bool BackupJob::putKept(int copy)
{
    std::map<qint64, QByteArray> kept;
    {
        std::lock_guard<std::mutex> lock(m_keptMutex);
        m_state.store(Released);
        kept.swap(m_before);
    }
    m_state.notify_all();
    for (const auto& [offset, bytes] : kept) {
        const qint64 n = qMin<qint64>(bytes.size(), m_dataLength - offset);
        if (n > 0 && !posix_io::writeFully(copy, bytes.constData(), n, offset))
            return false;
    }
    return true;
}

void BackupJob::proceed()
{
    m_hold.store(false);
    m_hold.notify_all();
}

void BackupJob::startBesideWrites()
{
    m_hold.store(true);
    copyCompanions();
    if (m_state.load() != Finished)
        m_thread = std::thread([this] { run(); });
}

void BackupJob::finish()
{
    {
        // Writes waiting on the mutex see the job over.
        std::lock_guard<std::mutex> lock(m_keptMutex);
        m_state.store(Finished);
        m_before.clear();
    }
    m_state.notify_all();
}

bool BackupJob::copyOne(const QString& source, bool data)
{
    StoreError why;
    const auto release = [this, data](int copy) { return !data || putKept(copy); };
    if (backup::copyWhole(source, m_folder, backup::nameFor(source, m_day), &m_done, &why, release,
                          data ? m_dataLength : -1) &&
        backup::rotate(m_folder, QFileInfo(source).fileName(), m_kept, &why))
        return true;
    if (m_ok)
        m_error = why;
    m_ok = false;
    return false;
}

void BackupJob::copyCompanions()
{
    m_ok = true;
    // A folder that cannot take the copies is known before any write goes on.
    StoreError why;
    if (!m_sources.isEmpty() && !backup::makeFolder(m_folder, &why)) {
        const QString& source = m_sources.first();
        m_error = why;
        m_error.kind = StoreError::Kind::BackupCannotCopy;
        m_error.path = source;
        m_error.target = m_folder + QLatin1Char('/') + backup::nameFor(source, m_day);
        m_ok = false;
        finish();
        return;
    }
    // The small files first: the data file's copy releases the waiting write.
    for (qsizetype i = 1; i < m_sources.size(); ++i)
        copyOne(m_sources[i], false);
    if (m_sources.isEmpty()) {
        finish();
        return;
    }
    m_state.store(CompanionsCopied);
    m_state.notify_all();
}

void BackupJob::run()
{
    if (m_state.load() == Running)
        copyCompanions();
    if (m_state.load() == Finished)
        return;
    // The write that started the job goes first: its flushes do not queue behind the copy's.
    while (m_hold.load())
        m_hold.wait(true);
    copyOne(m_sources.first(), true);
    finish();
}
