#pragma once

#include "store/backup.h"
#include "store/journal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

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
    void close();

    const SafetyLimits& limits() const { return m_limits; }

    // The journal of the open data file, opened again first when it could not be opened before.
    // Null with `message` when it cannot be opened.
    Journal* journal(QString* message);
    const Journal& journalIfOpen() const { return m_journal; }

    // Before a write to `file`: on the first write of a day, the copies of the data file and of
    // `companions` (env.dat and the current item entry file; missing ones are passed over) in the
    // backup folder, then the oldest beyond the number kept removed. Never stops the write: a
    // failure is told in `warning`, once a day.
    void backUpBeforeWrite(const DataFile& file, const QStringList& companions, QString* warning);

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
    BackupWaiter m_waiter;
};
