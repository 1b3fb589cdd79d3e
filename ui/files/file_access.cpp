/*
 * Lets the user name one file by a folder text and a name text, kept in step with the drive,
 * folder and file lists. A drive choice moves the folder list, a folder change refills the file
 * list and rewrites the FOLDER text, and a file click fills in FILE NAME. The mode decides which
 * buttons are visible, and so what can be done with the file. Opening an entry, picking and asking
 * about a deletion are passed on as signals; the deletion itself runs in delete_ok once it has
 * been confirmed.
 */
#include "ui/files/file_access.h"

#include "commands/file_deletion.h"
#include "commands/messages.h"
#include "commands/site_list.h"
#include "ui/common/accessible_names.h"
#include "ui/common/dialog_keys.h"
#include "ui/common/feedback.h"
#include "ui/common/text_box.h"
#include "ui/files/drive_list.h"
#include "ui/files/file_list.h"
#include "ui/files/folder_list.h"
#include "ui/main/twips.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

// The group box belongs to the given parent and in turn becomes the parent of the control created
// in it, so that control's geometry is relative to the frame.
static QGroupBox* frame(QWidget* parent, const char* name, const QString& caption, QRect rect)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(rect);
    return box;
}

FileAccess::FileAccess(SiteList& list, Feedback& feedback, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_list(list), m_run(list.run()), m_feedback(feedback)
{
    setObjectName(QStringLiteral("fileaccess"));
    setWindowTitle(tr("FILE ACCESS"));
    // Closed from the frame, the dialog is discarded and made afresh at its next use.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsSize(6915, 3480));
    move(twipsToPixels(1275), twipsToPixels(5760));

    const QRect inFrame = twipsRect(120, 240, 2415, 270);
    m_text1 = new TextBox(frame(this, "Frame1", tr("FILE NAME"), twipsRect(120, 120, 2655, 615)));
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(inFrame);
    m_text2 = new TextBox(frame(this, "Frame3", tr("FOLDER"), twipsRect(3000, 120, 2655, 615)));
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setGeometry(inFrame);

    m_file1 =
        new FileList(frame(this, "Frame6", tr("FILE SELECT"), twipsRect(120, 840, 2655, 1695)));
    m_file1->setObjectName(QStringLiteral("File1"));
    m_file1->setGeometry(twipsRect(120, 240, 2415, 1320));
    m_dir1 = new FolderList(
        frame(this, "Frame5", tr("FOLDER SELECT"), twipsRect(3000, 840, 2655, 1695)));
    m_dir1->setObjectName(QStringLiteral("Dir1"));
    m_dir1->setGeometry(twipsRect(120, 240, 2415, 1290));

    m_combo1 =
        new QComboBox(frame(this, "Frame2", tr("FILE TYPE"), twipsRect(120, 2640, 2655, 735)));
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_combo1->setEditable(true);
    m_combo1->setLineEdit(new TextBox(m_combo1));
    // Without this, Enter in the editable box would add the typed pattern to the drop-down
    // entries.
    m_combo1->setInsertPolicy(QComboBox::NoInsert);
    m_combo1->setGeometry(twipsRect(120, 240, 2415, 300));
    m_drive1 = new DriveList(frame(this, "Frame4", tr("DRIVE"), twipsRect(3000, 2640, 2655, 735)));
    m_drive1->setObjectName(QStringLiteral("Drive1"));
    m_drive1->setGeometry(twipsRect(120, 240, 2415, 300));
    // The frames' captions, spoken for the lists and boxes they hold.
    setSpokenName(m_file1, tr("FILE SELECT"));
    setSpokenName(m_dir1, tr("FOLDER SELECT"));
    setSpokenName(m_combo1, tr("FILE TYPE"));
    setSpokenName(m_drive1, tr("DRIVE"));

    // Two CANCEL buttons exist because their place depends on the mode: setMode shows the one at
    // 840 in open and delete mode and the one at 3000 in pick mode. OPEN and DELETE share the
    // place at 240 and are never visible together.
    const struct {
        const char* caption;
        int top;
        void (FileAccess::*click)();
    } buttons[5] = {{QT_TR_NOOP("OPEN"), 240, &FileAccess::Command1_Click},
                    {QT_TR_NOOP("CANCEL"), 840, &FileAccess::Command2_Click},
                    {QT_TR_NOOP("CANCEL"), 3000, &FileAccess::Command3_Click},
                    {QT_TR_NOOP("OK"), 2520, &FileAccess::Command4_Click},
                    {QT_TR_NOOP("DELETE"), 240, &FileAccess::Command5_Click}};
    for (int i = 0; i < 5; ++i) {
        m_command[i] = new QPushButton(tr(buttons[i].caption), this);
        m_command[i]->setObjectName(QStringLiteral("Command%1").arg(i + 1));
        m_command[i]->setGeometry(twipsRect(5760, buttons[i].top, 1095, 375));
        connect(m_command[i], &QPushButton::clicked, this, buttons[i].click);
    }
    // Enter: the mode's button, OPEN, DELETE or OK; Escape: its CANCEL.
    setDialogKeys(this, {{m_command[0], m_command[4], m_command[3]}, {m_command[1], m_command[2]}});

    // Creation: the lists at the working directory, pattern "*.*", FILE NAME empty, open mode.
    const QString here = QDir::currentPath();
    // The signals are connected only after this block, so no handler runs during it and each list
    // and text has to be set here explicitly.
    m_drive1->selectVolumeOf(here);
    m_dir1->setFolder(here);
    m_file1->setPattern(QStringLiteral("*.*"));
    m_file1->setFolder(m_dir1->folder());
    setBoxValue(m_text2, m_file1->folder() + u'/');
    m_combo1->setEditText(QStringLiteral("*.*"));
    setMode(Mode::Open);

    connect(m_dir1, &FolderList::folderChanged, this, &FileAccess::Dir1_Change);
    connect(m_drive1, &DriveList::driveChosen, this, &FileAccess::Drive1_Change);
    connect(m_combo1, &QComboBox::editTextChanged, this, &FileAccess::Combo1_Change);
    connect(m_file1, &FileList::fileClicked, this, &FileAccess::File1_Click);
}

QString FileAccess::fileName() const
{
    return m_text1->text();
}

// The FOLDER text has to bring its own final separator, which is why the handlers append one:
// "/data/" and "a.dat" give "/data/a.dat", while "/data" would give "/dataa.dat".
QString FileAccess::joinedPath() const
{
    return m_text2->text() + m_text1->text();
}

// Open mode shows Command1 and Command2, delete mode Command5 and Command2, pick mode Command4 and
// Command3.
void FileAccess::setMode(Mode mode)
{
    m_mode = mode;
    m_command[0]->setVisible(mode == Mode::Open);
    m_command[1]->setVisible(mode != Mode::Pick);
    m_command[2]->setVisible(mode == Mode::Pick);
    m_command[3]->setVisible(mode == Mode::Pick);
    m_command[4]->setVisible(mode == Mode::Delete);
}

void FileAccess::showModeless()
{
    show();
    raise();
    activateWindow();
}

// Both lists read their folder from the file system again; a folder that has gone gives way to
// its nearest existing parent.
void FileAccess::rereadLists()
{
    // The order matters: the folder list may fall back to a parent, so the file list and the drive
    // selection take their folder from it afterwards, and the drive selection needs the volumes
    // already read again.
    m_drive1->reload();
    m_dir1->reread();
    m_file1->setFolder(m_dir1->folder());
    m_drive1->selectVolumeOf(m_dir1->folder());
}

// FILE NAME is left as it was, unlike in delete mode.
void FileAccess::openInOpenMode()
{
    setMode(Mode::Open);
    rereadLists();
    setBoxValue(m_text2, m_file1->folder() + u'/');
    showModeless();
}

void FileAccess::openInDeleteMode()
{
    rereadLists();
    setBoxValue(m_text2, m_file1->folder() + u'/');
    // A name left from an earlier use is dropped, so DELETE gives only the no-filename notice
    // until a file is named again.
    m_text1->clear();
    setMode(Mode::Delete);
    showModeless();
}

// The lists are not read again as in the other two modes, but setting the pattern refills the file
// list from its present folder.
void FileAccess::openInPickMode(PickFor target)
{
    m_pickFor = target;
    setMode(Mode::Pick);
    showModeless();
    // Browsers name their exports "bookmarks.html".
    m_combo1->setEditText(target == PickFor::Import ? QStringLiteral("*.htm;*.html")
                                                    : QStringLiteral("*.htm"));
    // A text equal to the present one emits no editTextChanged, so the pattern is also set
    // directly and the file list is refilled either way.
    m_file1->setPattern(m_combo1->currentText());
}

// Runs when the folder list reports a new folder. Selecting the volume emits no driveChosen, so
// this cannot loop back into Drive1_Change.
void FileAccess::Dir1_Change(const QString& folder)
{
    m_file1->setFolder(folder);
    setBoxValue(m_text2, m_file1->folder() + u'/');
    m_drive1->selectVolumeOf(folder);
}

void FileAccess::Drive1_Change(const QString& root)
{
    if (!QFileInfo(root).isDir() || !QFileInfo(root).isReadable()) {
        m_feedback.warn(
            messages::text(CommandError::about(CommandError::Kind::DriveNotReady, root)));
        // The user's choice has already moved the drive list, so it is put back to the volume of
        // the folder still shown; the FOLDER text and the file list stay untouched.
        m_drive1->selectVolumeOf(m_dir1->folder());
        return;
    }
    m_dir1->setFolder(root);
    m_drive1->selectVolumeOf(root);
    // The drive's root with one separator, also where the folder list already showed it.
    setBoxValue(m_text2, root.endsWith(u'/') ? root : root + u'/');
}

// Runs on every edit of the pattern text, so the file list follows while the user is still typing.
void FileAccess::Combo1_Change(const QString& text)
{
    m_file1->setPattern(text);
    m_file1->setFolder(m_dir1->folder());
}

void FileAccess::File1_Click(const QString& name)
{
    setBoxValue(m_text1, name);
}

// OPEN: enter the named file into an environment slot.
void FileAccess::Command1_Click()
{
    // Sent before the name is checked, so its receivers run even when the click ends in the
    // notice.
    emit entryPrepared();
    if (fileName().isEmpty()) {
        m_feedback.show_notice(messages::no_filename());
        return;
    }
    emit entryRequested();
}

void FileAccess::Command2_Click()
{
    hide();
}

void FileAccess::Command3_Click()
{
    hide();
}

// OK in pick mode: the joined path becomes the bookmark file name.
void FileAccess::Command4_Click()
{
    if (fileName().isEmpty()) {
        m_feedback.show_notice(messages::no_filename());
        return;
    }
    emit filePicked(joinedPath());
}

// DELETE: ask through del_form before anything is deleted.
void FileAccess::Command5_Click()
{
    // Only FILE NAME is tested, because the FOLDER text alone would name a directory.
    if (fileName().isEmpty()) {
        m_feedback.show_notice(messages::no_filename());
        return;
    }
    emit deleteRequested();
}

// Does the deletion that Command5_Click only asks for. On failure it warns and returns before
// fileDeleted is emitted, and this dialog stays open.
void FileAccess::delete_ok()
{
    if (const auto error = commands::delete_file(joinedPath(), m_run.data_handle)) {
        m_feedback.warn(messages::text(*error));
        return;
    }
    // The file list does not watch the folder, so it is filled again to drop the deleted name.
    m_file1->setFolder(m_dir1->folder());
    emit fileDeleted();
    hide();
}
