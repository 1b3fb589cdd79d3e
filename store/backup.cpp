#include "store/backup.h"

#include "store/posix_io.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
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

bool makeFolder(const QString& folder, StoreError* why, bool create)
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
    bool made = false;
    if (create) {
        made = ::mkdir(folderNative.constData(), 0777) == 0;
        if (!made && errno != EEXIST)
            return fail(StoreError::Why::System, errno);
    }
    // The folder itself, not where a link of that name leads: copies go only beside the file.
    struct stat folderStat {};
    if (::lstat(folderNative.constData(), &folderStat) != 0) {
        if (!create && errno == ENOENT)
            return true; // made when the first copy is written
        return fail(StoreError::Why::System, errno);
    }
    if (S_ISLNK(folderStat.st_mode))
        return fail(StoreError::Why::FolderIsLink);
    if (!S_ISDIR(folderStat.st_mode))
        return fail(StoreError::Why::NotAFolder);
    // A new folder lasts once its name in the folder above is on the disk.
    if (made)
        syncFolder(folderOf(folder));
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
               const std::function<bool(int)>& copied, qint64 length, int sourceFd)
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

    const int from = sourceFd >= 0 ? sourceFd
                                   : ::open(QFile::encodeName(source).constData(),
                                            O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (from < 0)
        return fail(StoreError::Why::System, errno);
    // The caller's descriptor stays open for it to close.
    const auto closeSource = [&] {
        if (from != sourceFd)
            ::close(from);
    };
    struct stat st {};
    if (::fstat(from, &st) != 0 || !S_ISREG(st.st_mode)) {
        closeSource();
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
        closeSource();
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
    closeSource();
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
    bool removed = false;
    for (qsizetype i = 0; i + qMax(kept, 1) < copies.size(); ++i) {
        const QString path = folder + QLatin1Char('/') + copies[i];
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
            if (ok && message)
                *message = StoreError::because(StoreError::Kind::BackupCannotRemove, path,
                                               StoreError::Why::System, errno);
            ok = false;
        } else {
            removed = true;
        }
    }
    if (ok && removed)
        syncFolder(folder);
    return ok;
}

} // namespace backup

BackupThread::BackupThread() : m_thread([this] { loop(); }) {}

BackupThread::~BackupThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void BackupThread::run(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_changed.notify_all();
}

void BackupThread::loop()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

BackupJob::BackupJob(const QStringList& sources, const QString& folder, QDate day, int kept,
                     qint64 dataLength)
    : m_folder(folder), m_day(day), m_kept(kept), m_dataLength(dataLength)
{
    // Each file is opened now, before the write that asked for the backup: the copy reads these
    // descriptors, so a file the program replaces meanwhile (env.dat and the item entry file are
    // only ever written whole, to a new file renamed over the old) is still copied as it was. The
    // data file is changed in place, by slot writes that hand their bytes before to keepBefore().
    // A companion that is missing, is no regular file, or is a file already in the list (the data
    // file under another name) is passed over.
    std::vector<std::pair<dev_t, ino_t>> seen;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const bool data = i == 0;
        if (!data && sources[i].isEmpty())
            continue;
        const int fd =
            ::open(QFile::encodeName(sources[i]).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st {};
        const bool known = fd >= 0 && ::fstat(fd, &st) == 0;
        if (!data &&
            (fd < 0 ? errno == ENOENT
                    : known && (!S_ISREG(st.st_mode) ||
                                std::find(seen.begin(), seen.end(),
                                          std::pair(st.st_dev, st.st_ino)) != seen.end()))) {
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        // A file that cannot be opened stays in the list: its copy tries again and tells why.
        if (known)
            seen.emplace_back(st.st_dev, st.st_ino);
        m_sources.append(sources[i]);
        m_fds.push_back(fd);
        if (data && dataLength >= 0)
            m_total += dataLength;
        else if (known)
            m_total += qint64(st.st_size);
    }
}

BackupJob::~BackupJob()
{
    wait();
    for (const int fd : m_fds) {
        if (fd >= 0)
            ::close(fd);
    }
}

void BackupJob::start(BackupThread* thread)
{
    if (folderUsable())
        launch(thread);
}

void BackupJob::launch(BackupThread* thread)
{
    if (!thread) {
        m_thread = std::thread([this] { run(); });
        return;
    }
    std::promise<void> ran;
    m_ran = ran.get_future();
    // Once the promise is kept the job may be gone: nothing touches it after that.
    thread->run([this, ran = std::make_shared<std::promise<void>>(std::move(ran))] {
        run();
        ran->set_value();
    });
}

bool BackupJob::folderUsable()
{
    m_ok = true;
    // A folder that cannot take the copies (a file or a link of its name) is known before the
    // write goes on; a missing one is made on the job's thread.
    StoreError why;
    if (m_sources.isEmpty() || backup::makeFolder(m_folder, &why, false))
        return true;
    const QString& source = m_sources.first();
    m_error = why;
    m_error.kind = StoreError::Kind::BackupCannotCopy;
    m_error.path = source;
    m_error.target = m_folder + QLatin1Char('/') + backup::nameFor(source, m_day);
    m_ok = false;
    finish();
    return false;
}

void BackupJob::wait()
{
    proceed();
    if (m_thread.joinable())
        m_thread.join();
    if (m_ran.valid())
        m_ran.wait();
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

void BackupJob::release()
{
    {
        std::lock_guard<std::mutex> lock(m_keptMutex);
        if (m_state.load() < Released)
            m_state.store(Released);
        m_before.clear();
    }
    m_state.notify_all();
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
    // The job goes to its thread only now: nothing of it runs beside the write's flushes, not
    // even the thread's waking.
    if (m_pending.exchange(false))
        launch(m_pendingOn);
}

void BackupJob::startBesideWrites(BackupThread* thread)
{
    if (!folderUsable())
        return;
    m_pendingOn = thread;
    m_pending.store(true);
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

bool BackupJob::copyOne(qsizetype i)
{
    const bool data = i == 0;
    const QString& source = m_sources[i];
    StoreError why;
    const auto release = [this, data](int copy) { return !data || putKept(copy); };
    if (backup::copyWhole(source, m_folder, backup::nameFor(source, m_day), &m_done, &why, release,
                          data ? m_dataLength : -1, m_fds[size_t(i)]) &&
        backup::rotate(m_folder, QFileInfo(source).fileName(), m_kept, &why))
        return true;
    if (m_ok)
        m_error = why;
    m_ok = false;
    return false;
}

void BackupJob::run()
{
    if (!m_sources.isEmpty()) {
        // A copy of the day made by an earlier run of the program is the day's backup. A link or
        // anything but a regular file of that name is no backup: it is replaced.
        struct stat made {};
        const QString& data = m_sources.first();
        if (::lstat(QFile::encodeName(m_folder + QLatin1Char('/') + backup::nameFor(data, m_day))
                        .constData(),
                    &made) == 0 &&
            S_ISREG(made.st_mode)) {
            finish();
            return;
        }
        // The data file first: the changes that wait for its bytes to be read go on sooner.
        copyOne(0);
        // A copy that failed keeps nothing waiting.
        release();
        for (qsizetype i = 1; i < m_sources.size(); ++i)
            copyOne(i);
    }
    finish();
}
