#pragma once

#include <QComboBox>

// The drive list: one entry per mounted volume, its root path as the entry's text. A choice by
// the user is reported with the volume's root; the program moves the selection silently.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent);
    // Re-reads the mounted volumes, keeping the selection where it still exists.
    void reload();
    // Selects the volume holding `path` (the one with the longest root that contains it).
    void selectVolumeOf(const QString& path);
    QString currentRoot() const;
    QStringList roots() const;

signals:
    void driveChosen(const QString& root);
};
