#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

struct RunState;

// Watches the folder of the open data file, so that a file a sync tool (or any other program)
// renames over it is noticed at once rather than at the next write: each change in the folder is
// followed, a moment later, by the same identity check every write makes.
class DataFileWatch : public QObject {
    Q_OBJECT
public:
    DataFileWatch(const RunState& run, QObject* parent);
    // Watches the folder of the data file open now (call after every opening).
    void follow();

signals:
    // The data file's name now names another file than the one open.
    void replaced();
    // Something in the folder changed (a conflict copy may have come beside the data file).
    void folderChanged();

private:
    void check();

    const RunState& m_run;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
};
