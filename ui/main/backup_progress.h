#pragma once

#include <QProgressDialog>

class BackupJob;

// Shown while the first write of a day waits for the day's backup, once that takes longer than a
// moment: the window stays drawn, and no other command runs until the copy is done.
class BackupProgress : public QProgressDialog {
    Q_OBJECT
public:
    explicit BackupProgress(QWidget* parent);

    static constexpr int ShowAfterMs = 200;
};

// Waits until `job` has copied the data file, events other than the user's running meanwhile.
void waitForBackup(BackupJob& job, QWidget* parent);
