/*
 * Fills a combo box with the root paths of the mounted volumes and finds the volume that holds a
 * given path. Each entry keeps its root as item data, which the lookups read. Selection changes
 * made by the code block the widget's signals, and driveChosen hangs on activated, which Qt emits
 * for user choices only.
 */
#include "ui/files/drive_list.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

// Kernel and runtime file systems that hold no user files.
static bool isPseudo(const QStorageInfo& volume)
{
    static const QSet<QByteArray> types{
        "proc",      "sysfs",   "devpts",      "devtmpfs", "cgroup",  "cgroup2",  "mqueue",
        "debugfs",   "tracefs", "securityfs",  "pstore",   "bpf",     "configfs", "fusectl",
        "hugetlbfs", "autofs",  "binfmt_misc", "nsfs",     "efivarfs"};
    return types.contains(volume.fileSystemType());
}

DriveList::DriveList(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    reload();
    connect(this, &QComboBox::activated, this,
            [this](int index) { emit driveChosen(itemData(index).toString()); });
}

void DriveList::reload()
{
    const QString keep = currentRoot();
    QStringList found;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (!volume.isValid() || isPseudo(volume) || !QFileInfo(root).isDir())
            continue;
        // Volumes mounted over one another share a root, which is listed once.
        if (!found.contains(root))
            found << root;
    }
    // With the root always present the list is never empty, and "/" sorts first, so index 0 below
    // is a valid fallback when the kept volume has gone.
    if (!found.contains(QStringLiteral("/")))
        found << QStringLiteral("/");
    found.sort();
    const QSignalBlocker blocker(this);
    clear();
    for (const QString& root : found)
        addItem(root, root);
    const int index = findData(keep);
    setCurrentIndex(index >= 0 ? index : 0);
}

void DriveList::selectVolumeOf(const QString& path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < count(); ++i) {
        const QString root = itemData(i).toString();
        // The added slash stops partial names from matching: "/homes" is not inside "/home". For
        // "/home/x" both "/" (length 1) and "/home" (length 5) match, and the longer wins.
        const bool inside = root == QStringLiteral("/") || clean == root ||
                            clean.startsWith(root + QLatin1Char('/'));
        if (inside && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    const QSignalBlocker blocker(this);
    if (best >= 0)
        setCurrentIndex(best);
}

QString DriveList::currentRoot() const
{
    return currentData().toString();
}

QStringList DriveList::roots() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << itemData(i).toString();
    return out;
}
