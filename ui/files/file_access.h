#pragma once

#include <QWidget>

class Feedback;
class SiteList;
struct RunState;
class DriveList;
class FileList;
class FolderList;
class QComboBox;
class QLineEdit;
class QPushButton;

// The file access dialog: names one file by its FOLDER and FILE NAME texts, helped by a drive, a
// folder and a file list, in open, delete or pick mode. The program's working directory is never
// changed by browsing here.
class FileAccess : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Open, Delete, Pick };
    // Whose file name pick mode's OK fills in.
    enum class PickFor { Bookmark, Import };

    FileAccess(SiteList& list, Feedback& feedback, QWidget* parent);
    // FILE OPEN
    void openInOpenMode();
    // FILE DELETE
    void openInDeleteMode();
    // BookMark_F's FILE MENU OPEN, or the import dialog's (which lists *.htm and *.html files)
    void openInPickMode(PickFor target = PickFor::Bookmark);
    // del_form's "DELETE OK!." in file mode: deletes the file named by the joined path.
    void delete_ok();

    Mode mode() const { return m_mode; }
    // Whose file pick mode was last opened for.
    PickFor pickFor() const { return m_pickFor; }
    QString fileName() const;
    // The FOLDER text immediately followed by the FILE NAME text, nothing added or trimmed.
    QString joinedPath() const;

signals:
    // OPEN: the entry dialog reads its captions, then (with a file named) it is shown over the
    // environment dialog in locked mode.
    void entryPrepared();
    void entryRequested();
    // OK in pick mode: `path` is to become the bookmark file name, or the file to import (as
    // pickFor() says); the wiring hides this dialog once it is taken.
    void filePicked(const QString& path);
    // DELETE: del_form in file mode.
    void deleteRequested();
    // The file was deleted: the delete question closes.
    void fileDeleted();

private:
    void setMode(Mode mode);
    void showModeless();
    void rereadLists();
    void Dir1_Change(const QString& folder);
    void Drive1_Change(const QString& root);
    void Combo1_Change(const QString& text);
    void File1_Click(const QString& name);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();

    SiteList& m_list;

    RunState& m_run; // the list's
    Feedback& m_feedback;
    Mode m_mode = Mode::Open;
    PickFor m_pickFor = PickFor::Bookmark;
    QLineEdit* m_text1;
    QLineEdit* m_text2;
    QComboBox* m_combo1;
    DriveList* m_drive1;
    FolderList* m_dir1;
    FileList* m_file1;
    QPushButton* m_command[5];
};
