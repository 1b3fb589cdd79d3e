#include "ui/main/data_file_watch.h"

#include "store/run_state.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

DataFileWatch::DataFileWatch(const RunState& run, QObject* parent) : QObject(parent), m_run(run)
{
    // A sync tool writes a temporary, renames it over the file, and often puts a conflict copy
    // beside it: one check after the folder has settled for a moment answers them all.
    m_settle.setSingleShot(true);
    m_settle.setInterval(150);
    connect(&m_settle, &QTimer::timeout, this, &DataFileWatch::check);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_settle.start(); });
}

void DataFileWatch::follow()
{
    const QStringList watched = m_watcher.directories();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    if (!m_run.data_handle.isOpen())
        return;
    m_watcher.addPath(QFileInfo(m_run.data_handle.path()).absolutePath());
}

void DataFileWatch::check()
{
    const DataFile& file = m_run.data_handle;
    // Whether the name is there at all, asked without reading the file's times (see the
    // performance notes: a read of them makes the next flush dearer); a removed file is no
    // replacement, and opening its name would make an empty one.
    const bool named = ::access(QFile::encodeName(file.path()).constData(), F_OK) == 0;
    if (file.isOpen() && named && !file.isFile(file.path())) {
        emit replaced();
        return;
    }
    emit folderChanged();
}
