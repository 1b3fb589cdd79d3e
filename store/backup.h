#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <thread>

// Daily copies of a data file, env.dat and the current item entry file, in the folder "backup"
// beside the data file, each named after its file and the day: "sites.dat.2026-12-20".
namespace backup {

// The day the backups are named after: the local date, unless a test has set another clock.
QDate today();
// Tests set the day here; an empty function brings back the local date.
void setToday(std::function<QDate()> clock);

QString folderFor(const QString& dataPath);
// "<file name>.<yyyy-MM-dd>"
QString nameFor(const QString& filePath, QDate day);

// Copies `source` whole to `folder`/`name`: into a temporary file there (copy_file_range, which
// makes a reflink where the file system has them), flushed, renamed over any older copy of that
// name, the folder flushed. `done` counts the bytes copied so far. On failure nothing of the
// copy is left and `message` says why. The folder is made when missing. `copied`, when given,
// is called once every byte is read from the source, before the flush: from then on the source
// may change without changing the copy.
bool copyWhole(const QString& source, const QString& folder, const QString& name,
               std::atomic<qint64>* done, QString* message,
               const std::function<void()>& copied = {});

// Removes the oldest copies of `fileName` in `folder` (names "<fileName>.<yyyy-MM-dd>", no other
// file is touched) so that `kept` remain.
bool rotate(const QString& folder, const QString& fileName, int kept, QString* message);

// The copies of `fileName` in `folder`, oldest first.
QStringList copiesOf(const QString& folder, const QString& fileName);

} // namespace backup

// One day's backup of a set of files, run on a thread of its own so that the window stays
// responsive while a large data file is copied. The first source is the data file; it is copied
// last, and once its bytes are copied the write that waits for the backup may go on while the copy
// is flushed and renamed.
class BackupJob {
public:
    BackupJob(const QStringList& sources, const QString& folder, QDate day, int kept);
    QDate day() const { return m_day; }
    // Every source copied (the data file's flush may still be running), or the job over.
    bool released() const { return m_state.load() >= Released; }
    void waitReleased();
    ~BackupJob();
    BackupJob(const BackupJob&) = delete;
    BackupJob& operator=(const BackupJob&) = delete;

    void start();
    bool finished() const { return m_state.load() == Finished; }
    void wait();

    qint64 bytesDone() const { return m_done.load(); }
    qint64 bytesTotal() const { return m_total; }
    // After wait(): whether every copy was written, and what failed.
    bool ok() const { return m_ok; }
    const QString& message() const { return m_message; }

private:
    void run();

    QStringList m_sources;
    QString m_folder;
    QDate m_day;
    int m_kept;
    qint64 m_total = 0;
    std::atomic<qint64> m_done{0};
    enum State { Running, Released, Finished };
    std::atomic<int> m_state{Running};
    bool m_ok = false;
    QString m_message;
    std::thread m_thread;
};
