#include "store/safety_net.h"

#include "store/data_file.h"
#include "store/posix_io.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cstdlib>

using journal::Kind;
using journal::Record;
using Why = StoreError::Why;

QString SafetyNet::redoPath(quint64 unit) const
{
    return Journal::pathFor(m_dataPath) + QStringLiteral(".redo-") + QString::number(unit, 16);
}

bool SafetyNet::keepForRedo(quint64 unit, qint64 from, qint64 to, StoreError* message)
{
    const QString target = redoPath(unit);
    QByteArray temporary = QFile::encodeName(target) + ".new-XXXXXX";
    const auto fail = [&](const StoreError& why) {
        if (message)
            *message = why;
        return false;
    };
    const auto because = [&](Why why, int systemError = 0) {
        return StoreError::because(StoreError::Kind::RedoCannotWrite, target, why, systemError);
    };
    if (!m_file)
        return fail(because(Why::NoDataFileOpen));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(because(Why::System, errno));
    constexpr qint64 Block = DataFile::ScanBlockBytes;
    QByteArray block(qsizetype(qMin(qMax<qint64>(to - from, 1), Block)), Qt::Uninitialized);
    std::optional<StoreError> why;
    bool ok = true;
    for (qint64 at = from; ok && at < to;) {
        const qint64 n = qMin(Block, to - at);
        StoreError unread;
        const qint64 got = m_file->readAt(at, n, block.data(), &unread);
        if (got != n) {
            ok = false;
            why = got < 0 ? StoreError::around(StoreError::Kind::RedoCannotWrite, unread, target)
                          : because(Why::ShorterThanJournal);
        } else if (!posix_io::writeFully(fd, block.constData(), n, at - from)) {
            ok = false;
            why = because(Why::System, errno);
        }
        at += n;
    }
    if (ok)
        ok = posix_io::flushData(fd) == 0 &&
             posix_io::renameFile(temporary, QFile::encodeName(target)) == 0;
    const int error = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(temporary.constData());
        return fail(why ? *why : because(Why::System, error ? error : EIO));
    }
    posix_io::syncFolder(posix_io::folderOf(target));
    return true;
}

int SafetyNet::openRedo(quint64 unit, qint64 size, StoreError* message) const
{
    const QString path = redoPath(unit);
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat st {};
    StoreError why = StoreError::about(StoreError::Kind::RedoCannotRead, path);
    bool failed = true;
    if (fd < 0) {
        why.why = errno == ELOOP ? Why::SymbolicLink : Why::System;
        why.systemError = errno;
    } else if (::fstat(fd, &st) != 0) {
        why.why = Why::System;
        why.systemError = errno;
    } else if (!S_ISREG(st.st_mode)) {
        why.why = Why::NotRegular;
    } else if (qint64(st.st_size) != size) {
        why.why = Why::WrongLength;
        why.length = qint64(st.st_size);
        why.expectedLength = size;
    } else {
        failed = false;
    }
    if (!failed)
        return fd;
    if (fd >= 0)
        ::close(fd);
    if (message)
        *message = why;
    return -1;
}

// Redo files of undone imports the journal no longer reaches (or that a crash left half made).
void SafetyNet::removeStaleRedo() const
{
    const QFileInfo journalInfo(Journal::pathFor(m_dataPath));
    const QString prefix = journalInfo.fileName() + QStringLiteral(".redo-");
    // Wanted: the files of the undos of imports that RECORD REDO can still write again. A new
    // write ends that, and a redo of an import uses up the newest.
    QStringList wanted;
    for (const Record& record : m_journal.records()) {
        if (record.kind == Kind::BatchUndo)
            wanted.append(QFileInfo(redoPath(record.unit)).fileName());
        else if (record.kind == Kind::Write || record.kind == Kind::Batch)
            wanted.clear();
        else if (record.kind == Kind::BatchRedo && !wanted.isEmpty())
            wanted.removeLast();
    }
    const QString folder = journalInfo.absolutePath();
    const QStringList present = QDir(folder).entryList({prefix + QLatin1Char('*')},
                                                       QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : present) {
        if (wanted.contains(name))
            continue;
        const QByteArray native = QFile::encodeName(folder + QLatin1Char('/') + name);
        struct stat st {};
        if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(native.constData());
    }
}

bool SafetyNet::openJournal(StoreError* message)
{
    m_opening = SafetyOpening();
    m_opening.journalPath = Journal::pathFor(m_dataPath);
    if (!m_journal.open(m_opening.journalPath, m_limits.journalRecords, message,
                        &m_opening.journal))
        return false;
    if (!recover(message)) {
        m_journal.close();
        return false;
    }
    if (!m_opening.setAsideTo.isEmpty()) {
        const QString movedTo = m_opening.setAsideTo;
        m_opening = SafetyOpening();
        m_opening.journalPath = Journal::pathFor(m_dataPath);
        m_opening.setAsideTo = movedTo;
        if (!m_journal.open(m_opening.journalPath, m_limits.journalRecords, message,
                            &m_opening.journal))
            return false;
    }
    removeStaleRedo();
    return true;
}

// The newest write in the journal is the only one that may not have finished: each write's record
// is flushed before its slot, and the slot before the next record.
bool SafetyNet::recover(StoreError* message)
{
    const std::vector<Record>& records = m_journal.records();
    qsizetype last = qsizetype(records.size()) - 1;
    while (last >= 0 && records[size_t(last)].kind == Kind::Gap)
        --last;
    if (last < 0 || !m_file)
        return true;
    DataFile& file = *m_file;
    const Record& newest = records[size_t(last)];
    const auto failed = [&](const StoreError& why) {
        m_opening.repairFailure = why;
        if (message)
            *message = why;
        return false;
    };
    if (newest.kind == Kind::UnitEnd)
        return true;
    if (newest.kind == Kind::UnitSlot || journal::isUnitHead(newest.kind)) {
        qsizetype h = last;
        while (h >= 0 && records[size_t(h)].kind == Kind::UnitSlot &&
               records[size_t(h)].unit == newest.unit)
            --h;
        if (h < 0 || !journal::isUnitHead(records[size_t(h)].kind) ||
            records[size_t(h)].unit != newest.unit)
            return true; // parts of a unit whose head is gone: nothing to go by
        const Record& head = records[size_t(h)];
        if (!matchesFile(records, h + 1, last))
            return setAside(message);
        std::vector<std::pair<int, QByteArray>> back;
        for (qsizetype i = h + 1; i <= last; ++i)
            back.emplace_back(records[size_t(i)].slot, records[size_t(i)].before);
        StoreError why;
        const qint64 now = file.length();
        if (head.kind == Kind::BatchUndo && now >= 0 && now < head.lengthBefore) {
            // The undo had cut off the slots the import added; they are kept beside the journal.
            const qint64 cut = head.lengthBefore - head.lengthAfter;
            const int fd = openRedo(head.unit, cut, &why);
            const bool ok = fd >= 0 && file.appendBytesAt(head.lengthAfter, fd, 0, cut, &why);
            if (fd >= 0)
                ::close(fd);
            if (!ok)
                return failed(why);
        }
        if (!file.putBack(back, head.lengthBefore, &why))
            return failed(why);
        m_opening.entries = head.entries;
        m_opening.repair = head.kind == Kind::Batch ? SafetyOpening::Repair::BatchTakenBack
                           : head.kind == Kind::BatchUndo
                               ? SafetyOpening::Repair::BatchUndoTakenBack
                               : SafetyOpening::Repair::BatchRedoTakenBack;
        if (!m_journal.dropFrom(size_t(h), &why))
            return failed(why);
        return true;
    }
    if (!journal::isOneSlot(newest.kind))
        return true;

    // A slot write: landed (the slot holds its bytes after), not landed (its bytes before, or for
    // a slot added at the end, the file as long as before), or neither (torn).
    const int n = newest.slot;

    const qint64 length = file.length();
    QByteArray have(slot::Size, ' ');
    StoreError why = StoreError::about(StoreError::Kind::None, {});
    const qint64 got = file.readSlots(n, 1, have.data(), &why);
    if (length < 0 || got < 0)
        return failed(why.kind == StoreError::Kind::None
                          ? StoreError::about(StoreError::Kind::System, {}, errno)
                          : why);
    if (got == slot::Size && have == newest.after)
        return true;
    // A write into the file never changes its length: a file now too short for the slot was
    // changed by something else, and is no write of this program to finish.
    if (!newest.extended && length < qint64(n) * slot::Size)
        return true;
    const bool notLanded = newest.extended
                               ? length <= qMax(newest.lengthBefore, qint64(n - 1) * slot::Size)
                               : have == newest.before;
    if (!notLanded && !matchesFile(records, last, last))
        return setAside(message);
    if (!notLanded) {
        std::vector<std::pair<int, QByteArray>> back;
        if (!newest.extended)
            back.emplace_back(n, newest.before);
        if (!file.putBack(back, newest.extended ? newest.lengthBefore : -1, &why))
            return failed(why);
        m_opening.repair = SafetyOpening::Repair::SlotPutBack;
        m_opening.slot = n;
        m_opening.slotNow = newest.extended ? QByteArray() : newest.before;
    }
    // The record describes a write that is not in the file (any longer): it goes.
    if (!m_journal.dropFrom(size_t(last), &why))
        return failed(why);
    return true;
}

// Whether slot records `from` to `last` could have been stopped half way in this file: each slot
// holds, byte by byte, its bytes before or after the write (a slot added at the end: after, or
// the spaces of a slot cut short, and no slot after it). Anything else was written by no write of
// this journal.
bool SafetyNet::matchesFile(const std::vector<Record>& records, qsizetype from, qsizetype last)
{
    const qint64 length = m_file->length();
    for (qsizetype i = from; i <= last; ++i) {
        const Record& r = records[size_t(i)];
        if (r.slot < 1 || r.before.size() != slot::Size || r.after.size() != slot::Size)
            return false;
        if (qint64(r.slot - 1) * slot::Size >= length)
            continue; // not there (any longer): nothing of it to put back
        if (r.extended && length > qint64(r.slot) * slot::Size)
            return false;
        QByteArray have(slot::Size, ' ');
        if (m_file->readSlots(r.slot, 1, have.data(), nullptr) < 0)
            return false;
        for (int k = 0; k < slot::Size; ++k) {
            const char c = have[k];
            const bool fits = r.extended ? c == r.after[k] || c == ' ' || c == '\0'
                                         : c == r.before[k] || c == r.after[k];
            if (!fits)
                return false;
        }
    }
    return true;
}

bool SafetyNet::setAside(StoreError* message)
{
    const QString path = Journal::pathFor(m_dataPath);
    const QString name = path + QStringLiteral(".set-aside-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = name;
    for (int k = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++k)
        target = name + QStringLiteral("~%1").arg(k);
    m_journal.close();
    if (posix_io::renameFile(QFile::encodeName(path), QFile::encodeName(target)) != 0) {
        const StoreError why =
            StoreError::because(StoreError::Kind::JournalCannotSetAside, path, Why::System, errno);
        m_opening.repairFailure = why;
        if (message)
            *message = why;
        return false;
    }
    m_opening.setAsideTo = target;
    return true;
}

void SafetyNet::open(DataFile& file, const SafetyLimits& limits, QList<StoreError>* warnings)
{
    close();
    m_opening = SafetyOpening();
    if (m_untold)
        (warnings ? *warnings : m_warnings).append(*m_untold);
    m_untold.reset();
    m_limits = limits;
    if (!file.isOpen() || file.isReadOnly())
        return;
    m_dataPath = file.path();
    m_backupFolder = backup::folderFor(m_dataPath);
    m_file = &file;
    m_writable = true;
    // Made now, so that the day's first write does not wait for a thread to be made.
    if (!m_thread || !m_thread->here())
        makeThread();
    QList<StoreError> own;
    if (!warnings)
        warnings = &own;
    StoreError message;
    if (!openJournal(&message))
        warnings->append(StoreError::around(StoreError::Kind::JournalUnusable, message));
    // A write taken back at the opening changed the file after the shortcut was last kept.
    m_freeSlots.reset(m_dataPath);
    if (m_opening.repair != SafetyOpening::Repair::None || !m_opening.setAsideTo.isEmpty())
        m_freeSlots.forget();
    m_warnings += own;
}

SafetyNet::~SafetyNet()
{
    close();
    // A forked child cannot end a thread it does not have: the object is left to the exit.
    if (m_thread && !m_thread->here())
        (void)m_thread.release();
}

void SafetyNet::makeThread()
{
    if (m_thread && !m_thread->here())
        (void)m_thread.release();
    m_thread = std::make_unique<BackupThread>();
}

void SafetyNet::report(const BackupJob& job, StoreError* warning)
{
    if (job.ok() || m_warned == job.day())
        return;
    m_warned = job.day();
    if (warning)
        *warning = StoreError::around(StoreError::Kind::BackupNotMade, job.error());
}

void SafetyNet::finishBackup(StoreError* warning)
{
    if (!m_job)
        return;
    m_job->wait();
    report(*m_job, warning);
    m_job.reset();
}

void SafetyNet::close()
{
    StoreError warning = StoreError::about(StoreError::Kind::None, {});
    finishBackup(&warning);
    if (warning.kind != StoreError::Kind::None)
        m_untold = warning;
    m_journal.close();
    m_freeSlots.reset({});
    m_file = nullptr;
    m_dataPath.clear();
    m_backupFolder.clear();
    m_writable = false;
    m_backedUp = QDate();
}

Journal* SafetyNet::journal(StoreError* message)
{
    if (!m_writable) {
        if (message)
            *message = StoreError::about(StoreError::Kind::NoDataFileForWriting, {});
        return nullptr;
    }
    if (!m_journal.isOpen()) {
        // Opening it again may take a write back.
        m_freeSlots.forget();
        if (!openJournal(message))
            return nullptr;
    }
    return &m_journal;
}

void SafetyNet::backUpBeforeWrite(const DataFile& file, const QStringList& companions,
                                  StoreError* warning, bool slotWrite)
{
    if (!m_writable || file.path() != m_dataPath)
        return;
    if (m_job && m_job->finished())
        finishBackup(warning);
    const QDate day = backup::today();
    if (m_backedUp == day) {
        // A copy made beside slot writes: anything else waits until its bytes are read.
        if (m_job && !slotWrite)
            waitForCopy(warning);
        return;
    }
    m_backedUp = day;
    // A backup of an earlier day still being made ends first.
    finishBackup(warning);
    const qint64 length = file.length();
    // A copy of today made by an earlier run of the program is the day's backup: the job finds
    // it on its own thread and copies nothing.
    m_job = std::make_unique<BackupJob>(QStringList{m_dataPath} + companions, m_backupFolder, day,
                                        m_limits.backupsKept, length);
    if (!m_thread || !m_thread->here())
        makeThread();
    if (slotWrite && length >= 0) {
        m_job->startBesideWrites(m_thread.get());
        if (m_job->finished())
            finishBackup(warning);
        return;
    }
    m_job->start(m_thread.get());
    waitForCopy(warning);
}

void SafetyNet::waitForCopy(StoreError* warning)
{
    if (!m_job || m_job->released()) {
        if (m_job && m_job->finished())
            finishBackup(warning);
        return;
    }
    if (m_waiter)
        m_waiter(*m_job);
    m_job->waitReleased();
    if (m_job->finished())
        finishBackup(warning);
}

void SafetyNet::slotWritten()
{
    if (m_job)
        m_job->proceed();
}

void SafetyNet::keepBeforeWrite(int n, const QByteArray& before)
{
    if (m_job && !m_job->released() && n >= 1)
        m_job->keepBefore(qint64(n - 1) * slot::Size, before);
}
