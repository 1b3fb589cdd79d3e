#pragma once

#include "commands/bookmark_import.h"
#include "commands/site_list.h"

#include <QRect>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class Feedback;
struct RunState;
class QAbstractTableModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTableWidget;
class QThread;
class QTimer;

// import, "IMPORT BOOKMARK": reads a browser's bookmark file (or this program's own export) into
// a preview that says what will happen to every entry, lets the user choose what is written and
// map folders and tags to categories, then writes the chosen entries in one batch, where APPEND
// would put them. Hidden by CANCEL it keeps its contents; closed from its frame it is discarded.
// The file is read on a thread of its own while the window goes on answering; a read that lasts
// shows its progress and a CANCEL of its own, which leaves the preview as it was.
class ImportDialog : public QWidget {
    Q_OBJECT
public:
    ImportDialog(SiteList& list, Feedback& feedback, QWidget* parent);
    ~ImportDialog() override;

    // IMPORT BOOKMARK: shows the dialog, modeless, with the focus in the file name box.
    void showImport();
    // The file access dialog's pick mode: the chosen file, read into the preview at once.
    void setFileName(const QString& path);
    QString fileName() const;

    // Starts reading the file named in Text1 into the preview (a read under way is given up);
    // when it ends, a failure is told and empties the preview.
    void readPreview();
    // A read is under way.
    bool isReading() const { return m_reading != nullptr; }

    // Where the category names for the folder and tag mapping come from.
    void setCategoryNames(std::function<std::array<QString, 24>()> names)
    {
        m_categoryNames = std::move(names);
    }

    const bookmark_in::Plan& plan() const { return m_plan; }

signals:
    // FILE MENU OPEN: the file access dialog in pick mode for this dialog.
    void pickRequested();
    // Entries were written: the caption is to follow.
    void listWritten();

public:
    const bookmark_in::Choices& choices() const { return m_choices; }
    static constexpr int DesignWidth = 9600; // twips: the smallest size
    static constexpr int DesignHeight = 6720;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Reading;
    // Reads as readPreview(), then calls `then` with whether the preview now holds the file.
    void startReading(std::function<void(bool)> then);
    void readingEnded(QThread* thread);
    void showProgress();
    void cancelReading();
    void restoreSize();
    void saveSize() const;
    void Text1_Enter();
    void Command1_Click(); // IMPORT
    void Command2_Click(); // CANCEL
    void Command3_Click(); // FILE MENU OPEN
    void optionsChanged();
    void fillMapping();
    void fillMappingRows();
    void refresh();

    std::array<QString, 24> categoryNames() const;

    SiteList& m_list;

    RunState& m_run; // the list's
    Feedback& m_feedback;
    std::function<std::array<QString, 24>()> m_categoryNames;
    bookmark_in::Plan m_plan;
    bookmark_in::Choices m_choices;
    bool m_planned = false;
    SiteList::Stamp m_plannedStamp; // the list the preview was read against
    QLineEdit* m_text1;
    QTableView* m_list1;
    std::unique_ptr<QAbstractTableModel> m_model;
    QTableWidget* m_list2;
    QLabel* m_label2;
    QLabel* m_label3;
    QCheckBox* m_check[4];
    QPushButton* m_import;
    QProgressBar* m_progress;
    QPushButton* m_cancelReading;
    QTimer* m_progressDelay;
    QTimer* m_progressTick;
    QTimer* m_mappingFill;
    int m_mappingRows = 0; // rows of the mapping made so far
    std::array<QString, 24> m_mappingNames;
    std::shared_ptr<Reading> m_reading; // the read under way, none when null
    QThread* m_readingThread = nullptr;
    // Each control's place at the designed size, and how it follows a larger window.
    struct Follower {
        QWidget* widget;
        QRect design;
        int how;
    };
    std::vector<Follower> m_follow;
};
