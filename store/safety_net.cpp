#include "store/safety_net.h"

#include "store/data_file.h"

#include <QFileInfo>

void SafetyNet::open(const DataFile& file, const SafetyLimits& limits, QStringList* warnings)
{
    close();
    m_limits = limits;
    if (!file.isOpen() || file.isReadOnly())
        return;
    m_dataPath = file.path();
    m_writable = true;
    QString message;
    QString warning;
    if (!m_journal.open(Journal::pathFor(m_dataPath), m_limits.journalRecords, &message, &warning))
        warning = message + QStringLiteral("; records cannot be written until it can be");
    if (!warning.isEmpty() && warnings)
        warnings->append(warning);
}

void SafetyNet::close()
{
    m_journal.close();
    m_dataPath.clear();
    m_writable = false;
    m_backedUp = QDate();
}

Journal* SafetyNet::journal(QString* message)
{
    if (!m_writable) {
        if (message)
            *message = QStringLiteral("No data file is open for writing");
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
    BackupJob job(sources, folder, day, m_limits.backupsKept);
    job.start();
    if (m_waiter)
        m_waiter(job);
    job.wait();
    if (!job.ok() && m_warned != day) {
        m_warned = day;
        if (warning)
            *warning = job.message() +
                       QStringLiteral(". Today's backup was not made; the record is written all "
                                      "the same, and this is not told again today.");
    }
}
