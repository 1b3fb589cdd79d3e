#pragma once

#include "store/store_error.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

// Daily copies of a data file, env.dat and the current item entry file, in the folder "backup"
// beside the data file, each named after its file and the day: "sites.dat.2026-12-20".
namespace backup {

// The day the backups are named after: the local date, unless a test has set another clock.
QDate today();
// Tests set the day here; an empty function brings back the local date.
void setToday(std::function<QDate()> clock);

// Tests see each chunk of a copy before it is read (the source's path and the bytes copied so
// far) and may hold the copy there; an empty function ends that.
void setCopyStep(std::function<void(const QString& source, qint64 copied)> step);

QString folderFor(const QString& dataPath);
// Makes the backup folder when missing (its name flushed in the folder above); false with `why`
// when it cannot be made or is not a folder of its own (a symbolic link, a file). With `create`
// false, only checks: a missing folder is fine.
bool makeFolder(const QString& folder, StoreError* why, bool create = true);
// "<file name>.<yyyy-MM-dd>"
QString nameFor(const QString& filePath, QDate day);

// Copies `source` whole to `folder`/`name`: into a temporary file there (copy_file_range, which
// makes a reflink where the file system has them), flushed, renamed over any older copy of that
// name, the folder flushed. `done` counts the bytes copied so far. On failure nothing of the
// copy is left and `message` says why. The folder is made when missing. `copied`, when given,
// is called with the copy's descriptor once every byte is read from the source, before the
// flush: from then on the source may change without changing the copy; it may write into the
// copy, and returns false (errno set) when that failed. `length`, when not -1, is how many bytes
// of the source are copied: the source's length when the copy was asked for, though it may have
// grown since. `sourceFd`, when not -1, is `source` opened for reading by the caller (who closes
// it): the file as it was when opened, even if it has been replaced since.
bool copyWhole(const QString& source, const QString& folder, const QString& name,
               std::atomic<qint64>* done, StoreError* message,
               const std::function<bool(int)>& copied = {}, qint64 length = -1, int sourceFd = -1);

// Removes the oldest copies of `fileName` in `folder` (names "<fileName>.<yyyy-MM-dd>", no other
// file is touched) so that `kept` remain.
bool rotate(const QString& folder, const QString& fileName, int kept, StoreError* message);

// The copies of `fileName` in `folder`, oldest first.
QStringList copiesOf(const QString& folder, const QString& fileName);

} // namespace backup

// A thread that runs backups one after another, made with the safety net, so that the day's first
// write does not wait for a thread to be made. Its destructor runs what was handed over, then ends.
class BackupThread {
public:
    BackupThread();
    ~BackupThread();
    BackupThread(const BackupThread&) = delete;
    BackupThread& operator=(const BackupThread&) = delete;
    void run(std::function<void()> task);
    // False in a child process forked after the thread was made: the thread is not there.
    bool here() const { return m_process == ::getpid(); }

private:
    void loop();
    pid_t m_process = ::getpid();
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_tasks;
    bool m_stop = false;
    std::thread m_thread;
};

// One day's backup of a set of files, run on a thread of its own so that the window stays
// responsive while a large data file is copied; none when the day's copy of the data file is
// already there (made by an earlier run of the program). The first source is the data file,
// `dataLength` bytes long when the job is made; it is copied first, then its companions (a missing
// one, one that is no regular file or is the data file again is passed over). Every file is opened
// when the job is made, and copied from that descriptor: a companion replaced meanwhile (as the
// program writes env.dat and the item entry file: whole, renamed over the old) is copied as it
// was. A slot write need not wait for the data file's copy: it hands the slot's bytes before it to
// keepBefore() and goes on, and those bytes are put into the copy in place of whatever the copy
// read there, so that the copy is the data file as it was when the job was made. Any other change
// to the data file waits until its bytes are read (released()); the flushes, renames and the
// companions go on after.
class BackupJob {
public:
    BackupJob(const QStringList& sources, const QString& folder, QDate day, int kept,
              qint64 dataLength);
    QDate day() const { return m_day; }
    // Every byte of the data file read into its copy (which may still be being flushed; the
    // companions may still be being copied), or the job over.
    bool released() const { return m_state.load() >= Released; }
    void waitReleased();
    // Before `bytes` of the data file at `offset` are changed: their value now. The first bytes
    // kept for an offset are the ones that count; once released(), nothing needs keeping.
    void keepBefore(qint64 offset, const QByteArray& bytes);
    ~BackupJob();
    BackupJob(const BackupJob&) = delete;
    BackupJob& operator=(const BackupJob&) = delete;

    // Copies every file on `thread`, or on a thread of the job's own. A backup folder that cannot
    // be used (a file or a link of that name) ends the job at once, failed; a missing one is made
    // on the job's thread.
    void start(BackupThread* thread = nullptr);
    // Copies every file on the job's thread once proceed() is called (by the write that asked for
    // the backup, once it is done; waiting for the job proceeds too), so that the write's flushes
    // do not queue behind the copy's: the job is handed to the thread then. The backup folder is
    // checked as start() checks it.
    void startBesideWrites(BackupThread* thread = nullptr);
    void proceed();
    bool finished() const { return m_state.load() == Finished; }
    void wait();

    qint64 bytesDone() const { return m_done.load(); }
    qint64 bytesTotal() const { return m_total; }
    // After wait(): whether every copy was written, and what failed.
    bool ok() const { return m_ok; }
    const StoreError& error() const { return m_error; }

private:
    void run();
    bool folderUsable();
    void launch(BackupThread* thread);
    bool copyOne(qsizetype i);
    void release();
    void finish();
    bool putKept(int copy);

    QStringList m_sources;
    std::vector<int> m_fds; // each source opened when the job was made, or -1
    QString m_folder;
    QDate m_day;
    int m_kept;
    qint64 m_total = 0;
    std::atomic<qint64> m_done{0};
    qint64 m_dataLength = -1;
    enum State { Running, Released, Finished };
    std::atomic<int> m_state{Running};
    std::atomic<bool> m_pending{false}; // started beside writes, not yet handed to its thread
    BackupThread* m_pendingOn = nullptr;
    std::mutex m_keptMutex;
    std::map<qint64, QByteArray> m_before; // offset: the bytes there when the job was made
    bool m_ok = false;
    StoreError m_error;
    std::thread m_thread;    // a thread of its own
    std::future<void> m_ran; // or the run handed to a BackupThread
};
