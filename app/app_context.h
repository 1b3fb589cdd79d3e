#pragma once

#include "commands/line_merge.h"
#include "commands/site_list.h"
#include "ui/common/feedback.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <array>
#include <vector>

class MainWindow;
class EnvCont;
class ItemEditor;
class FileAccess;
class FileEntry;
class BookMarkF;
class ImportDialog;
class DelForm;
class MessageDialog;
class FindWindow;
class LinkCheckWindow;
class MergeWindow;
class DataFileWatch;
struct LinkResult;
class QMessageBox;
class QWidget;

// The run: the shared run state, the beep, warnings and notices, and every window of the program.
// It creates the windows and is the one place that wires them: a window publishes what happened
// as a signal and never reaches another window. A dialog is created at its first use; one closed
// from its frame is discarded and created afresh at its next use (envcont alone lives from
// start-up to the end).
class AppContext : public QObject, public Feedback {
    Q_OBJECT
public:
    AppContext();
    ~AppContext() override;

    // The open list, which every window observes, and its run state.
    SiteList list;
    RunState& run = list.run();

    // START: creates main, which runs its load sequence, and shows it.
    void start();
    // QUIT or a close request on main: closes the data file and ends the program.
    void quit();
    bool ended() const { return m_ended; }

    MainWindow* main() const;
    EnvCont* envcont();
    ItemEditor* item();
    ItemEditor* itemIfCreated() const;
    FileAccess* fileaccess();
    FileAccess* fileaccessIfCreated() const;
    FileEntry* fileentry();
    BookMarkF* bookmark();
    BookMarkF* bookmarkIfCreated() const;
    ImportDialog* importDialog();
    ImportDialog* importDialogIfCreated() const;
    // The 24 category names as the main window shows them (empty before it exists).
    std::array<QString, 24> categoryNames() const;
    DelForm* del_form();
    DelForm* delFormIfCreated() const;
    MessageDialog* message();
    FindWindow* find();
    FindWindow* findIfCreated() const;
    LinkCheckWindow* linkcheck();
    LinkCheckWindow* linkcheckIfCreated() const;
    MergeWindow* mergeWindow();
    MergeWindow* mergeIfCreated() const;
    // MERGE opened by itself on the first conflict copy a sync tool left beside the open data
    // file (after START and SET DATA), when the file may be written; the folder of the data file
    // is watched from then on.
    void offerMerge();
    // The text files merged line by line when a conflict copy lies beside them, and their plans
    // (a copy that cannot be read is told and left out).
    QStringList lineMergeFiles() const;
    std::vector<line_merge::Plan> lineMerges();
    void textFilesMerged(const QStringList& paths);
    // The data file was replaced under the program: it is opened again, the boxes keep what is
    // typed in them, and the user is told.
    void dataFileReplaced();
    // MERGE FILE…: a conflict copy when there is one, else any file the user picks.
    void mergeFile();

    void beep() override;
    void warn(const QString& text) override;
    void show_notice(const QString& text) override;

    int beepCount() const { return m_beeps; }
    const QStringList& warnings() const { return m_warnings; }

    // Opens data_file as the run's data file: rec_count from it, dsp_no 0; a failure or a file
    // in use by another copy is told.
    void open_data_file();
    // What the journal and the backups have to tell (a damaged journal tail, a backup that
    // failed), in warning boxes.
    void tellSafetyNetWarnings();

    // Every window of the program opens inside the available area of its screen (clear of panels
    // and docks): moved in when it would reach past an edge, made smaller when it is larger and
    // may be resized.
    static void fitOnScreen(QWidget* window);

signals:
    void warned(const QString& text);
    void programEnded();
    // START has created main and shown it.
    void started();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void enterFile(int k);
    static void showInFront(QWidget* box);

    QPointer<MainWindow> m_main;
    QPointer<EnvCont> m_envcont;
    QPointer<ItemEditor> m_item;
    QPointer<FileAccess> m_fileaccess;
    QPointer<FileEntry> m_fileentry;
    QPointer<BookMarkF> m_bookmark;
    QPointer<ImportDialog> m_import;
    QPointer<DelForm> m_delForm;
    QPointer<MessageDialog> m_message;
    QPointer<FindWindow> m_find;
    QPointer<LinkCheckWindow> m_linkcheck;
    QPointer<MergeWindow> m_merge;
    DataFileWatch* m_watch = nullptr;
    QStringList m_offered; // conflict copies MERGE has been opened on
    int m_beeps = 0;
    QStringList m_warnings;
    bool m_ended = false;
    bool m_holdWarnings = false;
    QStringList m_heldWarnings; // told by the load sequence, shown once main is up
    QMessageBox* warningBox(const QString& text);
};
