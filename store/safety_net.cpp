#include "store/safety_net.h"

#include "store/data_file.h"
#include "store/store_text.h"

#include <QFileInfo>

void SafetyNet::open(const DataFile& file, const SafetyLimits& limits, QStringList* warnings)
{
    close();
    if (!m_untold.isEmpty())
        (warnings ? *warnings : m_warnings).append(m_untold);
    m_untold.clear();
    m_limits = limits;
    if (!file.isOpen() || file.isReadOnly())
        return;
    m_dataPath = file.path();
    m_writable = true;
    QStringList own;
    if (!warnings)
        warnings = &own;
    QString message;
    QString warning;
    if (!m_journal.open(Journal::pathFor(m_dataPath), m_limits.journalRecords, &message, &warning))
        warning = StoreText::tr("%1; records cannot be written until it can be").arg(message);
    if (!warning.isEmpty())
        warnings->append(warning);
    m_warnings += own;
}

SafetyNet::~SafetyNet()
{
    close();
}

void SafetyNet::report(const BackupJob& job, QString* warning)
{
    if (job.ok() || m_warned == job.day())
        return;
    m_warned = job.day();
    if (warning)
        *warning = StoreText::tr("%1. Today's backup was not made; the record is written all the "
                                 "same, and this is not told again today.")
                       .arg(job.message());
}

void SafetyNet::finishBackup(QString* warning)
{
    if (!m_job)
        return;
    m_job->wait();
    report(*m_job, warning);
    m_job.reset();
}

void SafetyNet::close()
{
    QString warning;
    finishBackup(&warning);
    if (!warning.isEmpty())
        m_untold = warning;
    m_journal.close();
    m_dataPath.clear();
    m_writable = false;
    m_backedUp = QDate();
}

Journal* SafetyNet::journal(QString* message)
{
    if (!m_writable) {
        if (message)
            *message = StoreText::tr("No data file is open for writing");
        return nullptr;
    }
    if (!m_journal.isOpen()) {
        QString warning;
        if (!m_journal.open(Journal::pathFor(m_dataPath), m_limits.journalRecords, message,
                            &warning))
            return nullptr;
    }
    return &m_journal;
}

void SafetyNet::backUpBeforeWrite(const DataFile& file, const QStringList& companions,
                                  QString* warning)
{
    if (!m_writable || file.path() != m_dataPath)
        return;
    if (m_job && m_job->finished())
        finishBackup(warning);
    const QDate day = backup::today();
    if (m_backedUp == day)
        return;
    m_backedUp = day;
    const QString folder = backup::folderFor(m_dataPath);
    // A copy of today made by an earlier run of the program is the day's backup.
    if (QFileInfo(folder + QLatin1Char('/') + backup::nameFor(m_dataPath, day)).isFile())
        return;

    QStringList sources{m_dataPath};
    const QString dataAbsolute = QFileInfo(m_dataPath).absoluteFilePath();
    for (const QString& companion : companions) {
        const QFileInfo info(companion);
        if (!companion.isEmpty() && info.isFile() && info.absoluteFilePath() != dataAbsolute &&
            !sources.contains(companion))
            sources.append(companion);
    }
    // A backup of an earlier day still being flushed ends first.
    finishBackup(warning);
    m_job = std::make_unique<BackupJob>(sources, folder, day, m_limits.backupsKept);
    m_job->start();
    if (m_waiter)
        m_waiter(*m_job);
    m_job->waitReleased();
    if (m_job->finished())
        finishBackup(warning);
}
