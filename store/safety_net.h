#pragma once

#include "store/backup.h"
#include "store/journal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

class DataFile;

// How much the safety net keeps; both come from the settings file, groups "backup/" and
// "journal/".
struct SafetyLimits {
    int backupsKept = 7;
    int journalRecords = 1000;
};

// What goes with the writes to the open data file: its journal and its daily backup. It is opened
// with a data file that this copy of the program holds the lock of, and only then: a copy that has
// the file read-only touches neither the journal nor the backups.
class SafetyNet {
public:
    // After `file` was opened: resets the day's backup and opens the file's journal when the file
    // is writable. A journal that cannot be opened is told in `warnings` (and again at each write,
    // which it then refuses); a damaged tail of it is told there too.
    void open(const DataFile& file, const SafetyLimits& limits, QStringList* warnings);
    // Waits for a backup still being finished (a failure of it is told by the next open).
    void close();
    ~SafetyNet();

    const SafetyLimits& limits() const { return m_limits; }

    // Warnings kept for the window to tell (from open(), or a write that had none to give them
    // to), taken once.
    void addWarning(const QString& warning) { m_warnings.append(warning); }
    QStringList takeWarnings() { return std::exchange(m_warnings, {}); }

    // The journal of the open data file, opened again first when it could not be opened before.
    // Null with `message` when it cannot be opened.
    Journal* journal(QString* message);
    const Journal& journalIfOpen() const { return m_journal; }

    // Before a write to `file`: on the first write of a day, the copies of the data file and of
    // `companions` (env.dat and the current item entry file; missing ones are passed over) in the
    // backup folder, then the oldest beyond the number kept removed. Returns once the data file's
    // bytes are copied; its flush, rename and the rotation finish on the backup's thread. Never
    // stops the write: a failure is told in `warning` (by the first write after it is known),
    // once a day.
    void backUpBeforeWrite(const DataFile& file, const QStringList& companions, QString* warning);
    // Whether backUpBeforeWrite() has anything to do (a day's backup to make, or one to finish or
    // report): when not, a write skips gathering the companions, which costs more than the rest
    // of a slot write's own work.
    bool backupDue() const { return m_writable && (m_job || m_backedUp != backup::today()); }
    // Waits for a backup still being finished; its failure, if any, in `warning` (once a day).
    void finishBackup(QString* warning);

    // How a write waits for the day's backup: the window sets one that shows its progress; by
    // default the write just waits.
    using BackupWaiter = std::function<void(BackupJob&)>;
    void setBackupWaiter(BackupWaiter waiter) { m_waiter = std::move(waiter); }

private:
    SafetyLimits m_limits;
    QString m_dataPath;
    bool m_writable = false;
    Journal m_journal;
    QDate m_backedUp; // the day whose backup was made or tried
    QDate m_warned;   // the day a failed backup was told
    QString m_untold; // a failure found by close(), for the next open
    QStringList m_warnings;
    BackupWaiter m_waiter;
    std::unique_ptr<BackupJob> m_job;

    void report(const BackupJob& job, QString* warning);
};
