/*
 * Shows how far a backup job has come and holds the caller until the job is released, polling it
 * from a timer inside a local event loop.
 */
#include "ui/main/backup_progress.h"

#include "commands/messages.h"
#include "store/backup.h"

#include <QEventLoop>
#include <QProgressBar>
#include <QTimer>

BackupProgress::BackupProgress(QWidget* parent) : QProgressDialog(parent)
{
    setObjectName(QStringLiteral("backup_progress"));
    setWindowTitle(tr("BACKUP"));
    setLabelText(messages::backupInProgress());
    // Without a button the dialog offers no way to cancel the copy.
    setCancelButton(nullptr);
    if (auto* bar = findChild<QProgressBar*>())
        bar->setAccessibleName(tr("Backup progress"));
    setRange(0, 1000);
    setMinimumDuration(ShowAfterMs);
    setWindowModality(Qt::WindowModal);
    setAutoClose(false);
    setAutoReset(false);
}

void waitForBackup(BackupJob& job, QWidget* parent)
{
    if (job.released())
        return;
    BackupProgress progress(parent);
    // The first value starts the dialog's clock for its minimum duration, so a short backup may
    // never show it.
    progress.setValue(0);
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (job.released()) {
            loop.quit();
            return;
        }
        // A total of 0 becomes 1 to avoid dividing by zero. 3000 of 4000 bytes gives 750, and the
        // cap of 999 keeps the bar short of full until release.
        const qint64 total = qMax<qint64>(job.bytesTotal(), 1);
        progress.setValue(int(qMin<qint64>(999, job.bytesDone() * 1000 / total)));
    });
    timer.start();
    // Clicks and keys wait until the copy is done: a second command must not run in between.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
