#pragma once

#include "ui/files/file_pattern.h"

#include <QListWidget>

// The file list: the files of one folder whose names match the pattern, sorted by name. A click
// (or moving to an entry with the keys) reports the file's name without its folder.
class FileList : public QListWidget {
    Q_OBJECT
public:
    explicit FileList(QWidget* parent);
    // "/" at the root, otherwise the folder's path without a final separator.
    QString folder() const { return m_folder; }
    // Lists `path` afresh, also when it is the folder already listed.
    void setFolder(const QString& path);
    void setPattern(const QString& pattern);
    QString pattern() const { return m_pattern; }
    QStringList names() const;

signals:
    void fileClicked(const QString& name);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill();

    QString m_folder;
    QString m_pattern = QStringLiteral("*.*");
};
