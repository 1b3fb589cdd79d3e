#pragma once

#include "commands/record_outcome.h"
#include "commands/set_data.h"
#include "store/env_file.h"
#include "store/item_file.h"
#include "store/site_record.h"

#include <QMainWindow>
#include <array>

class Feedback;
class SiteList;
struct RunState;
class QAction;
class QCheckBox;
class QLineEdit;
class QMimeData;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QPushButton;

// The main window: the fields of one site entry, the 24 category boxes, the record buttons and
// the three menus from which every command is reached.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(SiteList& list, Feedback& feedback);

    // Runs once, right after creation: env.dat into `table` (the environment dialog's), the
    // category names, the data file, the caption.
    void load_sequence(EnvTable& table);

    void refresh_caption();
    void show_record(const SiteRecord& record);
    void collect_flags();
    void clear_entry();
    // The group title and the 24 captions of load_categories; a file that could not be read is
    // told.
    void present(const commands::CategoriesOutcome& outcome);

    // The fields other windows read and set.
    QLineEdit* text(int k) const { return m_text[k - 1]; }   // Text1..Text4
    QCheckBox* check(int k) const { return m_check[k - 1]; } // Check1..Check24
    QString groupTitle() const;
    void setGroupTitle(const QString& title);
    QString categoryCaption(int k) const;
    void setCategoryCaption(int k, const QString& caption);
    // The group title and the 24 captions as an item entry file holds them.
    ItemEntry itemEntry() const;
    void setItemEntry(const ItemEntry& entry);
    // What the user has entered: the 24 boxes and Text1..Text3.
    EntryFields entryFields() const;

    // A record command's outcome turned into a warning, the beep, the record shown, the caption,
    // the cleared entry; the delete question is closed through deleteQuestionClosed.
    void present(const RecordOutcome& outcome);
    // A chosen slot shown as VIEW NEXT shows one (FIND's hits); false when it could not be.
    bool show_slot(int n);
    // del_form's OK in record mode: the record deletion.
    void delete_confirm();
    // What SET DATA changes in this window: the new names, the cleared entry, the caption.
    void present(const commands::SetDataOutcome& outcome);

    // The status line under the client area: what the last command did that shows nowhere else,
    // until the next one says something. The whole text is its tooltip and accessible name.
    void say(const QString& text);
    QString statusText() const;
    // READ ONLY at the right of the status line while the open data file may not be written;
    // `note` (empty: writable) is its tooltip.
    QString readOnlyNote() const;
    // After a data file has opened (start-up, SET DATA): the read-only note and a length that is
    // not a whole number of slots, said once.
    void tellOpened();

    // The manual the HELP menu opens: the installed one, else the one of the checkout the program
    // was built in; empty when there is none.
    static QString installedManual();
    // The sample list's folder, installed or in the checkout.
    static QString sampleFolder();
    static constexpr int StatusTwips = 300; // the status line's height

    static const QString designCaption; // before the first refresh
    static const QString blankCategory; // "**********", until an item entry file is read

signals:
    // A record command has settled the delete question (the record deletion, or an update that
    // moved on): del_form is to be hidden, whatever its mode.
    void deleteQuestionClosed();
    // RECORD DELETE / DELETE: del_form in record mode, modeless; nothing is written yet.
    void deleteRequested();
    // The menu items that open other windows.
    void fileOpenRequested();
    void fileDeleteRequested();
    void environmentSetRequested();
    void itemChangeRequested();
    void bookmarkRequested();
    void importRequested();
    void findRequested();
    void checkLinksRequested();
    // QUIT or a close request: the program is to end.
    void quitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A link dragged from a browser and dropped outside the boxes starts a new entry: the boxes
    // cleared as after APPEND, then ADDRESS and HP NAME (the drag's title, or empty) filled.
    // Dropped on a box, its text goes into that box as typed text does. Nothing is written until
    // APPEND.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createControls();
    void createMenus();
    void createLanguageMenu(QMenu* tools);
    void chooseLanguage(const QString& language);
    QAction* addCommand(QMenu* menu, const char* name, const QString& caption,
                        const QKeySequence& shortcut, void (MainWindow::*handler)());

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void file_open_Click();
    void delete_file_Click();
    void file_append_Click();
    void file_delete_Click();
    void file_update_Click();
    void file_import_Click();
    void file_undo_Click();
    void file_redo_Click();
    void quit_Click();
    void niew_n_Click();
    void view_b_Click();
    void view_find_Click();
    void open_site_Click();
    void initenv_Click();
    void item_change_Click();
    void bookmark_Click();
    void check_links_Click();
    void help_manual_Click();
    void help_about_Click();
    // A drop outside the boxes starts a new entry from the link; one on a box goes into the box.
    bool takeLink(const QMimeData* mime, QLineEdit* box, QPoint pos);
    void tellDroppedAddress();

    SiteList& m_list;

    RunState& m_run; // the list's
    Feedback& m_feedback;
    std::array<QLineEdit*, 4> m_text{};
    std::array<QCheckBox*, 24> m_check{};
    std::array<QPushButton*, 4> m_command{};
    QList<QKeySequence> m_menuShortcuts;
    QLabel* m_status = nullptr;
    QLabel* m_readOnly = nullptr;
};
