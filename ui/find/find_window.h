#pragma once

#include "commands/find_search.h"
#include "commands/link_results.h"
#include "commands/record_outcome.h"

#include <QThreadPool>
#include <QWidget>
#include <array>
#include <atomic>
#include <functional>
#include <memory>

class Feedback;
class SiteList;
struct RunState;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;
class SlotTableModel;
struct FindListing;

// find: the whole list searched by text and category and shown as a table of hits. Modeless and
// resizable; its size is kept in the settings file. Results follow the typing after a short pause;
// the search runs off the GUI thread, and a new keystroke cancels the one in flight. Enter or a
// double-click shows the hit's slot in main, as VIEW NEXT shows one.
class FindWindow : public QWidget {
    Q_OBJECT
public:
    FindWindow(SiteList& list, Feedback& feedback, QWidget* parent);
    ~FindWindow() override;

    // VIEW FIND: shows the window with the search box focused and its text selected, and the list
    // searched afresh.
    void find();
    // After a link check: the entries whose address was found gone, failing, unreachable or moved
    // (the LINK condition DEAD OR MOVED), whatever their text.
    void showLinkProblems();
    // The current item entry file's 24 category names, for the condition boxes and the table.
    void setCategoryNames(const std::array<QString, 24>& names);

    // The query the controls describe.
    FindQuery query() const;
    SlotTableModel* model() const { return m_model; }
    QTableView* table() const { return m_table; }
    // DUPLICATES: the window lists the groups of live entries with the same address.
    bool duplicatesMode() const;
    // True from a change of the query until its search has finished.
    bool searchPending() const;
    // True from a change of the query until its first rows are in the table (shown while the
    // search goes on, in slot order) or its search has finished.
    bool firstRowsPending() const;
    // The query's text was edited and the search waits for a pause in the typing; an option, a
    // category box or the LINK choice starts it at once.
    bool waitingForTyping() const;

    static constexpr int PauseMs = 150;    // typing pause before a search starts
    static constexpr int ProgressMs = 200; // a search shows its progress only after this

signals:
    // CHECK LINKS over the slots the table lists; "use the new address" for a MOVED entry.
    void checkLinksRequested(const QList<int>& listed);
    void newAddressRequested(int slot, const QString& address);
    // Enter, a double-click or SHOW on a hit: slot n is to be shown in main.
    void slotChosen(int n);
    // RESTORE wrote (or refused) slot n: main presents the outcome as it presents a record
    // command's.
    void restored(const RecordOutcome& outcome);

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void createControls();
    void createCategoryRow(QLayout* into);
    void restoreSize();
    void saveSize() const;

    void queryChanged(); // typing: cancel the search in flight, wait for a pause
    void startSearch();  // the query as it stands now, on the pool's thread
    // What a search found: the hits, or in DUPLICATES mode the groups.
    struct Found {
        FindOutcome outcome;
        bool duplicates = false;
        std::vector<int> groupStarts;
        // What the search worked with, given back once the window has painted the result.
        std::shared_ptr<const void> workingMemory;
    };
    static Found run(const QString& path, quint64 device, quint64 inode, const FindListing& listing,
                     const LinkResults& links, bool duplicates, const std::atomic<bool>* cancel,
                     const FindProgress& progress, const FindFirstHits& firstHits);
    // The first rows of a search still going on.
    void firstRows(int generation, std::vector<int> hits, int total);
    void searchDone(int generation, Found found);
    // The rows a result replaced and what its search worked with, freed and the memory given back
    // on a thread of their own once the window has painted the new rows (an event posted behind
    // the paint's): freed beside the paint, they would hold the allocator's and the kernel's
    // locks the paint waits for, and on the search's thread the next search would wait for them.
    // keepForRelease only keeps them until then.
    void releaseAfterPaint(std::vector<int> rows, std::shared_ptr<const void> memory = {});
    void keepForRelease(std::vector<int> rows, std::shared_ptr<const void> memory = {});
    void showCount(const Found& found, qsizetype hits);
    void find_duplicates_Toggled(bool on);
    void showProgress();

    void find_text_Return(); // Enter in the search box: the first hit in main
    void find_table_Activated(const QModelIndex& index);
    void find_show_Click();
    void open_site_Click();
    void find_close_Click();
    // The link check: CHECK LINKS over the entries the table shows; "use the new address" puts
    // a MOVED entry's final address into main's Text1, with that entry shown there.
    void find_check_links_Click();
    void find_new_address_Click();
    void observe(); // what the list announces
    void updateNewAddress();
    // RESTORE: the chosen row's deleted slot made live again, shown in main.
    void find_restore_Click();
    // The row OPEN SITE and SHOW act on: the current row, else the first.
    int chosenRow() const;
    void showRow(int row);

    SiteList& m_list;

    RunState& m_run; // the list's
    Feedback& m_feedback;
    QLineEdit* m_text = nullptr;
    QCheckBox* m_inAddress = nullptr;
    QCheckBox* m_inName = nullptr;
    QCheckBox* m_inComment = nullptr;
    QCheckBox* m_kana = nullptr;
    QCheckBox* m_deleted = nullptr;
    QCheckBox* m_duplicates = nullptr;
    std::array<QCheckBox*, 24> m_category{};
    QTableView* m_table = nullptr;
    SlotTableModel* m_model = nullptr;
    QLabel* m_count = nullptr;
    QProgressBar* m_progress = nullptr;
    QHBoxLayout* m_buttons = nullptr; // the button row under the table
    QComboBox* m_linkFilter = nullptr;
    QPushButton* m_newAddress = nullptr;
    QTimer* m_linkRefresh = nullptr;
    QPushButton* m_restore = nullptr;
    QTimer* m_pause = nullptr;
    QTimer* m_progressDelay = nullptr;
    QTimer* m_progressPoll = nullptr;

    // The search in flight: its number, its cancel flag and its progress, shared with its thread.
    struct Running {
        std::atomic<bool> cancel{false};
        std::atomic<int> done{0};
        std::atomic<int> total{0};
    };
    std::shared_ptr<Running> m_running;
    int m_generation = 0;
    int m_shownGeneration = 0;
    int m_firstRowsGeneration = 0; // the search whose first rows the table shows
    bool m_showFirstWhenDone = false;
    bool m_keepCurrent = false; // the next search's rows keep the current row's slot
    // What releaseAfterPaint gives back; whether its event is on its way.
    std::vector<std::vector<int>> m_releasedRows;
    std::vector<std::shared_ptr<const void>> m_releasedMemory;
    bool m_releasePosted = false;
    QThreadPool m_releases; // one thread
    QThreadPool m_pool;
};
