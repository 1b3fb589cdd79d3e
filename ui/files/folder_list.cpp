/*
 * Keeps one current folder and rebuilds the whole list from it whenever it is set anew or read
 * again. A requested path is first made absolute and moved up to a folder that exists; the list is
 * then filled, and only after that is the change signalled, so receivers see the new entries. Each
 * item carries its full path as user data, because its visible text is indented and holds just the
 * name.
 */
#include "ui/files/folder_list.h"

#include "ui/files/file_pattern.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>
#include <algorithm>

static QString cleanFolder(const QString& path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

static QString existingFolder(QString path)
{
    path = cleanFolder(path);
    // The root ends the climb even if it cannot be read, since its parent is itself.
    while (!QFileInfo(path).isDir() && path != QStringLiteral("/"))
        path = cleanFolder(path + QStringLiteral("/.."));
    return path;
}

FolderList::FolderList(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemDoubleClicked, this, &FolderList::openItem);
}

void FolderList::setFolder(const QString& path)
{
    const QString target = existingFolder(path);
    // The folder already shown is not read again here; reread() does that.
    if (target == m_folder)
        return;
    m_folder = target;
    fill();
    emit folderChanged(m_folder);
}

void FolderList::reread()
{
    const QString target = existingFolder(m_folder);
    const bool changed = target != m_folder;
    m_folder = target;
    fill();
    if (changed)
        emit folderChanged(m_folder);
}

void FolderList::fill()
{
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    QStringList chain;
    // Built from the leaf upwards: "/home/a" gives "/", "/home", "/home/a", so depth ends at 3 and
    // subfolders are indented by six spaces.
    for (QString p = m_folder;; p = cleanFolder(p + QStringLiteral("/.."))) {
        chain.prepend(p);
        if (p == QStringLiteral("/"))
            break;
    }
    int depth = 0;
    for (const QString& p : chain) {
        const QString name = p == QStringLiteral("/") ? p : QFileInfo(p).fileName();
        auto* item = new QListWidgetItem(open, QString(depth * 2, QLatin1Char(' ')) + name, this);
        item->setData(Qt::UserRole, p);
        ++depth;
    }
    // Must come before the subfolders are added, while the last row is still the current folder.
    setCurrentRow(count() - 1);
    QStringList subs = QDir(m_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(subs.begin(), subs.end(), nameLess);
    for (const QString& name : subs) {
        auto* item = new QListWidgetItem(closed, QString(depth * 2, QLatin1Char(' ')) + name, this);
        item->setData(Qt::UserRole,
                      m_folder == QStringLiteral("/") ? m_folder + name : m_folder + u'/' + name);
    }
}

QStringList FolderList::entryPaths() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << item(i)->data(Qt::UserRole).toString();
    return out;
}

QStringList FolderList::subfolderNames() const
{
    QStringList out;
    const QString prefix = m_folder == QStringLiteral("/") ? m_folder : m_folder + u'/';
    // The separator in the prefix shuts out the folder itself, except at the root, where both are
    // "/" and the second test is needed.
    for (const QString& p : entryPaths())
        if (p.startsWith(prefix) && p != m_folder)
            out << p.mid(prefix.size());
    return out;
}

void FolderList::openItem(QListWidgetItem* item)
{
    // The path is taken out first, as refilling the list deletes the item.
    if (item)
        setFolder(item->data(Qt::UserRole).toString());
}

void FolderList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openItem(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}
