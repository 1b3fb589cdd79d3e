#pragma once

#include <QListWidget>

// The folder list: the current folder below its parents, from the root down, then its
// subfolders. Double-click or Enter on an entry opens it. Every change of the current folder is
// reported, whether the user or the program made it; setting the folder already shown is none.
class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent);
    // An absolute, cleaned path: "/" at the root, no final separator elsewhere.
    QString folder() const { return m_folder; }
    // Goes to `path`; a path that is no folder (any more) goes to its nearest existing parent.
    void setFolder(const QString& path);
    // Reads the current folder from the file system again; reports a change when it has gone.
    void reread();
    // Paths of the entries as listed, and of the subfolders alone.
    QStringList entryPaths() const;
    QStringList subfolderNames() const;

signals:
    void folderChanged(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openItem(QListWidgetItem* item);
    void fill();

    QString m_folder;
};
