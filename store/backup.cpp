#include "store/backup.h"

#include "store/posix_io.h"
#include "store/store_text.h"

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
bool copyBytes(int from, int to, qint64 size, std::atomic<qint64>* done)
{
    constexpr qint64 Chunk = qint64(16) << 20;
    qint64 copied = 0;
    bool kernelCopy = true;
    std::vector<char> buffer;
    while (copied < size) {
        const qint64 want = qMin(Chunk, size - copied);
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

QString folderFor(const QString& dataPath)
{
    return QFileInfo(dataPath).absoluteDir().filePath(QStringLiteral("backup"));
}

QString nameFor(const QString& filePath, QDate day)
{
    return QFileInfo(filePath).fileName() + QLatin1Char('.') + day.toString(DateFormat);
}

bool copyWhole(const QString& source, const QString& folder, const QString& name,
               std::atomic<qint64>* done, QString* message, const std::function<void()>& copied)
{
    const QString target = folder + QLatin1Char('/') + name;
    const auto fail = [&](const QString& why) {
        if (message)
            *message = StoreText::tr("Cannot back up %1 to %2: %3")
                           .arg(quoted(source), quoted(target), why);
        return false;
    };
    const QByteArray folderNative = QFile::encodeName(folder);
    if (::mkdir(folderNative.constData(), 0777) != 0 && errno != EEXIST)
        return fail(reason(errno));
    // The folder itself, not where a link of that name leads: copies go only beside the file.
    struct stat folderStat {};
    if (::lstat(folderNative.constData(), &folderStat) != 0)
        return fail(reason(errno));
    if (S_ISLNK(folderStat.st_mode))
        return fail(StoreText::tr("%1 is a symbolic link").arg(quoted(folder)));
    if (!S_ISDIR(folderStat.st_mode))
        return fail(StoreText::tr("%1 is not a folder").arg(quoted(folder)));

    const int from =
        ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (from < 0)
        return fail(reason(errno));
    struct stat st {};
    if (::fstat(from, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(from);
        return fail(StoreText::tr("Not a regular file"));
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
        return fail(reason(error));
    }
    int error = 0;
    if (!copyBytes(from, to, qint64(st.st_size), done))
        error = errno ? errno : EIO;
    if (error == 0 && copied)
        copied();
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
        return fail(reason(error));
    }
    if (!syncFolder(folder))
        return fail(reason(errno));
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

bool rotate(const QString& folder, const QString& fileName, int kept, QString* message)
{
    const QStringList copies = copiesOf(folder, fileName);
    bool ok = true;
    for (qsizetype i = 0; i + qMax(kept, 1) < copies.size(); ++i) {
        const QString path = folder + QLatin1Char('/') + copies[i];
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
            if (ok && message)
                *message = StoreText::tr("Cannot remove the old backup %1: %2")
                               .arg(quoted(path), reason(errno));
            ok = false;
        }
    }
    if (ok)
        syncFolder(folder);
    return ok;
}

} // namespace backup

BackupJob::BackupJob(const QStringList& sources, const QString& folder, QDate day, int kept)
    : m_sources(sources), m_folder(folder), m_day(day), m_kept(kept)
{
    for (const QString& source : m_sources)
        m_total += QFileInfo(source).size();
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
    if (m_thread.joinable())
        m_thread.join();
}

void BackupJob::waitReleased()
{
    int state;
    while ((state = m_state.load()) == Running)
        m_state.wait(state);
}

void BackupJob::run()
{
    m_ok = true;
    // The small files first: the data file's copy releases the waiting write.
    QStringList order = m_sources.mid(1);
    if (!m_sources.isEmpty())
        order.append(m_sources.first());
    for (const QString& source : order) {
        const bool last = &source == &order.last();
        const QString fileName = QFileInfo(source).fileName();
        QString why;
        const auto release = [this, last] {
            if (last) {
                m_state.store(Released);
                m_state.notify_all();
            }
        };
        if (!backup::copyWhole(source, m_folder, backup::nameFor(source, m_day), &m_done, &why,
                               release) ||
            !backup::rotate(m_folder, fileName, m_kept, &why)) {
            if (m_ok)
                m_message = why;
            m_ok = false;
        }
    }
    m_state.store(Finished);
    m_state.notify_all();
}
