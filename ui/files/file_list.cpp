/*
 * Lists the matching files of one folder, reading the directory again each time the folder or the
 * pattern is set.
 */
#include "ui/files/file_list.h"

#include <QDir>
#include <QKeyEvent>
#include <algorithm>

FileList::FileList(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { emit fileClicked(item->text()); });
}

void FileList::setFolder(const QString& path)
{
    // Stored as an absolute path, so a later change of the working directory does not move the
    // list.
    m_folder = QDir::cleanPath(QDir(path).absolutePath());
    fill();
}

void FileList::setPattern(const QString& pattern)
{
    m_pattern = pattern;
    fill();
}

void FileList::fill()
{
    clear();
    const FilePattern pattern(m_pattern);
    QStringList files;
    // Hidden files stay out, as QDir::Hidden is not asked for.
    for (const QString& name : QDir(m_folder).entryList(QDir::Files))
        if (pattern.matches(name))
            files << name;
    std::sort(files.begin(), files.end(), nameLess);
    addItems(files);
}

QStringList FileList::names() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << item(i)->text();
    return out;
}

void FileList::keyPressEvent(QKeyEvent* event)
{
    // Comparing with the entry before the key means that a key which moves nothing, such as Down
    // on the last entry, reports nothing.
    QListWidgetItem* before = currentItem();
    QListWidget::keyPressEvent(event);
    if (currentItem() && currentItem() != before)
        emit fileClicked(currentItem()->text());
}
