#pragma once

#include "store/backup.h"
#include "store/free_slot_hint.h"
#include "store/journal.h"
#include "store/store_error.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class DataFile;

// What opening the safety net found and did, as data for the warnings the window tells.
struct SafetyOpening {
    QString journalPath;
    journal::OpenReport journal;
    // The newest write of the journal had not finished when the program stopped.
    enum class Repair {
        None,
        SlotPutBack,        // a slot half written: its bytes before the write are back
        BatchTakenBack,     // an import: the file is as it was before it
        BatchUndoTakenBack, // RECORD UNDO of an import: the import is in the file again
        BatchRedoTakenBack, // RECORD REDO of an import: the file is as it was before it
    };
    Repair repair = Repair::None;
    int slot = 0;       // SlotPutBack
    QByteArray slotNow; // SlotPutBack: the slot's bytes now, empty when it is no longer there
    int entries = 0;    // the unit's slots
    std::optional<StoreError> repairFailure; // the repair could not be written: writes wait
    // The journal's newest write does not match the data file (a journal that came from another
    // copy of the file, by a sync tool): it was moved here, not applied, and a new one begun.
    QString setAsideTo;
};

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
    // A write the program did not finish (the newest of the journal) is finished or taken back
    // here first: a slot that holds neither its bytes before nor after the write gets its bytes
    // before it back, an unfinished unit is taken back whole; see opening(). `file` must stay
    // open as long as the safety net is.
    void open(DataFile& file, const SafetyLimits& limits, QList<StoreError>* warnings);
    // What the last open() found and did.
    const SafetyOpening& opening() const { return m_opening; }
    // Waits for a backup still being finished (a failure of it is told by the next open).
    void close();
    ~SafetyNet();

    const SafetyLimits& limits() const { return m_limits; }

    // Warnings kept for the window to tell (from open(), or a write that had none to give them
    // to), taken once.
    void addWarning(const StoreError& warning) { m_warnings.append(warning); }
    QList<StoreError> takeWarnings() { return std::exchange(m_warnings, {}); }

    // The journal of the open data file, opened again first when it could not be opened before.
    // Null with `message` when it cannot be opened.
    Journal* journal(StoreError* message);
    const Journal& journalIfOpen() const { return m_journal; }
    // Closes the journal after a write of a unit that could not be finished: writes wait until
    // it is opened again, and opening it takes the unit back.
    void closeJournal() { m_journal.close(); }

    // Where APPEND's search for a deleted slot may start (see FreeSlotHint), kept up to date by
    // every slot write and forgotten by any other change of the file.
    FreeSlotHint& freeSlots() { return m_freeSlots; }

    // Before a write to `file`: on the first write of a day, the copies of the data file and of
    // `companions` (env.dat and the current item entry file; missing ones are passed over) in the
    // backup folder, then the oldest beyond the number kept removed. Returns once the data file's
    // bytes are copied; its flush, rename, the companions and the rotation finish on the backup's
    // thread. For a `slotWrite` (one slot written in place or added at the end, its bytes before
    // handed to keepBeforeWrite() first, slotWritten() after) it returns at once, the files opened
    // for the copy, and every copy is made beside the writes, once that write is done. Never stops
    // the write: a failure is told in `warning` (by the first write after it is known), once a day.
    void backUpBeforeWrite(const DataFile& file, const QStringList& companions, StoreError* warning,
                           bool slotWrite = false);
    // Before slot `n` is written: its bytes now (spaces for a slot not there), which the day's
    // copy still being made takes in place of what it reads there.
    void keepBeforeWrite(int n, const QByteArray& before);
    // After a slot write, done or failed: a copy waiting for it goes on.
    void slotWritten();
    // Whether backUpBeforeWrite() has anything to do (a day's backup to make, or one to finish or
    // report): when not, a write skips gathering the companions, which costs more than the rest
    // of a slot write's own work.
    bool backupDue() const { return m_writable && (m_job || m_backedUp != backup::today()); }
    // Waits for a backup still being finished; its failure, if any, in `warning` (once a day).
    void finishBackup(StoreError* warning);
    // Before a change of the data file that is not a slot write (putting slots back, a length
    // change): waits until a backup being made beside slot writes has read every byte of the
    // file, its progress shown by the waiter.
    void waitForCopy(StoreError* warning);

    // How a write waits for the day's backup: the window sets one that shows its progress; by
    // default the write just waits.
    using BackupWaiter = std::function<void(BackupJob&)>;
    void setBackupWaiter(BackupWaiter waiter) { m_waiter = std::move(waiter); }

    // The file beside the journal that keeps what RECORD UNDO of an import cut off the data file,
    // for RECORD REDO: "<data file>.journal.redo-<unit>" (see undo.cpp).
    QString redoPath(quint64 unit) const;
    // Copies bytes `from` to `to` of the data file into the redo file of `unit`: a new file of its
    // own name (O_EXCL), flushed, renamed into place, the folder flushed.
    bool keepForRedo(quint64 unit, qint64 from, qint64 to, StoreError* message);
    // The redo file of `unit` opened for reading, never through a link, checked to be a regular
    // file of `size` bytes; -1 with `message` otherwise.
    int openRedo(quint64 unit, qint64 size, StoreError* message) const;

private:
    bool openJournal(StoreError* message);
    bool recover(StoreError* message);
    bool matchesFile(const std::vector<journal::Record>& records, qsizetype from, qsizetype last);
    bool setAside(StoreError* message);
    void removeStaleRedo() const;
    void makeThread();

    DataFile* m_file = nullptr;
    SafetyOpening m_opening;
    SafetyLimits m_limits;
    QString m_dataPath;
    QString m_backupFolder;
    bool m_writable = false;
    Journal m_journal;
    FreeSlotHint m_freeSlots;
    QDate m_backedUp;                   // the day whose backup was made or tried
    QDate m_warned;                     // the day a failed backup was told
    std::optional<StoreError> m_untold; // a failure found by close(), for the next open
    QList<StoreError> m_warnings;
    BackupWaiter m_waiter;
    std::unique_ptr<BackupThread> m_thread; // made with the first writable file
    std::unique_ptr<BackupJob> m_job;       // gone before the thread

    void report(const BackupJob& job, StoreError* warning);
};
